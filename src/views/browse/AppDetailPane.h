#pragma once

#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "views/components/Refreshable.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AppExtensionRow;
class AppIcon;
class AppSignatureRow;
class ElidedLabel;
class EmptySelection;
class PermissionLinkRow;
class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class SectionDisclosure;
class SectionLabel;

/// Everything known about one app, beside a list of apps: the header (icon, name, identifier, the trust
/// control and "Show in Finder"), who signed it, a note when other app bundles declare its identifier, a
/// note when it is no longer installed, its permissions
/// in up to three sections (granted; turned off since the reviewed baseline; other denied ones), the
/// extensions it brings (collapsed) and a link to the coverage sheet. "Select an app" when there is no
/// app to show.
///
/// The host says which app through `groupOf`, asked on every refresh (the Apps page: the selected app
/// among the listed ones, else the first; the Trusted page: its selected trusted app). Nothing of the
/// model is kept: each refresh shows what the model says now, changing only what differs; a permission
/// row stays with its grant while the grant is listed in its section, extension rows are reused in place.
/// The focus on a row whose grant goes, or anywhere in the detail when it moves on to another app, passes
/// to the list around it. Each refresh checks once whether the app's file is there (for
/// the signature row and "Show in Finder") and, for the missing-app note, asks the model about the
/// first granted grant, which answers from its cache where it can. Writes the model only on user input.
///
/// Any action the user takes in the detail (a button, a row, a menu item), and the focus coming into it
/// from elsewhere in the window, announces the shown app with `userActed` first, so that the host can store
/// it as its selection: the detail then stays with that app when the action's rescan re-sorts the list it
/// would otherwise take its first app from, or a refresh brings back an app stored before.
class AppDetailPane final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    using GroupSource = std::function<std::optional<AppGroup>()>;
    enum class Section {
        granted,           ///< "Granted permissions", always there
        previouslyEnabled, ///< "Previously enabled (now off)": denied grants marked turned off
        requested,         ///< "Requested but not granted": every other denied grant
    };

    AppDetailPane(AppModel &model, GroupSource groupOf, QWidget *parent = nullptr);

    void refresh() override;

    /// The extensions of the app: those whose owner's bundle identifier is the group's identifier or whose
    /// owner's path is the group's path, by kind order, then bundle identifier (code points), else as
    /// listed.
    [[nodiscard]] static QList<InstalledExtension> appExtensions(const QList<InstalledExtension> &extensions,
                                                                 const AppGroup &group);
    /// The app counts as no longer installed: by its first granted grant (no path, or missing as the
    /// model's cache or else the disk says); without granted grants, when it has no path.
    [[nodiscard]] static bool isNoLongerInstalled(const AppModel &model, const AppGroup &group);
    /// The denied grants of `section` (previously enabled or requested), in the order of `denied`.
    [[nodiscard]] static QList<Grant> deniedIn(Section section, const QList<Grant> &denied,
                                               const AppModel::ChangeMarkers &markers);

    // The parts, for tests; each is there whether shown or not.
    /// The key of the app shown; none while no app is.
    [[nodiscard]] const std::optional<QString> &shownKey() const { return m_shownKey; }
    [[nodiscard]] EmptySelection *emptySelection() const { return m_empty; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] QPushButton *trustButton() const { return m_trustButton; }
    [[nodiscard]] QWidget *fullyTrustedLabel() const { return m_fullyTrusted; }
    [[nodiscard]] QPushButton *showInFinderButton() const { return m_showInFinder; }
    /// The app's name, over its identifier.
    [[nodiscard]] ElidedLabel *nameLabel() const { return m_name; }
    [[nodiscard]] ElidedLabel *identifierLabel() const { return m_identifier; }
    /// Whether the trust control and "Show in Finder" stand beside the name (else on a line under it,
    /// where the header is too narrow for both).
    [[nodiscard]] bool headerButtonsBeside() const;
    [[nodiscard]] AppSignatureRow *signatureRow() const { return m_signature; }
    [[nodiscard]] QWidget *missingLine() const { return m_missingLine; }
    [[nodiscard]] QWidget *sharedIdentifierLine() const { return m_sharedIdentifierLine; }
    /// What the shared-identifier note says of the other bundles that declare the app's identifier.
    [[nodiscard]] static QString sharedIdentifierText(const QStringList &otherPaths);
    [[nodiscard]] QWidget *sectionBox(Section section) const;
    /// The rows shown in a section.
    [[nodiscard]] QList<PermissionLinkRow *> rows(Section section) const;
    [[nodiscard]] QWidget *extensionsBox() const { return m_extensionsBox; }
    [[nodiscard]] SectionDisclosure *extensionsDisclosure() const { return m_extensionsDisclosure; }
    [[nodiscard]] QList<AppExtensionRow *> extensionRows() const;
    [[nodiscard]] QPushButton *coverageButton() const { return m_coverage; }

Q_SIGNALS:
    /// The user acted in the detail of the app with this key.
    void userActed(const QString &appKey);

private:
    struct PermissionSection
    {
        QWidget *box = nullptr;
        QVBoxLayout *layout = nullptr;
        QList<PermissionLinkRow *> rows; ///< one for each grant shown, in order
        int firstRow = 0;                ///< the position of the first row in `layout`
    };

    void buildHeader(QVBoxLayout *stack);
    void buildMissingLine(QVBoxLayout *stack);
    void buildSharedIdentifierLine(QVBoxLayout *stack);
    PermissionSection &addSection(QVBoxLayout *stack, Section section, const QString &caption);
    void buildExtensions(QVBoxLayout *stack);
    void showGroup(const AppGroup &group);
    void showHeader(const AppGroup &group, bool fileExists);
    void showSection(Section section, const QList<Grant> &grants);
    void showExtensions(const QList<InstalledExtension> &extensions);
    void onShowInFinder();
    void onUserAction();
    /// Every button inside `widget` counts as a user action in the detail.
    void watchButtons(QWidget *widget);

    AppModel &m_model;
    GroupSource m_groupOf;
    std::optional<QString> m_shownKey;
    std::optional<QString> m_shownPath;

    QStackedLayout *m_pages = nullptr;
    EmptySelection *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;

    QWidget *m_header = nullptr;
    AppIcon *m_icon = nullptr;
    ElidedLabel *m_name = nullptr;
    ElidedLabel *m_identifier = nullptr;
    QWidget *m_fullyTrusted = nullptr;
    QPushButton *m_trustButton = nullptr;
    QPushButton *m_showInFinder = nullptr;
    AppSignatureRow *m_signature = nullptr;
    QWidget *m_missingLine = nullptr;
    QWidget *m_sharedIdentifierLine = nullptr;
    ElidedLabel *m_sharedIdentifierText = nullptr;
    PermissionSection m_sections[3];
    QWidget *m_extensionsBox = nullptr;
    SectionDisclosure *m_extensionsDisclosure = nullptr;
    QWidget *m_extensionRowsBox = nullptr;
    QVBoxLayout *m_extensionRowsLayout = nullptr;
    QList<AppExtensionRow *> m_extensionRows; ///< the first `m_extensionsShown` are in use
    qsizetype m_extensionsShown = 0;
    QPushButton *m_coverage = nullptr;
};
