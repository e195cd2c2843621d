// The identity row in every signature state, its button and menu and what they do; the finding card, its
// info popover, the section header and the summary badge.

#include "IdentityTestSupport.h"

#include "model/ModelFixture.h"
#include "views/browse/GrantContextMenu.h"
#include "views/components/Accessibility.h"
#include "views/components/AppIcon.h"
#include "views/components/ElidedLabel.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/Symbols.h"
#include "views/identity/IdentityDisclosureLabel.h"
#include "views/identity/IdentityFindingGroup.h"
#include "views/identity/IdentityInfoButton.h"
#include "views/identity/IdentitySummaryBadge.h"
#include "views/identity/SecurityAppRow.h"
#include "views/identity/SecurityAppRowList.h"
#include "views/identity/SignatureTexts.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Trust = CodeSignature::Trust;
using Failure = CodeSignature::CheckFailure;

Q_DECLARE_METATYPE(InstalledApp)

namespace {

const QString notFoundText = u"The app disappeared during the scan. Check Again will clear this row if it was "
                             u"removed or find it at its new location."_s;
const QString couldNotOpenText =
    u"Tessivo couldn't inspect this app's identity. It may be outside the readable Applications folders, "
    u"damaged, or use a nonstandard bundle. Its developer is unknown, not confirmed unidentified."_s;
const QString noResultText =
    u"Tessivo received no identity result. Check Again may resolve a temporary read failure."_s;

const IdentityFinding finding{u"Developer not identified"_s,
                              u"macOS can't tie these apps to a recognized developer."_s,
                              QString(u"A long explanation that wraps onto several lines in its popover. "_s).repeated(6),
                              u"person.crop.circle.badge.questionmark"_s, StyleColor::Orange};

QStringList itemTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts.append(action->text());
    return texts;
}

QString hoverText(QWidget *widget)
{
    const QuickHoverHelp *help = QuickHoverHelp::of(widget);
    return help ? help->text() : QString();
}

/// How much redder than blue a pixel is: 0 on grey, high on the orange tint.
int warmth(const QImage &image, int x, int y)
{
    const QColor pixel = image.pixelColor(x, y);
    return pixel.red() - pixel.blue();
}

/// A model on an empty fixture root whose first scans have finished, and a window to put widgets in.
struct Scene
{
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
    /// The model's first scans have finished, so they change nothing under the test.
    bool ready = QTest::qWaitFor(
        [this] { return model->hasScanned() && model->hasScannedApps() && !model->isTakingExtensionInventory(); },
        10'000);

    Scene()
    {
        window.resize(700, 400);
        layout->addStretch(1);
    }
    ~Scene() { qDeleteAll(window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)); }

    template <typename T> T *add(T *widget)
    {
        layout->insertWidget(layout->count() - 1, widget);
        window.show();
        QApplication::setActiveWindow(&window);
        return widget;
    }
    [[nodiscard]] QStringList stored() const
    {
        return fixture.defaults.value(AppModel::securityTrustedAppsKey()).toStringList();
    }
};

} // namespace

class tst_IdentityComponents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signatureTexts_data();
    void signatureTexts();
    void rowStates_data();
    void rowStates();
    void recognizeAndUnmarkThroughTheButton();
    void unreadableSignerLineTakesTwoLines();
    void menuActions();
    void showInFinderButtonOnlyReveals();
    void rowWithoutPermissionsHasNoPermissionsItem();
    void hasPermissionsLooksUpTheBundleIdentifier_data();
    void hasPermissionsLooksUpTheBundleIdentifier();
    void rowsAreKeptByPath();
    void cardDividers_data();
    void cardDividers();
    void cardDrawsInItsTint();
    void infoButtonTogglesItsPopover();
    void infoPopoverClosesOnAClickElsewhere();
    void disclosureLabel_data();
    void disclosureLabel();
    void disclosureLabelClicksAcrossItsWidth();
    void summaryBadge();
};

