#include "views/components/RiskBadge.h"

#include "views/components/Accessibility.h"
#include "views/components/PlainLabel.h"

using namespace Qt::StringLiterals;

RiskBandLook riskBandLook(RiskBand band)
{
    switch (band) {
    case RiskBand::High:
        return {u"High"_s, StyleColor::Red, StyleColor::Red,
                u"Can control your Mac, capture sensitive information, or read protected files."_s};
    case RiskBand::Medium:
        return {u"Medium"_s, StyleColor::Orange, StyleColor::Orange,
                u"Can modify apps or bypass some of macOS's usual protections."_s};
    case RiskBand::Low:
        return {u"Low"_s, StyleColor::Gray, StyleColor::Secondary,
                u"Has a narrower effect than the permissions marked High or Medium."_s};
    case RiskBand::Unknown:
        break;
    }
    return {u"Unknown"_s, StyleColor::Purple, StyleColor::Purple,
            u"Tessivo does not recognize this permission well enough to rate it."_s};
}

RiskBadge::RiskBadge(RiskBand band, bool isSelected, QuickHoverHelpPlacement helpPlacement, QWidget *parent)
    : CapsuleLabel({}, parent), m_band(band), m_isSelected(isSelected)
{
    m_help = quickHoverHelp(this, QString(), helpPlacement);
    apply();
}

void RiskBadge::setBand(RiskBand band)
{
    m_band = band;
    apply();
}

void RiskBadge::setSelected(bool isSelected)
{
    m_isSelected = isSelected;
    apply();
}

CapsuleSpec RiskBadge::capsule(RiskBand band, bool isSelected, const QPalette &palette)
{
    const RiskBandLook look = riskBandLook(band);
    return badgeCapsule(look.word, Style::color(look.badgeColor, palette), isSelected);
}

void RiskBadge::apply()
{
    const RiskBandLook look = riskBandLook(m_band);
    setSpec(capsule(m_band, m_isSelected, palette()));
    m_help->setText(look.explanation);
    Accessibility::setHint(this, look.explanation);
}

InlineRiskLabel::InlineRiskLabel(RiskBand band, const QFont &baseFont, QWidget *parent)
    : QLabel(parent), m_band(band)
{
    setTextFormat(Qt::PlainText);
    setFont(wordFont(baseFont));
    setBand(band);
}

void InlineRiskLabel::setBand(RiskBand band)
{
    m_band = band;
    const RiskBandLook look = riskBandLook(band);
    setText(look.word);
    setTextColor(this, look.inlineColor);
}

QFont InlineRiskLabel::wordFont(const QFont &baseFont)
{
    QFont font = baseFont;
    font.setWeight(QFont::Medium);
    return font;
}
