#include "views/browse/LinkRow.h"

#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>

using namespace Qt::StringLiterals;

LinkRow::LinkRow(std::function<void()> navigate, int spacing, int verticalPadding, QWidget *parent)
    : QWidget(parent), m_navigate(std::move(navigate))
{
    // The padding is the widget's own margin, so the click area is exactly its contents rectangle.
    setContentsMargins(0, verticalPadding, 0, verticalPadding);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    m_content = new QHBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(spacing);
    row->addLayout(m_content, 1);

    m_chevron = new QToolButton(this);
    m_chevron->setAutoRaise(true);
    m_chevron->setCursor(Qt::ArrowCursor);
    const int size = Style::pixelSize(TextStyle::Caption);
    m_chevron->setIcon(QIcon(Symbols::pixmap(u"chevron.right"_s, size, Style::color(StyleColor::Tertiary),
                                             devicePixelRatioF())));
    m_chevron->setIconSize(QSize(size, size));
    m_chevron->setStyleSheet(u"QToolButton { border: none; padding: 2px; background: transparent; }"_s);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    connect(m_chevron, &QToolButton::clicked, this, &LinkRow::navigate);
}

void LinkRow::navigate()
{
    if (m_navigate)
        m_navigate();
}

void LinkRow::setDestinationName(const QString &name)
{
    m_chevron->setAccessibleName(tr("Open %1").arg(name));
}

void LinkRow::mousePressEvent(QMouseEvent *event)
{
    // Only clicks that no button took reach the row; those on the padding do not count.
    m_pressed = event->button() == Qt::LeftButton && contentsRect().contains(event->position().toPoint());
    event->setAccepted(m_pressed);
    if (!m_pressed)
        QWidget::mousePressEvent(event);
}

void LinkRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool clicked = m_pressed && event->button() == Qt::LeftButton &&
                         contentsRect().contains(event->position().toPoint());
    m_pressed = false;
    if (!clicked) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    navigate();
}

void LinkRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first click of the pair has navigated already; the second is not another one.
    m_pressed = false;
    event->accept();
}
