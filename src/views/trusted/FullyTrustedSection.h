#pragma once

#include "views/components/FormSection.h"
#include "views/components/Refreshable.h"

#include <QHash>
#include <QPointer>

#include <optional>

class AppIcon;
struct AppGroup;
class AppModel;
struct Grant;
class ElidedLabel;
class FullyTrustAppPicker;
class PopoverFrame;
class QPushButton;

/// One fully trusted app of the section: its icon, its name over its app key. Read as one element (the
/// name, the key as its value).
class FullyTrustedAppLabel final : public QWidget
{
    Q_OBJECT
public:
    explicit FullyTrustedAppLabel(const QString &appKey, QWidget *parent = nullptr);

    [[nodiscard]] const QString &appKey() const { return m_appKey; }
    /// Shows the app's current name and icon.
    void setApp(const QString &name, const std::optional<QString> &iconPath);
    [[nodiscard]] QString name() const;
    [[nodiscard]] AppIcon *icon() const { return m_icon; }

private:
    QString m_appKey;
    AppIcon *m_icon = nullptr;
    ElidedLabel *m_name = nullptr;
};

/// The "Fully trusted apps" section of the advanced settings: the apps trusted whatever they gain, by
/// name, each with "Remove", and "Add an app…", which opens the picker in a popover under it.
///
/// The rows follow `AppModel::fullyTrustedAppKeys()` on every refresh, kept by key; an app the scan no
/// longer knows shows its key as its name and the placeholder icon. The popover stays open while apps
/// are added and each opening starts with an empty search. Writes the model only from clicks. Main
/// thread only.
class FullyTrustedSection final : public FormSection, public Refreshable
{
    Q_OBJECT
public:
    explicit FullyTrustedSection(AppModel &model, QWidget *parent = nullptr);
    ~FullyTrustedSection() override;

    void refresh() override;

    /// The app keys listed, top to bottom.
    [[nodiscard]] QStringList listedKeys() const;
    [[nodiscard]] FullyTrustedAppLabel *appLabel(const QString &appKey) const;
    /// The "Remove" button of an app's row; null when the app is not listed.
    [[nodiscard]] QPushButton *removeButton(const QString &appKey) const;
    [[nodiscard]] QPushButton *addButton() const { return m_addButton; }
    /// Whether the picker's popover is open.
    [[nodiscard]] bool showPicker() const { return m_showPicker; }
    /// The picker while its popover is open, else null.
    [[nodiscard]] FullyTrustAppPicker *picker() const;

private:
    struct Row
    {
        QWidget *row = nullptr;
        FullyTrustedAppLabel *label = nullptr;
        QPushButton *remove = nullptr;
    };
    /// The path whose icon an app's row shows: its group's, else its first granted grant's; none else.
    [[nodiscard]] static std::optional<QString> iconPath(const QString &appKey, const QList<AppGroup> &groups,
                                                         const QList<Grant> &granted);
    void openPicker();

    AppModel &m_model;
    QPushButton *m_addButton = nullptr;
    bool m_showPicker = false;
    QPointer<PopoverFrame> m_popover;
    QPointer<FullyTrustAppPicker> m_picker;
    QHash<QString, Row> m_rows;
    QStringList m_order;
};
