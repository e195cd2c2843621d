#include "TextOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace TextOrder {

namespace {

// Where UTF-16 units and code points disagree: surrogates (U+D800..U+DFFF) stand for code points
// above U+FFFF, so they must sort after U+E000..U+FFFF.
inline char32_t orderUnit(char16_t unit)
{
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return char32_t(unit) + 0x2000;
    if (unit >= 0xE000)
        return char32_t(unit) - 0x800;
    return unit;
}

/// The collator of localized order in the current locale. QCollator is not thread-safe; one per thread keeps
/// sorting on workers safe.
QCollator &localizedCollator()
{
    thread_local QCollator collator = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    if (collator.locale() != QLocale()) {
        collator.setLocale(QLocale());
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
    return collator;
}

} // namespace

QString plainKey(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

int compareKeys(const QString &a, const QString &b)
{
    const qsizetype length = std::min(a.size(), b.size());
    const char16_t *left = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *right = reinterpret_cast<const char16_t *>(b.constData());
    for (qsizetype i = 0; i < length; ++i) {
        if (left[i] != right[i])
            return orderUnit(left[i]) < orderUnit(right[i]) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int comparePlain(const QString &a, const QString &b)
{
    return compareKeys(plainKey(a), plainKey(b));
}

int compareLocalizedCaseInsensitive(const QString &a, const QString &b)
{
    return localizedCollator().compare(a, b);
}

QList<int> localizedCaseInsensitiveRanks(const QStringList &texts)
{
    // The collator's own comparison, not its sort keys: on some platforms those ignore its settings.
    QCollator &collator = localizedCollator();
    QList<qsizetype> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return collator.compare(texts.at(a), texts.at(b)) < 0;
    });
    QList<int> ranks(texts.size());
    int rank = 0;
    for (qsizetype place = 0; place < order.size(); ++place) {
        if (place > 0 && collator.compare(texts.at(order.at(place - 1)), texts.at(order.at(place))) != 0)
            ++rank;
        ranks[order.at(place)] = rank;
    }
    return ranks;
}

int compareLowercasedPlain(const QString &a, const QString &b)
{
    const QLocale locale;
    return comparePlain(locale.toLower(a), locale.toLower(b));
}

QString trimmedSearch(const QString &search)
{
    return search.trimmed();
}

bool matchesSearch(const QString &text, const QString &search)
{
    const QString needle = trimmedSearch(search);
    return needle.isEmpty() || text.contains(needle, Qt::CaseInsensitive);
}

} // namespace TextOrder
