#include "Plist.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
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

struct PlistIterDeleter
{
    void operator()(void *iter) const { free(iter); }
};

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
const QDateTime &referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

// How deeply arrays and dictionaries may nest. The library parses, and frees, recursively: deeper input
// is refused before it gets there, so that it cannot exhaust the stack.
constexpr int maxDepth = 512;
// How many values a list may hold, and how many bytes of text and data, once each reference to a shared
// object counts as the copy of it that the library makes. A real Info.plist holds hundreds to thousands of
// values and the largest lists of the system (the location clients, the notification preferences) some
// tens of thousands. A list at the bound costs the library and the conversion one or two seconds and about
// 100 MB, where a few hundred bytes that reference each object twice, level after level, would cost all
// the memory there is.
constexpr qint64 maxValues = 500'000;
constexpr qint64 maxPayloadBytes = qint64(64) << 20;
const QString tooDeep = u"The property list is nested too deeply."_s;
const QString tooLarge = u"The property list holds more values than any real one."_s;
// The library decodes each character reference ("&amp;") in a text by moving the rest of that text: this
// bounds the bytes it moves over all texts. Real lists use a few references in short texts; at the bound,
// reached by a megabyte-long text made of references, the library takes about a second, and minutes for a
// few megabytes.
constexpr qint64 maxReferenceMoves = qint64(1) << 36;
const QString tooManyReferences =
    u"The property list holds text with more character references than any real one."_s;
const QString notAPropertyList = u"The data is not a property list."_s;

// The binary format as the library reads it: a 32-byte trailer at the end, an offset table before it
// naming where each object starts, and before that the objects. Each begins with a marker byte whose high
// half is the type and whose low half is the count; a count of 15 means that the count follows as an
// integer object of 1 to 32768 bytes, of which the library takes the last eight.
constexpr QByteArrayView binaryHeader("bplist00");
constexpr qsizetype binaryTrailerSize = 32;
constexpr quint8 integerType = 0x1;
constexpr quint8 dataType = 0x4;
constexpr quint8 asciiStringType = 0x5;
constexpr quint8 utf16StringType = 0x6;
constexpr quint8 arrayType = 0xa;
constexpr quint8 setType = 0xc;
constexpr quint8 dictionaryType = 0xd;

/// The objects of a binary property list, read as the library reads them. Whatever the library would
/// refuse, and the rare encodings that no writer makes and that are not read here (references or offsets
/// of more than eight bytes, types the library does not know), is no object.
class BinaryList
{
public:
    struct Object
    {
        quint8 type = 0;
        quint64 count = 0;  ///< of its units: bytes, UTF-16 units, references, or key-value pairs
        qint64 content = 0; ///< where its content starts

        [[nodiscard]] bool isContainer() const
        {
            return type == arrayType || type == setType || type == dictionaryType;
        }
        [[nodiscard]] bool isString() const { return type == asciiStringType || type == utf16StringType; }
        /// How many references it holds: a dictionary's keys come first, then its values.
        [[nodiscard]] quint64 references() const { return type == dictionaryType ? count * 2 : count; }
        /// How many bytes of text or data it holds.
        [[nodiscard]] qint64 payloadBytes() const
        {
            if (type == utf16StringType)
                return qint64(count) * 2;
            return type == asciiStringType || type == dataType ? qint64(count) : 0;
        }
    };

    /// None when the trailer and offset table are not what the library takes.
    [[nodiscard]] static std::optional<BinaryList> of(QByteArrayView data)
    {
        if (!data.startsWith(binaryHeader) || data.size() < binaryHeader.size() + binaryTrailerSize)
            return std::nullopt;
        BinaryList list(data);
        const qint64 trailer = data.size() - binaryTrailerSize;
        list.m_offsetSize = int(list.number(trailer + 6, 1));
        list.m_referenceSize = int(list.number(trailer + 7, 1));
        list.m_objectCount = list.number(trailer + 8, 8);
        list.m_topObject = list.number(trailer + 16, 8);
        const quint64 tableOffset = list.number(trailer + 24, 8);
        if (list.m_offsetSize < 1 || list.m_offsetSize > 8 || list.m_referenceSize < 1 ||
            list.m_referenceSize > 8 || tableOffset < quint64(binaryHeader.size()) ||
            tableOffset >= quint64(trailer) || list.m_objectCount == 0 ||
            list.m_objectCount > (quint64(trailer) - tableOffset) / quint64(list.m_offsetSize) ||
            list.m_topObject >= list.m_objectCount)
            return std::nullopt;
        list.m_tableOffset = qint64(tableOffset);
        return list;
    }

