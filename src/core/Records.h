#pragma once

#include "catalog/ServiceCatalog.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>

/// The app behind a permission's client.
struct AppIdentity
{
    std::optional<QString> displayName;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> path;

    /// The name every list shows: display name, else bundle identifier, else path, else "(unresolved)".
    /// A field counts as missing only when absent; an empty text is returned as it is.
    [[nodiscard]] QString bestDisplayName() const;
    /// Bundle identifier, else path, else "(unknown)".
    [[nodiscard]] QString bestIdentifier() const;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<AppIdentity> fromJson(const QJsonObject &object);

    friend bool operator==(const AppIdentity &, const AppIdentity &) = default;
};
size_t qHash(const AppIdentity &identity, size_t seed = 0);

/// The raw fields of a grant, as its source wrote them, in the key order of a QMap<QString, QString> (and
/// with the part of its interface that readers use). One sorted array rather than a node per field: a
/// large scan holds hundreds of thousands of these.
class RawFields
{
public:
    using Field = std::pair<QString, QString>;

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = qsizetype;
        using pointer = const QString *;
        using reference = const QString &;

        const_iterator() = default;
        explicit const_iterator(QList<Field>::const_iterator at) : m_at(at) {}
        [[nodiscard]] const QString &key() const { return m_at->first; }
        [[nodiscard]] const QString &value() const { return m_at->second; }
        const QString &operator*() const { return m_at->second; }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator before = *this;
            ++m_at;
            return before;
        }
        friend bool operator==(const const_iterator &, const const_iterator &) = default;

    private:
        QList<Field>::const_iterator m_at;
    };

    RawFields() = default;
    /// Of two fields with one key, the later wins.
    RawFields(std::initializer_list<Field> fields);
    RawFields(const QMap<QString, QString> &map); // NOLINT(google-explicit-constructor): readers build maps

    /// Adds the field, or replaces the value of the field with this key.
    void insert(const QString &key, const QString &value);
    /// Adds a field whose key comes after every key held: a reader that knows its keys in order builds
    /// the fields without searching or moving them.
    void append(const QString &key, QString value);
    void reserve(qsizetype size) { m_fields.reserve(size); }
    [[nodiscard]] QString value(const QString &key, const QString &defaultValue = QString()) const;
    [[nodiscard]] bool contains(const QString &key) const;
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] qsizetype size() const { return m_fields.size(); }
    [[nodiscard]] bool isEmpty() const { return m_fields.isEmpty(); }
    void clear() { m_fields.clear(); }

    [[nodiscard]] const_iterator cbegin() const { return const_iterator(m_fields.cbegin()); }
    [[nodiscard]] const_iterator cend() const { return const_iterator(m_fields.cend()); }
    [[nodiscard]] const_iterator begin() const { return cbegin(); }
    [[nodiscard]] const_iterator end() const { return cend(); }

    friend bool operator==(const RawFields &, const RawFields &) = default;
    friend bool operator==(const RawFields &fields, const QMap<QString, QString> &map);

private:
    [[nodiscard]] QList<Field>::const_iterator find(const QString &key) const;

    QList<Field> m_fields; ///< by key, each key once
};

/// One permission that one client holds or was refused, as one source records it.
struct Grant
{
    QString sourceDatabase;
    QString service;
    QString permission;
    QString explanation;
    qint64 riskRank = ServiceInfo::unknownRiskRank;
    QString state;
    QString client;
    std::optional<qint64> clientType;
    QString identityKind;
    AppIdentity app;
    std::optional<AppIdentity> automationTarget;
    std::optional<QString> lastModified;
    std::optional<qint64> authReason;
    RawFields raw;

    /// The identity of a permission across scans, files and restarts: the padded Base64 of the UTF-8
    /// of service, identity kind, client and Automation target, joined by ".".
    [[nodiscard]] QString journalKey() const;
    /// The identity of a grant within one scan: Base64 of the source path, ".", the journal key.
    [[nodiscard]] QString id() const;
    /// "allowed" or "limited".
    [[nodiscard]] bool isGranted() const { return isGrantedState(state); }
    [[nodiscard]] bool isAutomaticGrant() const { return authReason == 11; }
    /// The service has a privacy pane of its own in System Settings.
    [[nodiscard]] bool isEverydayPermission() const;
    [[nodiscard]] RiskBand riskBand() const { return riskBandFromRank(riskRank); }

    [[nodiscard]] static bool isGrantedState(const QString &state);

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<Grant> fromJson(const QJsonObject &object);

    friend bool operator==(const Grant &, const Grant &) = default;
};
size_t qHash(const Grant &grant, size_t seed = 0);

/// A problem with one source of a scan.
struct ScanIssue
{
    QString sourceDatabase;
    QString message;
    std::optional<QString> recoverySuggestion;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<ScanIssue> fromJson(const QJsonObject &object);

    friend bool operator==(const ScanIssue &, const ScanIssue &) = default;
};
size_t qHash(const ScanIssue &issue, size_t seed = 0);

/// The outcome of one permission scan.
struct ScanResult
{
    QString generatedAt;
    QStringList databases;
    QList<Grant> grants;
    QList<ScanIssue> issues;
    /// Bundle identifiers that several app bundles declare, each with the paths of those bundles in
    /// location order (the grants name the one whose signature stands highest). Usually empty.
    QHash<QString, QStringList> sharedIdentifiers;

    /// "sharedIdentifiers" is written only when there are some.
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<ScanResult> fromJson(const QJsonObject &object);

    friend bool operator==(const ScanResult &, const ScanResult &) = default;
};
size_t qHash(const ScanResult &result, size_t seed = 0);

/// What a permission scan reads.
struct TCCScannerOptions
{
    QStringList databasePaths;          ///< read in this order
    QStringList locationClientsPaths;   ///< tried in this order until one can be read
    QStringList notificationPrefsPaths; ///< all read in this order
    bool includeDenied = false;         ///< also return records that are not granted

    friend bool operator==(const TCCScannerOptions &, const TCCScannerOptions &) = default;
};
size_t qHash(const TCCScannerOptions &options, size_t seed = 0);

/// The default source paths. The home folder is joined by plain concatenation: pass it without a
/// trailing "/".
namespace TCCDatabasePaths {
/// The user's database, then the system's.
[[nodiscard]] QStringList defaults(const QString &homeDirectory);
[[nodiscard]] QStringList locationDefaults();
[[nodiscard]] QStringList notificationDefaults(const QString &homeDirectory);
} // namespace TCCDatabasePaths
