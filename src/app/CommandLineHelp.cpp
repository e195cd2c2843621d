#include "app/CommandLineHelp.h"

#include "app/MainWindow.h"
#include "model/AppConfig.h"
#include "platform/MachOCodeSigning.h"
#include "views/settings/SettingsView.h"

#include <QCommandLineParser>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The options QApplication takes out of the arguments with the value after them: its own, the window
// system's (xcb's among them, which Qt reads on that platform only) and the style's.
const QStringList qtOptionsWithValue = {u"platform"_s,
                                        u"platformpluginpath"_s,
                                        u"platformtheme"_s,
                                        u"plugin"_s,
                                        u"qwindowgeometry"_s,
                                        u"geometry"_s,
                                        u"qwindowtitle"_s,
                                        u"title"_s,
                                        u"qwindowicon"_s,
                                        u"icon"_s,
                                        u"session"_s,
                                        u"style"_s,
                                        u"stylesheet"_s,
                                        u"display"_s,
                                        u"name"_s,
                                        u"visual"_s};

} // namespace

std::optional<QString> CommandLineHelp::requestedText(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Shows which apps hold privacy permissions (camera, microphone, screen recording, files and more) "
        "on a Mac's system, read from a folder that holds its tree."_s);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption(
        {u"system-root"_s,
         u"The folder that stands for the Mac's \"/\" (default: $TESSIVO_SYSTEM_ROOT, else \"/\")."_s,
         u"DIR"_s});
    parser.addOption({u"home"_s,
                      u"The user's home folder on that system (default: $TESSIVO_HOME, else your own home "
                      "when the root is \"/\", otherwise /Users/ and your login name)."_s,
                      u"/Users/NAME"_s});
    parser.addOption({MachOCodeSigning::anchorsOption.mid(2).toString(),
                      u"SHA-256 fingerprints of the root certificates that count as Apple's, separated by "
                      "commas (default: Apple's roots)."_s,
                      u"SHA256[,SHA256...]"_s});
    // Qt's own options are single-dash words (-reverse, -platformtheme NAME): read as one option each, never
    // as a bundle of one-letter flags, in which any "h" or "v" would ask for the help or the version. Those
    // that take a value are known here, hidden, so that a value is never read as an option ("-qwindowtitle
    // -h"). The rest are unknown here and left to Qt.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QString &name : qtOptionsWithValue) {
        QCommandLineOption option(name, QString(), u"VALUE"_s);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    (void)parser.parse(arguments);
    if (parser.isSet(help) || parser.isSet(u"help-all"_s)) {
        // Qt names the program in the usage line only when an application object exists, and none does yet.
        QString text = parser.helpText();
        text.replace(u"<executable_name>"_s, arguments.value(0, u"tessivo"_s));
        return text;
    }
    if (parser.isSet(version)) {
        const QVariantMap info = AppConfig::infoDictionary();
        return MainWindow::titleFromInfo(info) + u' ' + SettingsView::versionText(info) + u'\n';
    }
    return std::nullopt;
}

bool CommandLineHelp::answer(int argc, char *argv[])
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    const std::optional<QString> text = requestedText(arguments);
    if (!text)
        return false;
    const QByteArray bytes = text->toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    return true;
}
