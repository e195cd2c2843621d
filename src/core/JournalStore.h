#pragma once

#include "JournalEntry.h"
#include "StoreError.h"

#include "platform/SystemRoot.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct Grant;

/// The journal: the user's notes, statuses and review dates per grant, in memory and in
/// Journal.json, which is rewritten whole after every change.
///
/// Journal.json is a JSON array of entry objects in ascending key order, each with the keys
/// "createdAt", "key", "note", "reviewDate" (left out when there is none), "status" and
/// "updatedAt"; dates are internet date-times in UTC to whole seconds.
///
/// A file that exists but cannot be read or decoded is never written over: `load()` renames it to
/// "Journal.json.unreadable-<UTC time>" in the same folder before anything can save, and says so in
/// its error. If even that rename fails, every save fails until the file is gone.
///
/// Every failure is a `StoreError`. Main thread only.
class JournalStore final
{
public:
    using Clock = std::function<QDateTime()>;

    /// New values for the entry under `key`, a grant's journal key.
    struct Edit
    {
        QString key;
        QString note;
        JournalStatus status = JournalStatus::Unknown;
        std::optional<QDateTime> reviewDate;
    };

    static constexpr QStringView fileName = u"Journal.json";
    /// The most a Journal.json may hold, in bytes: a real one holds kilobytes, a few megabytes at most.
    /// A larger file is not read (it would take seconds and gigabytes at every start) but treated as
    /// unreadable, and no larger journal is written, so that every journal saved can be loaded again.
    static constexpr qint64 maximumFileSize = 16 * 1024 * 1024;

    /// A store with no entries for Journal.json in `folderPath` (a local path); reads nothing. A link
    /// at the file is followed inside `root`. `now` gives the current time (the system clock when empty).
    JournalStore(const QString &folderPath, const SystemRoot &root, Clock now = {});

    /// Journal.json in the application's folder under the user's Application Support folder.
    [[nodiscard]] static QString defaultFileURL(const SystemRoot &root, const QString &applicationDirectoryName);

    [[nodiscard]] QString fileURL() const { return m_fileURL; }
    [[nodiscard]] const QHash<QString, JournalEntry> &entries() const { return m_entries; }

    /// Replaces the entries with the file's content; no file gives an empty journal. One bad entry
    /// rejects the whole file; of two entries with one key the later wins. On failure the entries
    /// stay as they were.
    void load();
    /// Writes every entry, creating the folder with its parents; a journal of more than `maximumFileSize`
    /// bytes is not written, and the file stays as it was.
    void save();
    /// The entries of a Journal.json's content (the file at `path`, named in errors): one bad entry
    /// rejects the whole content; of two entries with one key the later wins. Throws the decoding error.
    [[nodiscard]] static QHash<QString, JournalEntry> decode(const QByteArray &bytes, const QString &path);
    [[nodiscard]] std::optional<JournalEntry> entry(const Grant &grant) const;
    /// Stores the grant's entry (keeping an earlier `createdAt`, `updatedAt` now; no review date
    /// removes an earlier one) and saves. When the save throws, the entry stays in memory and
    /// reaches the file with the next successful save, unless it would take the journal past
    /// `maximumFileSize`: then the earlier entry stays.
    JournalEntry upsertEntry(const Grant &grant, const QString &note, JournalStatus status,
                             const std::optional<QDateTime> &reviewDate);
    /// Stores every edit as `upsertEntry` does, all with one `updatedAt`, and saves once: all of them or,
    /// when the save throws, none (the entries stay exactly as they were). Of two edits of one key the
    /// later wins; no edits write nothing.
    void upsertEntries(const QList<Edit> &edits);
    /// Puts back `entries`, as `entries()` gave them before an edit, and saves them; when the save throws,
    /// the entries stay as they were, as in the file.
    void restore(const QHash<QString, JournalEntry> &entries);
    /// Empties the journal and removes the file; the entries stay empty when the removal fails.
    void reset();

private:
    [[nodiscard]] static QByteArray encode(const QHash<QString, JournalEntry> &entries);
    /// `encode(entries)`; throws, writing nothing, when that holds more than `maximumFileSize` bytes, with
    /// advice that fits the cause: long notes, or the `editedKeys` of one batch (0 for no batch).
    [[nodiscard]] static QByteArray boundedEncoding(const QHash<QString, JournalEntry> &entries,
                                                    qsizetype editedKeys = 0);
    /// Writes the encoded entries, setting aside first an unreadable file still in place.
    void write(const QByteArray &bytes);
    /// Renames the file that failed to load; returns the load error with what became of the file.
    [[nodiscard]] StoreError keepUnreadableFile(const StoreError &loadError, const QString &file);

    QString m_fileURL;
    SystemRoot m_root;
    Clock m_now;
    QHash<QString, JournalEntry> m_entries;
    /// Set when an unreadable file could not be renamed: it must not be written over.
    bool m_unreadableFileInPlace = false;
};
