#include "BoundedText.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace BoundedText {

namespace {

const QString cutMark = u"\u2026"_s;
constexpr qsizetype digestLength = 64;

/// The cut form of a text longer than the bound: `start` holds at least its first kept units, `utf8` is the
/// whole text.
QString cut(QStringView start, QByteArrayView utf8)
{
    qsizetype kept = maximumLength - cutMark.size() - digestLength;
    if (start.at(kept - 1).isHighSurrogate())
        --kept;
    // OpenSSL's digest uses the processor's SHA instructions where Qt's does not: a cut text costs little
    // more than its read. Both are SHA-256.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_Digest(utf8.data(), size_t(utf8.size()), reinterpret_cast<unsigned char *>(digest.data()), &size,
                   EVP_sha256(), nullptr) == 1)
        digest.truncate(size);
    else
        digest = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256);
    return start.first(kept) + cutMark + QString::fromLatin1(digest.toHex());
}

} // namespace

QString bounded(const QString &text)
{
    if (text.size() <= maximumLength)
        return text;
    return cut(text, text.toUtf8());
}

std::optional<QString> bounded(const std::optional<QString> &text)
{
    return text ? std::optional(bounded(*text)) : std::nullopt;
}

QByteArray boundedUtf8(QByteArrayView utf8)
{
    // A UTF-8 text has at least as many bytes as UTF-16 units, and at most four bytes per unit: only its
    // start is decoded, however long it is.
    if (utf8.size() <= maximumLength)
        return utf8.toByteArray();
    const QString start = QString::fromUtf8(utf8.first(std::min(utf8.size(), (maximumLength + 1) * 4)));
    if (start.size() <= maximumLength)
        return utf8.toByteArray();
    return cut(start, utf8).toUtf8();
}

QString elided(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    const qsizetype kept = std::max<qsizetype>(length - cutMark.size(), 0);
    qsizetype head = (kept + 1) / 2;
    qsizetype tail = kept - head;
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.first(head) + cutMark + text.last(tail);
}

} // namespace BoundedText