    [[nodiscard]] quint64 topObject() const { return m_topObject; }
    [[nodiscard]] quint64 objectCount() const { return m_objectCount; }

    /// The object at `index`, its content (all of its references, text or data) wholly before the table.
    [[nodiscard]] std::optional<Object> object(quint64 index) const
    {
        if (index >= m_objectCount)
            return std::nullopt;
        const quint64 offset = number(m_tableOffset + qint64(index) * m_offsetSize, m_offsetSize);
        if (offset < quint64(binaryHeader.size()) || offset >= quint64(m_tableOffset))
            return std::nullopt;
        const quint8 marker = quint8(m_data[qsizetype(offset)]);
        Object object{quint8(marker >> 4), quint64(marker & 0xf), qint64(offset) + 1};
        switch (object.type) {
        case 0x0: // null and booleans
        case integerType:
        case 0x2: // real
        case 0x3: // date
        case 0x8: // UID
            return object; // nothing in these matters here
        case dataType:
        case asciiStringType:
        case utf16StringType:
        case arrayType:
        case setType:
        case dictionaryType:
            break;
        default:
            return std::nullopt;
        }
        if (object.count == 0xf) {
            if (object.content >= m_tableOffset)
                return std::nullopt;
            const quint8 sizeMarker = quint8(m_data[object.content]);
            if ((sizeMarker >> 4) != integerType)
                return std::nullopt;
            const qint64 width = qint64(1) << (sizeMarker & 0xf);
            if (width > m_tableOffset - (object.content + 1))
                return std::nullopt;
            const int taken = int(std::min<qint64>(width, 8));
            object.count = number(object.content + 1 + width - taken, taken);
            object.content += 1 + width;
        }
        // The library refuses a list whose objects reach into the table, though only after it has read the
        // parts before.
        quint64 unitSize = 1;
        if (object.type == utf16StringType)
            unitSize = 2;
        else if (object.isContainer())
            unitSize = quint64(m_referenceSize) * (object.type == dictionaryType ? 2 : 1);
        if (object.count > quint64(m_tableOffset - object.content) / unitSize)
            return std::nullopt;
        return object;
    }

    /// The index that the `position`th reference of `container` names.
    [[nodiscard]] quint64 reference(const Object &container, quint64 position) const
    {
        return number(container.content + qint64(position) * m_referenceSize, m_referenceSize);
    }

    [[nodiscard]] bool holdsNulCharacter(const Object &string) const
    {
        const int unitSize = string.type == utf16StringType ? 2 : 1;
        for (quint64 unit = 0; unit < string.count; ++unit) {
            if (number(string.content + qint64(unit) * unitSize, unitSize) == 0)
                return true;
        }
        return false;
    }

private:
    explicit BinaryList(QByteArrayView data) : m_data(data) {}

    /// A big-endian number of `size` bytes (1 to 8) at `offset`, which the caller has checked.
    [[nodiscard]] quint64 number(qint64 offset, int size) const
    {
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | quint8(m_data[qsizetype(offset) + i]);
        return value;
    }

    QByteArrayView m_data;
    int m_offsetSize = 0;
    int m_referenceSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_topObject = 0;
    qint64 m_tableOffset = 0;
};

