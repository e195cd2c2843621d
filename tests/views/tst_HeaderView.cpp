#include "views/components/Accessibility.h"
#include "views/components/AppIcon.h"
#include "views/components/ElidedLabel.h"
#include "views/components/HeaderView.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/RiskBadge.h"
#include "views/components/RowTag.h"
#include "views/support/FakeFileIconSource.h"
#include "views/support/ViewsTestMain.h"

#include <QLabel>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString appPath = u"/Applications/Framecast.app"_s;

Grant cameraGrant(const AppIdentity &app, qint64 riskRank = 90)
{
    Grant grant;
    grant.service = u"kTCCServiceCamera"_s;
    grant.permission = u"Camera"_s;
    grant.riskRank = riskRank;
    grant.state = u"allowed"_s;
    grant.app = app;
    return grant;
}

AppIdentity framecast()
{
    return {u"Framecast"_s, u"io.framecast.recorder"_s, appPath};
}

/// The header's text lines that are shown, top to bottom.
QStringList shownLines(const HeaderView &header)
{
    QList<QWidget *> lines;
    for (QWidget *child : header.findChildren<QWidget *>()) {
        if ((qobject_cast<ElidedLabel *>(child) || qobject_cast<QLabel *>(child)) && child->isVisible())
            lines.append(child);
    }
    std::sort(lines.begin(), lines.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    QStringList texts;
    for (QWidget *line : lines) {
        if (auto *elided = qobject_cast<ElidedLabel *>(line))
            texts.append(elided->text());
        else
            texts.append(static_cast<QLabel *>(line)->text());
    }
    return texts;
}

} // namespace

class tst_HeaderView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void namesTheApp_data();
    void namesTheApp();
    void riskBandOfTheRank_data();
    void riskBandOfTheRank();
    void optionalPermissionAndTag();
    void layout();
    void longTextsAreShortened();
    void showsAnotherGrantInPlace();

private:
    std::unique_ptr<FakeAppIcons> m_icons;
};

void tst_HeaderView::init()
{
    m_icons = std::make_unique<FakeAppIcons>();
    m_icons->source.existing = {appPath};
}

void tst_HeaderView::cleanup()
{
    m_icons.reset();
}

void tst_HeaderView::namesTheApp_data()
{
    QTest::addColumn<AppIdentity>("app");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("placeholder");
    QTest::addRow("named app") << framecast() << QStringList{u"Framecast"_s, u"io.framecast.recorder"_s}
                               << false;
    QTest::addRow("known by its path only")
        << AppIdentity{std::nullopt, std::nullopt, appPath} << QStringList{appPath, appPath} << false;
    QTest::addRow("known by nothing")
        << AppIdentity{} << QStringList{u"(unresolved)"_s, u"(unknown)"_s} << true;
    QTest::addRow("gone from disk") << AppIdentity{u"Gone"_s, u"com.example.gone"_s,
                                                   u"/Applications/Gone.app"_s}
                                    << QStringList{u"Gone"_s, u"com.example.gone"_s} << true;
    QTest::addRow("markup stays text") << AppIdentity{u"<b>Bold</b>"_s, u"com.example.bold"_s, std::nullopt}
                                       << QStringList{u"<b>Bold</b>"_s, u"com.example.bold"_s} << true;
}

void tst_HeaderView::namesTheApp()
{
    QFETCH(AppIdentity, app);
    QFETCH(QStringList, lines);
    QFETCH(bool, placeholder);
    HeaderView header(cameraGrant(app));
    header.resize(600, header.sizeHint().height());
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));

    QCOMPARE(shownLines(header), lines);
    QCOMPARE(header.findChild<ElidedLabel *>()->displayedText(), lines.first());
    QCOMPARE(header.findChild<AppIcon *>()->showsPlaceholder(), placeholder);
    QCOMPARE(Accessibility::label(&header), lines.first());
    // The value names the permission although the permission line is not shown.
    QCOMPARE(Accessibility::value(&header), u"Camera, High risk"_s);
}

void tst_HeaderView::riskBandOfTheRank_data()
{
    QTest::addColumn<qint64>("rank");
    QTest::addColumn<RiskBand>("band");
    QTest::addColumn<QString>("value");
    QTest::addRow("-1") << qint64(-1) << RiskBand::Unknown << u"Camera, Unknown risk"_s;
    QTest::addRow("0") << qint64(0) << RiskBand::Low << u"Camera, Low risk"_s;
    QTest::addRow("44") << qint64(44) << RiskBand::Low << u"Camera, Low risk"_s;
    QTest::addRow("45") << qint64(45) << RiskBand::Medium << u"Camera, Medium risk"_s;
    QTest::addRow("79") << qint64(79) << RiskBand::Medium << u"Camera, Medium risk"_s;
    QTest::addRow("80") << qint64(80) << RiskBand::High << u"Camera, High risk"_s;
}

