#include "views/frame/PlaceholderPage.h"

#include "views/components/PlainLabel.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PlaceholderPage::PlaceholderPage(const QString &title, const QString &symbol, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch(1);
    auto *icon = new SymbolView(symbol, Style::color(StyleColor::Tertiary), 40, this);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(plainLabel(title, TextStyle::Title2, QFont::DemiBold, StyleColor::Secondary, this), 0,
                      Qt::AlignHCenter);
    column->addStretch(1);
}

