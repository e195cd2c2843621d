#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;
class QRectF;

/// System symbol names drawn from the bundled icon set. Every name a view uses has a line in
/// SymbolTable.txt; a name without one draws a neutral fallback instead of nothing. Main thread only.
namespace Symbols {

/// Whether `name` has an icon of its own.
[[nodiscard]] bool isMapped(const QString &name);
/// Every mapped name, sorted.
[[nodiscard]] QStringList mappedNames();
/// The names of `names` that have no icon of their own, in their order.
[[nodiscard]] QStringList unmappedNames(const QStringList &names);

/// The symbol tinted with `color`, `size` device-independent pixels square at `devicePixelRatio`.
/// Cached by name, size, colour and ratio.
[[nodiscard]] QPixmap pixmap(const QString &name, int size, const QColor &color,
                             qreal devicePixelRatio = 1.0);
/// Draws the symbol tinted with `color`, centred in `rect` and fitted to its shorter side.
void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color);
/// The words assistive technology reads for a symbol that is not hidden: the parts of its name
/// ("square.and.arrow.up" is read "square and arrow up").
[[nodiscard]] QString spokenName(const QString &name);

} // namespace Symbols

/// A symbol as a small widget: aspect-fit in its rectangle, in one colour. Decorative, hidden from
/// accessibility, unless a host has it read (`setReadAloud`).
class SymbolView final : public QWidget
{
    Q_OBJECT
public:
    /// `size` is the preferred square size in pixels.
    explicit SymbolView(const QString &name, const QColor &color, int size = 16, QWidget *parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    /// Read by assistive technology as an image named by the symbol (`Symbols::spokenName`), following
    /// name changes; or hidden from it again.
    void setReadAloud(bool read);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QColor m_color;
    int m_size;
    bool m_readAloud = false;
};
