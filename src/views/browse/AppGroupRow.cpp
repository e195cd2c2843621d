/*
 * Turns an app group into the plain values of one list row and draws those values. `of` copies the
 * group's figures and takes trust and the review count from the caller. The text helpers build the
 * caption, the spoken value and the drawn texts from the same fields, so what is read aloud stays
 * in step with what is drawn. `height` and `layout` use the same spacing constants, and `paint`
 * draws only into the rectangles that `layout` returns.
 */
#include "views/browse/AppGroupRow.h"

#include "model/GrantGroups.h"
#include "platform/InvisibleCharacters.h"
#include "views/components/AppNameElision.h"
#include "views/components/AppIcon.h"
#include "views/components/Capsule.h"
#include "views/components/RiskBadge.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal iconSide = 26;
constexpr qreal rowSpacing = 8;
constexpr qreal rowVerticalPadding = 2;
constexpr qreal textSpacing = 1;
constexpr qreal captionSpacing = 6;
constexpr qreal sealSide = 14;

QFont nameFont()
{
    return Style::font(TextStyle::Body);
}

QFont captionFont()
{
    return Style::font(TextStyle::Caption);
}

} // namespace

AppGroupRow AppGroupRow::of(const AppGroup &group, bool isTrusted, int reviewCount)
{
    // The name is stored escaped, so both the drawn and the spoken name use the escaped form.
    // `permissionCount` is the number of granted grants.
    return {group.id,
            InvisibleCharacters::escaped(group.name),
            group.path,
            group.granted.size(),
            group.highestRiskBand(),
            isTrusted,
            reviewCount};
}

QString AppGroupRow::permissionCountText() const
{
    // Only a count of exactly 1 drops the plural "s", so 0 gives "0 permissions" and 2 gives "2
    // permissions".
    return tr("%1 permission%2").arg(permissionCount).arg(permissionCount == 1 ? QString() : u"s"_s);
}

QString AppGroupRow::reviewText() const
{
    return tr("%1 to review").arg(reviewCount);
}

QString AppGroupRow::accessibilityValue() const
{
    // The pieces are joined in a fixed order (count, risk word, trust, review), and an empty piece
    // leaves no stray comma. For example, 1 permission, trusted, with 2 grants to review, reads as
    // "1 permission, <word> risk, trusted, 2 need review".
    QString value = QString::number(permissionCount) + u" permission"_s +
                    (permissionCount == 1 ? u""_s : u"s"_s) + u", "_s + riskBandLook(band).word + u" risk"_s;
    if (isTrusted)
        value += u", trusted"_s;
    if (reviewCount >= 1)
        value += u", "_s + QString::number(reviewCount) + u" need review"_s;
    return value;
}

QStringList AppGroupRow::drawnTexts() const
{
    // The review text joins the caption, after a space, only from one grant to review on. This
    // matches the second text run that `layout` adds.
    QString caption = permissionCountText();
    if (reviewCount >= 1)
        caption += u' ' + reviewText();
    return {name, caption, riskBandLook(band).word};
}

int AppGroupRow::height()
{
    const qreal texts =
        QFontMetricsF(nameFont()).height() + textSpacing + QFontMetricsF(captionFont()).height();
    // The row takes whichever is taller, the icon or the two text lines, plus top and bottom
    // padding. For example, line heights of 17 and 14 give 17 + 1 + 14 = 32, which beats 26, so
    // the row is ceil(32 + 4) = 36.
    return int(std::ceil(std::max(iconSide, texts) + 2 * rowVerticalPadding));
}

