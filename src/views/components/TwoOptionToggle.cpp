#include "views/components/TwoOptionToggle.h"

#include "views/components/Accessibility.h"
#include "views/components/FocusRing.h"
#include "views/components/Style.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <array>

namespace {

constexpr qreal titlePadding = 6;

/// The two halves of the track inside a pill filling `rect`, leading first.
std::array<QRectF, 2> halves(const QRectF &rect)
{
    using namespace TwoOptionTogglePaint;
    const QRectF track = rect.adjusted(inset, inset, -inset, -inset);
    const qreal half = track.width() / 2;
    return {QRectF(track.left(), track.top(), half, track.height()),
            QRectF(track.left() + half, track.top(), half, track.height())};
}

QFont titleFont()
{
    return Style::font(TextStyle::Subheadline, QFont::Medium);
}

QRectF titleArea(const QRectF &half)
{
    return half.adjusted(titlePadding, 0, -titlePadding, 0);
}

qreal positionFor(bool isTrailingSelected)
{
    return isTrailingSelected ? 1.0 : 0.0;
}

QColor mixed(const QColor &from, const QColor &to, qreal amount)
{
    const qreal keep = 1.0 - amount;
    return QColor::fromRgbF(static_cast<float>(from.redF() * keep + to.redF() * amount),
                            static_cast<float>(from.greenF() * keep + to.greenF() * amount),
                            static_cast<float>(from.blueF() * keep + to.blueF() * amount),
                            static_cast<float>(from.alphaF() * keep + to.alphaF() * amount));
}

} // namespace

namespace TwoOptionTogglePaint {

QStringList shownTitles(const QRectF &rect, const TwoOptionToggleLook &look)
{
    const QFontMetricsF metrics(titleFont());
    const std::array<QRectF, 2> areas = halves(rect);
    return {metrics.elidedText(look.leadingTitle, Qt::ElideRight, titleArea(areas[0]).width()),
            metrics.elidedText(look.trailingTitle, Qt::ElideRight, titleArea(areas[1]).width())};
}

QRectF highlightRect(const QRectF &rect, qreal highlightPosition)
{
    const QRectF leading = halves(rect)[0];
    return leading.translated(highlightPosition * leading.width(), 0);
}

void paint(QPainter &painter, const QRectF &rect, const TwoOptionToggleLook &look, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    QPainterPath pill;
    pill.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.setClipPath(pill);
    painter.fillPath(pill,
                     Style::withOpacity(Style::color(StyleColor::Secondary, palette), backgroundOpacity));

    const QRectF highlight = highlightRect(rect, look.highlightPosition);
    painter.setBrush(Style::color(StyleColor::Accent, palette));
    painter.drawRoundedRect(highlight, highlightCornerRadius, highlightCornerRadius);

    painter.setFont(titleFont());
    const std::array<QRectF, 2> areas = halves(rect);
    const QStringList titles = shownTitles(rect, look);
    const QColor primary = Style::color(StyleColor::Primary, palette);
    const QColor white = Style::color(StyleColor::White, palette);
    // Each title turns white as the highlight covers its half.
    const qreal covered[] = {1.0 - look.highlightPosition, look.highlightPosition};
    for (int index = 0; index < 2; ++index) {
        painter.setPen(mixed(primary, white, covered[index]));
        painter.drawText(titleArea(areas[index]), Qt::AlignCenter | Qt::TextSingleLine, titles.at(index));
    }

    painter.restore();
}

} // namespace TwoOptionTogglePaint

TwoOptionToggle::TwoOptionToggle(const QString &leadingTitle, const QString &trailingTitle,
                                 bool isTrailingSelected, const QString &accessibilityLabel,
                                 std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_leadingTitle(leadingTitle), m_trailingTitle(trailingTitle),
      m_isTrailingSelected(isTrailingSelected), m_action(std::move(action)),
      m_highlightPosition(positionFor(isTrailingSelected))
{
    setFixedSize(TwoOptionTogglePaint::width, TwoOptionTogglePaint::height);
    // Like the platform's plain buttons: a click does not take the keyboard focus, Tab does.
    setFocusPolicy(Qt::TabFocus);
    setProperty(FocusRing::radiusProperty, TwoOptionTogglePaint::cornerRadius);
    setCursor(Qt::PointingHandCursor);

    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(slideMilliseconds);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_highlightPosition = value.toReal();
        update();
    });

    Accessibility::setElement(this, accessibilityLabel, {}, QAccessible::Button);
    updateAccessibility();
    connect(this, &QAbstractButton::clicked, this, &TwoOptionToggle::onClicked);
}

void TwoOptionToggle::setTrailingSelected(bool isTrailingSelected)
{
    if (m_isTrailingSelected == isTrailingSelected)
        return;
    m_isTrailingSelected = isTrailingSelected;
    const qreal target = positionFor(isTrailingSelected);
    m_slide->stop();
    if (m_slideNextChange) {
        m_slideNextChange = false;
        m_slide->setStartValue(m_highlightPosition);
        m_slide->setEndValue(target);
        m_slide->start();
    } else {
        m_highlightPosition = target;
        update();
    }
    updateAccessibility();
}

void TwoOptionToggle::setTitles(const QString &leadingTitle, const QString &trailingTitle)
{
    if (m_leadingTitle == leadingTitle && m_trailingTitle == trailingTitle)
        return;
    m_leadingTitle = leadingTitle;
    m_trailingTitle = trailingTitle;
    update();
    updateAccessibility();
}

bool TwoOptionToggle::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

QStringList TwoOptionToggle::drawnTexts() const
{
    return TwoOptionTogglePaint::shownTitles(QRectF(rect()), {m_leadingTitle, m_trailingTitle, 0});
}

QSize TwoOptionToggle::sizeHint() const
{
    return {TwoOptionTogglePaint::width, TwoOptionTogglePaint::height};
}

QSize TwoOptionToggle::minimumSizeHint() const
{
    return sizeHint();
}

void TwoOptionToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const TwoOptionToggleLook look{m_leadingTitle, m_trailingTitle, m_highlightPosition};
    TwoOptionTogglePaint::paint(painter, QRectF(rect()), look, palette());
}

void TwoOptionToggle::keyPressEvent(QKeyEvent *event)
{
    // A button would move the focus to its neighbours with the arrow keys; a choice between two halves
    // takes them itself.
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (!plain || key == Qt::Key_Up || key == Qt::Key_Down) {
        event->ignore();
        return;
    }
    if ((key == Qt::Key_Right) != m_isTrailingSelected)
        click();
    event->accept();
}

void TwoOptionToggle::onClicked()
{
    m_slideNextChange = true;
    if (m_action)
        m_action();
    // The host's update comes on this turn or the next one; a click that changed nothing must not
    // make a later change from elsewhere slide.
    QTimer::singleShot(0, this, [this] { m_slideNextChange = false; });
}

void TwoOptionToggle::updateAccessibility()
{
    Accessibility::setValue(this, m_isTrailingSelected ? m_trailingTitle : m_leadingTitle);
    Accessibility::setHint(this,
                           tr("Switches to %1").arg(m_isTrailingSelected ? m_leadingTitle : m_trailingTitle));
}
