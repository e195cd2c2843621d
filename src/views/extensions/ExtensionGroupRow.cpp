#include "views/extensions/ExtensionGroupRow.h"

#include "platform/InvisibleCharacters.h"
#include "views/components/AppIcon.h"
#include "views/components/ElidedLabel.h"
#include "views/components/PlainLabel.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr int spacing = 8;
constexpr int verticalPadding = 1;
constexpr int symbolSize = 16;
} // namespace

ExtensionGroupRow::ExtensionGroupRow(const ExtensionGroup &group, QWidget *parent)
    : QWidget(parent), m_group(group)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    m_row->setSpacing(spacing);
    m_title = new ElidedLabel(InvisibleCharacters::escaped(group.title), Qt::ElideRight, this);
    m_title->setFont(Style::font(TextStyle::Body));
    m_count =
        plainLabel(QString::number(group.items.size()), TextStyle::Caption, StyleColor::Secondary, this);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_row->addWidget(m_title, 1);
    m_row->addWidget(m_count);
    showIcon();
    applyColors();
}

void ExtensionGroupRow::setGroup(const ExtensionGroup &group)
{
    const bool iconChanged = group.iconPath != m_group.iconPath || group.symbol != m_group.symbol;
    if (!iconChanged)
        refreshIfRefreshable(m_icon); // the app may have gone, or come back
    if (group == m_group)
        return;
    m_group = group;
    m_title->setText(InvisibleCharacters::escaped(group.title));
    m_count->setText(QString::number(group.items.size()));
    if (iconChanged) {
        showIcon();
        applyColors();
    }
}

void ExtensionGroupRow::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    applyColors();
}

void ExtensionGroupRow::showIcon()
{
    delete m_icon;
    m_icon = nullptr;
    if (m_group.iconPath) {
        m_icon = new AppIcon(m_group.iconPath, this);
        m_icon->setFixedSize(iconSide, iconSide);
    } else if (m_group.symbol) {
        auto *symbol = new SymbolView(*m_group.symbol, Style::color(StyleColor::Secondary), symbolSize, this);
        // The symbol at the text's size, in a slot as wide as an app icon.
        symbol->setFixedSize(iconSide, symbolSize);
        m_icon = symbol;
    }
    if (m_icon)
        m_row->insertWidget(0, m_icon);
}

void ExtensionGroupRow::applyColors()
{
    // On the highlighted row every part is drawn in the selection's text colour.
    const QColor selected = palette().color(QPalette::HighlightedText);
    const QColor primary = Style::color(StyleColor::Primary);
    const QColor secondary = Style::color(StyleColor::Secondary);
    setTextColor(m_title, m_highlighted ? selected : primary);
    setTextColor(m_count, m_highlighted ? selected : secondary);
    if (auto *symbol = qobject_cast<SymbolView *>(m_icon))
        symbol->setColor(m_highlighted ? selected : secondary);
}
