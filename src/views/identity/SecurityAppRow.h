#pragma once

#include "core/InstalledApp.h"
#include "views/components/Refreshable.h"

#include <QWidget>

class AppIcon;
class AppModel;
class ElidedLabel;
class QMenu;
class QPushButton;

/// One installed app on the App Identity page: its icon, its name, the signer line and at most one
/// action button ("Recognize" or "Unmark" for an app whose identity the user can recognize, "Show in
/// Finder" for a broken signature that cannot be), with a context menu offering the app's permissions,
/// "Show in Finder" and the recognize toggle.
///
/// Keeps nothing of its own: each refresh reads whether the app is recognized from the model, and the
/// host hands it a new app value with `setApp`. Writes the model only from the user's clicks (recognize,
/// show the app's permissions); "Show in Finder" asks the desktop to show the app in the file manager,
/// never to open it. Main thread only; the model must outlive the row.
class SecurityAppRow final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    /// The one button a row can carry.
    enum class Action {
        none,
        recognize,
        unmark,
        showInFinder,
    };

    /// `hasPermissions`: the app holds permission records, so the menu offers "Show its permissions".
    SecurityAppRow(AppModel &model, const InstalledApp &app, bool hasPermissions, QWidget *parent = nullptr);

    [[nodiscard]] const InstalledApp &app() const { return m_app; }
    [[nodiscard]] bool hasPermissions() const { return m_hasPermissions; }
    /// Shows another value of the app (the path stays the row's identity); updates in place.
    void setApp(const InstalledApp &app, bool hasPermissions);
    void refresh() override;

    /// Its security key is among the identities the user recognized.
    [[nodiscard]] bool isRecognized() const;
    [[nodiscard]] Action action() const { return m_action; }
    /// The button a signature gets, recognized or not.
    [[nodiscard]] static Action actionFor(const CodeSignature &signature, bool isRecognized);
    /// The text block's accessibility value: "Recognized by you", "Identified" or the signer line.
    [[nodiscard]] static QString accessibilityValue(const CodeSignature &signature, bool isRecognized);
    /// Adds the context menu's items, as they stand now, to `menu`.
    void fillContextMenu(QMenu &menu);

    [[nodiscard]] AppIcon *icon() const { return m_icon; }
    /// The name and signer line, one accessibility element.
    [[nodiscard]] QWidget *textBlock() const { return m_textBlock; }
    [[nodiscard]] ElidedLabel *nameLabel() const { return m_name; }
    [[nodiscard]] ElidedLabel *signerLabel() const { return m_signer; }
    /// The action button; hidden while the row has none.
    [[nodiscard]] QPushButton *actionButton() const { return m_button; }

private:
    void render();
    void onAction();
    void revealInFinder();

    AppModel &m_model;
    InstalledApp m_app;
    bool m_hasPermissions = false;
    Action m_action = Action::none;
    AppIcon *m_icon = nullptr;
    QWidget *m_textBlock = nullptr;
    ElidedLabel *m_name = nullptr;
    ElidedLabel *m_signer = nullptr;
    QPushButton *m_button = nullptr;
};
