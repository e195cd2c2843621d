#pragma once

#include <QSize>

class QWidget;

/// Keeps windows within the screen they open on: a small screen, or a large scale factor, leaves less
/// room than a window would like.
namespace ScreenFit {

/// The usable size (without panels and docks) of the screen `widget` opens on, in device-independent
/// pixels.
[[nodiscard]] QSize availableSize(const QWidget *widget);
/// `wanted`, each side no longer than the same side of the usable area of the screen `widget` opens on.
[[nodiscard]] QSize bounded(const QSize &wanted, const QWidget *widget);

} // namespace ScreenFit
