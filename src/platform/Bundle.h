#pragma once

#include "Result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

class FileStamps;
class InfoPlistCache;
class SystemRoot;

/// An app, extension or plug-in bundle and the values of its Info.plist.
///
/// Finds the Info.plist in "Contents/" (apps and most plug-ins) or at the top (flat bundles) and
/// the main executable in "Contents/MacOS/". Paths are logical; files are read through the root.
class Bundle final
{
public:
    enum class Error {
        NotAFolder,     ///< nothing, or no folder, at the path
        NoInfoPlist,    ///< a folder without an Info.plist
        BadInfoPlist,   ///< an Info.plist that cannot be read or is no dictionary
    };
    struct Failure
    {
        Error error;
        QString message;
    };

    /// The most of an Info.plist that is read. Real ones are kilobytes, the largest a few hundred; a larger
    /// file is taken as unreadable rather than read and parsed whole.
    static constexpr qint64 maxInfoPlistSize = qint64(4) << 20;

    /// The bytes of the Info.plist at `logicalPath`, at most maxInfoPlistSize of them; read through
    /// `infoPlists` when given (the current scan's).
    [[nodiscard]] static Result<QByteArray> readInfoPlist(const SystemRoot &root, const QString &logicalPath,
                                                          InfoPlistCache *infoPlists = nullptr);

    /// Reads the bundle at `logicalPath`; its Info.plist through `infoPlists` when given (the current
    /// scan's).
    [[nodiscard]] static tl::expected<Bundle, Failure>
    load(const SystemRoot &root, const QString &logicalPath, InfoPlistCache *infoPlists = nullptr);

    /// The bundle identifier as the platform reports it for a folder: its Info.plist's
    /// "CFBundleIdentifier" (cut to the length of `BoundedText`), absent when there is none or the bundle
    /// cannot be read. The Info.plist is read through `infoPlists` when given. `stamps`, when given, records
    /// each Info.plist the answer was drawn from as it looked before its bytes were read.
    [[nodiscard]] static std::optional<QString> identifier(const SystemRoot &root, const QString &logicalPath,
                                                           InfoPlistCache *infoPlists = nullptr,
                                                           FileStamps *stamps = nullptr);

    [[nodiscard]] QString path() const { return m_path; }
    [[nodiscard]] QString infoPlistPath() const { return m_infoPlistPath; }
    /// The bytes of the Info.plist, as read for `infoDictionary`.
    [[nodiscard]] const QByteArray &infoPlistData() const { return m_infoPlistData; }
    [[nodiscard]] const QVariantMap &infoDictionary() const { return m_info; }
    /// A string value of the Info.plist; absent when missing or not a string.
    [[nodiscard]] std::optional<QString> string(const QString &key) const;
    /// A boolean value of the Info.plist; absent when missing or not a boolean.
    [[nodiscard]] std::optional<bool> boolean(const QString &key) const;
    /// "CFBundleIdentifier", cut to the length of `BoundedText`.
    [[nodiscard]] std::optional<QString> bundleIdentifier() const;
    /// The logical path of the main executable named by "CFBundleExecutable" in the bundle's executable
    /// folder; absent without that key or when it is no plain file name (see `isPlainFileName`). The file
    /// itself may be missing.
    [[nodiscard]] std::optional<QString> executablePath() const;
    /// The local path on `root` of `executablePath` with the links on its way resolved, where they lead to a
    /// place inside the bundle; absent otherwise.
    [[nodiscard]] std::optional<QString> executableLocalPath(const SystemRoot &root) const;

    /// Whether a name from an Info.plist names a file of the folder it is looked up in, and nothing
    /// beyond it: not empty, no "/" (nor a NUL, which would end the path early), not "." or "..".
    [[nodiscard]] static bool isPlainFileName(const QString &name);

private:
    QString m_path;
    QString m_infoPlistPath;
    bool m_contentsLayout = true;
    QByteArray m_infoPlistData;
    QVariantMap m_info;
};

/// The name a file manager shows for a path: its last component, with ".app" hidden as Finder does.
[[nodiscard]] QString displayNameAtPath(const QString &logicalPath);
