#include "model/AppConfig.h"
#include "model/ModelEnumerations.h"
#include "model/ShortDate.h"
#include "model/SidebarItem.h"

#include <QLocale>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_EditionAndPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void switchesFromInfoDictionary_data();
    void switchesFromInfoDictionary();
    void switchesWithoutResourceAreTheDefaults();
    void sidebarRawValues_data();
    void sidebarRawValues();
    void sidebarTitlesAndIcons();
    void sidebarHashesTheRawValue();
    void visibleCases_data();
    void visibleCases();
    void shortDate_data();
    void shortDate();
    void shortDateFollowsTheLocale();
    void longDateHasNoWeekday_data();
    void longDateHasNoWeekday();
    void enumerationRawValues();
    void pendingActionIds();
};

void tst_EditionAndPages::switchesFromInfoDictionary_data()
{
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<bool>("appStoreMode");
    QTest::addColumn<bool>("extensionsEnabled");
    QTest::addRow("empty") << QVariantMap{} << false << true;
    QTest::addRow("app store, extensions asked for")
        << QVariantMap{{u"TQAppStoreMode"_s, true}, {u"TQExtensionsEnabled"_s, true}} << true << false;
    QTest::addRow("extensions off") << QVariantMap{{u"TQExtensionsEnabled"_s, false}} << false << false;
    QTest::addRow("extensions as text") << QVariantMap{{u"TQExtensionsEnabled"_s, u"NO"_s}} << false << true;
    QTest::addRow("app store as number") << QVariantMap{{u"TQAppStoreMode"_s, 1}} << false << true;
}

void tst_EditionAndPages::switchesFromInfoDictionary()
{
    QFETCH(QVariantMap, info);
    QFETCH(bool, appStoreMode);
    QFETCH(bool, extensionsEnabled);
    const AppConfig::Switches switches = AppConfig::fromInfoDictionary(info);
    QCOMPARE(switches.appStoreMode, appStoreMode);
    QCOMPARE(switches.extensionsEnabled, extensionsEnabled);
}

void tst_EditionAndPages::switchesWithoutResourceAreTheDefaults()
{
    // This test program carries no Info.plist resource.
    QCOMPARE(AppConfig::appStoreMode(), false);
    QCOMPARE(AppConfig::extensionsEnabled(), true);
    QCOMPARE(SidebarItems::visibleCases(), SidebarItems::allCases());
}

void tst_EditionAndPages::sidebarRawValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<SidebarItem>>("item");
    QTest::addRow("settings") << u"settings"_s << std::optional(SidebarItem::settings);
    QTest::addRow("Settings") << u"Settings"_s << std::optional<SidebarItem>();
    QTest::addRow("securityCheckup") << u"securityCheckup"_s << std::optional(SidebarItem::securityCheckup);
    QTest::addRow("title is no raw value") << u"App Identity"_s << std::optional<SidebarItem>();
    QTest::addRow("padded") << u" global"_s << std::optional<SidebarItem>();
    QTest::addRow("empty") << QString() << std::optional<SidebarItem>();
}

void tst_EditionAndPages::sidebarRawValues()
{
    QFETCH(QString, text);
    QFETCH(std::optional<SidebarItem>, item);
    QCOMPARE(SidebarItems::fromRawValue(text), item);
    for (SidebarItem each : SidebarItems::allCases())
        QCOMPARE(SidebarItems::fromRawValue(SidebarItems::rawValue(each)), each);
}

void tst_EditionAndPages::sidebarTitlesAndIcons()
{
    QCOMPARE(SidebarItems::allCases().size(), 11);
    QCOMPARE(SidebarItems::allCases().first(), SidebarItem::global);
    QCOMPARE(SidebarItems::allCases().last(), SidebarItem::settings);
    QCOMPARE(SidebarItems::title(SidebarItem::securityCheckup), u"App Identity"_s);
    QCOMPARE(SidebarItems::title(SidebarItem::needsAttention), u"Review"_s);
    QCOMPARE(SidebarItems::title(SidebarItem::recentChanges), u"Recent changes"_s);
    QCOMPARE(SidebarItems::icon(SidebarItem::extensions), u"puzzlepiece.extension"_s);
    QCOMPARE(SidebarItems::icon(SidebarItem::recentChanges), u"clock.arrow.circlepath"_s);
}

void tst_EditionAndPages::sidebarHashesTheRawValue()
{
    QCOMPARE(qHash(SidebarItem::trusted, 7), qHash(u"trusted"_s, 7));
    const QSet<SidebarItem> pages{SidebarItem::apps, SidebarItem::apps, SidebarItem::learn};
    QCOMPARE(pages.size(), 2);
}

void tst_EditionAndPages::visibleCases_data()
{
    using enum SidebarItem;
    QTest::addColumn<bool>("appStoreMode");
    QTest::addColumn<bool>("extensionsEnabled");
    QTest::addColumn<QList<SidebarItem>>("expected");
    QTest::addRow("direct download") << false << true << SidebarItems::allCases();
    QTest::addRow("direct download without extensions")
        << false << false
        << QList{global, apps, permissions, securityCheckup, recentChanges, needsAttention, highRisk, trusted,
                 learn, settings};
    QTest::addRow("app store")
        << true << false
        << QList{global, securityCheckup, apps, permissions, recentChanges, needsAttention, trusted, learn, settings};
}

