#include "views/components/Accessibility.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"
#include "views/frame/ContentArea.h"
#include "views/help/CoverageView.h"
#include "views/help/LearnView.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

QStringList texts(const QList<QLabel *> &labels)
{
    QStringList result;
    for (QLabel *label : labels)
        result << label->text();
    return result;
}

QStringList expandedTitles(const LearnView *page)
{
    QStringList result;
    for (LearnRow *row : page->rows()) {
        if (row->isExpanded())
            result << row->topic().title;
    }
    return result;
}

LearnRow *rowTitled(const LearnView *page, const QString &title)
{
    for (LearnRow *row : page->rows()) {
        if (row->topic().title == title)
            return row;
    }
    return nullptr;
}

/// The topic's own symbol in its header (the first symbol is the disclosure chevron).
SymbolView *topicSymbol(const LearnRow *row)
{
    const QList<SymbolView *> symbols = row->header()->findChildren<SymbolView *>();
    return symbols.size() == 2 ? symbols.at(1) : nullptr;
}

/// Of the pixels a symbol inks in `image` (the window as drawn), the share drawn in its full colour: a
/// shape drawn in lines is mostly its antialiased edges, a filled one mostly its full colour.
qreal solidShare(const QImage &image, const QRect &area, const QColor &ground, const QColor &ink)
{
    int inked = 0;
    int solid = 0;
    const int span = ground.green() - ink.green();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const qreal coverage = qreal(ground.green() - image.pixelColor(x, y).green()) / span;
            inked += coverage > 0.1 ? 1 : 0;
            solid += coverage > 0.95 ? 1 : 0;
        }
    }
    return inked ? qreal(solid) / inked : 0;
}

} // namespace

class tst_LearnView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sectionsAndTopicsStartCollapsed();
    void topicSymbolsAreOutlinesInOneColour();
    void oneTopicOpensAlone();
    void accessibilityFollowsTheRow();
    void managingBodyOfEachEdition_data();
    void managingBodyOfEachEdition();
    void coverageRowOpensTheSheetFromAnywhere_data();
    void coverageRowOpensTheSheetFromAnywhere();
    void leavingThePageCollapsesEverything();
};

