#pragma once

#include "platform/Plist.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>
#include <QtEndian>

/// Property lists written byte by byte, for shapes that no writer makes: odd objects, shared objects
/// and nesting far past what the readers take.
namespace PlistBuilders {

/// A big-endian number of `size` bytes (at most 8).
inline QByteArray bigEndian(quint64 value, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        bytes[i] = char(value & 0xff);
    return bytes;
}

/// A binary property list of the given objects (object 0 the top one), whose references are
/// `referenceSize` bytes long, with offsets of four bytes.
inline QByteArray binaryPlist(const QList<QByteArray> &objects, int referenceSize = 1)
{
    QByteArray data("bplist00");
    QList<quint32> offsets;
    for (const QByteArray &object : objects) {
        offsets.append(quint32(data.size()));
        data += object;
    }
    const qint64 tableOffset = data.size();
    for (const quint32 offset : offsets)
        data += bigEndian(offset, 4);
    QByteArray trailer(32, '\0');
    trailer[6] = 4; // offset size
    trailer[7] = char(referenceSize);
    qToBigEndian<quint64>(quint64(objects.size()), trailer.data() + 8);
    qToBigEndian<quint64>(quint64(tableOffset), trailer.data() + 24);
    return data + trailer;
}

/// An array object of a list with four-byte references (`binaryPlist(objects, 4)`).
inline QByteArray binaryArray(const QList<int> &indexes)
{
    QByteArray object;
    if (indexes.size() < 15) {
        object += char(0xa0 | indexes.size());
    } else {
        object += "\xaf\x12"; // the count follows as a four-byte integer
        object += bigEndian(quint64(indexes.size()), 4);
    }
    for (const int index : indexes)
        object += bigEndian(quint64(index), 4);
    return object;
}

/// Arrays nested `depth` deep around an empty string, in binary: each array holds the next.
inline QByteArray nestedArraysBinary(int depth)
{
    QList<QByteArray> objects;
    for (int i = 0; i < depth; ++i)
        objects.append(binaryArray({i + 1}));
    objects.append("\x50");
    return binaryPlist(objects, 4);
}

/// The same in XML.
inline QByteArray nestedArraysXml(int depth)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + QByteArray("<array>").repeated(depth) +
           "<string/>" + QByteArray("</array>").repeated(depth) + "</plist>";
}

/// A chain of `depth` arrays, each holding the next, whose counts are written as 16-byte integers (of which
/// the library reads the last eight), around an empty string.
inline QByteArray wideCountChain(int depth)
{
    QList<QByteArray> objects;
    for (int i = 0; i < depth; ++i)
        objects.append(QByteArray("\xaf\x14") + QByteArray(15, '\0') + "\x01" + bigEndian(quint64(i + 1), 4));
    objects.append("\x50");
    return binaryPlist(objects, 4);
}

/// `levels` arrays, each referencing the next one twice, around the string "x": a few bytes a level, and
/// 2^levels strings once every reference is copied.
inline QByteArray doubledArrays(int levels)
{
    QList<QByteArray> objects;
    for (int i = 0; i < levels; ++i)
        objects.append(binaryArray({i + 1, i + 1}));
    objects.append("\x51x");
    return binaryPlist(objects, 4);
}

/// The same with dictionaries: each maps the keys "a" and "b" to the next one.
inline QByteArray doubledDictionaries(int levels)
{
    const int keyA = levels + 1;
    const int keyB = levels + 2;
    QList<QByteArray> objects;
    for (int i = 0; i < levels; ++i) {
        QByteArray dictionary("\xd2");
        for (const int index : {keyA, keyB, i + 1, i + 1})
            dictionary += bigEndian(quint64(index), 4);
        objects.append(dictionary);
    }
    objects += {"\x51x", "\x51" "a", "\x51" "b"};
    return binaryPlist(objects, 4);
}

/// A dictionary of one pair whose count is written as a 16-byte integer, mapping the key `key` (an object's
/// bytes) to the string "v".
inline QByteArray wideCountDictionary(const QByteArray &key)
{
    return binaryPlist({QByteArray("\xdf\x14") + QByteArray(15, '\0') + "\x01\x01\x02", key, "\x51v"});
}

/// Arrays nested `depth` deep in XML around an empty string, each opening tag written as `open` and
/// followed by `filler`.
inline QByteArray xmlArrays(int depth, const QByteArray &open, const QByteArray &filler)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" +
           QByteArray(open + filler).repeated(depth) + "<string/>" + QByteArray("</array>").repeated(depth) +
           "</plist>";
}

/// The XML list of `info` with a text under "Padding" that makes it exactly `size` bytes long.
inline QByteArray paddedXml(QVariantMap info, qsizetype size)
{
    info.insert(QStringLiteral("Padding"), QString());
    const qsizetype padding = size - Plist::toXml(info).size();
    info.insert(QStringLiteral("Padding"), QString(padding, u'x'));
    return Plist::toXml(info);
}

} // namespace PlistBuilders
