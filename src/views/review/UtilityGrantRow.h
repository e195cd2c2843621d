#pragma once

#include "core/Records.h"
#include "views/components/Refreshable.h"
#include "views/components/StateBadge.h"

#include <QWidget>

class AppIcon;
class AppModel;
class ElidedLabel;
class InlineRiskLabel;
class QLabel;

/// One grant in the grant list of the Review and High risk pages: the app's icon (22 by 22) and name,
/// the permission with its risk word, and on the trailing edge the one state badge of the grant's change
/// marker, missing app or journal state (none when nothing applies).
///
/// One accessibility element: label "<app>, <permission>", value the risk and every state that applies
/// (the badge names only the first). No check box, highlight, menu or clicks of its own: the list adds
/// them. Reads the model's markers, journal and missing-app test on each refresh; writes nothing.
class UtilityGrantRow final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    UtilityGrantRow(AppModel &model, const Grant &grant, QWidget *parent = nullptr);

    [[nodiscard]] const Grant &grant() const { return m_grant; }
    /// Shows `grant` (the same or an updated record of one list position), read afresh from the model.
    void setGrant(const Grant &grant);
    void refresh() override;
    /// Draws the texts for a highlighted list row (the selection's text colour) or a plain one. The badge
    /// keeps its colours.
    void setHighlighted(bool highlighted);
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }

    [[nodiscard]] StateBadge *stateBadge() const { return m_badge; }
    [[nodiscard]] AppIcon *icon() const { return m_icon; }

    /// The accessibility label: the app's name, a comma, the permission.
    [[nodiscard]] static QString accessibilityLabel(const Grant &grant);
    /// The accessibility value: "<band> risk", then the change marker, "App not installed" and the
    /// journal state ("Review due", else the status; nothing for unknown), each where it applies.
    [[nodiscard]] static QString accessibilityValue(const Grant &grant, const GrantBadgeState &state);

private:
    void applyColors();

    AppModel &m_model;
    Grant m_grant;
    AppIcon *m_icon = nullptr;
    ElidedLabel *m_name = nullptr;
    ElidedLabel *m_permission = nullptr;
    QLabel *m_dot = nullptr;
    InlineRiskLabel *m_risk = nullptr;
    StateBadge *m_badge = nullptr;
    bool m_highlighted = false;
};
