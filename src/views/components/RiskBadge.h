#pragma once

#include "catalog/ServiceCatalog.h"
#include "views/components/Capsule.h"
#include "views/components/QuickHoverHelp.h"

#include <QLabel>

/// How a risk band is shown: its word, the colours of the badge and the inline label, and what it means.
struct RiskBandLook
{
    QString word;           ///< "High", "Medium", "Low", "Unknown" (fixed English words)
    StyleColor badgeColor;  ///< red, orange, gray, purple
    StyleColor inlineColor; ///< red, orange, secondary, purple
    QString explanation;    ///< the badge's hover help and accessibility hint
};

[[nodiscard]] RiskBandLook riskBandLook(RiskBand band);

/// A capsule naming a permission's risk band, explaining it on hover. Reads only the values it is given.
class RiskBadge final : public CapsuleLabel
{
    Q_OBJECT
public:
    explicit RiskBadge(RiskBand band, bool isSelected = false,
                       QuickHoverHelpPlacement helpPlacement = QuickHoverHelpPlacement::Below,
                       QWidget *parent = nullptr);

    [[nodiscard]] RiskBand band() const { return m_band; }
    [[nodiscard]] bool isSelected() const { return m_isSelected; }
    void setBand(RiskBand band);
    void setSelected(bool isSelected);

    /// The capsule for a band, alone (for delegates that paint rows themselves).
    [[nodiscard]] static CapsuleSpec capsule(RiskBand band, bool isSelected, const QPalette &palette);

private:
    void apply();

    RiskBand m_band;
    bool m_isSelected;
    QuickHoverHelp *m_help = nullptr;
};

/// The risk word as coloured text inside a line: medium weight, the surrounding font's size, no background.
class InlineRiskLabel final : public QLabel
{
    Q_OBJECT
public:
    /// `baseFont` is the font of the line the word sits in.
    explicit InlineRiskLabel(RiskBand band, const QFont &baseFont = Style::font(TextStyle::Body),
                             QWidget *parent = nullptr);

    [[nodiscard]] RiskBand band() const { return m_band; }
    void setBand(RiskBand band);

    /// The font for the word in a line of `baseFont`.
    [[nodiscard]] static QFont wordFont(const QFont &baseFont);

private:
    RiskBand m_band;
};
