#pragma once

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

/// App icons for the demo bundles, drawn with QtGui and stored as .icns through Qt's image writer.
namespace DemoIcon {

/// What an icon shows, in white on its colour.
enum class Glyph {
    Globe,
    Bubble,
    Camera,
    Key,
    People,
    Aperture,
    Note,
    Cloud,
    Shield,
    Disk,
    Prompt,
    Wave,
    Cards
};

/// A macOS-style app icon `size` pixels square: a rounded square of the colour `argb` (0xAARRGGBB),
/// lighter at the top, with the glyph in the middle, on transparency.
[[nodiscard]] QImage image(quint32 argb, Glyph glyph, int size = 256);
/// That icon as an .icns file. Throws `DemoRootError` when Qt cannot write the format (Debian's
/// qt6-image-formats-plugins brings the writer).
[[nodiscard]] QByteArray icns(quint32 argb, Glyph glyph);

} // namespace DemoIcon