void tst_IdentityComponents::signatureTexts_data()
{
    QTest::addColumn<InstalledApp>("app");
    QTest::addColumn<QString>("signer");
    QTest::addColumn<QString>("help");

    QTest::addRow("Developer ID with a signer") << InstalledApp(TestApp(u"A"_s, Trust::developerID).signer(u"Acme"_s))
                                                << u"Acme"_s << noResultText;
    QTest::addRow("Developer ID, empty signer") << InstalledApp(TestApp(u"A"_s, Trust::developerID).signer(u""_s))
                                                << u""_s << noResultText;
    QTest::addRow("not found, detail ignored")
        << InstalledApp(TestApp(u"A"_s, Trust::unreadable).failure(Failure::notFound, u"gone"_s)) << notFoundText
        << notFoundText + u" macOS reported: gone"_s;
    QTest::addRow("detail trimmed") << InstalledApp(
        TestApp(u"A"_s, Trust::unreadable).failure(Failure::couldNotOpen, u"  boom \n"_s))
                                    << couldNotOpenText << couldNotOpenText + u" macOS reported: boom"_s;
    QTest::addRow("blank detail adds nothing")
        << InstalledApp(TestApp(u"A"_s, Trust::unreadable).failure(Failure::couldNotOpen, u" \n\t \n"_s))
        << couldNotOpenText << couldNotOpenText;
    QTest::addRow("empty detail adds nothing")
        << InstalledApp(TestApp(u"A"_s, Trust::unreadable).failure(Failure::couldNotOpen, u""_s)) << couldNotOpenText
        << couldNotOpenText;
    QTest::addRow("no failure reason") << InstalledApp(TestApp(u"A"_s, Trust::unreadable)) << noResultText
                                       << noResultText;
}

void tst_IdentityComponents::signatureTexts()
{
    QFETCH(InstalledApp, app);
    QFETCH(QString, signer);
    QFETCH(QString, help);
    QCOMPARE(signerText(app.signature), signer);
    QCOMPARE(identityFailureHelp(app.signature), help);
}

