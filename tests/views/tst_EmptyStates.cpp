#include "views/components/Accessibility.h"
#include "views/components/EmptySelection.h"
#include "views/components/Symbols.h"
#include "views/components/VisibleTexts.h"
#include "views/frame/ContentArea.h"
#include "views/frame/FDAEmptyState.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

ScanResult scanWithoutFullDiskAccess()
{
    return scanOf({makeGrant(u"com.example.alpha"_s, u"/Applications/Alpha.app"_s, u"kTCCServiceCamera"_s)},
                  {ScanIssue{u"/Library/Application Support/com.apple.TCC/TCC.db"_s,
                             u"Authorization denied while reading TCC.db."_s, std::nullopt}});
}

} // namespace

class tst_EmptyStates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptySelectionShowsTextVerbatim_data();
    void emptySelectionShowsTextVerbatim();
    void emptySelectionWrapsCentred_data();
    void emptySelectionWrapsCentred();
    void fullDiskAccessTexts();
    void fullDiskAccessAccessibility();
    void fullDiskAccessButtonOpensThePane_data();
    void fullDiskAccessButtonOpensThePane();
};

void tst_EmptyStates::emptySelectionShowsTextVerbatim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("a sentence") << u"Select an app"_s;
    QTest::addRow("looks like a key") << u"permissions-feature-title-full"_s;
    QTest::addRow("looks like markup") << u"<b>Nothing</b> found"_s;
}

void tst_EmptyStates::emptySelectionShowsTextVerbatim()
{
    QFETCH(QString, text);
    EmptySelection empty(text);
    auto *label = empty.findChild<QLabel *>();
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(empty.text(), text);
}

void tst_EmptyStates::emptySelectionWrapsCentred_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columnWidth");
    QTest::addColumn<int>("lines"); // at least
    const QString longText =
        u"No permissions match the search. Try fewer letters, or another name, identifier "
        "or permission, and the list fills in again as you type."_s;
    QTest::addRow("long, wide column") << longText << 900 << 2;
    QTest::addRow("long, narrow column") << longText << 380 << 3;
    QTest::addRow("line break") << u"Nothing selected\nPick a row on the left"_s << 900 << 2;
    QTest::addRow("short") << u"Select a permission"_s << 900 << 1;
}

void tst_EmptyStates::emptySelectionWrapsCentred()
{
    QFETCH(QString, text);
    QFETCH(int, columnWidth);
    QFETCH(int, lines);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *empty = new EmptySelection(text, &window);
    column->addWidget(empty);
    window.resize(columnWidth, 500);
    window.show();
    QTRY_COMPARE(empty->width(), columnWidth);

    auto *label = empty->findChild<QLabel *>();
    const QRect shown = label->geometry();
    QVERIFY2(shown.width() <= 440, qPrintable(QString::number(shown.width())));
    QVERIFY(shown.left() >= 32);
    QVERIFY(shown.right() <= columnWidth - 32);
    QVERIFY(qAbs(shown.center().x() - empty->rect().center().x()) <= 1);
    QVERIFY(qAbs(shown.center().y() - empty->rect().center().y()) <= 1);
    QVERIFY(label->alignment() & Qt::AlignHCenter);
    // Every wrapped line fits: the label is at least as tall as its text needs at its width.
    const int needed = label->heightForWidth(shown.width());
    QCOMPARE(shown.height(), needed);
    const int lineHeight = label->fontMetrics().lineSpacing();
    QVERIFY(needed >= lines * lineHeight);
    if (lines == 1)
        QVERIFY(needed < 2 * lineHeight);
}

void tst_EmptyStates::fullDiskAccessTexts()
{
    ViewScene scene;
    QVERIFY(scene.show(scanWithoutFullDiskAccess()));
    scene.open(SidebarItem::trusted, false);
    FDAEmptyState *state = scene.visible<FDAEmptyState>();
    QVERIFY(state);
    QCOMPARE(
        VisibleTexts::texts(state),
        (QStringList{u"Nothing to show yet"_s,
                     u"Reading macOS permission records needs Full Disk Access. Granting it fills in Apps, "
                     "Permissions, Review, and Trusted. App Identity works without it."_s,
                     u"Open Full Disk Access"_s, u"After granting it, quit and reopen Tessivo."_s,
                     u"Read-only"_s, u"Permission data stays on your Mac"_s, u"Revoke anytime"_s}));
    QVERIFY(state->openButton()->isVisible());

    QStringList symbols;
    for (SymbolView *symbol : state->findChildren<SymbolView *>())
        symbols << symbol->name();
    QCOMPARE(symbols, (QStringList{u"lock.shield"_s, u"hand.raised.fill"_s, u"lock.shield"_s,
                                   u"arrow.uturn.backward"_s}));
    // The explanation wraps within 440 points, every line of it shown.
    auto *explanation = state->findChildren<QLabel *>().at(1);
    QCOMPARE(explanation->width(), 440);
    QCOMPARE(explanation->height(), explanation->heightForWidth(440));
    QVERIFY(explanation->heightForWidth(440) > explanation->fontMetrics().lineSpacing());
}

void tst_EmptyStates::fullDiskAccessAccessibility()
{
    ViewScene scene;
    QVERIFY(scene.show(scanWithoutFullDiskAccess()));
    scene.open(SidebarItem::apps, true);
    FDAEmptyState *state = scene.visible<FDAEmptyState>();
    QVERIFY(state);
    QLabel *heading = state->findChildren<QLabel *>().first();
    QCOMPARE(Accessibility::label(heading), u"Nothing to show yet"_s);
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(heading);
    QCOMPARE(interface->role(), QAccessible::Heading);
    for (SymbolView *symbol : state->findChildren<SymbolView *>())
        QVERIFY(Accessibility::isHidden(symbol));
}

void tst_EmptyStates::fullDiskAccessButtonOpensThePane_data()
{
    QTest::addColumn<bool>("settingsOpen");
    QTest::addColumn<QStringList>("asked");
    QTest::addRow("the pane opens")
        << true << QStringList{u"x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"_s};
    QTest::addRow("the pane does not open: the privacy settings instead")
        << false
        << QStringList{u"x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"_s,
                       u"x-apple.systempreferences:com.apple.preference.security?Privacy"_s};
}

void tst_EmptyStates::fullDiskAccessButtonOpensThePane()
{
    QFETCH(bool, settingsOpen);
    QFETCH(QStringList, asked);
    ViewScene scene(true, [settingsOpen](ModelFixture &fixture) {
        if (settingsOpen)
            fixture.workspace.openableSchemes = {u"x-apple.systempreferences"_s};
    });
    QVERIFY(scene.show(scanWithoutFullDiskAccess()));
    scene.open(SidebarItem::permissions, false);
    FDAEmptyState *state = scene.visible<FDAEmptyState>();
    QVERIFY(state);
    QVERIFY(ViewDriver::click(state->openButton()));

    QStringList opened;
    for (const QUrl &url : scene.fixture.workspace.openedUrls)
        opened << url.toString();
    QCOMPARE(opened.mid(0, asked.size()), asked);
    if (settingsOpen)
        QCOMPARE(opened.size(), 1);
}

TESSIVO_VIEWS_TEST_MAIN(tst_EmptyStates)
#include "tst_EmptyStates.moc"
