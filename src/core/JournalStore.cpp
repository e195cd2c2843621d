/*
 * Holds the journal entries in a hash keyed by journal key and mirrors them, whole, to one JSON
 * file through StoreFile. `load` decodes the whole file; if that fails, it renames the file aside
 * or, when the rename fails too, sets a flag that blocks writing. Each change passes through
 * `boundedEncoding`, which refuses oversized output with tailored advice, and then `write`, which
 * first retries the rename of a blocked file before writing atomically. `upsertEntries` and
 * `restore` adopt new entries only after the write succeeds; `upsertEntry` keeps an encodable edit
 * in memory even when the write fails.
 */
#include "JournalStore.h"

#include "Records.h"
#include "StoreFile.h"
#include "platform/Iso8601.h"
#include "platform/SystemRoot.h"
#include "platform/TextOrder.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Translates in the "JournalStore" context for these free functions.
QString tr(const char *text)
{
    return QCoreApplication::translate("JournalStore", text);
}

QJsonObject toJson(const JournalEntry &entry)
{
    QJsonObject object{
        {u"createdAt"_s, Iso8601::format(entry.createdAt)},
        {u"key"_s, entry.key},
        {u"note"_s, entry.note},
        {u"status"_s, rawValue(entry.status)},
        {u"updatedAt"_s, Iso8601::format(entry.updatedAt)},
    };
    // An absent review date leaves the key out rather than writing null.
    if (entry.reviewDate)
        object.insert(u"reviewDate"_s, Iso8601::format(*entry.reviewDate));
    return object;
}

JournalEntry entryFromJson(const QJsonValue &value, const QString &path, qsizetype index)
{
    // Entries are counted from 1 in messages: array index 0 becomes "entry 1".
    const QString where = tr("entry %1").arg(index + 1);
    if (!value.isObject()) {
        throw StoreFile::decodingError(path, StoreError::WrongType,
                                       tr("%1 is not an object").arg(where));
    }
    const StoreFile::JsonFields fields(value.toObject(), path, where);
    JournalEntry entry;
    entry.key = fields.string(u"key"_s);
    entry.note = fields.string(u"note"_s);
    const QString status = fields.string(u"status"_s);
    const std::optional<JournalStatus> known = journalStatusFromRawValue(status);
    // An unknown status ends decoding here; the dereference below depends on `fail` not returning.
    if (!known)
        fields.fail(StoreError::InvalidValue, tr("\"status\" is \"%1\", which is not a journal status").arg(status));
    entry.status = *known;
    entry.createdAt = fields.date(u"createdAt"_s);
    entry.updatedAt = fields.date(u"updatedAt"_s);
    entry.reviewDate = fields.optionalDate(u"reviewDate"_s);
    return entry;
}

/// The entry that `edit` makes of the one in `entries`: its `createdAt` kept, `updatedAt` now.
JournalEntry edited(const QHash<QString, JournalEntry> &entries, const JournalStore::Edit &edit,
                    const QDateTime &now)
{
    // `createdAt` comes from the existing entry, otherwise it is `now`. In a batch, `entries`
    // already holds earlier edits, so a repeated key keeps the first edit's `createdAt`.
    const auto existing = entries.constFind(edit.key);
    const QDateTime createdAt = existing != entries.cend() ? existing->createdAt : now;
    return JournalEntry{edit.key, edit.note, edit.status, createdAt, now, edit.reviewDate};
}

} // namespace

JournalStore::JournalStore(const QString &folderPath, const SystemRoot &root, Clock now)
    : m_fileURL(folderPath + u'/' + fileName)
    , m_root(root)
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

QString JournalStore::defaultFileURL(const SystemRoot &root, const QString &applicationDirectoryName)
{
    return StoreFile::applicationFolder(root, applicationDirectoryName) + u'/' + fileName;
}

