#pragma once

#include "catalog/ServiceCatalog.h"
#include "core/Records.h"
#include "views/browse/LinkRow.h"

class AppModel;
class CapsuleLabel;
struct CapsuleSpec;
class ElidedLabel;
class QPushButton;
class RiskBadge;
class RowTag;
class SymbolView;

/// One permission of the app detail: the permission's symbol, risk badge and name, an "Automatic" pill
/// for a grant the system made without the user (auth reason 11), a "Needs review" tag, one action
/// button and the chevron. A click on the row or the chevron runs the host's navigate action (the app
/// detail opens the permission); the button does only its own action:
/// - a denied grant: "Enable in Settings" opens the permission's System Settings pane;
/// - a granted grant whose app is gone or that the reset tool cannot reset: "Remove in Settings", the same;
/// - any other granted grant: "Disable" selects the grant and asks for the reset's confirmation through
///   the model's pending action.
///
/// The summary (symbol, badge, name, pill, tag) is one accessibility element: label the permission's
/// name, value "<band> risk, granted|not granted[, automatic][, needs review]". Reads the model when it
/// is given a grant (also the same one again); writes it only on the button.
class PermissionLinkRow final : public LinkRow
{
    Q_OBJECT
public:
    enum class Action {
        enableInSettings,
        removeInSettings,
        disable,
    };

    /// `denied`: the grant is not granted (shown muted, never as needing review, with "Enable in Settings").
    PermissionLinkRow(AppModel &model, const Grant &grant, bool denied, Navigate navigate,
                      QWidget *parent = nullptr);

    /// Shows `grant`, or the same grant again with what the model says now; changes only what differs.
    void setGrant(const Grant &grant, bool denied, Navigate navigate);
    [[nodiscard]] const Grant &grant() const { return m_grant; }
    [[nodiscard]] bool isDenied() const { return m_denied; }
    [[nodiscard]] Action action() const { return m_action; }

    /// The button a grant gets: denied first, then a missing app or no reset, else disable. The reset
    /// is asked about only for a granted grant whose app is there.
    [[nodiscard]] static Action actionFor(const AppModel &model, const Grant &grant, bool denied);
    [[nodiscard]] static QString accessibilityValue(RiskBand band, bool denied, bool automatic,
                                                    bool needsReview);
    /// The "Automatic" pill: caption 2 semibold in the secondary colour, padded 6 by 2, on it at 0.15.
    [[nodiscard]] static CapsuleSpec automaticCapsule();

    [[nodiscard]] QWidget *summary() const { return m_summary; }
    [[nodiscard]] QPushButton *actionButton() const { return m_button; }
    [[nodiscard]] CapsuleLabel *automaticPill() const { return m_automatic; }
    [[nodiscard]] RowTag *needsReviewTag() const { return m_needsReview; }

private:
    struct Shown
    {
        QString service;
        QString permission;
        RiskBand band = RiskBand::Unknown;
        bool denied = false;
        bool automatic = false;
        bool needsReview = false;
        Action action = Action::disable;
        friend bool operator==(const Shown &, const Shown &) = default;
    };
    void show(const Shown &shown);
    void onButton();

    AppModel &m_model;
    Grant m_grant;
    bool m_denied = false;
    Action m_action = Action::disable;
    std::optional<Shown> m_shown;

    QWidget *m_summary = nullptr;
    SymbolView *m_symbol = nullptr;
    RiskBadge *m_badge = nullptr;
    ElidedLabel *m_name = nullptr;
    CapsuleLabel *m_automatic = nullptr;
    RowTag *m_needsReview = nullptr;
    QPushButton *m_button = nullptr;
};
