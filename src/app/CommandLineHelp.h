#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// What the program prints instead of starting when its command line asks: its options for --help
/// (-h) and its name and version for --version (-v).
namespace CommandLineHelp {

/// The text `arguments` (the program's name first) ask for, ending in a newline; none when they ask for
/// neither, the program then starts as usual. Qt's own options, with their values (-reverse, -style NAME),
/// and other arguments, known or not, ask for neither and are left to Qt.
[[nodiscard]] std::optional<QString> requestedText(const QStringList &arguments);

/// Prints the text the command line asks for to standard output; whether it asked for one (the program
/// then ends with status 0). Needs no QCoreApplication, so it answers where no display can be reached.
[[nodiscard]] bool answer(int argc, char *argv[]);

} // namespace CommandLineHelp