QHash<QString, JournalEntry> JournalStore::decode(const QByteArray &bytes, const QString &path)
{
    const QJsonDocument document = StoreFile::parse(bytes, path);
    if (!document.isArray()) {
        throw StoreFile::decodingError(path, StoreError::WrongType,
                                       tr("the content is not a list of entries"));
    }
    const QJsonArray array = document.array();
    QHash<QString, JournalEntry> entries;
    // Reserving for every element is the upper bound, since duplicate keys only shrink the result.
    entries.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        JournalEntry entry = entryFromJson(array.at(i), path, i);
        const QString key = entry.key;
        entries.insert(key, std::move(entry)); // a later entry with the same key wins
    }
    return entries;
}

QByteArray JournalStore::encode(const QHash<QString, JournalEntry> &entries)
{
    // Sorting pointers avoids copying entries; they stay valid because `entries` is not changed
    // while encoding.
    QList<const JournalEntry *> sorted;
    sorted.reserve(entries.size());
    for (const JournalEntry &entry : entries)
        sorted.append(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const JournalEntry *a, const JournalEntry *b) {
        const int order = TextOrder::comparePlain(a->key, b->key);
        // Canonically equivalent keys are distinct map keys: order them by their exact text so the
        // file does not depend on the hash order.
        return order != 0 ? order < 0 : a->key < b->key;
    });
    QJsonArray array;
    for (const JournalEntry *entry : std::as_const(sorted))
        array.append(toJson(*entry));
    return StoreFile::encode(QJsonDocument(array));
}

void JournalStore::load()
{
    // With no file, the journal is empty and no unreadable file is being guarded.
    const std::optional<QString> file = StoreFile::existingFile(m_root, m_fileURL);
    if (!file) {
        m_entries.clear();
        m_unreadableFileInPlace = false;
        return;
    }
    QHash<QString, JournalEntry> entries;
    try {
        // Decoding into a local hash leaves `m_entries` untouched when this throws.
        entries = decode(StoreFile::read(*file, maximumFileSize), m_fileURL);
    } catch (const StoreError &loadError) {
        // Throws the load error, extended with what became of the file.
        throw keepUnreadableFile(loadError, *file);
    }
    m_entries = std::move(entries);
    m_unreadableFileInPlace = false;
}

StoreError JournalStore::keepUnreadableFile(const StoreError &loadError, const QString &file)
{
    // The next save would replace the file and every note in it: move it out of the way now.
    try {
        // The aside name uses the store's clock; `section` keeps only the file name for the
        // message.
        const QString aside = StoreFile::setAside(file, u"unreadable"_s, m_now());
        m_unreadableFileInPlace = false;
        return loadError.withNote(tr("The file was kept as \"%1\".").arg(aside.section(u'/', -1)));
    } catch (const StoreError &asideError) {
        // `write` will retry the rename before every save, and no save goes through until it
        // succeeds.
        m_unreadableFileInPlace = true;
        return loadError.withNote(tr("It could not be set aside (%1), so it will not be saved over.")
                                      .arg(asideError.localizedDescription()));
    }
}

void JournalStore::save()
{
    write(boundedEncoding(m_entries));
}

QByteArray JournalStore::boundedEncoding(const QHash<QString, JournalEntry> &entries, qsizetype editedKeys)
{
    QByteArray bytes = encode(entries);
    if (bytes.size() <= maximumFileSize)
        return bytes;
    const QLocale c = QLocale::c();
    const QString size = c.formattedDataSize(bytes.size(), 0);
    const QString bound = c.formattedDataSize(maximumFileSize, 0);
    // Counts UTF-16 units, not bytes, so it is a rough share. For example, 12 million note
    // characters in a 20 MiB encoding (about 21 million bytes) give 24 million ≥ 21 million, so
    // long notes are blamed.
    qsizetype noteLength = 0;
    for (const JournalEntry &entry : entries)
        noteLength += entry.note.size();
    QString text;
    // Notes are what the user can shorten; when they are not most of it, the size comes from the number of
    // entries, which a selection of many thousands of permissions adds at once.
    if (noteLength * 2 >= bytes.size()) {
        text = tr("The journal was not saved: it would hold %1, and a journal holds at most %2. "
                  "Shorten a long note.")
                   .arg(size, bound);
    } else if (editedKeys > 1) {
        // Reached only from `upsertEntries`, and only when more than one distinct key was edited.
        text = tr("The journal was not saved: too many permissions are selected. With the %1 selected, it "
                  "would hold %2, and a journal holds at most %3. Select fewer permissions.")
                   .arg(QString::number(editedKeys), size, bound);
    } else {
        text = tr("The journal was not saved: its %1 entries would take %2, and a journal holds at most %3.")
                   .arg(QString::number(entries.size()), size, bound);
    }
    throw StoreError(StoreError::fileDomain.toString(), int(QFileDevice::WriteError), text);
}

