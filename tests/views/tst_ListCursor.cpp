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

/// Rows of one height under section titles, as the sidebar and the Permissions list show them: a title ("#")
/// and "None" ("-") under a title with nothing to list cannot be chosen.
const QStringList sectionedRows{u"# Fruit"_s, u"apple"_s, u"banana"_s, u"cherry"_s,   u"# Vegetables"_s,
                                u"leek"_s,    u"onion"_s, u"- None"_s, u"# Grains"_s, u"oat"_s,
                                u"rye"_s,     u"wheat"_s, u"# Nuts"_s, u"- None"_s};
constexpr int sectionedRowHeight = 20;
/// Five rows in view.
constexpr int sectionedViewHeight = 5 * sectionedRowHeight;

/// A list of `rows`, made as the pages make theirs, in a window that has the focus. With a `rowHeight`, each
/// row is that tall and the list `viewHeight`.
struct Host
{
    QWidget window;
    QListWidget *list = nullptr;

    explicit Host(const QStringList &rows, int rowHeight = 0, int viewHeight = 0)
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(ListRows::makeList(&window, 0, 4, list));
        if (viewHeight > 0)
            list->setFixedHeight(viewHeight);
        for (const QString &text : rows) {
            auto *item = new QListWidgetItem(text);
            if (rowHeight > 0)
                item->setSizeHint(QSize(0, rowHeight));
            if (text.startsWith(u'#') || text.startsWith(u'-'))
                item->setFlags(Qt::NoItemFlags);
            else
                item->setData(ListRows::idRole, text);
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
Q_DECLARE_METATYPE(Qt::Key)

class tst_ListCursor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheModelsSelection_data();
    void showsTheModelsSelection();
    void keysPassOverTitles_data();
    void keysPassOverTitles();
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
    Host host(rowIDs);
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

void tst_ListCursor::keysPassOverTitles_data()
{
    QTest::addColumn<std::optional<QString>>("selected");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("chosen");
    const std::optional<QString> none;
    const auto at = [](const QString &id) { return std::optional(id); };
    // Home and End: the first and the last row that can be chosen, under and above titles.
    QTest::addRow("Home") << at(u"onion"_s) << Qt::Key_Home << u"apple"_s;
    QTest::addRow("End") << at(u"banana"_s) << Qt::Key_End << u"wheat"_s;
    QTest::addRow("Home, none selected") << none << Qt::Key_Home << u"apple"_s;
    QTest::addRow("End, none selected") << none << Qt::Key_End << u"wheat"_s;
    // A page is five rows: Page Down and Up move four rows on, to the farthest row that can be chosen.
    QTest::addRow("Page Down") << at(u"apple"_s) << Qt::Key_PageDown << u"leek"_s;
    QTest::addRow("Page Down over titles") << at(u"leek"_s) << Qt::Key_PageDown << u"oat"_s;
    QTest::addRow("Page Down to the last") << at(u"oat"_s) << Qt::Key_PageDown << u"wheat"_s;
    QTest::addRow("Page Down at the last") << at(u"wheat"_s) << Qt::Key_PageDown << u"wheat"_s;
    QTest::addRow("Page Up over titles") << at(u"wheat"_s) << Qt::Key_PageUp << u"oat"_s;
    QTest::addRow("Page Up") << at(u"oat"_s) << Qt::Key_PageUp << u"leek"_s;
    QTest::addRow("Page Up to the first") << at(u"cherry"_s) << Qt::Key_PageUp << u"apple"_s;
    QTest::addRow("Page Down, none selected") << none << Qt::Key_PageDown << u"apple"_s;
    // The arrows keep passing over titles.
    QTest::addRow("Down") << at(u"cherry"_s) << Qt::Key_Down << u"leek"_s;
    QTest::addRow("Up") << at(u"oat"_s) << Qt::Key_Up << u"onion"_s;
}

void tst_ListCursor::keysPassOverTitles()
{
    QFETCH(std::optional<QString>, selected);
    QFETCH(Qt::Key, key);
    QFETCH(QString, chosen);
    Host host(sectionedRows, sectionedRowHeight, sectionedViewHeight);
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    QCOMPARE(host.list->viewport()->height(), sectionedViewHeight);
    ListCursor::showSelection(*host.list, selected);
    if (selected)
        host.list->scrollToItem(host.list->selectedItems().constFirst(), QAbstractItemView::PositionAtCenter);
    QSignalSpy selectionChanged(host.list, &QListWidget::itemSelectionChanged);

    QTest::keyClick(host.window.windowHandle(), key);

    QCOMPARE(ListCursor::selectedID(*host.list), std::optional(chosen));
    QCOMPARE(selectionChanged.size(), chosen == selected ? 0 : 1);
    const QRect view = host.list->viewport()->rect();
    QVERIFY(view.contains(host.list->visualItemRect(host.list->selectedItems().constFirst())));
    // At either end the titles above the first row and the "None" below the last come into view too.
    if (chosen == u"apple"_s)
        QVERIFY(view.contains(host.list->visualItemRect(host.list->item(0))));
    if (chosen == u"wheat"_s)
        QVERIFY(view.contains(host.list->visualItemRect(host.list->item(host.list->count() - 1))));
}

TESSIVO_VIEWS_TEST_MAIN(tst_ListCursor)
#include "tst_ListCursor.moc"
