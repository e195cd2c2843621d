// A list shows the model's selection as its selected and current row, emitting nothing, and the keys move
// on from that row.

#include "views/components/ListCursor.h"
#include "views/components/ListRows.h"
#include "views/support/ViewsTestMain.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QStringList rowIDs{u"alpha"_s, u"beta"_s, u"gamma"_s};

/// A list of three rows, made as the pages make theirs, in a window that has the focus.
struct Host
{
    QWidget window;
    QListWidget *list = nullptr;

    Host()
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(ListRows::makeList(&window, 0, 4, list));
        for (const QString &id : rowIDs) {
            auto *item = new QListWidgetItem(id);
            item->setData(ListRows::idRole, id);
            list->addItem(item);
        }
        window.resize(200, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        list->setFocus();
    }
};

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)

class tst_ListCursor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheModelsSelection_data();
    void showsTheModelsSelection();
};

void tst_ListCursor::showsTheModelsSelection_data()
{
    QTest::addColumn<std::optional<QString>>("before");
    QTest::addColumn<std::optional<QString>>("shown");
    QTest::addColumn<std::optional<QString>>("selected");
    QTest::addColumn<QString>("afterDown");
    const std::optional<QString> none;
    QTest::addRow("a row") << none << std::optional(u"beta"_s) << std::optional(u"beta"_s) << u"gamma"_s;
    QTest::addRow("another row") << std::optional(u"gamma"_s) << std::optional(u"alpha"_s)
                                 << std::optional(u"alpha"_s) << u"beta"_s;
    QTest::addRow("the same row") << std::optional(u"beta"_s) << std::optional(u"beta"_s)
                                  << std::optional(u"beta"_s) << u"gamma"_s;
    QTest::addRow("none") << std::optional(u"beta"_s) << none << none << u"alpha"_s;
    QTest::addRow("a row not listed")
        << std::optional(u"beta"_s) << std::optional(u"delta"_s) << none << u"alpha"_s;
}

void tst_ListCursor::showsTheModelsSelection()
{
    QFETCH(std::optional<QString>, before);
    QFETCH(std::optional<QString>, shown);
    QFETCH(std::optional<QString>, selected);
    QFETCH(QString, afterDown);
    Host host;
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    if (before)
        host.list->setCurrentRow(int(rowIDs.indexOf(*before)));
    QCOMPARE(ListCursor::selectedID(*host.list), before);

    QSignalSpy selectionChanged(host.list, &QListWidget::itemSelectionChanged);
    QSignalSpy currentChanged(host.list, &QListWidget::currentRowChanged);
    ListCursor::showSelection(*host.list, shown);

    QCOMPARE(ListCursor::selectedID(*host.list), selected);
    QCOMPARE(host.list->selectedItems().size(), selected ? 1 : 0);
    if (selected)
        QCOMPARE(host.list->currentRow(), rowIDs.indexOf(*selected));
    // What the model already holds is no choice of the user's to pass back to it.
    QCOMPARE(selectionChanged.size(), 0);
    QCOMPARE(currentChanged.size(), 0);

    // The keys move on from the row shown; with none, Down selects the first row.
    QTest::keyClick(host.list, Qt::Key_Down);
    QCOMPARE(ListCursor::selectedID(*host.list), std::optional(afterDown));
    QCOMPARE(selectionChanged.size(), 1);
}

TESSIVO_VIEWS_TEST_MAIN(tst_ListCursor)
#include "tst_ListCursor.moc"