void tst_HeaderView::riskBandOfTheRank()
{
    QFETCH(qint64, rank);
    QFETCH(RiskBand, band);
    QFETCH(QString, value);
    const HeaderView header(cameraGrant(framecast(), rank));
    auto *badge = header.findChild<RiskBadge *>();
    QVERIFY(badge);
    QCOMPARE(badge->band(), band);
    QVERIFY(!badge->isSelected());
    QCOMPARE(QuickHoverHelp::of(badge)->placement(), QuickHoverHelpPlacement::Leading);
    QCOMPARE(Accessibility::value(const_cast<HeaderView *>(&header)), value);
}

void tst_HeaderView::optionalPermissionAndTag()
{
    QWidget window;
    auto *header = new HeaderView(cameraGrant(framecast()), false, false, &window);
    header->resize(600, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *tag = header->findChild<RowTag *>();
    QVERIFY(tag);
    QCOMPARE(shownLines(*header).size(), 2);
    QVERIFY(!tag->isVisible());

    header->setGrant(cameraGrant(framecast()), true, true);
    QCOMPARE(shownLines(*header), (QStringList{u"Framecast"_s, u"io.framecast.recorder"_s, u"Camera"_s}));
    QVERIFY(tag->isVisible());
    QCOMPARE(tag->spec().text, u"Needs review"_s);
    QCOMPARE(tag->spec().symbol, u"exclamationmark.circle.fill"_s);
    QCOMPARE(tag->spec().tint, Style::color(StyleColor::Orange));
}

void tst_HeaderView::layout()
{
    QWidget window;
    auto *header = new HeaderView(cameraGrant(framecast()), true, true, &window);
    header->resize(600, header->sizeHint().height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *icon = header->findChild<AppIcon *>();
    auto *badge = header->findChild<RiskBadge *>();
    auto *tag = header->findChild<RowTag *>();
    auto *name = header->findChild<ElidedLabel *>();

    QCOMPARE(icon->size(), QSize(44, 44));
    QCOMPARE(icon->x(), 0);
    QCOMPARE(name->x(), icon->geometry().right() + 1 + 12);
    QCOMPARE(name->font().pixelSize(), Style::pixelSize(TextStyle::Title3));
    QCOMPARE(name->font().weight(), QFont::DemiBold);
    // Badge and tag on the trailing edge, one above the other, 5 apart.
    QCOMPARE(badge->geometry().right(), header->width() - 1);
    QCOMPARE(tag->geometry().right(), header->width() - 1);
    QCOMPARE(tag->y(), badge->geometry().bottom() + 1 + 5);
    // Everything centred on one row.
    const int middle = header->height() / 2;
    QVERIFY(qAbs(icon->geometry().center().y() - middle) <= 1);
}

void tst_HeaderView::longTextsAreShortened()
{
    const QString longName = u"An Application With A Remarkably Long Name That Goes On"_s;
    const QString longIdentifier = u"com.example.an.identifier.that.is.much.longer.than.the.column"_s;
    QWidget window;
    auto *header = new HeaderView(cameraGrant({longName, longIdentifier, appPath}), false, false, &window);
    header->resize(320, header->sizeHint().height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QList<ElidedLabel *> lines = header->findChildren<ElidedLabel *>();
    QCOMPARE(lines.size(), 2);
    const QString name = lines.at(0)->displayedText();
    const QString identifier = lines.at(1)->displayedText();
    QVERIFY2(name.endsWith(u'…') && longName.startsWith(name.chopped(1)), qPrintable(name));
    QVERIFY2(identifier.contains(u'…') && identifier.startsWith(u"com.") && identifier.endsWith(u"column"),
             qPrintable(identifier));
    QCOMPARE(lines.at(0)->text(), longName);
    QCOMPARE(Accessibility::label(header), longName);
    QVERIFY(header->findChild<RiskBadge *>()->geometry().right() <= header->width() - 1);
}

void tst_HeaderView::showsAnotherGrantInPlace()
{
    HeaderView header(cameraGrant(framecast()));
    auto *icon = header.findChild<AppIcon *>();
    auto *badge = header.findChild<RiskBadge *>();
    QVERIFY(!icon->showsPlaceholder());

    // The app is deleted and the next grant is a low-risk one: the same widgets show it.
    m_icons->source.existing.clear();
    Grant grant = cameraGrant(framecast(), 10);
    grant.permission = u"Reminders"_s;
    header.setGrant(grant, false, false);
    QCOMPARE(header.findChild<AppIcon *>(), icon);
    QVERIFY(icon->showsPlaceholder());
    QCOMPARE(badge->band(), RiskBand::Low);
    QCOMPARE(Accessibility::value(&header), u"Reminders, Low risk"_s);
    QCOMPARE(m_icons->source.iconRequests, QStringList{appPath});
}

TESSIVO_VIEWS_TEST_MAIN(tst_HeaderView)
#include "tst_HeaderView.moc"
