#include "Plist.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <plist/plist.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct PlistDeleter
{
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
const QDateTime &referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

// How deeply arrays and dictionaries may nest. The library parses, and frees, recursively: deeper input
// is refused before it gets there, so that it cannot exhaust the stack.
constexpr int maxDepth = 512;
const QString tooDeep = u"The property list is nested too deeply."_s;

// The binary format, as far as finding dictionary keys needs it: a 32-byte trailer at the end, an
// offset table naming where each object starts, and objects that begin with a marker byte whose high
// half is the type and whose low half is the count (15: the count follows as an integer object).
constexpr QByteArrayView binaryMagic("bplist");
// What the library takes for the binary format; everything else it reads as XML.
constexpr QByteArrayView binaryHeader("bplist00");
constexpr qsizetype binaryTrailerSize = 32;
constexpr quint8 dictionaryType = 0xd;
constexpr quint8 asciiStringType = 0x5;
constexpr quint8 utf16StringType = 0x6;
constexpr quint8 integerType = 0x1;
constexpr quint8 arrayType = 0xa;
constexpr quint8 orderedSetType = 0xb;
constexpr quint8 setType = 0xc;

/// Reads big-endian numbers and object headers from a binary property list; every read is checked
/// against the data's end.
class BinaryReader
{
public:
    struct Object
    {
        quint8 type = 0;
        quint64 count = 0;
        qint64 content = 0; ///< where the object's content starts
    };

    explicit BinaryReader(QByteArrayView data) : m_data(data) {}

    [[nodiscard]] std::optional<quint64> number(qint64 offset, int size) const
    {
        if (size < 1 || size > 8 || offset < 0 || offset > m_data.size() - size)
            return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | quint8(m_data[offset + i]);
        return value;
    }

    [[nodiscard]] std::optional<Object> object(qint64 offset) const
    {
        const std::optional<quint64> marker = number(offset, 1);
        if (!marker)
            return std::nullopt;
        Object object{quint8(*marker >> 4), *marker & 0xf, offset + 1};
        if (object.count == 0xf) {
            const std::optional<quint64> sizeMarker = number(object.content, 1);
            if (!sizeMarker || (*sizeMarker >> 4) != integerType || (*sizeMarker & 0xf) > 3)
                return std::nullopt;
            const int size = 1 << (*sizeMarker & 0xf);
            const std::optional<quint64> extended = number(object.content + 1, size);
            if (!extended)
                return std::nullopt;
            object.count = *extended;
            object.content += 1 + size;
        }
        return object;
    }

    /// Whether `count` units of `unitSize` bytes at `offset` lie inside the data and one is zero.
    [[nodiscard]] bool holdsZeroUnit(qint64 offset, quint64 count, int unitSize) const
    {
        if (offset < 0 || count > quint64(m_data.size() - offset) / quint64(unitSize))
            return false;
        for (quint64 unit = 0; unit < count; ++unit) {
            if (number(offset + qint64(unit) * unitSize, unitSize) == 0u)
                return true;
        }
        return false;
    }

private:
    QByteArrayView m_data;
};

/// The trailer of a binary property list and the objects its offset table names.
class BinaryLayout
{
public:
    /// None when the data has no trailer that holds together; the library refuses such data itself.
    [[nodiscard]] static std::optional<BinaryLayout> of(QByteArrayView data)
    {
        if (!data.startsWith(binaryMagic) || data.size() < binaryMagic.size() + binaryTrailerSize)
            return std::nullopt;
        BinaryLayout layout(data);
        const BinaryReader &reader = layout.m_reader;
        const qint64 trailer = layout.m_trailer;
        layout.m_offsetSize = int(reader.number(trailer + 6, 1).value_or(0));
        layout.referenceSize = int(reader.number(trailer + 7, 1).value_or(0));
        layout.objectCount = reader.number(trailer + 8, 8).value_or(0);
        layout.topObject = reader.number(trailer + 16, 8).value_or(0);
        layout.m_tableOffset = reader.number(trailer + 24, 8).value_or(0);
        if (layout.m_offsetSize < 1 || layout.m_offsetSize > 8 || layout.referenceSize < 1 ||
            layout.referenceSize > 8 || layout.m_tableOffset > quint64(trailer) ||
            layout.objectCount > (quint64(trailer) - layout.m_tableOffset) / quint64(layout.m_offsetSize))
            return std::nullopt;
        return layout;
    }

    [[nodiscard]] std::optional<BinaryReader::Object> object(quint64 index) const
    {
        if (index >= objectCount)
            return std::nullopt;
        const std::optional<quint64> offset =
            m_reader.number(qint64(m_tableOffset + index * quint64(m_offsetSize)), m_offsetSize);
        if (!offset || *offset >= quint64(m_trailer))
            return std::nullopt;
        return m_reader.object(qint64(*offset));
    }

    /// The object index that the `position`th reference stored at `offset` names.
    [[nodiscard]] std::optional<quint64> reference(qint64 offset, quint64 position) const
    {
        // Past any data that the library takes (its sizes are 32-bit), and clear of overflow.
        if (position > quint64(std::numeric_limits<int32_t>::max()))
            return std::nullopt;
        return m_reader.number(offset + qint64(position) * referenceSize, referenceSize);
    }

    [[nodiscard]] const BinaryReader &reader() const { return m_reader; }

    int referenceSize = 0;
    quint64 objectCount = 0;
    quint64 topObject = 0;

private:
    explicit BinaryLayout(QByteArrayView data) : m_reader(data), m_trailer(data.size() - binaryTrailerSize) {}

    BinaryReader m_reader;
    qint64 m_trailer = 0;
    int m_offsetSize = 0;
    quint64 m_tableOffset = 0;
};

// Why a binary property list must not reach the library: a dictionary key with a NUL character in it
// (the library aborts the program when it is asked for such a key). A well-formed file holds each
// dictionary and key once, so the search costs at most the data's size; a file that needs more
// repeats them on purpose and is refused too. Anything else is left for the library to judge.
std::optional<QString> binaryKeyProblem(QByteArrayView data)
{
    const std::optional<BinaryLayout> layout = BinaryLayout::of(data);
    if (!layout)
        return std::nullopt;
    const BinaryReader &reader = layout->reader();
    const int referenceSize = layout->referenceSize;
    const quint64 objectCount = layout->objectCount;
    const auto objectAt = [&](quint64 index) { return layout->object(index); };

    const QString repeated = u"The property list repeats its dictionaries or keys beyond reason."_s;
    qint64 budget = data.size();
    QSet<qint64> dictionaries;
    QSet<qint64> keys;
    for (quint64 index = 0; index < objectCount; ++index) {
        const std::optional<BinaryReader::Object> dictionary = objectAt(index);
        if (!dictionary || dictionary->type != dictionaryType || dictionaries.contains(dictionary->content))
            continue;
        dictionaries.insert(dictionary->content);
        for (quint64 key = 0; key < dictionary->count; ++key) {
            const std::optional<quint64> reference =
                reader.number(dictionary->content + qint64(key) * referenceSize, referenceSize);
            if (!reference)
                break;
            if (--budget < 0)
                return repeated;
            const std::optional<BinaryReader::Object> string = objectAt(*reference);
            if (!string || keys.contains(string->content))
                continue;
            keys.insert(string->content);
            if (string->type != asciiStringType && string->type != utf16StringType)
                continue;
            const int unitSize = string->type == asciiStringType ? 1 : 2;
            if (string->content > data.size() ||
                string->count > quint64(data.size() - string->content) / quint64(unitSize))
                continue;
            budget -= qint64(string->count) * unitSize;
            if (budget < 0)
                return repeated;
            if (reader.holdsZeroUnit(string->content, string->count, unitSize))
                return u"The property list has a dictionary key with a NUL character in it."_s;
        }
    }
    return std::nullopt;
}

bool isContainer(quint8 type)
{
    return type == arrayType || type == orderedSetType || type == setType || type == dictionaryType;
}

// How deeply the arrays and dictionaries of a binary list nest, walked from the top object with a stack of
// its own. An object reached again, through another reference, is not walked again: the height found for
// it the first time serves, so the work stays within the references the file holds. A list that holds
// itself, or whose references add up to more than its size, is refused as well.
std::optional<QString> binaryNestingProblem(QByteArrayView data)
{
    const std::optional<BinaryLayout> layout = BinaryLayout::of(data);
    if (!layout)
        return std::nullopt;
    const std::optional<BinaryReader::Object> top = layout->object(layout->topObject);
    if (!top || !isContainer(top->type))
        return std::nullopt;

    struct Container
    {
        quint64 index = 0;
        qint64 references = 0; ///< where its references start
        quint64 count = 0;     ///< how many references it has
        quint64 next = 0;
        int tallest = 0; ///< the height of its tallest child so far
    };
    const auto container = [](quint64 index, const BinaryReader::Object &object) {
        // A dictionary's keys come before its values: twice as many references as pairs.
        const quint64 count =
            object.type == dictionaryType ? object.count * 2 : object.count; // when it wraps, the library refuses it
        return Container{index, object.content, count, 0, 0};
    };
    constexpr qint16 unknown = -1;
    constexpr qint16 onPath = -2;
    // Heights of the objects reached so far (a container counts one, anything else none); at most
    // maxDepth, as taller ones are refused.
    std::vector<qint16> heights(size_t(layout->objectCount), unknown);
    std::vector<Container> path{container(layout->topObject, *top)};
    heights[size_t(layout->topObject)] = onPath;
    qint64 budget = data.size();
    while (!path.empty()) {
        Container &current = path.back();
        if (current.next == current.count) {
            const int height = current.tallest + 1;
            heights[size_t(current.index)] = qint16(height);
            path.pop_back();
            if (!path.empty())
                path.back().tallest = std::max(path.back().tallest, height);
            continue;
        }
        const std::optional<quint64> reference = layout->reference(current.references, current.next++);
        if (!reference) {
            current.next = current.count; // past the data's end: the library refuses the rest
            continue;
        }
        if (--budget < 0)
            return u"The property list repeats its arrays or dictionaries beyond reason."_s;
        if (*reference >= layout->objectCount)
            continue;
        const qint16 known = heights[size_t(*reference)];
        if (known == onPath)
            return u"The property list holds itself."_s;
        if (known != unknown) {
            if (qsizetype(path.size()) + known > maxDepth)
                return tooDeep;
            current.tallest = std::max(current.tallest, int(known));
            continue;
        }
        const std::optional<BinaryReader::Object> child = layout->object(*reference);
        if (!child || !isContainer(child->type)) {
            heights[size_t(*reference)] = 0;
            continue;
        }
        if (qsizetype(path.size()) >= maxDepth)
            return tooDeep;
        heights[size_t(*reference)] = onPath;
        path.push_back(container(*reference, *child));
    }
    return std::nullopt;
}

// How deeply the elements of an XML list nest, counted by a scan of its tags that keeps the names of the
// open elements only (at most a few more than maxDepth of them). It errs towards counting too much, never
// too little, whatever the library makes of odd input: every "<" starts a tag, which ends at the next ">"
// (quotes are not looked at) or, unterminated, counts as an opening one; a closing tag that does not
// close the innermost open element is ignored; comments and declarations are not looked into.
std::optional<QString> xmlNestingProblem(QByteArrayView data)
{
    // The plist element around the top value and a leaf element inside the innermost container.
    constexpr qsizetype maxElementDepth = maxDepth + 2;
    const auto isNameEnd = [](char c) {
        return c == '>' || c == '<' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    };
    std::vector<QByteArrayView> open;
    int containers = 0;
    qsizetype position = 0;
    while ((position = data.indexOf('<', position)) >= 0) {
        qsizetype nameStart = position + 1;
        const bool closing = nameStart < data.size() && data[nameStart] == '/';
        if (closing)
            ++nameStart;
        qsizetype nameEnd = nameStart;
        while (nameEnd < data.size() && !isNameEnd(data[nameEnd]))
            ++nameEnd;
        qsizetype end = nameEnd;
        while (end < data.size() && data[end] != '>' && data[end] != '<')
            ++end;
        const bool terminated = end < data.size() && data[end] == '>';
        const QByteArrayView name = data.sliced(nameStart, nameEnd - nameStart);
        const bool isContainerName = name == "array" || name == "dict";
        if (closing && terminated) {
            if (!open.empty() && open.back() == name) {
                open.pop_back();
                containers -= isContainerName ? 1 : 0;
            }
        } else if (!closing && !name.isEmpty() && name[0] != '?' && name[0] != '!' &&
                   !(terminated && data[end - 1] == '/')) {
            open.push_back(name);
            containers += isContainerName ? 1 : 0;
            if (containers > maxDepth || qsizetype(open.size()) > maxElementDepth)
                return tooDeep;
        }
        position = terminated ? end + 1 : end;
    }
    return std::nullopt;
}

// The library reads "bplist00" data as binary and anything else as XML.
std::optional<QString> nestingProblem(QByteArrayView data)
{
    return data.startsWith(binaryHeader) ? binaryNestingProblem(data) : xmlNestingProblem(data);
}

/// `depth`: how many arrays and dictionaries enclose the node.
Result<QVariant> toVariant(plist_t node, int depth)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        if (depth >= maxDepth)
            return failure(tooDeep);
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!value) {
                free(key);
                break;
            }
            const QString name = QString::fromUtf8(key);
            free(key);
            Result<QVariant> converted = toVariant(value, depth + 1);
            if (!converted) {
                free(iter);
                return converted;
            }
            map.insert(name, *converted);
        }
        free(iter);
        return QVariant(map);
    }
    case PLIST_ARRAY: {
        if (depth >= maxDepth)
            return failure(tooDeep);
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        list.reserve(size);
        for (uint32_t i = 0; i < size; ++i) {
            Result<QVariant> converted = toVariant(plist_array_get_item(node, i), depth + 1);
            if (!converted)
                return converted;
            list.append(*converted);
        }
        return QVariant(list);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        return QVariant(QString::fromUtf8(text, qsizetype(length)));
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT:
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Binary property lists store signed 64-bit integers; the library hands them out unsigned.
        return QVariant(qint64(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        return QVariant(QByteArray(bytes, qsizetype(length)));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return QVariant(referenceDate().addMSecs(qint64(seconds) * 1000 + microseconds / 1000));
    }
    default:
        return failure(u"The property list holds a value of an unknown type."_s);
    }
}