void tst_IdentityComponents::rowStates_data()
{
    QTest::addColumn<InstalledApp>("app");
    QTest::addColumn<bool>("recognized");
    QTest::addColumn<QString>("signerLine");
    QTest::addColumn<QString>("signerHelp");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("buttonHelp");
    QTest::addColumn<QString>("buttonLabel");
    QTest::addColumn<QString>("buttonHint");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("menu");

    const QString recognize = u"Recognize"_s;
    const QString recognizeHelp = u"I recognize this exact app identity"_s;
    const QString recognizeHint = u"Remembers this exact app identity as recognized"_s;
    const QString unmark = u"Unmark"_s;
    const QString unmarkHelp = u"Flag this app again"_s;
    const QString unmarkHint = u"Returns this app to the review list"_s;
    const QString finder = u"Show in Finder"_s;
    const QString finderHelp = u"Locate the app so you can update, reinstall, or remove it"_s;
    const QString permissions = u"Show its permissions"_s;
    const QStringList trusted{permissions, finder};
    const QStringList toMark{permissions, finder, u"Mark as recognized"_s};
    const QStringList toUnmark{permissions, finder, u"Unmark as recognized"_s};

    QTest::addRow("apple") << InstalledApp(TestApp(u"Disk Helper"_s, Trust::apple).signer(u"Apple"_s).fingerprint(
                                  u"certificate:ab"_s))
                           << false << u"Apple"_s << u"Apple"_s << QString() << QString() << QString() << QString()
                           << u"Identified"_s << trusted;
    QTest::addRow("developer ID") << InstalledApp(
        TestApp(u"Framecast"_s, Trust::developerID).signer(u"Framecast Labs"_s).fingerprint(u"team:F4"_s))
                                  << false << u"Framecast Labs"_s << u"Framecast Labs"_s << QString() << QString()
                                  << QString() << QString() << u"Identified"_s << trusted;
    QTest::addRow("developer ID without signer")
        << InstalledApp(TestApp(u"Framecast"_s, Trust::developerID).fingerprint(u"team:F4"_s)) << false
        << u"Identified developer"_s << u"Identified developer"_s << QString() << QString() << QString()
        << QString() << u"Identified"_s << trusted;
    QTest::addRow("app store") << InstalledApp(
        TestApp(u"Parley"_s, Trust::appStore).signer(u"Mac App Store"_s).fingerprint(u"team:P"_s))
                               << false << u"Mac App Store"_s << u"Mac App Store"_s << QString() << QString()
                               << QString() << QString() << u"Identified"_s << trusted;
    QTest::addRow("testflight") << InstalledApp(
        TestApp(u"Notewise"_s, Trust::testFlight).signer(u"TestFlight Beta"_s).fingerprint(u"team:N"_s))
                                << false << u"TestFlight Beta"_s << u"TestFlight Beta"_s << QString() << QString()
                                << QString() << QString() << u"Identified"_s << trusted;
    QTest::addRow("other signer") << InstalledApp(
        TestApp(u"Shellbox"_s, Trust::otherSigned).signer(u"Shellbox Project"_s).fingerprint(u"certificate:cd"_s))
                                  << false << u"Shellbox Project"_s << u"Shellbox Project"_s << recognize
                                  << recognizeHelp << u"Recognize Shellbox"_s << recognizeHint
                                  << u"Shellbox Project"_s << toMark;
    QTest::addRow("other signer without name")
        << InstalledApp(TestApp(u"Shellbox"_s, Trust::otherSigned).fingerprint(u"certificate:cd"_s)) << false
        << u"Signed (unrecognized certificate)"_s << u"Signed (unrecognized certificate)"_s << recognize
        << recognizeHelp << u"Recognize Shellbox"_s << recognizeHint << u"Signed (unrecognized certificate)"_s
        << toMark;
    QTest::addRow("unsigned") << InstalledApp(TestApp(u"Quillpad"_s, Trust::unsigned_).fingerprint()) << false
                              << u"No code signature"_s << u"No code signature"_s << recognize << recognizeHelp
                              << u"Recognize Quillpad"_s << recognizeHint << u"No code signature"_s << toMark;
    QTest::addRow("unsigned, recognized")
        << InstalledApp(TestApp(u"Quillpad"_s, Trust::unsigned_).fingerprint()) << true << u"No code signature"_s
        << u"No code signature"_s << unmark << unmarkHelp << u"Unmark Quillpad as recognized"_s << unmarkHint
        << u"Recognized by you"_s << toUnmark;
    QTest::addRow("unsigned without fingerprint")
        << InstalledApp(TestApp(u"Quillpad"_s, Trust::unsigned_)) << false << u"No code signature"_s
        << u"No code signature"_s << QString() << QString() << QString() << QString() << u"No code signature"_s
        << trusted;
    QTest::addRow("invalid with fingerprint")
        << InstalledApp(TestApp(u"Meetly"_s, Trust::invalid).fingerprint()) << false
        << u"Signature couldn't be verified"_s << u"Signature couldn't be verified"_s << recognize << recognizeHelp
        << u"Recognize Meetly"_s << recognizeHint << u"Signature couldn't be verified"_s << toMark;
    QTest::addRow("invalid, recognized")
        << InstalledApp(TestApp(u"Meetly"_s, Trust::invalid).fingerprint()) << true
        << u"Signature couldn't be verified"_s << u"Signature couldn't be verified"_s << unmark << unmarkHelp
        << u"Unmark Meetly as recognized"_s << unmarkHint << u"Recognized by you"_s << toUnmark;
    QTest::addRow("invalid without fingerprint")
        << InstalledApp(TestApp(u"Meetly"_s, Trust::invalid)) << false << u"Signature couldn't be verified"_s
        << u"Signature couldn't be verified"_s << finder << finderHelp << u"Show Meetly in Finder"_s << QString()
        << u"Signature couldn't be verified"_s << trusted;
    QTest::addRow("unreadable, not found")
        << InstalledApp(TestApp(u"Gone"_s, Trust::unreadable).failure(Failure::notFound)) << false << notFoundText
        << notFoundText << QString() << QString() << QString() << QString() << notFoundText
        << QStringList{permissions};
    QTest::addRow("unreadable, could not open")
        << InstalledApp(TestApp(u"Odd"_s, Trust::unreadable).failure(Failure::couldNotOpen, u"  boom \n"_s))
        << false << couldNotOpenText << couldNotOpenText + u" macOS reported: boom"_s << QString() << QString()
        << QString() << QString() << couldNotOpenText << trusted;
    QTest::addRow("unreadable, no reason")
        << InstalledApp(TestApp(u"Odd"_s, Trust::unreadable)) << false << noResultText << noResultText << QString()
        << QString() << QString() << QString() << noResultText << trusted;
}

