/*
 * Shared helpers for the property-list readers. They open and parse a source file, sorting each
 * failure into a SourceReadError kind, and build a grant pre-filled from the catalogue. They also
 * turn property-list values into integers or text. readPropertyListSource is the one path to the
 * file, and readRootDictionary wraps it for readers that expect a dictionary. The number helpers
 * accept Qt's signed and unsigned integer variant types, and the text helper bounds every result
 * through BoundedText.
 */
#include "PermissionSource.h"

#include "platform/BoundedText.h"
#include "platform/Iso8601.h"
#include "platform/Plist.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The most of a client list or notification preferences file that is read. Real ones are tens to hundreds
// of kilobytes; a larger file is taken as unreadable rather than read and parsed whole.
constexpr qint64 maxPropertyListSourceSize = qint64(32) << 20;

// Packs a kind and message into the error branch of SourceResult, so each failure case can return
// in one line.
tl::unexpected<SourceReadError> sourceFailure(SourceReadError::Kind kind, QString message)
{
    return tl::unexpected<SourceReadError>(SourceReadError{kind, std::move(message)});
}

} // namespace

SourceResult<QVariant> readPropertyListSource(const SystemRoot &root, const QString &logicalPath)
{
    using Kind = SourceReadError::Kind;
    // The failed open's own error tells a missing file from one that cannot be reached: an existence
    // test fails for both when a folder on the way may not be entered.
    QFile file(root.localPath(logicalPath));
    // RegularFile::open classifies why the open failed; each of its kinds maps to one
    // SourceReadError kind below.
    if (const tl::expected<void, RegularFile::OpenFailure> opened = RegularFile::open(file); !opened) {
        using OpenKind = RegularFile::OpenFailure::Kind;
        const OpenKind kind = opened.error().kind;
        // Only these two kinds can hide a broken link, so only they look at what is at the path;
        // any other entry kind falls through to the switch below.
        if (kind == OpenKind::NotFound || kind == OpenKind::Other) {
            // A link that leads nowhere was put there: the file is unreadable, not absent.
            switch (root.entryAt(logicalPath)) {
            case SystemRoot::Entry::LinkLoop:
                return sourceFailure(Kind::FileUnreadable, u"“%1” is a loop of symbolic links."_s.arg(logicalPath));
            case SystemRoot::Entry::DanglingLink:
                return sourceFailure(Kind::FileUnreadable,
                                     u"“%1” is a symbolic link to something that does not exist."_s.arg(logicalPath));
            default:
                break;
            }
        }
        // NotFound becomes FileNotFound and NotPermitted becomes FileNotReadable; a folder or a
        // non-regular file becomes FileUnreadable with a fixed sentence.
        switch (kind) {
        case OpenKind::NotFound:
            return sourceFailure(Kind::FileNotFound, u"“%1” does not exist."_s.arg(logicalPath));
        case OpenKind::NotPermitted:
            return sourceFailure(Kind::FileNotReadable, u"“%1” may not be read."_s.arg(logicalPath));
        case OpenKind::Folder:
            return sourceFailure(Kind::FileUnreadable, u"“%1” is a folder."_s.arg(logicalPath));
        case OpenKind::NotRegular:
            return sourceFailure(Kind::FileUnreadable, u"“%1” is not a regular file."_s.arg(logicalPath));
        case OpenKind::Other:
            break;
        }
        // Other keeps the opening call's own message instead of one of the fixed sentences.
        return sourceFailure(Kind::FileUnreadable, opened.error().message);
    }
    // A file larger than maxPropertyListSourceSize fails here without being parsed, and so does a
    // read error; both become FileUnreadable.
    const Result<QByteArray> data = RegularFile::readAll(file, maxPropertyListSourceSize);
    if (!data)
        return sourceFailure(Kind::FileUnreadable, data.error());

    // Only a failure of the parser itself is reported as NotPropertyList.
    Result<QVariant> parsed = Plist::parse(*data);
    if (!parsed)
        return sourceFailure(Kind::NotPropertyList, parsed.error());
    return std::move(*parsed);
}

SourceResult<QVariantMap> readRootDictionary(const SystemRoot &root, const QString &logicalPath)
{
    const SourceResult<QVariant> content = readPropertyListSource(root, logicalPath);
    if (!content)
        return tl::unexpected<SourceReadError>(content.error());
    if (content->typeId() != QMetaType::QVariantMap)
        return QVariantMap();
    return content->toMap();
}

Grant catalogGrant(const QString &sourceDatabase, const ServiceInfo &info)
{
    Grant grant;
    grant.sourceDatabase = sourceDatabase;
    grant.service = info.tccName;
    grant.permission = info.displayName;
    grant.explanation = info.explanation;
    grant.riskRank = info.riskRank;
    return grant;
}

std::optional<qint64> plistInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    // Unsigned values above the largest qint64 give none instead of wrapping to a negative number.
    // For example, 2^63 is rejected and 2^63 − 1 is kept.
    case QMetaType::ULongLong: {
        const qulonglong unsignedValue = value.toULongLong();
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> plistNumber(const QVariant &value)
{
    // Integers are tried first so they never pass through a double, which could not hold every
    // value above 2^53 exactly.
    if (const std::optional<qint64> integer = plistInteger(value))
        return integer;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // trunc cuts toward zero, so 2.9 gives 2 and −2.9 gives −2; infinities and NaN fail the
        // finiteness test below.
        const double real = std::trunc(value.toDouble());
        // 2^63 itself does not fit; the bounds are exact doubles, so the conversion below is defined.
        if (!std::isfinite(real) || real < -9223372036854775808.0 || real >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(real);
    }
    return std::nullopt;
}

namespace {

QString wholePlistText(const QVariant &value)
{
    // Tested before the integer case so booleans print as 1 or 0 rather than as QVariant's "true"
    // or "false".
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? u"1"_s : u"0"_s;
    if (const std::optional<qint64> integer = plistInteger(value))
        return QString::number(*integer);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // FloatingPointShortest writes the fewest digits that read back as the same double, so 0.1
        // prints as "0.1".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDateTime:
        return Iso8601::format(value.toDateTime());
    case QMetaType::QByteArray:
        // Base64 output is ASCII, so reading it as Latin-1 is exact.
        return QString::fromLatin1(value.toByteArray().toBase64());
    case QMetaType::QVariantList:
        // Arrays and dictionaries become compact JSON; nested values go through QJsonValue's
        // variant conversion.
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(value.toList())).toJson(QJsonDocument::Compact));
    case QMetaType::QVariantMap:
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact));
    default:
        // Any other type uses QVariant's own text conversion, which may be empty.
        return value.toString();
    }
}

} // namespace

QString plistText(const QVariant &value)
{
    // Bounding happens after the whole text is built, so a large array or dictionary is serialised
    // in full before it is cut.
    return BoundedText::bounded(wholePlistText(value));
}

// For example, "Operation not permitted" becomes "operation not permitted." and "TCC failed" keeps
// its capitals because its second letter is upper case. A reason already ending in "." gets no
// second one, and a one-character reason keeps its case.
QString asClause(QString reason)
{
    if (reason.size() >= 2 && reason[0].isUpper() && reason[1].isLower())
        reason[0] = reason[0].toLower();
    if (!reason.endsWith(u'.'))
        reason += u'.';
    return reason;
}
