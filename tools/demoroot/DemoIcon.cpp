#include "DemoIcon.h"

#include <QtEndian>

#include <array>
#include <cmath>

namespace DemoIcon {

namespace {

quint32 crc32(const QByteArray &data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    return bigEndian(quint32(data.size())) + typed + bigEndian(crc32(typed));
}

// Coverage of a pixel by a square with rounded corners (radius a fifth of the side), antialiased over
// one pixel.
double coverage(int x, int y, int size)
{
    const double radius = size / 5.0;
    const double cx = std::clamp(x + 0.5, radius, size - radius);
    const double cy = std::clamp(y + 0.5, radius, size - radius);
    const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    return std::clamp(radius - distance + 0.5, 0.0, 1.0);
}

} // namespace

QByteArray png(quint32 argb, int size)
{
    QByteArray header = bigEndian(quint32(size)) + bigEndian(quint32(size));
    header += QByteArray("\x08\x06\x00\x00\x00", 5); // 8 bits per channel, RGBA, no interlacing
    QByteArray pixels;
    pixels.reserve(qsizetype(size) * (size * 4 + 1));
    for (int y = 0; y < size; ++y) {
        pixels.append('\0'); // filter: none
        for (int x = 0; x < size; ++x) {
            // A light band across the upper part, so the square reads as an icon.
            const double shade = y < size * 2 / 5 ? 1.12 : 1.0;
            for (int shift : {16, 8, 0})
                pixels.append(char(std::min(255.0, ((argb >> shift) & 0xff) * shade)));
            pixels.append(char(std::lround(((argb >> 24) & 0xff) * coverage(x, y, size))));
        }
    }
    // qCompress prefixes the zlib stream with its own length field, which PNG does not have.
    const QByteArray compressed = qCompress(pixels, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) +
           chunk("IEND", {});
}

QByteArray icns(quint32 argb)
{
    const QByteArray image = png(argb, 128);
    const QByteArray element = QByteArray("ic07", 4) + bigEndian(quint32(image.size() + 8)) + image;
    return QByteArray("icns", 4) + bigEndian(quint32(element.size() + 8)) + element;
}

} // namespace DemoIcon
