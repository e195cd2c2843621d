#include "views/support/KeyboardWalk.h"

#include "views/components/Accessibility.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

QRect inWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint()), widget->size());
}

QString describe(const QWidget *widget)
{
    const QString name = Accessibility::label(const_cast<QWidget *>(widget));
    const QRect rect = inWindow(widget);
    return u"%1 \"%2\" at %3,%4 %5x%6"_s.arg(QString::fromLatin1(widget->metaObject()->className()), name)
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

} // namespace

namespace KeyboardWalk {

QList<QWidget *> tabStops(QWidget *window, int limit)
{
    QList<QWidget *> stops;
    // From no control, whatever a page gave the focus to: the first Tab goes to the window's first stop.
    if (QWidget *start = QApplication::focusWidget(); start && window->isAncestorOf(start))
        start->clearFocus();
    for (int press = 0; press < limit; ++press) {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from && window->isAncestorOf(from) ? from : window, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || stops.contains(now))
            break;
        stops.append(now);
    }
    return stops;
}

QList<QWidget *> within(const QList<QWidget *> &stops, const QWidget *area)
{
    QList<QWidget *> inside;
    for (QWidget *stop : stops) {
        if (area->isAncestorOf(stop))
            inside.append(stop);
    }
    return inside;
}

QString readingOrderFault(const QList<QWidget *> &stops)
{
    // Positions as laid out: the walk scrolled to each stop, so every scroll area goes back to its top.
    for (QWidget *stop : stops) {
        for (QWidget *ancestor = stop->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(ancestor)) {
                area->verticalScrollBar()->setValue(0);
                area->horizontalScrollBar()->setValue(0);
            }
        }
    }
    for (qsizetype index = 1; index < stops.size(); ++index) {
        // What a stop holds (a scroll area's rows) is read after the stop itself.
        if (stops.at(index - 1)->isAncestorOf(stops.at(index)))
            continue;
        const QRect before = inWindow(stops.at(index - 1));
        const QRect after = inWindow(stops.at(index));
        const bool below = after.top() > before.bottom();
        const bool sameLine = after.top() <= before.bottom() && before.top() <= after.bottom();
        const bool toTheRight = after.left() > before.right();
        if (!below && !(sameLine && toTheRight))
            return describe(stops.at(index)) + u" comes after "_s + describe(stops.at(index - 1));
    }
    return {};
}

} // namespace KeyboardWalk
