#pragma once

#include "platform/SystemRoot.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class InfoPlistCache;
class ProcessRunner;

/// One entry of the extension inventory: one kind of extension of one owner. Never stored.
struct InstalledExtension
{
    QString id;                ///< category label, "|", the owner's key
    QString extensionBundleID; ///< as the source reports it; of the last line merged
    QString displayName;
    QString typeLabel;
    int typeOrder = 0;                    ///< the category's place in the list, 1 to 13
    std::optional<QString> parentAppPath; ///< the owning app bundle
    std::optional<QString> parentBundleID;
    bool isEnabled = false;
    QString appexPath; ///< the extension's own bundle; empty when the source has none

    /// Keys are the field names; absent optionals are left out.
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const InstalledExtension &, const InstalledExtension &) = default;
};
size_t qHash(const InstalledExtension &extension, size_t seed = 0);

/// Lists the installed extensions of apps and of the system, by kind and owner.
///
/// Reads five sources in a fixed order: the plug-in registry (`/usr/bin/pluginkit`), the system
/// extensions (`/usr/bin/systemextensionsctl`), the Dock tile plug-ins of the Applications folders,
/// the Finder quick actions of the user's services settings (`/usr/bin/defaults`) and the Spotlight
/// importers. Read-only and stateless apart from its root and runner; nothing it reads can make it
/// fail: a source that cannot be read contributes no entries, and a tool that fails, is stopped or prints
/// what cannot be read is named in the inventory's problems. Safe to use from several threads at once when
/// the runner is.
class ExtensionScanner final
{
public:
    struct Category
    {
        QString typeLabel;
        int typeOrder = 0;
        friend bool operator==(const Category &, const Category &) = default;
    };

    /// One line of the plug-in registry listing.
    struct RawAppex
    {
        QString identifier;
        bool enabled = true;
        QString path;
        friend bool operator==(const RawAppex &, const RawAppex &) = default;
    };

    /// The app (or, without one, the bundle itself) that an extension belongs to.
    struct Owner
    {
        QString name;
        std::optional<QString> appPath;
        std::optional<QString> bundleID;
        friend bool operator==(const Owner &, const Owner &) = default;
    };

    /// A source whose tool could not be read: the inventory lacks what it lists.
    struct SourceProblem
    {
        QString source; ///< what the tool lists, for people: "Plug-in extensions"
        QString reason; ///< one sentence that names the tool
        friend bool operator==(const SourceProblem &, const SourceProblem &) = default;
    };

    /// The inventory, and the sources of it that could not be read, in the order they were read.
    struct Inventory
    {
        QList<InstalledExtension> extensions;
        QList<SourceProblem> problems;
    };

    /// `runner` must outlive the scanner.
    ExtensionScanner(SystemRoot root, const ProcessRunner &runner);

    /// The whole inventory, sorted by category order, then by name (localized, case-insensitive).
    /// Blocks while the three system tools run, one after another. Each Info.plist is read once, through
    /// `infoPlists` when given (the current scan's, which other readers share), else through a cache of
    /// this call's own: an app with several extensions is read once, and the next call reads it afresh.
    [[nodiscard]] Inventory inventory(InfoPlistCache *infoPlists = nullptr) const;
    /// The entries of `inventory()`.
    [[nodiscard]] QList<InstalledExtension> scan() const;

    /// Extension point identifier to category; a point not listed here is not inventoried.
    [[nodiscard]] static const QHash<QString, Category> &appexCategories();
    /// Category labels listed only for extensions inside the Applications folders.
    [[nodiscard]] static const QSet<QString> &appsOnlyCategories();
    /// Kind word of a system-extension section header to category.
    [[nodiscard]] static const QHash<QString, Category> &systemCategories();

    /// What the tool at `executable` wrote to its standard output; nothing when it cannot be started,
    /// is stopped before its end (the runner's time limit or output cap) or the output is not UTF-8.
    /// The exit status is not looked at.
    [[nodiscard]] std::optional<QString> run(const QString &executable, const QStringList &arguments) const;

    /// One line of `pluginkit -m -A -v`; nothing when it is no extension line.
    [[nodiscard]] static std::optional<RawAppex> parseRawLine(const QString &line);
    /// The extension point that the bundle's Info.plist names.
    /// Here and below, Info.plists are read through `infoPlists` when given.
    [[nodiscard]] std::optional<QString> extensionPoint(const QString &appexPath,
                                                        InfoPlistCache *infoPlists = nullptr) const;
    /// The nearest app bundle enclosing `appexPath`; without one, the bundle's own name from its
    /// Info.plist, else the last dot-separated part of `fallbackBundleID`.
    [[nodiscard]] Owner resolveOwner(const QString &appexPath, const QString &fallbackBundleID,
                                     InfoPlistCache *infoPlists = nullptr) const;

    /// The listing of `systemextensionsctl list`, for driver, camera and network extensions.
    [[nodiscard]] static QList<InstalledExtension> parseSystemExtensions(const QString &text);
    /// Apps at the top level of the Applications folders that bring a Dock tile plug-in.
    [[nodiscard]] QList<InstalledExtension> scanDockTiles(InfoPlistCache *infoPlists = nullptr) const;
    /// The quick actions that the user's services settings name.
    [[nodiscard]] QList<InstalledExtension> scanFinderQuickActions() const;
    [[nodiscard]] static QString finderQuickActionName(const QString &identifier);
    /// Spotlight importers inside apps and in the Spotlight folders, one entry per owner.
    [[nodiscard]] QList<InstalledExtension>
    scanSpotlightImporters(InfoPlistCache *infoPlists = nullptr) const;

private:
    /// A tool's run: its output as `run` gives it, and why the source could not be read, when it could not.
    struct ToolRun
    {
        std::optional<QString> output;
        std::optional<QString> problem;
    };
    [[nodiscard]] ToolRun runTool(const QString &executable, const QStringList &arguments) const;
    /// Adds the plug-ins; returns why the registry could not be read, when it could not.
    std::optional<QString> addPlugIns(QHash<QString, InstalledExtension> &entries,
                                      InfoPlistCache &infoPlists) const;
    /// `scanFinderQuickActions`, and why the settings could not be read, when they could not.
    [[nodiscard]] QList<InstalledExtension> finderQuickActions(std::optional<QString> &problem) const;
    /// "/Applications", then the home folder's "Applications".
    [[nodiscard]] QStringList applicationsFolders() const;
    /// The dictionary of "Contents/Info.plist" inside a bundle.
    [[nodiscard]] std::optional<QVariantMap> contentsInfo(const QString &bundlePath,
                                                          InfoPlistCache *infoPlists) const;

    SystemRoot m_root;
    const ProcessRunner &m_runner;
};