void JournalStore::write(const QByteArray &bytes)
{
    // If the file is still there and the rename throws, the flag stays set and nothing is written;
    // if the file is gone, the flag is cleared.
    if (m_unreadableFileInPlace) {
        if (const std::optional<QString> file = StoreFile::existingFile(m_root, m_fileURL))
            StoreFile::setAside(*file, u"unreadable"_s, m_now()); // throws rather than overwrite
        m_unreadableFileInPlace = false;
    }
    StoreFile::writeAtomically(m_root, StoreFile::fileToWrite(m_root, m_fileURL), bytes);
}

std::optional<JournalEntry> JournalStore::entry(const Grant &grant) const
{
    const auto found = m_entries.constFind(grant.journalKey());
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

JournalEntry JournalStore::upsertEntry(const Grant &grant, const QString &note, JournalStatus status,
                                       const std::optional<QDateTime> &reviewDate)
{
    const QString key = grant.journalKey();
    // `edited` reads `m_entries` before the insert, so an earlier `createdAt` is kept.
    const JournalEntry entry = edited(m_entries, Edit{key, note, status, reviewDate}, m_now());
    const auto existing = m_entries.constFind(key);
    // A copy of the old entry, kept so the edit can be rolled back.
    const std::optional<JournalEntry> previous =
        existing != m_entries.cend() ? std::optional(*existing) : std::nullopt;
    m_entries.insert(key, entry);
    QByteArray bytes;
    try {
        bytes = boundedEncoding(m_entries);
    } catch (const StoreError &) {
        // An edit that can never be saved is not kept: every later save would fail with it.
        if (previous)
            m_entries.insert(key, *previous);
        else
            m_entries.remove(key);
        // Rethrows the size error after the rollback.
        throw;
    }
    // If the write throws here, the edit stays in memory for the next successful save.
    write(bytes);
    return entry;
}

void JournalStore::upsertEntries(const QList<Edit> &edits)
{
    if (edits.isEmpty())
        return;
    // One timestamp for the whole batch, so every edited entry gets the same `updatedAt`.
    const QDateTime now = m_now();
    // Built aside and taken only once written: a failed save leaves no part of the batch behind.
    QHash<QString, JournalEntry> entries = m_entries;
    entries.reserve(entries.size() + edits.size());
    QSet<QString> editedKeys;
    for (const Edit &edit : edits) {
        entries.insert(edit.key, edited(entries, edit, now));
        editedKeys.insert(edit.key);
    }
    // The write comes before the assignment, so a failure leaves `m_entries` as it was.
    write(boundedEncoding(entries, editedKeys.size()));
    m_entries = std::move(entries);
}

void JournalStore::restore(const QHash<QString, JournalEntry> &entries)
{
    // Checks the size and writes before adopting the entries, so a failure changes neither memory
    // nor the file.
    write(boundedEncoding(entries));
    m_entries = entries;
}

void JournalStore::reset()
{
    // Cleared first, so the entries are empty even when the removal throws.
    m_entries.clear();
    if (const std::optional<QString> file = StoreFile::existingFile(m_root, m_fileURL))
        StoreFile::remove(*file);
    // Reached only when the removal succeeded or there was no file; if `remove` throws, the flag
    // keeps its value.
    m_unreadableFileInPlace = false;
}