AppGroupRow::Parts AppGroupRow::layout(const QRectF &rect) const
{
    Parts parts;
    const QRectF body = rect.adjusted(0, rowVerticalPadding, 0, -rowVerticalPadding);
    const qreal middle = body.center().y();
    parts.icon = QRectF(body.left(), middle - iconSide / 2, iconSide, iconSide);

    // Trailing side first: the badge at the edge, the seal before it.
    const QSizeF badge = capsuleSize(RiskBadge::capsule(band, false, QPalette()));
    parts.badge =
        QRectF(body.right() - badge.width(), middle - badge.height() / 2, badge.width(), badge.height());
    // `trailing` marks where the text area must stop, and it moves left past each trailing part.
    // For example, in a 300-wide row with a 50-wide badge and no seal, the badge starts at 250 and
    // the text stops at 242.
    qreal trailing = parts.badge.left() - rowSpacing;
    if (isTrusted) {
        parts.seal = QRectF(trailing - sealSide, middle - sealSide / 2, sealSide, sealSide);
        trailing = parts.seal.left() - rowSpacing;
    }

    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF captionMetrics(captionFont());
    const qreal textLeft = parts.icon.right() + rowSpacing;
    // The text width is clamped at zero, so a crowded row gets an empty name rectangle. `paint`
    // then skips it instead of drawing with a negative width.
    const qreal textWidth = std::max<qreal>(0, trailing - textLeft);
    const qreal textsHeight = nameMetrics.height() + textSpacing + captionMetrics.height();
    const qreal top = middle - textsHeight / 2;
    parts.name = QRectF(textLeft, top, textWidth, nameMetrics.height());
    const qreal captionTop = parts.name.bottom() + textSpacing;
    // The count takes its natural width, but never more than the text area.
    const qreal countWidth = std::min(textWidth, captionMetrics.horizontalAdvance(permissionCountText()));
    parts.count = QRectF(textLeft, captionTop, countWidth, captionMetrics.height());
    if (reviewCount >= 1) {
        const qreal left = parts.count.right() + captionSpacing;
        // The review run starts after the count and fills at most the rest of the text area. Its
        // width can fall to 0, and then the run is not drawn.
        const qreal width = std::min(std::max<qreal>(0, textLeft + textWidth - left),
                                     captionMetrics.horizontalAdvance(reviewText()));
        parts.review = QRectF(left, captionTop, width, captionMetrics.height());
    }
    return parts;
}

void AppGroupRow::paint(QPainter &painter, const QRectF &rect, const std::optional<QIcon> &icon,
                        const QPalette &palette, bool isSelected) const
{
    const Parts parts = layout(rect);
    // Saving here and restoring at the end keeps the font, pen and render hint set below from
    // leaking into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintAppIcon(painter, parts.icon, icon, palette);

    const auto drawText = [&painter](const QRectF &area, const QString &shown, const QFont &font,
                                     const QColor &color) {
        if (area.isEmpty())
            return;
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    };
    const auto elided = [](const QString &text, const QFont &font, const QRectF &area) {
        return QFontMetricsF(font).elidedText(text, Qt::ElideRight, area.width());
    };
    const QColor selectedText = palette.color(QPalette::Active, QPalette::HighlightedText);
    // On the selected row, the texts and the seal switch to the active highlighted-text colour.
    // The badge keeps its own colours.
    const auto color = [&](const QColor &normal) { return isSelected ? selectedText : normal; };
    // The name is shortened by `shownName`, whose elide mode depends on the name, key and path.
    // The captions always shorten at their end.
    drawText(parts.name, shownName(parts.name.width()), nameFont(), color(Style::color(StyleColor::Primary, palette)));
    drawText(parts.count, elided(permissionCountText(), captionFont(), parts.count), captionFont(),
             color(Style::color(StyleColor::Secondary, palette)));
    drawText(parts.review, elided(reviewText(), captionFont(), parts.review), captionFont(),
             color(Style::textColor(StyleColor::Orange, palette)));
    if (!parts.seal.isEmpty())
        Symbols::paint(painter, parts.seal, u"checkmark.seal.fill"_s,
                       color(Style::markColor(StyleColor::Green, palette.color(QPalette::Base), palette)));
    paintCapsule(painter, parts.badge, RiskBadge::capsule(band, false, palette));
    painter.restore();
}

QString AppGroupRow::shownName(qreal width) const
{
    return QFontMetricsF(nameFont()).elidedText(name, appNameElideMode(name, key, path), width);
}

QString AppGroupRow::trustedHelp()
{
    return u"Trusted with its current permissions"_s;
}
