#include "views/browse/LinkRow.h"

#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>

using namespace Qt::StringLiterals;

LinkRow::LinkRow(int spacing, int verticalPadding, QWidget *parent)
    : QWidget(parent), m_verticalPadding(verticalPadding)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    m_layout->setSpacing(spacing);

    m_chevron = new QToolButton(this);
    m_chevron->setAutoRaise(true);
    m_chevron->setCursor(Qt::ArrowCursor);
    const int size = Style::pixelSize(TextStyle::Caption);
    m_chevron->setIcon(
        QIcon(Symbols::pixmap(u"chevron.right"_s, size, Style::chevronColor(), devicePixelRatioF())));
    m_chevron->setIconSize(QSize(size, size));
    m_chevron->setStyleSheet(u"QToolButton { border: none; padding: 2px; background: transparent; }"_s);
    connect(m_chevron, &QToolButton::clicked, this, &LinkRow::navigate);
}

void LinkRow::setDestinationName(const QString &name)
{
    m_chevron->setAccessibleName(tr("Open %1").arg(name));
}

QRect LinkRow::clickArea() const
{
    return rect().adjusted(0, m_verticalPadding, 0, -m_verticalPadding);
}

void LinkRow::addChevron()
{
    m_layout->addWidget(m_chevron, 0, Qt::AlignVCenter);
}

void LinkRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton && clickArea().contains(event->position().toPoint());
    if (m_pressed)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void LinkRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool clicked =
        m_pressed && event->button() == Qt::LeftButton && clickArea().contains(event->position().toPoint());
    m_pressed = false;
    if (!clicked) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    navigate();
}

void LinkRow::navigate()
{
    if (m_navigate)
        m_navigate();
}
