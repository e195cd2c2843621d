#include "views/identity/IdentityFindingGroup.h"

#include "views/components/Accessibility.h"
#include "views/components/PlainLabel.h"
#include "views/components/Symbols.h"
#include "views/identity/IdentityInfoButton.h"
#include "views/identity/SecurityAppRowList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int headerHorizontalPadding = 14;
constexpr int headerVerticalPadding = 11;
constexpr int headerSpacing = 10;
constexpr int titleSpacing = 8;
constexpr int textSpacing = 2;
constexpr int symbolFrame = 24;
constexpr int symbolSide = 19;
constexpr qreal cornerRadius = 8;
constexpr qreal groundOpacity = 0.035;
constexpr qreal headerOpacity = 0.075;
constexpr qreal headerDividerOpacity = 0.22;
constexpr qreal borderOpacity = 0.28;

} // namespace

IdentityFindingGroup::IdentityFindingGroup(AppModel &model, const IdentityFinding &finding, QWidget *parent)
    : QWidget(parent), m_finding(finding)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(headerHorizontalPadding, headerVerticalPadding, headerHorizontalPadding,
                               headerVerticalPadding);
    header->setSpacing(headerSpacing);
    auto *symbolHolder = new QWidget(m_header);
    symbolHolder->setFixedSize(symbolFrame, symbolFrame);
    auto *symbolLayout = new QHBoxLayout(symbolHolder);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(new SymbolView(finding.symbol, tint(), symbolSide, symbolHolder), 0, Qt::AlignCenter);
    Accessibility::hide(symbolHolder);
    header->addWidget(symbolHolder, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(titleSpacing);
    m_title = plainLabel(finding.title, TextStyle::Headline, StyleColor::Primary, m_header);
    Accessibility::setElement(m_title, finding.title, {}, QAccessible::Heading);
    titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    m_info = new IdentityInfoButton(finding.title, finding.infoText, m_header);
    titleRow->addWidget(m_info, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    m_detail = plainLabel(finding.detail, TextStyle::Caption, StyleColor::Secondary, m_header);
    m_detail->setWordWrap(true);
    texts->addWidget(m_detail);
    header->addLayout(texts, 1);
    column->addWidget(m_header);

    // Drawn by the card, in the finding's colour.
    m_headerDivider = new QWidget(this);
    m_headerDivider->setFixedHeight(1);
    column->addWidget(m_headerDivider);

    m_rows = new SecurityAppRowList(model, SecurityAppRowList::Style::card, this);
    column->addWidget(m_rows);
}

void IdentityFindingGroup::setApps(const QList<InstalledApp> &apps, const QSet<QString> &permissioned)
{
    m_rows->setApps(apps, permissioned);
}

void IdentityFindingGroup::refresh()
{
    m_rows->refresh();
}

QColor IdentityFindingGroup::tint() const
{
    return Style::color(m_finding.tint, palette());
}

QColor IdentityFindingGroup::groundColor(const QPalette &palette)
{
    return Style::withOpacity(Style::color(StyleColor::Secondary, palette), groundOpacity);
}

QColor IdentityFindingGroup::headerColor(const QColor &tint)
{
    return Style::withOpacity(tint, headerOpacity);
}

QColor IdentityFindingGroup::borderColor(const QColor &tint)
{
    return Style::withOpacity(tint, borderOpacity);
}

void IdentityFindingGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = tint();
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);

    painter.fillPath(card, groundColor(palette()));
    painter.save();
    painter.setClipPath(card);
    painter.fillRect(QRect(0, 0, width(), m_header->geometry().bottom() + 1), headerColor(colour));
    const QRect line(0, m_headerDivider->y(), width(), 1);
    painter.fillRect(line, Style::color(StyleColor::Separator, palette()));
    painter.fillRect(line, Style::withOpacity(colour, headerDividerOpacity));
    painter.restore();

    painter.setPen(QPen(borderColor(colour), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(card);
}