void tst_IdentityComponents::rowStates()
{
    QFETCH(InstalledApp, app);
    QFETCH(bool, recognized);
    QFETCH(QString, signerLine);
    QFETCH(QString, signerHelp);
    QFETCH(QString, button);
    QFETCH(QString, buttonHelp);
    QFETCH(QString, buttonLabel);
    QFETCH(QString, buttonHint);
    QFETCH(QString, value);
    QFETCH(QStringList, menu);

    Scene scene;
    QVERIFY(scene.ready);
    if (recognized)
        scene.model->setSecurityTrustedApps({*app.securityKey()});
    auto *row = scene.add(new SecurityAppRow(*scene.model, app, true));
    QCOMPARE(row->isRecognized(), recognized);

    QCOMPARE(row->nameLabel()->text(), app.name);
    QCOMPARE(row->signerLabel()->text(), signerLine);
    QCOMPARE(hoverText(row->signerLabel()), signerHelp);
    QCOMPARE(row->signerLabel()->elideMode(), Qt::ElideMiddle);
    QCOMPARE(Accessibility::label(row->textBlock()), app.name);
    QCOMPARE(Accessibility::value(row->textBlock()), value);
    QVERIFY(Accessibility::isHidden(row->icon()));
    QCOMPARE(row->icon()->width(), 28);

    // The texts take the width; the slot keeps the stack's spacing, a spacer of 8 and the spacing again.
    QWidget *slot = row->actionButton()->parentWidget();
    QCOMPARE(slot->x() - row->textBlock()->geometry().right() - 1, 9 + 8 + 9);
    QCOMPARE(slot->geometry().right(), row->width() - 1);

    QCOMPARE(row->actionButton()->isVisible(), !button.isEmpty());
    if (!button.isEmpty()) {
        QCOMPARE(row->actionButton()->text(), button);
        QCOMPARE(hoverText(row->actionButton()), buttonHelp);
        QCOMPARE(Accessibility::label(row->actionButton()), buttonLabel);
        QCOMPARE(Accessibility::hint(row->actionButton()), buttonHint);
        // Trailing in its 104-point slot.
        QCOMPARE(row->actionButton()->parentWidget()->width(), 104);
        QCOMPARE(row->actionButton()->geometry().right(), 103);
    }
    const std::unique_ptr<QMenu> contextMenu = buildContextMenu(row);
    QVERIFY(contextMenu);
    QCOMPARE(itemTexts(*contextMenu), menu);
}

void tst_IdentityComponents::recognizeAndUnmarkThroughTheButton()
{
    Scene scene;
    QVERIFY(scene.ready);
    const InstalledApp app = TestApp(u"Quillpad"_s, Trust::unsigned_).fingerprint();
    auto *row = scene.add(new SecurityAppRow(*scene.model, app, false));
    QVERIFY(ViewDriver::click(row->actionButton()));
    QCOMPARE(scene.model->securityTrustedApps(), QSet<QString>{*app.securityKey()});
    QCOMPARE(scene.stored(), QStringList{*app.securityKey()});

    row->refresh();
    QCOMPARE(row->action(), SecurityAppRow::Action::unmark);
    QCOMPARE(row->actionButton()->text(), u"Unmark"_s);
    QCOMPARE(hoverText(row->actionButton()), u"Flag this app again"_s);
    QCOMPARE(Accessibility::label(row->actionButton()), u"Unmark Quillpad as recognized"_s);
    QCOMPARE(Accessibility::value(row->textBlock()), u"Recognized by you"_s);
    QCOMPARE(itemTexts(*buildContextMenu(row)), (QStringList{u"Show in Finder"_s, u"Unmark as recognized"_s}));

    QVERIFY(ViewDriver::click(row->actionButton()));
    QVERIFY(scene.model->securityTrustedApps().isEmpty());
    QVERIFY(scene.stored().isEmpty());
    row->refresh();
    QCOMPARE(row->actionButton()->text(), u"Recognize"_s);
    QCOMPARE(Accessibility::value(row->textBlock()), u"No code signature"_s);

    // The menu's item does the same.
    menuItem(*buildContextMenu(row), u"Mark as recognized"_s)->trigger();
    QCOMPARE(scene.stored(), QStringList{*app.securityKey()});
}