plist_t fromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), fromVariant(it.value()));
        return dict;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant &item : value.toList())
            plist_array_append_item(array, fromVariant(item));
        return array;
    }
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 msecs = referenceDate().msecsTo(value.toDateTime());
        return plist_new_date(int32_t(msecs / 1000), int32_t((msecs % 1000) * 1000));
    }
    default:
        return plist_new_string(value.toString().toUtf8().constData());
    }
}

// Whether `toVariant` converts the node: it fails only on a container nested too deeply or a value of a type
// it does not know.
bool isConvertible(plist_t node, int depth)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        if (depth >= maxDepth)
            return false;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        bool convertible = true;
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            free(key);
            if (!value || !(convertible = isConvertible(value, depth + 1)))
                break;
        }
        free(iter);
        return convertible;
    }
    case PLIST_ARRAY: {
        if (depth >= maxDepth)
            return false;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i) {
            if (!isConvertible(plist_array_get_item(node, i), depth + 1))
                return false;
        }
        return true;
    }
    case PLIST_STRING:
    case PLIST_KEY:
    case PLIST_BOOLEAN:
    case PLIST_UINT:
    case PLIST_UID:
    case PLIST_REAL:
    case PLIST_DATA:
    case PLIST_DATE:
        return true;
    default:
        return false;
    }
}

