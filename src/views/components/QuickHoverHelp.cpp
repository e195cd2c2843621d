#include "views/components/QuickHoverHelp.h"

#include "views/components/Style.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int belowOffset = 28;
constexpr int leadingOffset = 52;
constexpr int windowInset = 4; // keeps the shadow of a bubble moved to the window's edge visible
constexpr qreal shadowOpacity = 0.18;

constexpr int textWidth = HoverBubblePaint::width - 2 * HoverBubblePaint::horizontalPadding;

const QMargins shadowMargins(HoverBubblePaint::shadowRadius,
                             HoverBubblePaint::shadowRadius - HoverBubblePaint::shadowOffset,
                             HoverBubblePaint::shadowRadius,
                             HoverBubblePaint::shadowRadius + HoverBubblePaint::shadowOffset);

/// Lays the text out in the bubble's text column: word wrap, long words broken anywhere, line breaks kept.
/// Returns the height the lines take.
qreal layOut(QTextLayout &layout, const QString &text)
{
    QString prepared = text;
    prepared.replace(u'\n', QChar::LineSeparator);
    layout.setText(prepared);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

class QTimerDelay final : public HoverDelay
{
public:
    QTimerDelay()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (auto fire = std::exchange(m_fire, nullptr))
                fire();
        });
    }

    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        m_fire = std::move(fire);
        m_timer.start(delay);
    }

    void cancel() override
    {
        m_timer.stop();
        m_fire = nullptr;
    }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

} // namespace

/// The shown bubble: a child of the host's window, above its siblings, transparent to the mouse.
class HoverBubble final : public QWidget
{
public:
    explicit HoverBubble(QWidget *window) : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void setText(const QString &text)
    {
        m_text = text;
        update();
    }

    /// Puts the bubble's body (without shadow) at `body`.
    void setBody(const QRect &body) { setGeometry(body.marginsAdded(shadowMargins)); }
    [[nodiscard]] QRect body() const { return geometry().marginsRemoved(shadowMargins); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        HoverBubblePaint::paint(painter, QRectF(rect().marginsRemoved(shadowMargins)), m_text, palette());
    }

private:
    QString m_text;
};

namespace HoverBubblePaint {

QSize size(const QString &text)
{
    QTextLayout layout(QString(), Style::font(TextStyle::Caption));
    const qreal textHeight = layOut(layout, text);
    return {width, static_cast<int>(std::ceil(textHeight)) + 2 * verticalPadding};
}

void paint(QPainter &painter, const QRectF &rect, const QString &text, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // A soft shadow: rings of falling opacity that add up to the full opacity under the body.
    painter.setPen(Qt::NoPen);
    const QRectF shadowRect = rect.translated(0, shadowOffset);
    const qreal ringOpacity = 1.0 - std::pow(1.0 - shadowOpacity, 1.0 / shadowRadius);
    for (int ring = shadowRadius; ring >= 1; --ring) {
        QPainterPath path;
        path.addRoundedRect(shadowRect.adjusted(-ring + 1, -ring + 1, ring - 1, ring - 1),
                            cornerRadius + ring - 1, cornerRadius + ring - 1);
        painter.fillPath(path, Style::withOpacity(Qt::black, ringOpacity));
    }

    QPainterPath body;
    body.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(body, Style::color(StyleColor::WindowBackground, palette));
    painter.setPen(QPen(Style::color(StyleColor::Separator, palette), 1));
    painter.drawPath(body);

    QTextLayout layout(QString(), Style::font(TextStyle::Caption));
    layOut(layout, text);
    painter.setPen(Style::color(StyleColor::Primary, palette));
    layout.draw(&painter, rect.topLeft() + QPointF(horizontalPadding, verticalPadding));
    painter.restore();
}

QRect place(const QRect &host, const QSize &size, QuickHoverHelpPlacement placement, const QSize &window)
{
    QRect bubble(QPoint(0, 0), size);
    bubble.moveTopRight(host.topRight());
    if (placement == QuickHoverHelpPlacement::Below)
        bubble.translate(0, belowOffset);
    else
        bubble.translate(-leadingOffset, 0);

    // Kept inside the window: moved right along the leading edge (hosts near it, such as the Back
    // buttons), left along the trailing edge, up along the bottom edge.
    const auto clampX = [&](int x) {
        return std::max(std::min(x, window.width() - size.width() - windowInset), windowInset);
    };
    const auto clampY = [&](int y) {
        return std::max(std::min(y, window.height() - size.height() - windowInset), windowInset);
    };
    const int proposedX = bubble.x();
    bubble.moveTo(clampX(proposedX), clampY(bubble.y()));
    // A leading bubble pushed back over its own host would hide what the pointer rests on: it goes below.
    if (placement == QuickHoverHelpPlacement::Leading && bubble.x() > proposedX && bubble.intersects(host))
        bubble.moveTop(clampY(host.bottom() + 1 + windowInset));
    return bubble;
}

} // namespace HoverBubblePaint

