#include "views/components/EmptySelection.h"

#include "views/components/CentredText.h"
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
    QHBoxLayout *row = centredTextRow(m_label, maximumTextWidth, sideMargin);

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

void EmptySelection::holdPageFocus()
{
    // The ring goes round the text, not round the whole page.
    m_label->setFocusPolicy(Qt::ClickFocus);
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(m_label);
}