// The library's tree of a property list, after the checks that keep input the library cannot take away from it.
Result<PlistPtr> parseTree(const QByteArray &data)
{
    if (data.isEmpty())
        return failure(u"The file is empty."_s);
    if (data.size() > std::numeric_limits<int32_t>::max())
        return failure(u"The file is too large to be a property list."_s);
    if (const std::optional<QString> problem = nestingProblem(data))
        return failure(*problem);
    if (const std::optional<QString> problem = binaryKeyProblem(data))
        return failure(*problem);
    plist_t raw = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &raw);
    PlistPtr root(raw);
    if (!root)
        return failure(u"The data is not a property list."_s);
    return root;
}

} // namespace

namespace Plist {

Result<QVariant> parse(const QByteArray &data)
{
    const Result<PlistPtr> root = parseTree(data);
    if (!root)
        return failure(root.error());
    return toVariant(root->get(), 0);
}

std::optional<QString> topLevelString(const QByteArray &data, const char *key)
{
    const Result<PlistPtr> root = parseTree(data);
    if (!root || plist_get_node_type(root->get()) != PLIST_DICT || !isConvertible(root->get(), 0))
        return std::nullopt;
    // As in the map that `parse` makes, a key that occurs twice takes its last value.
    plist_t found = nullptr;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root->get(), &iter);
    for (;;) {
        char *name = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root->get(), iter, &name, &value);
        if (value && std::strcmp(name, key) == 0)
            found = value;
        free(name);
        if (!value)
            break;
    }
    free(iter);
    if (!found || (plist_get_node_type(found) != PLIST_STRING && plist_get_node_type(found) != PLIST_KEY))
        return std::nullopt;
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(found, &length);
    return QString::fromUtf8(text, qsizetype(length));
}

QByteArray toXml(const QVariant &value)
{
    const PlistPtr root(fromVariant(value));
    char *text = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &text, &length);
    QByteArray result(text, qsizetype(length));
    plist_to_xml_free(text);
    return result;
}

QByteArray toBinary(const QVariant &value)
{
    const PlistPtr root(fromVariant(value));
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return result;
}

} // namespace Plist