// Why a binary list must not reach the library, found in one walk from the top object with a stack of its
// own: arrays and dictionaries nested deeper than maxDepth; more values or bytes than maxValues and
// maxPayloadBytes once every reference counts as the copy the library makes; a dictionary key that is no
// string or holds a NUL character (the library aborts the program when asked for such a key); a list that
// holds itself; or anything that `BinaryList` does not read. The size of each array and dictionary is worked
// out once and remembered for every further reference to it, so the walk reads at most maxValues references
// and, in keys, at most the data's size: exponential and overlapping objects cost no more than plain ones.
std::optional<QString> binaryProblem(QByteArrayView data)
{
    using Object = BinaryList::Object;
    const std::optional<BinaryList> list = BinaryList::of(data);
    if (!list)
        return notAPropertyList;
    const std::optional<Object> top = list->object(list->topObject());
    if (!top)
        return notAPropertyList;
    if (!top->isContainer())
        return std::nullopt;

    struct Size
    {
        qint64 values = 0;
        qint64 bytes = 0;
        int height = 0; ///< of nested arrays and dictionaries, itself included
    };
    constexpr int onPath = -1; // the height of a container whose size is still being worked out
    const auto add = [](Size &total, const Size &part) {
        total.values = std::min(total.values + part.values, maxValues + 1);
        total.bytes = std::min(total.bytes + part.bytes, maxPayloadBytes + 1);
        total.height = std::max(total.height, part.height);
    };
    struct Container
    {
        quint64 index = 0;
        Object object;
        quint64 next = 0; ///< the reference to follow next
        Size children;    ///< the sizes of the children so far
    };
    QHash<quint64, Size> containers; // reached so far, by index
    QSet<quint64> checkedKeys;
    qint64 keyBudget = data.size();
    qint64 references = 0;
    std::vector<Container> path{{list->topObject(), *top, 0, {}}};
    containers.insert(list->topObject(), Size{0, 0, onPath});
    while (!path.empty()) {
        Container &current = path.back();
        if (current.next == current.object.references()) {
            Size size = current.children;
            add(size, Size{1, 0, 0});
            size.height += 1;
            containers.insert(current.index, size);
            path.pop_back();
            if (path.empty())
                break;
            add(path.back().children, size);
        } else {
            const quint64 position = current.next++;
            // Each reference followed adds at least one value to the expanded list.
            if (++references > maxValues)
                return tooLarge;
            const quint64 index = list->reference(current.object, position);
            const bool isKey = current.object.type == dictionaryType && position < current.object.count;
            if (const auto known = containers.constFind(index); known != containers.cend()) {
                if (known->height == onPath)
                    return u"The property list holds itself."_s;
                if (isKey)
                    return notAPropertyList;
                if (qsizetype(path.size()) + known->height > maxDepth)
                    return tooDeep;
                add(current.children, *known);
            } else {
                const std::optional<Object> child = list->object(index);
                if (!child || (isKey && !child->isString()))
                    return notAPropertyList;
                if (isKey && !checkedKeys.contains(index)) {
                    checkedKeys.insert(index);
                    if ((keyBudget -= child->payloadBytes()) < 0)
                        return tooLarge;
                    if (list->holdsNulCharacter(*child))
                        return u"The property list has a dictionary key with a NUL character in it."_s;
                }
                if (child->isContainer()) {
                    if (qsizetype(path.size()) >= maxDepth)
                        return tooDeep;
                    containers.insert(index, Size{0, 0, onPath});
                    path.push_back({index, *child, 0, {}});
                    continue;
                }
                add(current.children, Size{1, child->payloadBytes(), 0});
            }
        }
        const Size &children = path.back().children;
        if (children.values > maxValues || children.bytes > maxPayloadBytes)
            return tooLarge;
    }
    return std::nullopt;
}

/// Follows an XML property list through the steps of the library's own XML reader, which is no general XML
/// parser: processing instructions and comments, a DOCTYPE with an internal subset, quoted attribute values,
/// and the text, comments and CDATA sections inside the elements that hold a value. Where that reader stops
/// with an error, the scan refuses the list; so the library never takes a list whose tags are not counted
/// here as it counts them. Every step moves forward through the data.
class XmlScan
{
public:
    explicit XmlScan(QByteArrayView data) : m_data(data) {}