void tst_IdentityComponents::unreadableSignerLineTakesTwoLines()
{
    Scene scene;
    QVERIFY(scene.ready);
    const InstalledApp unreadable = TestApp(u"Odd"_s, Trust::unreadable).failure(Failure::couldNotOpen);
    auto *row = scene.add(new SecurityAppRow(*scene.model, unreadable, false));
    scene.window.resize(360, 200);
    QCoreApplication::processEvents();
    const QStringList lines = row->signerLabel()->displayedLines();
    QCOMPARE(lines.size(), 2);
    // Shortened in the middle: the start and the end of the text are on screen.
    QVERIFY(lines.join(u' ').contains(u'…'));
    QVERIFY(lines.first().startsWith(u"Tessivo couldn't"_s));
    QVERIFY(lines.last().endsWith(u"unidentified."_s));
    QVERIFY(row->signerLabel()->height() > row->nameLabel()->height());

    // Any other line stays on one.
    row->setApp(TestApp(u"Odd"_s, Trust::otherSigned).signer(QString(u"Long Signer Name "_s).repeated(20)), false);
    QCoreApplication::processEvents();
    QCOMPARE(row->signerLabel()->displayedLines().size(), 1);
}

void tst_IdentityComponents::menuActions()
{
    Scene scene;
    QVERIFY(scene.ready);
    const InstalledApp app = TestApp(u"Quillpad"_s, Trust::unsigned_).fingerprint();
    auto *row = scene.add(new SecurityAppRow(*scene.model, app, true));

    menuItem(*buildContextMenu(row), u"Show in Finder"_s)->trigger();
    QCOMPARE(scene.fixture.workspace.revealed, QStringList{app.path});
    QVERIFY(scene.fixture.workspace.openedUrls.isEmpty());
    QVERIFY(scene.model->securityTrustedApps().isEmpty());

    menuItem(*buildContextMenu(row), u"Show its permissions"_s)->trigger();
    QCOMPARE(scene.model->viewMode(), SidebarItem::apps);
    QCOMPARE(scene.model->selectedAppKey(), app.bundleID);

    // Without a bundle identifier the item is offered (the host says the app has permissions) and does nothing.
    scene.model->setViewMode(SidebarItem::securityCheckup);
    scene.model->setSelectedAppKey(std::nullopt);
    row->setApp(TestApp(u"Quillpad"_s, Trust::unsigned_).fingerprint().bundleID(std::nullopt), true);
    QSignalSpy changes(scene.model.get(), &AppModel::changed);
    menuItem(*buildContextMenu(row), u"Show its permissions"_s)->trigger();
    QCOMPARE(changes.size(), 0);
    QCOMPARE(scene.model->viewMode(), SidebarItem::securityCheckup);
}

void tst_IdentityComponents::showInFinderButtonOnlyReveals()
{
    Scene scene;
    QVERIFY(scene.ready);
    const InstalledApp broken = TestApp(u"Meetly"_s, Trust::invalid);
    auto *row = scene.add(new SecurityAppRow(*scene.model, broken, false));
    QCOMPARE(row->action(), SecurityAppRow::Action::showInFinder);
    QSignalSpy changes(scene.model.get(), &AppModel::changed);
    QVERIFY(ViewDriver::click(row->actionButton()));
    QCOMPARE(scene.fixture.workspace.revealed, QStringList{broken.path});
    QVERIFY(scene.fixture.workspace.openedUrls.isEmpty());
    QCOMPARE(changes.size(), 0);
    // No recognize item: the app has no identity to recognize.
    QCOMPARE(itemTexts(*buildContextMenu(row)), QStringList{u"Show in Finder"_s});
}

void tst_IdentityComponents::rowWithoutPermissionsHasNoPermissionsItem()
{
    Scene scene;
    QVERIFY(scene.ready);
    auto *row = scene.add(new SecurityAppRow(*scene.model, TestApp(u"Disk Helper"_s, Trust::apple), false));
    QCOMPARE(itemTexts(*buildContextMenu(row)), QStringList{u"Show in Finder"_s});
    // A not-found app without permissions has nothing to offer: its menu stays shut.
    row->setApp(TestApp(u"Gone"_s, Trust::unreadable).failure(Failure::notFound), false);
    QVERIFY(buildContextMenu(row)->isEmpty());
    QVERIFY(!row->actionButton()->isVisible());
}

void tst_IdentityComponents::hasPermissionsLooksUpTheBundleIdentifier_data()
{
    QTest::addColumn<InstalledApp>("app");
    QTest::addColumn<QStringList>("permissioned");
    QTest::addColumn<bool>("hasPermissions");
    const TestApp withId(u"Keyvault"_s, Trust::developerID);
    const TestApp withoutId = TestApp(u"Keyvault"_s, Trust::developerID).bundleID(std::nullopt);
    QTest::addRow("listed") << InstalledApp(withId) << QStringList{u"com.example.keyvault"_s} << true;
    QTest::addRow("not listed") << InstalledApp(withId) << QStringList{u"com.example.other"_s} << false;
    QTest::addRow("no identifier, path listed")
        << InstalledApp(withoutId) << QStringList{u"/Applications/Keyvault.app"_s} << false;
    QTest::addRow("no identifier, empty text listed") << InstalledApp(withoutId) << QStringList{u""_s} << true;
}

