#pragma once

#include <QByteArray>
#include <QtGlobal>

/// App icons for the demo bundles, made without a graphics library.
namespace DemoIcon {

/// A PNG of a rounded square of the colour `argb` (0xAARRGGBB) on transparency, `size` pixels wide.
[[nodiscard]] QByteArray png(quint32 argb, int size);
/// An .icns file holding that square as its 128-pixel PNG image.
[[nodiscard]] QByteArray icns(quint32 argb);

} // namespace DemoIcon
