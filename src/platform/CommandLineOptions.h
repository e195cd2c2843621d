#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// The "--name VALUE" / "--name=VALUE" options that the programs share, wherever they stand among
/// the arguments.
namespace CommandLineOptions {

/// The value of the first `name` option: absent without one, empty when `name` is the last argument.
[[nodiscard]] std::optional<QString> value(const QStringList &arguments, const QString &name);
/// `arguments` without every option of `names` and its value.
[[nodiscard]] QStringList without(const QStringList &arguments, const QStringList &names);

} // namespace CommandLineOptions