void tst_IdentityComponents::hasPermissionsLooksUpTheBundleIdentifier()
{
    QFETCH(InstalledApp, app);
    QFETCH(QStringList, permissioned);
    QFETCH(bool, hasPermissions);
    Scene scene;
    QVERIFY(scene.ready);
    auto *card = scene.add(new IdentityFindingGroup(*scene.model, finding));
    card->setApps({app}, QSet<QString>(permissioned.cbegin(), permissioned.cend()));
    QCOMPARE(card->rows()->rows().size(), 1);
    SecurityAppRow *row = card->rows()->rows().first();
    QCOMPARE(row->hasPermissions(), hasPermissions);
    QCOMPARE(itemTexts(*buildContextMenu(row)).contains(u"Show its permissions"_s), hasPermissions);
}

void tst_IdentityComponents::rowsAreKeptByPath()
{
    Scene scene;
    QVERIFY(scene.ready);
    auto *list = scene.add(new SecurityAppRowList(*scene.model, SecurityAppRowList::Style::section));
    const InstalledApp alpha = TestApp(u"Alpha"_s, Trust::apple);
    const InstalledApp beta = TestApp(u"Beta"_s, Trust::unsigned_).fingerprint();
    const InstalledApp gamma = TestApp(u"Gamma"_s, Trust::appStore);
    list->setApps({alpha, beta}, {});
    SecurityAppRow *alphaRow = list->row(alpha.path);
    SecurityAppRow *betaRow = list->row(beta.path);

    InstalledApp betaAgain = beta;
    betaAgain.signature.identityFingerprint = u"executable:ffff"_s;
    list->setApps({gamma, betaAgain}, {});
    QCOMPARE(list->rows().size(), 2);
    QCOMPARE(list->rows().first()->app(), gamma);
    // The row of an app still listed is updated in place; the row of an app gone goes.
    QCOMPARE(list->rows().last(), betaRow);
    QCOMPARE(betaRow->app(), betaAgain);
    QVERIFY(!list->row(alpha.path));
    QVERIFY(!alphaRow->isVisible());
    QVERIFY(list->dividers().isEmpty());
}

void tst_IdentityComponents::cardDividers_data()
{
    QTest::addColumn<int>("apps");
    QTest::addColumn<int>("dividers");
    QTest::addRow("no app") << 0 << 0;
    QTest::addRow("one app") << 1 << 0;
    QTest::addRow("three apps") << 3 << 2;
}

void tst_IdentityComponents::cardDividers()
{
    QFETCH(int, apps);
    QFETCH(int, dividers);
    Scene scene;
    QVERIFY(scene.ready);
    auto *card = scene.add(new IdentityFindingGroup(*scene.model, finding));
    card->setApps({TestApp(u"One"_s, Trust::unsigned_), TestApp(u"Two"_s, Trust::unsigned_),
                   TestApp(u"Three"_s, Trust::unsigned_)},
                  {});
    QList<InstalledApp> listed;
    for (int i = 0; i < apps; ++i)
        listed.append(TestApp(u"App "_s + QString::number(i), Trust::otherSigned).fingerprint());
    card->setApps(listed, {});
    QCoreApplication::processEvents();

    QCOMPARE(card->rows()->rows().size(), apps);
    QCOMPARE(card->rows()->dividers().size(), dividers);
    QVERIFY(card->header()->isVisible());
    QCOMPARE(card->headerDivider()->height(), 1);
    QCOMPARE(card->headerDivider()->width(), card->width());
    for (QWidget *holder : card->rows()->dividers()) {
        QVERIFY(holder->isVisible());
        // The line itself: 51 points in from the leading edge, 14 from the trailing one.
        auto *line = holder->findChild<QFrame *>();
        const QRect inCard(line->mapTo(card, QPoint()), line->size());
        QCOMPARE(inCard.left(), 51);
        QCOMPARE(card->width() - 1 - inCard.right(), 14);
    }
    // Rows are inset 14 points from both sides.
    for (SecurityAppRow *row : card->rows()->rows())
        QCOMPARE(row->mapTo(card, QPoint()).x(), 14);
    if (apps == 0)
        QTRY_COMPARE(card->height(), card->header()->height() + 1);
}

