#include "views/browse/PermissionGroupRow.h"

#include "model/AppModel.h"
#include "platform/InvisibleCharacters.h"
#include "views/components/Accessibility.h"
#include "views/components/PermissionIconName.h"
#include "views/components/PlainLabel.h"
#include "views/components/RiskBadge.h"
#include "views/components/RowTag.h"
#include "views/components/Symbols.h"

#include <QBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

constexpr int rowSpacing = 8;
constexpr int rowPadding = 1;
constexpr int symbolFrameWidth = 20;
constexpr int symbolSide = 15;

} // namespace

PermissionGroupRow::PermissionGroupRow(AppModel &model, const PermissionGroup &group, QWidget *parent)
    : QWidget(parent), m_model(model), m_group(group)
{
    m_symbol =
        new SymbolView(permissionIconName(group.id), Style::color(StyleColor::Secondary), symbolSide, this);
    m_symbol->setFixedSize(symbolFrameWidth, symbolSide);
    m_name = plainLabel(InvisibleCharacters::escaped(group.displayName), this);
    m_reviewTag = new RowTag({}, u"exclamationmark.circle.fill"_s, Style::color(StyleColor::Orange), this);
    m_count = plainLabel({}, TextStyle::Caption, StyleColor::Secondary, this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, rowPadding, 0, rowPadding);
    row->setSpacing(rowSpacing);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_name, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_reviewTag, 0, Qt::AlignVCenter);
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    applyColors();
    refresh();
}

void PermissionGroupRow::setGroup(const PermissionGroup &group)
{
    m_group = group;
    refresh();
}

void PermissionGroupRow::refresh()
{
    const qsizetype grantCount = m_group.grants.size();
    const int reviewCount = m_model.permissionReviewCount(m_group.grants);
    m_symbol->setName(permissionIconName(m_group.id));
    m_name->setText(InvisibleCharacters::escaped(m_group.displayName));
    m_reviewTag->setSpec(tagCapsule(QString::number(reviewCount) + u" to review"_s,
                                    u"exclamationmark.circle.fill"_s, Style::color(StyleColor::Orange)));
    m_reviewTag->setVisible(reviewCount != 0);
    m_count->setText(QString::number(grantCount));
    m_accessibleValue = accessibilityValue(m_group.riskBand, grantCount, reviewCount);
    Accessibility::setElement(this, InvisibleCharacters::escaped(m_group.displayName), m_accessibleValue);
}

void PermissionGroupRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    Accessibility::setSelected(this, selected);
    applyColors();
}

void PermissionGroupRow::applyColors()
{
    // On the selected row every part is drawn in the selection's text colour.
    const QColor selected = palette().color(QPalette::HighlightedText);
    const QColor secondary = Style::color(StyleColor::Secondary);
    m_symbol->setColor(m_selected ? selected : secondary);
    setTextColor(m_name, m_selected ? selected : Style::color(StyleColor::Primary));
    setTextColor(m_count, m_selected ? selected : secondary);
}

QString PermissionGroupRow::accessibilityValue(RiskBand band, qsizetype grantCount, int reviewCount)
{
    QString value = riskBandLook(band).word + u" risk, "_s + QString::number(grantCount) + u" app"_s;
    if (grantCount != 1)
        value += u's';
    if (reviewCount != 0)
        value += u", "_s + QString::number(reviewCount) + u" need review"_s;
    return value;
}
