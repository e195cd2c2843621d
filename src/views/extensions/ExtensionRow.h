#pragma once

#include "core/ExtensionScanner.h"
#include "model/ModelEnumerations.h"

#include <QWidget>

#include <functional>

class CapsuleLabel;
class ElidedLabel;
class QHBoxLayout;
class QLabel;
class QMenu;
class Workspace;

/// One entry of the shown extension group: the kind's symbol (grouped by app) or the owning app's icon
/// (grouped by extension), a title over a subtitle, and an "Enabled" or "Disabled" pill. Its context menu,
/// anywhere on the row, and with the menu key or Shift+F10 while the row has the focus, opens Login Items &
/// Extensions, shows the owning app in the file manager (never opens it) and copies the extension's
/// identifier. Assistive technology reads it as a group named by its title, its parts one by one. Reads
/// only the values it is given; the host decides whether it takes the focus. Main thread only.
class ExtensionRow final : public QWidget
{
    Q_OBJECT
public:
    /// `mode` is the grouping the row was built under; `onOpenSettings` runs from the first menu item.
    /// `workspace` must outlive the row.
    ExtensionRow(const InstalledExtension &ext, ExtensionGrouping mode, Workspace &workspace,
                 std::function<void()> onOpenSettings, QWidget *parent = nullptr);

    [[nodiscard]] const InstalledExtension &extension() const { return m_ext; }
    [[nodiscard]] ExtensionGrouping mode() const { return m_mode; }
    /// Shows another state of the entry in place, under the same grouping; the app icon looks at its path
    /// again.
    void setExtension(const InstalledExtension &ext);

    struct Texts
    {
        QString title;
        QString subtitle;
    };
    /// What the row shows for `ext` under `mode`: by extension the name over the identifier; by app the
    /// kind over the identifier, or, for an entry no app owns, the name over "kind · identifier".
    [[nodiscard]] static Texts texts(const InstalledExtension &ext, ExtensionGrouping mode);

    [[nodiscard]] QLabel *title() const { return m_title; }
    [[nodiscard]] ElidedLabel *subtitle() const { return m_subtitle; }
    [[nodiscard]] CapsuleLabel *pill() const { return m_pill; }
    [[nodiscard]] QWidget *icon() const { return m_icon; }

    /// The row's context menu, built for the entry as it is now; the caller owns it.
    [[nodiscard]] QMenu *makeContextMenu(QWidget *parent) const;

    static constexpr int iconSide = 26;

private:
    void showIcon();
    void showTexts();

    InstalledExtension m_ext;
    ExtensionGrouping m_mode;
    Workspace &m_workspace;
    std::function<void()> m_onOpenSettings;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_icon = nullptr;
    QLabel *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
    CapsuleLabel *m_pill = nullptr;
};
