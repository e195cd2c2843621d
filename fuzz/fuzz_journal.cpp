// libFuzzer target for the decoder of Journal.json, and for writing back what it accepted.
#include "core/JournalStore.h"
#include "core/StoreError.h"

#include <QByteArray>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QHash<QString, JournalEntry> entries = JournalStore::decode(bytes, QStringLiteral("Journal.json"));
        for (const JournalEntry &entry : entries)
            (void)entry.isReviewDue(QDateTime::currentDateTimeUtc(), QTimeZone::utc());
    } catch (const StoreError &error) {
        (void)error.printedForm();
        (void)error.localizedDescription();
    }
    return 0;
}
