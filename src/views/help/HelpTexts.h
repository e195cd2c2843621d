#pragma once

#include "model/AppConfig.h"

#include <QList>
#include <QString>
#include <QUuid>

/// One icon-title-explanation row of the welcome, coverage or cleanup help sheet.
struct HelpPoint
{
    QString icon; ///< system symbol name
    QString title;
    QString detail;
    friend bool operator==(const HelpPoint &, const HelpPoint &) = default;
};

/// One expandable topic of the Learn page.
struct LearnTopic
{
    QUuid id; ///< made when its table is built
    QString icon;
    QString title;
    QString body;
    friend bool operator==(const LearnTopic &, const LearnTopic &) = default;
};

/// The long fixed texts of the help sheets and the Learn page, exactly as they are shown. They live in one
/// UTF-8 resource compiled into the program (":/help/HelpTexts.json"), read and parsed once, on first use.
/// A row of the resource belongs to the editions whose switches match its "appStoreMode" and
/// "extensionsEnabled" fields (a field that is absent matches both values); a "detailKey" names an
/// explicit-key text, looked up in the current translations each time the rows are asked for.
/// Main thread only.
namespace HelpTexts {

/// The edition of this process: the switches of the bundled Info.plist.
[[nodiscard]] AppConfig::Switches processEdition();

/// The points of the welcome sheet: four in the direct-download edition, three in App Store mode.
[[nodiscard]] QList<HelpPoint> welcomePoints(const AppConfig::Switches &edition);
/// The four rows of the coverage sheet.
[[nodiscard]] QList<HelpPoint> coverageRows(const AppConfig::Switches &edition);
/// The four steps of the cleanup help sheet.
[[nodiscard]] QList<HelpPoint> cleanupSteps(const AppConfig::Switches &edition);

/// The Learn page's topic tables, each built once (once per edition for the edition-dependent one) and
/// kept for the life of the process, so their ids stay fixed.
[[nodiscard]] const QList<LearnTopic> &learnPermissions();
[[nodiscard]] const QList<LearnTopic> &learnTrust();
[[nodiscard]] const QList<LearnTopic> &learnManaging(const AppConfig::Switches &edition);

} // namespace HelpTexts