void tst_EditionAndPages::visibleCases()
{
    QFETCH(bool, appStoreMode);
    QFETCH(bool, extensionsEnabled);
    QFETCH(QList<SidebarItem>, expected);
    QCOMPARE(SidebarItems::visibleCases(appStoreMode, extensionsEnabled), expected);
}

void tst_EditionAndPages::shortDate_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QString>("expected");
    QTest::addRow("absent") << std::optional<QString>() << QString();
    QTest::addRow("nine characters") << std::optional(u"2025-03-0"_s) << QString();
    QTest::addRow("date and time") << std::optional(u"2025-03-07 10:11:12"_s) << u"Mar 7, 2025"_s;
    QTest::addRow("only the first ten characters") << std::optional(u"2025-03-07-99"_s) << u"Mar 7, 2025"_s;
    QTest::addRow("slashes") << std::optional(u"2025/03/07 10:11"_s) << u"2025/03/07"_s;
    QTest::addRow("blank in the day") << std::optional(u"2025-3-7 10:00"_s) << u"2025-3-7 1"_s;
    QTest::addRow("empty piece dropped, day 0") << std::optional(u"2025--03-07"_s) << u"Feb 28, 2025"_s;
    QTest::addRow("month 13") << std::optional(u"2025-13-01"_s) << u"Jan 1, 2026"_s;
    QTest::addRow("plus signs") << std::optional(u"+2025-+3-7x"_s) << u"Mar 7, 2025"_s;
    QTest::addRow("plus sign") << std::optional(u"2024-+2-29"_s) << u"Feb 29, 2024"_s;
    QTest::addRow("four pieces") << std::optional(u"1-2-3-4567"_s) << u"1-2-3-4567"_s;
    QTest::addRow("year 0") << std::optional(u"0000-01-01"_s) << u"0000-01-01"_s;
    QTest::addRow("combining marks count as one character")
        << std::optional(u"2025-03-0e\u0301"_s) << u"2025-03-0e\u0301"_s;
}

void tst_EditionAndPages::shortDate()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(QString, expected);
    QCOMPARE(::shortDate(text, QLocale(QLocale::English, QLocale::UnitedStates)), expected);
}

void tst_EditionAndPages::shortDateFollowsTheLocale()
{
    const QString german = ::shortDate(u"2025-03-07"_s, QLocale(QLocale::German, QLocale::Germany));
    QVERIFY2(german.contains(u"7"_s) && german.contains(u"2025"_s) && german.contains(u"März"_s),
             qPrintable(german));
    QVERIFY2(!german.contains(u"Freitag"_s), qPrintable(german));
    QCOMPARE(::shortDate(u"2025-03-07"_s), u"Mar 7, 2025"_s); // the test runs in U.S. English
}

void tst_EditionAndPages::longDateHasNoWeekday_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("date");
    QTest::addRow("U.S. English") << QLocale(QLocale::English, QLocale::UnitedStates) << u"March 7, 2025"_s;
    QTest::addRow("German") << QLocale(QLocale::German, QLocale::Germany) << u"7. März 2025"_s;
}

void tst_EditionAndPages::longDateHasNoWeekday()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, date);
    QCOMPARE(::longDate(QDate(2025, 3, 7), locale), date);
    QCOMPARE(::abbreviatedDate(QDate(2025, 3, 7), locale), ::shortDate(u"2025-03-07"_s, locale));
}

void tst_EditionAndPages::enumerationRawValues()
{
    QCOMPARE(grantFilterFromRawValue(u"highRisk"_s), GrantFilter::highRisk);
    QCOMPARE(grantFilterFromRawValue(u"HighRisk"_s), std::nullopt);
    QCOMPARE(extensionGroupingFromRawValue(u"By App"_s), ExtensionGrouping::byApp);
    QCOMPARE(extensionGroupingFromRawValue(u"byApp"_s), std::nullopt);
    QCOMPARE(grantSortFromRawValue(u"change"_s), GrantSort::change);
    QCOMPARE(allGrantFilters().size(), 8);
    QCOMPARE(allGrantFilters().first(), GrantFilter::all);
    QCOMPARE(allGrantSorts(), (QList{GrantSort::risk, GrantSort::recent, GrantSort::app, GrantSort::permission,
                                     GrantSort::change}));
    QCOMPARE(allExtensionGroupings(), (QList{ExtensionGrouping::byExtension, ExtensionGrouping::byApp}));
    for (GrantFilter filter : allGrantFilters())
        QCOMPARE(grantFilterFromRawValue(rawValue(filter)), filter);
    QCOMPARE(qHash(ExtensionGrouping::byExtension, 3), qHash(u"By Extension"_s, 3));
}

void tst_EditionAndPages::pendingActionIds()
{
    Grant grant;
    grant.sourceDatabase = u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
    grant.service = u"kTCCServiceCamera"_s;
    grant.client = u"com.example.app"_s;
    const PendingGrantAction reset{PendingGrantAction::Kind::resetPermission, grant};
    const PendingGrantAction trash{PendingGrantAction::Kind::moveToTrash, grant};
    QCOMPARE(reset.id(), u"reset-"_s + grant.id());
    QCOMPARE(trash.id(), u"trash-"_s + grant.id());
    QCOMPARE(reset.id().mid(5), trash.id().mid(5));
    QCOMPARE_NE(reset.id().left(5), trash.id().left(5));
}

QTEST_GUILESS_MAIN(tst_EditionAndPages)
#include "tst_EditionAndPages.moc"