    /// Why the list must not reach the library: arrays and dictionaries nested deeper than maxDepth, more
    /// than maxValues values, texts whose character references cost more than maxReferenceMoves to decode,
    /// or anything the library would refuse.
    [[nodiscard]] std::optional<QString> problem()
    {
        enum class Open : quint8 { Plist, Array, Dict };
        std::vector<Open> open; // what the library's reader holds open; beyond maxDepth + 1 it is refused
        int parentDepth = 0;    // how deeply the container that takes the next value is nested
        bool hasTop = false;
        bool hasContent = false;
        qint64 values = 0;
        while (m_position < m_data.size()) {
            skipSpace();
            if (atEnd())
                break;
            if (current() != '<')
                return notAPropertyList;
            ++m_position;
            if (atEnd())
                return notAPropertyList;
            if (current() == '?') {
                findText("?>", true);
                if (!skipPast("?>"))
                    return notAPropertyList;
                continue;
            }
            if (current() == '!') {
                if (m_data.size() - m_position > 3 && startsWith("!--")) {
                    m_position += 3;
                    findText("-->", false);
                    if (!skipPast("-->"))
                        return notAPropertyList;
                } else if (m_data.size() - m_position > 8 && startsWith("!DOCTYPE")) {
                    if (!skipDoctype())
                        return notAPropertyList;
                } else {
                    return notAPropertyList;
                }
                continue;
            }

            const qsizetype nameStart = m_position;
            findAnyOf(" \r\n\t<>", false);
            if (atEnd())
                return notAPropertyList;
            QByteArrayView name = m_data.sliced(nameStart, m_position - nameStart);
            if (current() != '>')
                findAnyOf("<>", true);
            if (atEnd() || current() != '>')
                return notAPropertyList;
            bool empty = false;
            if (m_data[m_position - 1] == '/') {
                name.truncate(std::min(name.size(), m_position - nameStart - 1));
                empty = true;
            }
            ++m_position;

            if (name == "plist") {
                if (open.empty() && hasTop)
                    return std::nullopt; // the library reads no further
                if (empty)
                    return notAPropertyList;
                if (qsizetype(open.size()) > maxDepth)
                    return tooDeep;
                open.push_back(Open::Plist);
                hasContent = false;
                continue;
            }
            if (name == "/plist") {
                if (!hasContent || open.empty() || open.back() != Open::Plist)
                    return notAPropertyList;
                open.pop_back();
                continue;
            }
            hasContent = true;
            if (name.startsWith('/')) {
                const QByteArrayView closed = name.sliced(1);
                if (open.empty() || open.back() == Open::Plist ||
                    closed != (open.back() == Open::Array ? "array" : "dict"))
                    return notAPropertyList;
                open.pop_back();
                if (--parentDepth == 0)
                    return std::nullopt; // the top container is complete: the library reads no further
                continue;
            }
            const bool isContainer = name == "array" || name == "dict";
            if (!isContainer) {
                if (!isValueName(name))
                    return notAPropertyList;
                if (!empty && !skipValueContent(name))
                    return notAPropertyList;
                if (m_referenceMoves > maxReferenceMoves)
                    return tooManyReferences;
            }
            if (++values > maxValues)
                return tooLarge;
            if (!hasTop) {
                // The top value: the library takes the next values into it, even when it is empty.
                hasTop = true;
                if (!isContainer)
                    return std::nullopt; // a single value: the library reads no further
                parentDepth = 1;
            } else if (isContainer && !empty) {
                if (++parentDepth > maxDepth)
                    return tooDeep;
            }
            if (isContainer && !empty) {
                if (qsizetype(open.size()) > maxDepth)
                    return tooDeep;
                open.push_back(name == "array" ? Open::Array : Open::Dict);
            }
        }
        return open.empty() ? std::nullopt : std::optional(notAPropertyList);
    }

private:
    [[nodiscard]] bool atEnd() const { return m_position >= m_data.size(); }
    [[nodiscard]] char current() const { return m_data[m_position]; }
    [[nodiscard]] bool startsWith(QByteArrayView text) const
    {
        return m_data.sliced(m_position).startsWith(text);
    }
    static bool isValueName(QByteArrayView name)
    {
        for (const char *known : {"key", "string", "integer", "real", "true", "false", "data", "date"}) {
            if (name == known)
                return true;
        }
        return false;
    }

    void skipSpace()
    {
        while (!atEnd() && (current() == ' ' || current() == '\t' || current() == '\r' || current() == '\n'))
            ++m_position;
    }
    /// Past a quoted part that starts at the current position: to its closing quote, or the end.
    void skipQuoted()
    {
        ++m_position;
        while (!atEnd() && current() != '"')
            ++m_position;
    }
    void findChar(char wanted)
    {
        while (!atEnd() && current() != wanted)
            ++m_position;
    }
    /// To the next place where `text` starts, or to where too little is left for it; with `skipQuotes`,
    /// not inside quotes.
    void findText(QByteArrayView text, bool skipQuotes)
    {
        while (m_position < m_data.size() - text.size()) {
            if (startsWith(text))
                break;
            if (skipQuotes && current() == '"') {
                skipQuoted();
                if (atEnd())
                    return;
            }
            ++m_position;
        }
    }
    /// To the next of `chars`, or the end; with `skipQuotes`, not inside quotes.
    void findAnyOf(QByteArrayView chars, bool skipQuotes)
    {
        while (!atEnd()) {
            if (skipQuotes && current() == '"') {
                skipQuoted();
                if (atEnd())
                    return;
            }
            if (chars.contains(current()))
                return;
            ++m_position;
        }
    }
    /// Past `text` when it is at the current position.
    bool skipPast(QByteArrayView text)
    {
        if (m_position > m_data.size() - text.size() || !startsWith(text))
            return false;
        m_position += text.size();
        return true;
    }

