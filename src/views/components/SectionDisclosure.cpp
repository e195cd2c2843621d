#include "views/components/SectionDisclosure.h"

#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QFontMetrics>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
constexpr int chevronSide = 9;
constexpr int chevronSpacing = 6;
constexpr int verticalPadding = 2;
} // namespace

SectionDisclosure::SectionDisclosure(const QString &caption, QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setChecked(false);
    setText(caption);
    setFont(Style::font(TextStyle::Caption, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::toggled, this, [this] { update(); });
}

QSize SectionDisclosure::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {chevronSide + chevronSpacing + metrics.horizontalAdvance(text().toUpper()),
            std::max(metrics.height(), chevronSide) + 2 * verticalPadding};
}

QSize SectionDisclosure::minimumSizeHint() const
{
    return {chevronSide, sizeHint().height()};
}

void SectionDisclosure::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF chevron(0, (height() - chevronSide) / 2.0, chevronSide, chevronSide);
    Symbols::paint(painter, chevron, isChecked() ? u"chevron.down"_s : u"chevron.right"_s,
                   Style::chevronColor(palette()));
    painter.setPen(Style::color(StyleColor::Secondary, palette()));
    const QRect caption = rect().adjusted(chevronSide + chevronSpacing, 0, 0, 0);
    const QFontMetrics metrics(font());
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text().toUpper(), Qt::ElideRight, caption.width()));
}