void tst_LearnView::sectionsAndTopicsStartCollapsed()
{
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    scene.open(SidebarItem::learn);
    LearnView *page = scene.visible<LearnView>();
    QVERIFY(page);
    QCOMPARE(scene.visible<ContentArea>()->page(), page);

    QStringList header;
    for (QLabel *label : page->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        header << label->text();
    QCOMPARE(header,
             (QStringList{u"Learn"_s, u"Plain-English background on the permissions Tessivo shows and "
                                      u"what an app's signature does and doesn't tell you."_s}));
    QCOMPARE(texts(page->sectionHeaders()),
             (QStringList{u"High-risk permissions"_s, u"Identity & code signing"_s, u"Managing access"_s,
                          u"Coverage"_s}));
    QCOMPARE(page->rows().size(), 11);
    QCOMPARE(page->rows().at(0)->topic().title, u"Accessibility"_s);
    QCOMPARE(page->rows().at(6)->topic().title, u"What \u201CIdentified\u201D means"_s);
    QCOMPARE(page->rows().at(9)->topic().title, u"Reviewing and removing access"_s);
    QCOMPARE(page->rows().at(10)->topic().title, u"A quick habit"_s);
    QCOMPARE(expandedTitles(page), QStringList());
    for (LearnRow *row : page->rows())
        QVERIFY(!row->body()->isVisible());

    // The sections come in order down the page, each above its rows.
    const auto top = [page](QWidget *widget) { return widget->mapTo(page, QPoint(0, 0)).y(); };
    QVERIFY(top(page->sectionHeaders().at(0)) < top(page->rows().at(0)));
    QVERIFY(top(page->rows().at(5)) < top(page->sectionHeaders().at(1)));
    QVERIFY(top(page->sectionHeaders().at(1)) < top(page->rows().at(6)));
    QVERIFY(top(page->rows().at(8)) < top(page->sectionHeaders().at(2)));
    QVERIFY(top(page->rows().at(10)) < top(page->sectionHeaders().at(3)));
    QVERIFY(top(page->sectionHeaders().at(3)) < top(page->coverageRow()));
}

void tst_LearnView::topicSymbolsAreOutlinesInOneColour()
{
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    scene.open(SidebarItem::learn);
    LearnView *page = scene.visible<LearnView>();
    QVERIFY(page);
    QWidget *window = page->window();
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = drawn.devicePixelRatio();
    const QColor ink = topicSymbol(page->rows().first())->color();
    for (LearnRow *row : page->rows()) {
        SymbolView *symbol = topicSymbol(row);
        QVERIFY(symbol);
        const QString name = row->topic().title + u" ("_s + symbol->name() + u')';
        QVERIFY2(Symbols::isMapped(symbol->name()), qPrintable(name));
        QCOMPARE(symbol->color(), ink);
        // The row's ground, as drawn just left of the symbol.
        const QRect area(symbol->mapTo(window, QPoint(0, 0)) * ratio, symbol->size() * ratio);
        const QColor ground = drawn.pixelColor(area.left() - 1, area.center().y());
        // Drawn in lines, like its neighbours, not as one dark filled shape.
        const qreal share = solidShare(drawn, area, ground, Style::composited(ink, ground));
        QVERIFY2(share < 1.0 / 3, qPrintable(u"%1: %2 of its pixels in full colour"_s.arg(name).arg(share)));
    }
}

void tst_LearnView::oneTopicOpensAlone()
{
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    scene.open(SidebarItem::learn);
    LearnView *page = scene.visible<LearnView>();
    LearnRow *fullDisk = rowTitled(page, u"Full Disk Access"_s);
    QVERIFY(fullDisk);
    QSignalSpy changes(scene.model.get(), &AppModel::changed);

    // A click on the blank part of the header counts too.
    QAbstractButton *header = fullDisk->header();
    QVERIFY(ViewDriver::click(header, QPoint(header->width() - 20, header->height() / 2)));
    QCOMPARE(expandedTitles(page), QStringList{u"Full Disk Access"_s});
    QTRY_VERIFY(fullDisk->body()->isVisible());
    QCOMPARE(fullDisk->body()->text(), fullDisk->topic().body);
    QVERIFY(fullDisk->body()->wordWrap());
    QTRY_VERIFY(fullDisk->body()->height() >= fullDisk->body()->heightForWidth(fullDisk->body()->width()));

    // Any number may be open; each closes on its own.
    LearnRow *habit = rowTitled(page, u"A quick habit"_s);
    QVERIFY(ViewDriver::click(habit->header()));
    QCOMPARE(expandedTitles(page), (QStringList{u"Full Disk Access"_s, u"A quick habit"_s}));
    QVERIFY(ViewDriver::click(fullDisk->header()));
    QCOMPARE(expandedTitles(page), QStringList{u"A quick habit"_s});
    QTRY_VERIFY(!fullDisk->body()->isVisible());

    // Keyboard: Space on the focused header.
    fullDisk->header()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fullDisk->header(), Qt::Key_Space);
    QVERIFY(fullDisk->isExpanded());

    QCoreApplication::processEvents();
    QCOMPARE(changes.size(), 0); // the model is never touched
}

void tst_LearnView::accessibilityFollowsTheRow()
{
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    scene.open(SidebarItem::learn);
    LearnRow *row = rowTitled(scene.visible<LearnView>(), u"Screen Recording"_s);
    QWidget *element = row->header();
    QCOMPARE(Accessibility::label(element), u"Screen Recording"_s);
    QCOMPARE(Accessibility::value(element), u"Collapsed"_s);
    QCOMPARE(Accessibility::hint(element), u"Expands this explanation"_s);
    QVERIFY(ViewDriver::click(element));
    QCOMPARE(Accessibility::value(element), u"Expanded"_s);
    QCOMPARE(Accessibility::hint(element), u"Collapses this explanation"_s);
    QVERIFY(ViewDriver::click(element));
    QCOMPARE(Accessibility::value(element), u"Collapsed"_s);
    QCOMPARE(Accessibility::hint(element), u"Expands this explanation"_s);
    QCOMPARE(Accessibility::label(scene.visible<LearnView>()->coverageRow()),
             u"What Tessivo can and can't see"_s);
}

