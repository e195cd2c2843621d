#include "CommandLineOptions.h"

namespace CommandLineOptions {

std::optional<QString> value(const QStringList &arguments, const QString &name)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == name)
            return i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (argument.startsWith(name + u'='))
            return argument.mid(name.size() + 1);
    }
    return std::nullopt;
}

QStringList without(const QStringList &arguments, const QStringList &names)
{
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (names.contains(argument)) {
            ++i;
            continue;
        }
        const qsizetype equals = argument.indexOf(u'=');
        if (equals > 0 && names.contains(argument.left(equals)))
            continue;
        rest.append(argument);
    }
    return rest;
}

} // namespace CommandLineOptions