QuickHoverHelp::QuickHoverHelp(QWidget *host, const QString &text, QuickHoverHelpPlacement placement)
    : QObject(host), m_host(host), m_text(text), m_placement(placement),
      m_delay(std::make_unique<QTimerDelay>())
{
    setObjectName(u"quickHoverHelp"_s);
    host->installEventFilter(this);
}

QuickHoverHelp::~QuickHoverHelp()
{
    hide();
}

QuickHoverHelp *QuickHoverHelp::of(const QWidget *host)
{
    return host ? host->findChild<QuickHoverHelp *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void QuickHoverHelp::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (!m_bubble)
        return;
    if (m_text.isEmpty()) {
        dismiss();
        return;
    }
    m_bubble->setText(m_text);
    placeBubble();
}

void QuickHoverHelp::setPlacement(QuickHoverHelpPlacement placement)
{
    m_placement = placement;
    if (m_bubble)
        placeBubble();
}

bool QuickHoverHelp::isPresented() const
{
    return !m_bubble.isNull();
}

QRect QuickHoverHelp::bubbleRect() const
{
    return m_bubble ? m_bubble->body() : QRect();
}

void QuickHoverHelp::setDelay(std::unique_ptr<HoverDelay> delay)
{
    m_delay->cancel();
    m_delay = std::move(delay);
}

bool QuickHoverHelp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host) {
        switch (event->type()) {
        case QEvent::Enter:
            onPointerEntered();
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    } else if (watched == m_watchedWindow &&
               (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // Moved under a pointer that stayed, the window tells the host no Leave: the pointer may rest on
        // something else now, and the bubble would stand where its host was.
        hide();
    }
    return QObject::eventFilter(watched, event);
}

void QuickHoverHelp::onPointerEntered()
{
    m_delay->cancel();
    if (m_text.isEmpty()) {
        dismiss();
        return;
    }
    watchFocusAndWindow(true);
    m_delay->start(presentationDelay, [this] { present(); });
}

void QuickHoverHelp::hide()
{
    m_delay->cancel();
    watchFocusAndWindow(false);
    dismiss();
}

void QuickHoverHelp::watchFocusAndWindow(bool watch)
{
    if (!watch) {
        QObject::disconnect(m_focusWatch);
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow.clear();
        return;
    }
    if (!m_focusWatch) {
        m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            const auto inHost = [this](const QWidget *widget) {
                return widget && (widget == m_host || m_host->isAncestorOf(widget));
            };
            // The keyboard moved on from the host: its bubble would explain what the user has left.
            if (inHost(old) && !inHost(now))
                hide();
        });
    }
    if (QWidget *window = m_host->window(); window != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window;
        window->installEventFilter(this);
    }
}

void QuickHoverHelp::present()
{
    if (m_text.isEmpty() || !m_host->isVisible())
        return;
    if (!m_bubble)
        m_bubble = new HoverBubble(m_host->window());
    m_bubble->setText(m_text);
    placeBubble();
    m_bubble->show();
    m_bubble->raise();
}

void QuickHoverHelp::dismiss()
{
    // Hidden now, deleted later: this runs inside the window's own walks over its children (hiding,
    // destruction), which must not see a sibling disappear.
    if (HoverBubble *bubble = std::exchange(m_bubble, nullptr)) {
        bubble->hide();
        bubble->deleteLater();
    }
}

void QuickHoverHelp::placeBubble()
{
    QWidget *window = m_host->window();
    const QRect host(m_host->mapTo(window, QPoint(0, 0)), m_host->size());
    m_bubble->setBody(
        HoverBubblePaint::place(host, HoverBubblePaint::size(m_text), m_placement, window->size()));
}

QuickHoverHelp *quickHoverHelp(QWidget *host, const QString &text, QuickHoverHelpPlacement placement)
{
    if (QuickHoverHelp *existing = QuickHoverHelp::of(host)) {
        existing->setText(text);
        existing->setPlacement(placement);
        return existing;
    }
    return new QuickHoverHelp(host, text, placement);
}
