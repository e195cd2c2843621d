#include "views/help/OnboardingPoint.h"

#include "views/components/PlainLabel.h"
#include "views/components/Symbols.h"
#include "views/help/HelpTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

OnboardingPoint::OnboardingPoint(const HelpPoint &point, QWidget *parent)
    : QWidget(parent), m_icon(point.icon)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const int symbolSize = Style::pixelSize(TextStyle::Title3) + 4;
    auto *symbol = new SymbolView(point.icon, Style::color(StyleColor::Accent), symbolSize, this);
    symbol->setFixedWidth(iconColumnWidth);
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = plainLabel(point.title, TextStyle::Callout, QFont::DemiBold, StyleColor::Primary, this);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    m_detail = plainLabel(point.detail, TextStyle::Caption, StyleColor::Secondary, this);
    m_detail->setWordWrap(true);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
}
