#include "views/components/EmptySelection.h"

#include "views/components/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int maximumTextWidth = 440;
constexpr int sideMargin = 32;
} // namespace

EmptySelection::EmptySelection(const QString &text, QWidget *parent) : QWidget(parent)
{
    m_label = plainLabel(text, TextStyle::Body, StyleColor::Secondary, this);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMaximumWidth(maximumTextWidth);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(sideMargin, 0, sideMargin, 0);
    row->addWidget(m_label, 0, Qt::AlignHCenter);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
}

QString EmptySelection::text() const
{
    return m_label->text();
}

void EmptySelection::setText(const QString &text)
{
    if (m_label->text() != text)
        m_label->setText(text);
}
