#include "views/components/ListRows.h"

#include "views/components/ListCursor.h"
#include "views/components/RowHighlightDelegate.h"

#include <QListWidget>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ListRows {

QWidget *makeList(QWidget *parent, int topPadding, int highlightInset, QListWidget *&list)
{
    auto *frame = new QWidget(parent);
    frame->setBackgroundRole(QPalette::Base);
    frame->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, topPadding, 0, 0);
    list = new QListWidget(frame);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // No style sheet here: the rows' labels keep the colours they are given.
    list->setItemDelegate(new RowHighlightDelegate(list, highlightInset));
    ListCursor::follow(*list);
    layout->addWidget(list);
    return frame;
}

QString idOf(const QListWidgetItem *item)
{
    return item->data(idRole).toString();
}

QStringList ids(const QListWidget &list)
{
    QStringList shown;
    shown.reserve(list.count());
    for (int index = 0; index < list.count(); ++index)
        shown << idOf(list.item(index));
    return shown;
}

void sync(QListWidget &list, const QStringList &wanted, const std::function<void(int)> &keep,
          const std::function<void(int)> &insert)
{
    const QSignalBlocker blocker(&list);
    const QSet<QString> wantedSet(wanted.cbegin(), wanted.cend());
    for (int index = list.count() - 1; index >= 0; --index) {
        if (!wantedSet.contains(idOf(list.item(index))))
            delete list.takeItem(index);
    }
    const QStringList kept = ids(list);
    const QSet<QString> keptSet(kept.cbegin(), kept.cend());
    QStringList keptInNewOrder;
    for (const QString &id : wanted) {
        if (keptSet.contains(id))
            keptInNewOrder << id;
    }
    if (kept != keptInNewOrder)
        list.clear();

    for (int index = 0; index < wanted.size(); ++index) {
        const QListWidgetItem *item = list.item(index);
        if (item && idOf(item) == wanted.at(index))
            keep(index);
        else
            insert(index);
    }
}

} // namespace ListRows
