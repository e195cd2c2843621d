#include "views/help/HelpTexts.h"

#include "views/components/ExplicitTexts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

const QJsonObject &document()
{
    static const QJsonObject parsed = [] {
        QFile file(u":/help/HelpTexts.json"_s);
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return parsed;
}

bool matches(const QJsonObject &row, const QString &field, bool value)
{
    const QJsonValue wanted = row.value(field);
    return !wanted.isBool() || wanted.toBool() == value;
}

QString text(const QJsonObject &row, const QString &field)
{
    const QJsonValue key = row.value(field + u"Key"_s);
    if (key.isString()) {
        if (const std::optional<ExplicitText> keyed = explicitTextFromKey(key.toString()))
            return explicitText(*keyed);
    }
    return row.value(field).toString();
}

/// The rows of `table` for the edition, in their order, with their text from `textField`.
QList<HelpPoint> rows(const QString &table, const QString &textField, const AppConfig::Switches &edition)
{
    QList<HelpPoint> result;
    for (const QJsonValue &value : document().value(table).toArray()) {
        const QJsonObject row = value.toObject();
        if (!matches(row, u"appStoreMode"_s, edition.appStoreMode) ||
            !matches(row, u"extensionsEnabled"_s, edition.extensionsEnabled))
            continue;
        result.append(
            {row.value(u"icon"_s).toString(), row.value(u"title"_s).toString(), text(row, textField)});
    }
    return result;
}

QList<LearnTopic> topics(const QString &table, const AppConfig::Switches &edition)
{
    QList<LearnTopic> result;
    for (const HelpPoint &row : rows(table, u"body"_s, edition))
        result.append({QUuid::createUuid(), row.icon, row.title, row.detail});
    return result;
}

} // namespace

namespace HelpTexts {

AppConfig::Switches processEdition()
{
    return {AppConfig::appStoreMode(), AppConfig::extensionsEnabled()};
}

QList<HelpPoint> welcomePoints(const AppConfig::Switches &edition)
{
    return rows(u"welcome"_s, u"detail"_s, edition);
}

QList<HelpPoint> coverageRows(const AppConfig::Switches &edition)
{
    return rows(u"coverage"_s, u"detail"_s, edition);
}

QList<HelpPoint> cleanupSteps(const AppConfig::Switches &edition)
{
    return rows(u"cleanup"_s, u"detail"_s, edition);
}

const QList<LearnTopic> &learnPermissions()
{
    static const QList<LearnTopic> table = topics(u"learnPermissions"_s, processEdition());
    return table;
}

const QList<LearnTopic> &learnTrust()
{
    static const QList<LearnTopic> table = topics(u"learnTrust"_s, processEdition());
    return table;
}

const QList<LearnTopic> &learnManaging(const AppConfig::Switches &edition)
{
    // Only the first body depends on the edition, and only on App Store mode.
    if (edition.appStoreMode) {
        static const QList<LearnTopic> appStore = topics(u"learnManaging"_s, {true, false});
        return appStore;
    }
    static const QList<LearnTopic> direct = topics(u"learnManaging"_s, {false, true});
    return direct;
}

} // namespace HelpTexts