void tst_IdentityComponents::cardDrawsInItsTint()
{
    Scene scene;
    QVERIFY(scene.ready);
    auto *card = scene.add(new IdentityFindingGroup(*scene.model, finding));
    card->setApps({TestApp(u"Quillpad"_s, Trust::unsigned_).fingerprint()}, {});
    QCoreApplication::processEvents();
    const QImage image = card->grab().toImage();
    const int middle = card->width() / 2;
    const int rowsTop = card->rows()->y() + card->rows()->height() / 2;
    const int ground = warmth(image, middle, card->height() - 2);
    const int header = warmth(image, middle, card->header()->height() / 2);
    const int headerDivider = warmth(image, middle, card->headerDivider()->y());
    const int border = warmth(image, 0, rowsTop);
    QVERIFY2(ground < 6, qPrintable(QString::number(ground)));
    QVERIFY2(header > ground + 8, qPrintable(QString::number(header)));
    QVERIFY2(headerDivider > header + 20, qPrintable(QString::number(headerDivider)));
    QVERIFY2(border > 40, qPrintable(QString::number(border)));
}

void tst_IdentityComponents::infoButtonTogglesItsPopover()
{
    Scene scene;
    QVERIFY(scene.ready);
    auto *card = scene.add(new IdentityFindingGroup(*scene.model, finding));
    IdentityInfoButton *info = card->infoButton();
    QCOMPARE(Accessibility::label(info), u"About Developer not identified"_s);
    QVERIFY(!info->isPresented());

    QVERIFY(ViewDriver::click(info));
    QTRY_VERIFY(info->popover() && info->popover()->isVisible());
    QVERIFY(info->isPresented());
    PopoverFrame *popover = info->popover();
    QCOMPARE(popover->width(), 340);
    const QList<QLabel *> labels = popover->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels.at(0)->text(), finding.title);
    QCOMPARE(labels.at(1)->text(), finding.infoText);
    // The long explanation wraps inside the fixed width rather than widening the popover.
    QVERIFY(labels.at(1)->height() > 3 * labels.at(1)->fontMetrics().height());
    QVERIFY(labels.at(1)->geometry().right() < 340 - 13);
    QVERIFY(popover->geometry().top() > info->mapToGlobal(QPoint(0, info->height())).y());

    // A second click on the button closes it, as the platform delivers the click.
    const QPoint point = info->mapTo(&scene.window, info->rect().center());
    QTest::mousePress(scene.window.windowHandle(), Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
    QTest::mouseRelease(scene.window.windowHandle(), Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
    QTRY_VERIFY(!popover->isVisible());
    QVERIFY(!info->isPresented());

    // And the next opens it again, the same width whatever the text.
    QVERIFY(ViewDriver::click(info));
    QTRY_VERIFY(popover->isVisible());
    QCOMPARE(popover->width(), 340);
    popover->dismiss();
    QVERIFY(!info->isPresented());
}

void tst_IdentityComponents::infoPopoverClosesOnAClickElsewhere()
{
    Scene scene;
    QVERIFY(scene.ready);
    auto *card = scene.add(new IdentityFindingGroup(*scene.model, finding));
    card->setApps({TestApp(u"Quillpad"_s, Trust::unsigned_).fingerprint()}, {});
    IdentityInfoButton *info = card->infoButton();
    QVERIFY(ViewDriver::click(info));
    QTRY_VERIFY(info->isPresented());
    const QPoint point = card->detailLabel()->mapTo(&scene.window, QPoint(2, 2));
    QTest::mousePress(scene.window.windowHandle(), Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
    QTest::mouseRelease(scene.window.windowHandle(), Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
    QTRY_VERIFY(!info->isPresented());
    QVERIFY(!info->popover()->isVisible());
}

void tst_IdentityComponents::disclosureLabel_data()
{
    QTest::addColumn<std::optional<QString>>("detail");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<int>("padding");
    QTest::addColumn<QString>("chevron");
    QTest::addRow("closed, no detail") << std::optional<QString>() << false << 7 << u"chevron.right"_s;
    QTest::addRow("open, no detail") << std::optional<QString>() << true << 7 << u"chevron.down"_s;
    QTest::addRow("closed, with detail") << std::optional<QString>(u"Open to see what prevented it."_s) << false
                                         << 6 << u"chevron.right"_s;
}

void tst_IdentityComponents::disclosureLabel()
{
    QFETCH(std::optional<QString>, detail);
    QFETCH(bool, expanded);
    QFETCH(int, padding);
    QFETCH(QString, chevron);
    Scene scene;
    QVERIFY(scene.ready);
    auto *label = scene.add(new IdentityDisclosureLabel(u"Identified (3)"_s, detail, expanded,
                                                        u"Show identified apps"_s, 14, [] {}));
    QCoreApplication::processEvents();
    QCOMPARE(label->chevron(), chevron);
    QCOMPARE(label->findChild<SymbolView *>()->name(), chevron);
    QCOMPARE(label->verticalPadding(), padding);
    const QMargins margins = label->layout()->contentsMargins();
    QCOMPARE(margins, QMargins(10, 14 + padding, 10, padding));
    QCOMPARE(label->titleLabel()->text(), u"Identified (3)"_s);
    QCOMPARE(label->titleLabel()->palette().color(label->titleLabel()->foregroundRole()),
             Style::color(StyleColor::Primary));
    QCOMPARE(label->detailLabel() != nullptr, detail.has_value());
    if (detail) {
        QCOMPARE(label->detailLabel()->text(), *detail);
        // Drawn in the colour it is given, on the button as elsewhere.
        QLabel *detailLabel = label->detailLabel();
        QCOMPARE(detailLabel->palette().color(detailLabel->foregroundRole()), Style::color(StyleColor::Secondary));
        QVERIFY(label->detailLabel()->y() > label->titleLabel()->y());
    }
    QCOMPARE(Accessibility::label(label), u"Show identified apps"_s);
    QCOMPARE(label->groundRect().top(), 14);
    QCOMPARE(label->width(), scene.window.width() - scene.layout->contentsMargins().left() -
                                 scene.layout->contentsMargins().right());
}

void tst_IdentityComponents::disclosureLabelClicksAcrossItsWidth()
{
    Scene scene;
    QVERIFY(scene.ready);
    int toggles = 0;
    auto *label = scene.add(new IdentityDisclosureLabel(u"Recognized by you (1)"_s, std::nullopt, false,
                                                        u"Show apps recognized by you"_s, 14,
                                                        [&toggles] { ++toggles; }));
    QCoreApplication::processEvents();
    // On the title, on the blank part near the trailing edge, and on the chevron: each is one toggle.
    QVERIFY(ViewDriver::click(label, label->titleLabel()->geometry().center()));
    QCOMPARE(toggles, 1);
    QVERIFY(ViewDriver::click(label, QPoint(label->width() - 4, label->groundRect().center().y())));
    QCOMPARE(toggles, 2);
    QVERIFY(ViewDriver::click(label, label->findChild<SymbolView *>()->geometry().center()));
    QCOMPARE(toggles, 3);
    // The room above the ground takes no click; the header never changes its own state.
    QVERIFY(ViewDriver::click(label, QPoint(label->width() / 2, 4)));
    QCOMPARE(toggles, 3);
    QVERIFY(!label->isExpanded());
}

void tst_IdentityComponents::summaryBadge()
{
    const QColor orange = Style::color(StyleColor::Orange);
    const CapsuleSpec spec =
        IdentitySummaryBadge::capsule(u"2 apps need review"_s, u"exclamationmark.shield.fill"_s, orange);
    QCOMPARE(spec.textStyle, TextStyle::Subheadline);
    QCOMPARE(spec.weight, QFont::Medium);
    QCOMPARE(spec.padding, QMargins(10, 5, 10, 5));
    QCOMPARE(capsuleFillColor(spec), Style::withOpacity(orange, 0.12));
    QCOMPARE(capsuleTextColor(spec).hslHue(), orange.hslHue());
    QVERIFY(capsuleTextColor(spec).lightness() < orange.lightness());
    IdentitySummaryBadge badge;
    badge.setContent(spec.text, spec.symbol, orange);
    QCOMPARE(badge.spec(), spec);
    QCOMPARE(Accessibility::label(&badge), u"2 apps need review"_s);
}

TESSIVO_VIEWS_TEST_MAIN(tst_IdentityComponents)

#include "tst_IdentityComponents.moc"