    /// From "!DOCTYPE" past its end, an internal subset in brackets included.
    bool skipDoctype()
    {
        m_position += 8;
        while (!atEnd()) {
            findAnyOf(" \t\r\n[>", true);
            if (atEnd())
                return false;
            if (current() == '[') {
                findText("]>", true);
                return skipPast("]>");
            }
            if (current() == '>') {
                ++m_position;
                return true;
            }
            skipSpace();
        }
        return true;
    }

    /// The text of an element that holds a value, with its comments and CDATA sections, and its closing tag.
    bool skipValueContent(QByteArrayView name)
    {
        // The library decodes references in the text of strings and keys only, outside CDATA sections, each
        // stretch of text between comments and CDATA sections on its own.
        const bool decodesReferences = name == "string" || name == "key";
        for (;;) {
            const qsizetype textStart = m_position;
            findChar('<');
            if (decodesReferences)
                countReferenceMoves(textStart);
            if (atEnd())
                return false;
            ++m_position;
            if (atEnd())
                return false;
            if (current() == '/')
                break;
            if (current() != '!')
                return false;
            ++m_position;
            if (m_position >= m_data.size() - 1)
                return false;
            if (startsWith("--")) {
                m_position += 2;
                findText("-->", false);
                if (!skipPast("-->"))
                    return false;
            } else if (current() == '[') {
                ++m_position;
                if (m_position >= m_data.size() - 8 || !startsWith("CDATA["))
                    return false;
                m_position += 6;
                findText("]]>", false);
                if (!skipPast("]]>"))
                    return false;
            } else {
                return false;
            }
        }
        ++m_position;
        if (m_position >= m_data.size() - name.size() || !startsWith(name))
            return false;
        m_position += name.size();
        skipSpace();
        if (atEnd() || current() != '>')
            return false;
        ++m_position;
        return true;
    }

    /// Adds what decoding the references of the text from `start` to the current position costs the library:
    /// for each, the rest of the text at most.
    void countReferenceMoves(qsizetype start)
    {
        for (qsizetype at = start; at < m_position; ++at) {
            if (m_data[at] == '&')
                m_referenceMoves += m_position - at;
        }
    }

    QByteArrayView m_data;
    qsizetype m_position = 0;
    qint64 m_referenceMoves = 0;
};

// The library reads "bplist00" data as binary and anything else as XML.
std::optional<QString> structureProblem(QByteArrayView data)
{
    return data.startsWith(binaryHeader) ? binaryProblem(data) : XmlScan(data).problem();
}

// Visits the items of an array in order until `visit` answers false; whether it went through all of them.
// The arrays that the library reads from binary data keep no index, so that reaching each item by its
// position would cost the square of their length.
template<typename Visit>
bool visitItems(plist_t array, Visit visit)
{
    plist_array_iter iter = nullptr;
    plist_array_new_iter(array, &iter);
    const std::unique_ptr<void, PlistIterDeleter> owned(iter);
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(array, iter, &item);
        if (!item)
            return true;
        if (!visit(item))
            return false;
    }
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
        list.reserve(plist_array_get_size(node));
        QString problem;
        const bool converted = visitItems(node, [&](plist_t item) {
            Result<QVariant> value = toVariant(item, depth + 1);
            if (!value)
                problem = value.error();
            else
                list.append(*value);
            return value.has_value();
        });
        if (!converted)
            return failure(problem);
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
        return visitItems(node, [&](plist_t item) { return isConvertible(item, depth + 1); });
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
    if (const std::optional<QString> problem = structureProblem(data))
        return failure(*problem);
    plist_t raw = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &raw);
    PlistPtr root(raw);
    if (!root)
        return failure(notAPropertyList);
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
