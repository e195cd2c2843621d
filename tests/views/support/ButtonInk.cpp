#include "views/support/ButtonInk.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>

#include <cstdlib>
#include <optional>

namespace {

/// The button drawn with only some of its content: the title in a see-through colour and the symbol as
/// a blank image of the same size, so the layout stays exactly as it is.
QImage drawn(QPushButton *button, bool withSymbol, bool withTitle)
{
    const QPalette palette = button->palette();
    const QIcon icon = button->icon();
    if (!withTitle) {
        QPalette clear = palette;
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            clear.setColor(group, QPalette::ButtonText, Qt::transparent);
        button->setPalette(clear);
    }
    if (!withSymbol) {
        QPixmap blank(button->iconSize() * button->devicePixelRatioF());
        blank.setDevicePixelRatio(button->devicePixelRatioF());
        blank.fill(Qt::transparent);
        button->setIcon(QIcon(blank));
    }
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    button->setPalette(palette);
    button->setIcon(icon);
    return image;
}

/// The columns of `image` in which some pixel differs clearly from the same pixel of `face`.
std::optional<std::pair<int, int>> inkedColumns(const QImage &image, const QImage &face)
{
    std::optional<std::pair<int, int>> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = face.pixel(x, y);
            const int difference =
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            if (difference > 60) {
                columns = columns ? std::pair{columns->first, x} : std::pair{x, x};
                break;
            }
        }
    }
    return columns;
}

} // namespace

namespace ButtonInk {

int symbolTitleGap(QPushButton *button)
{
    const QImage face = drawn(button, false, false);
    const auto symbol = inkedColumns(drawn(button, true, false), face);
    const auto title = inkedColumns(drawn(button, false, true), face);
    if (!symbol || !title)
        return -1;
    return title->first - symbol->second - 1;
}

std::pair<int, int> sideRoom(QPushButton *button)
{
    QPushButton face;
    face.setAutoDefault(false);
    face.setPalette(button->palette());
    face.setFont(button->font());
    face.resize(button->size());
    const QImage bare = face.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const std::optional<std::pair<int, int>> content = inkedColumns(image, bare);
    if (!content)
        return {-1, -1};
    return {content->first, image.width() - 1 - content->second};
}

} // namespace ButtonInk
