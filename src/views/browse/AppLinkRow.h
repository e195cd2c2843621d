#pragma once

#include "core/Records.h"
#include "views/browse/LinkRow.h"
#include "views/components/Refreshable.h"

class AppIcon;
class AppModel;
class ElidedLabel;
class QPushButton;
class RowTag;

/// One app that holds the permission a permission's detail shows: its icon, name and app key, tags for
/// trusted, not installed and needs review, one action button and the chevron. A click on the row or
/// the chevron runs the host's navigate action (the detail opens the app on the Apps page).
///
/// The button disables the permission after confirmation ("Disable": it only selects the grant and sets
/// the pending reset) while the app is on this Mac and the reset tool covers the permission; otherwise
/// "Remove in Settings" opens the permission's System Settings pane. Everything is decided again on each
/// refresh from the model; the row writes the model only when a button is pressed. The model must
/// outlive the row.
class AppLinkRow final : public LinkRow, public Refreshable
{
    Q_OBJECT
public:
    AppLinkRow(AppModel &model, const Grant &grant, std::function<void()> navigate,
               QWidget *parent = nullptr);

    [[nodiscard]] const Grant &grant() const { return m_grant; }
    /// Shows `grant` (the same grant of a newer scan, typically) and refreshes.
    void setGrant(const Grant &grant);
    void refresh() override;

    /// The part read as one element: the app's name as its label, `accessibilityValue` as its value.
    [[nodiscard]] QWidget *identity() const { return m_identity; }
    [[nodiscard]] QPushButton *disableButton() const { return m_disable; }
    [[nodiscard]] QPushButton *removeInSettingsButton() const { return m_removeInSettings; }
    /// The tags shown now, leading to trailing.
    [[nodiscard]] QList<RowTag *> shownTags() const;

    /// The app key, then ", trusted", ", not installed" and ", needs review" as they hold.
    [[nodiscard]] static QString accessibilityValue(const QString &appKey, bool trusted, bool missing,
                                                    bool needsReview);

private:
    void onDisable();
    void onRemoveInSettings();

    AppModel &m_model;
    Grant m_grant;
    QWidget *m_identity = nullptr;
    AppIcon *m_icon = nullptr;
    ElidedLabel *m_name = nullptr;
    RowTag *m_trustedTag = nullptr;
    RowTag *m_missingTag = nullptr;
    RowTag *m_reviewTag = nullptr;
    ElidedLabel *m_appKey = nullptr;
    QPushButton *m_disable = nullptr;
    QPushButton *m_removeInSettings = nullptr;
};