void tst_LearnView::managingBodyOfEachEdition_data()
{
    QTest::addColumn<bool>("appStoreMode");
    QTest::addColumn<bool>("mentionsDisable");
    QTest::addRow("direct download") << false << true;
    QTest::addRow("app store") << true << false;
}

void tst_LearnView::managingBodyOfEachEdition()
{
    QFETCH(bool, appStoreMode);
    QFETCH(bool, mentionsDisable);
    ViewScene scene;
    LearnView page(*scene.model, {appStoreMode, !appStoreMode});
    page.resize(800, 1000);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    LearnRow *managing = page.rows().at(9);
    QVERIFY(ViewDriver::click(managing->header()));
    QTRY_VERIFY(managing->body()->isVisible());
    QCOMPARE(managing->body()->text().contains(u"use the Disable button"_s), mentionsDisable);
    QCOMPARE(managing->body()->text().startsWith(u"Tessivo is read-only"_s), !mentionsDisable);
    QVERIFY(managing->body()->text().contains(u"System Settings \u203A Privacy & Security"_s));
    QCOMPARE(page.rows().size(), 11);
}

void tst_LearnView::coverageRowOpensTheSheetFromAnywhere_data()
{
    QTest::addColumn<qreal>("where"); // fraction of the row's width
    QTest::addRow("on the label") << 0.1;
    QTest::addRow("on the blank middle") << 0.6;
    QTest::addRow("on the chevron") << 0.995;
}

void tst_LearnView::coverageRowOpensTheSheetFromAnywhere()
{
    QFETCH(qreal, where);
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    scene.open(SidebarItem::learn);
    LearnView *page = scene.visible<LearnView>();
    LearnRow *open = page->rows().first();
    QVERIFY(ViewDriver::click(open->header()));

    QAbstractButton *coverage = page->coverageRow();
    QVERIFY(ViewDriver::click(coverage, QPoint(int(coverage->width() * where), coverage->height() / 2)));
    QVERIFY(scene.model->isShowingCoverage());
    QTRY_VERIFY(qobject_cast<CoverageView *>(scene.view->presentedSheet(ContentView::Sheet::coverage)));
    QPointer<QDialog> sheet = scene.view->presentedSheet(ContentView::Sheet::coverage);
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(scene.model->viewMode(), SidebarItem::learn);

    // Closed again: the page is as it was, the open topic still open.
    QVERIFY(ViewDriver::press(sheet, u"Done"_s));
    QTRY_VERIFY(!sheet);
    scene.refresh();
    QCOMPARE(scene.visible<LearnView>(), page);
    QCOMPARE(expandedTitles(page), QStringList{u"Accessibility"_s});
}

void tst_LearnView::leavingThePageCollapsesEverything()
{
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    scene.open(SidebarItem::learn);
    LearnView *page = scene.visible<LearnView>();
    QVERIFY(ViewDriver::click(page->rows().at(1)->header()));
    QVERIFY(ViewDriver::click(page->rows().at(7)->header()));
    QCOMPARE(expandedTitles(page).size(), 2);
    // A refresh of the same page keeps what is open.
    scene.refresh();
    QCOMPARE(scene.visible<LearnView>(), page);
    QCOMPARE(expandedTitles(page).size(), 2);

    scene.open(SidebarItem::settings);
    QTRY_COMPARE(scene.visibleCount<LearnView>(), 0);
    scene.open(SidebarItem::learn);
    QTRY_VERIFY(scene.visible<LearnView>());
    QCOMPARE(expandedTitles(scene.visible<LearnView>()), QStringList());
    // The same topics, with the same ids: the tables are kept, only the rows are new.
    QCOMPARE(scene.visible<LearnView>()->rows().at(1)->topic(), HelpTexts::learnPermissions().at(1));
}

TESSIVO_VIEWS_TEST_MAIN(tst_LearnView)
#include "tst_LearnView.moc"
