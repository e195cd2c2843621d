#include "DemoIcon.h"

#include "DemoTree.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace DemoIcon {

namespace {

// Drawn on a 100-unit square: the icon's body leaves the margin macOS icons leave around theirs.
constexpr QRectF body(10, 10, 80, 80);
constexpr qreal bodyRadius = 18;
constexpr qreal stroke = 5;

void drawGlyph(QPainter &painter, Glyph glyph)
{
    const QColor white(Qt::white);
    QPen pen(white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Globe:
        painter.drawEllipse(QPointF(50, 50), 24, 24);
        painter.drawEllipse(QPointF(50, 50), 10, 24);
        painter.drawLine(QPointF(26, 50), QPointF(74, 50));
        break;
    case Glyph::Bubble: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(24, 28, 52, 34), 12, 12);
        QPainterPath tail;
        tail.moveTo(34, 58);
        tail.lineTo(30, 74);
        tail.lineTo(48, 60);
        tail.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(white);
        painter.drawPath(bubble.united(tail));
        break;
    }
    case Glyph::Camera:
        painter.drawRoundedRect(QRectF(22, 34, 56, 38), 7, 7);
        painter.drawLine(QPointF(40, 34), QPointF(44, 27));
        painter.drawLine(QPointF(44, 27), QPointF(56, 27));
        painter.drawLine(QPointF(56, 27), QPointF(60, 34));
        painter.drawEllipse(QPointF(50, 53), 10, 10);
        break;
    case Glyph::Key:
        painter.drawEllipse(QPointF(36, 50), 11, 11);
        painter.drawLine(QPointF(47, 50), QPointF(76, 50));
        painter.drawLine(QPointF(68, 50), QPointF(68, 60));
        painter.drawLine(QPointF(76, 50), QPointF(76, 58));
        break;
    case Glyph::People:
        painter.setPen(Qt::NoPen);
        painter.setBrush(white);
        painter.drawEllipse(QPointF(40, 40), 9, 9);
        painter.drawChord(QRectF(24, 52, 32, 30), 0, 180 * 16);
        painter.setBrush(QColor(255, 255, 255, 170));
        painter.drawEllipse(QPointF(62, 42), 8, 8);
        painter.drawChord(QRectF(50, 54, 26, 26), 0, 180 * 16);
        break;
    case Glyph::Aperture:
        painter.drawEllipse(QPointF(50, 50), 24, 24);
        for (int blade = 0; blade < 6; ++blade) {
            painter.save();
            painter.translate(50, 50);
            painter.rotate(blade * 60.0);
            painter.drawLine(QPointF(-10, -6), QPointF(8, -23));
            painter.restore();
        }
        break;
    case Glyph::Note:
        painter.drawRoundedRect(QRectF(28, 22, 44, 56), 6, 6);
        for (const qreal y : {36.0, 48.0, 60.0})
            painter.drawLine(QPointF(37, y), QPointF(63, y));
        break;
    case Glyph::Cloud: {
        QPainterPath cloud;
        cloud.setFillRule(Qt::WindingFill);
        cloud.addEllipse(QPointF(38, 56), 13, 13);
        cloud.addEllipse(QPointF(52, 46), 16, 16);
        cloud.addEllipse(QPointF(64, 57), 12, 12);
        cloud.addRect(QRectF(38, 56, 26, 13));
        painter.setPen(Qt::NoPen);
        painter.setBrush(white);
        painter.drawPath(cloud.simplified());
        break;
    }
    case Glyph::Shield: {
        QPainterPath shield;
        shield.moveTo(50, 22);
        shield.lineTo(73, 31);
        shield.cubicTo(73, 55, 64, 70, 50, 78);
        shield.cubicTo(36, 70, 27, 55, 27, 31);
        shield.closeSubpath();
        painter.drawPath(shield);
        painter.drawLine(QPointF(40, 50), QPointF(47, 58));
        painter.drawLine(QPointF(47, 58), QPointF(61, 42));
        break;
    }
    case Glyph::Disk:
        painter.drawEllipse(QPointF(50, 50), 24, 24);
        painter.setPen(Qt::NoPen);
        painter.setBrush(white);
        painter.drawEllipse(QPointF(50, 50), 7, 7);
        break;
    case Glyph::Prompt:
        painter.drawLine(QPointF(28, 36), QPointF(42, 48));
        painter.drawLine(QPointF(42, 48), QPointF(28, 60));
        painter.drawLine(QPointF(48, 64), QPointF(70, 64));
        break;
    case Glyph::Wave: {
        QPainterPath wave;
        wave.moveTo(22, 50);
        for (int i = 0; i < 4; ++i) {
            const qreal x = 22 + i * 14;
            wave.cubicTo(x + 3.5, i % 2 ? 70 : 30, x + 10.5, i % 2 ? 70 : 30, x + 14, 50);
        }
        painter.drawPath(wave);
        break;
    }
    case Glyph::Cards:
        painter.save();
        painter.translate(50, 52);
        painter.rotate(-12);
        painter.setBrush(QColor(255, 255, 255, 110));
        painter.drawRoundedRect(QRectF(-24, -22, 28, 40), 4, 4);
        painter.rotate(24);
        painter.setBrush(white);
        painter.drawRoundedRect(QRectF(-4, -22, 28, 40), 4, 4);
        painter.restore();
        break;
    }
}

} // namespace

QImage image(quint32 argb, Glyph glyph, int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 100.0, size / 100.0);

    const QColor colour = QColor::fromRgba(argb);
    // A soft shadow below the body, then the body lit from above.
    QPainterPath shadow;
    shadow.addRoundedRect(body.translated(0, 1.5), bodyRadius, bodyRadius);
    painter.fillPath(shadow, QColor(0, 0, 0, 50));
    QPainterPath square;
    square.addRoundedRect(body, bodyRadius, bodyRadius);
    QLinearGradient light(body.topLeft(), body.bottomLeft());
    light.setColorAt(0, colour.lighter(125));
    light.setColorAt(1, colour.darker(110));
    painter.fillPath(square, light);

    drawGlyph(painter, glyph);
    painter.end();
    return icon;
}

QByteArray icns(quint32 argb, Glyph glyph)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "icns");
    if (!writer.write(image(argb, glyph)))
        throw DemoRootError(u"cannot write an .icns icon ("_s + writer.errorString() +
                            u"); install Debian's qt6-image-formats-plugins"_s);
    return buffer.data();
}

} // namespace DemoIcon
