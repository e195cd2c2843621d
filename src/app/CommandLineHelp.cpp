#include "app/CommandLineHelp.h"

#include "app/MainWindow.h"
#include "model/AppConfig.h"
#include "platform/MachOCodeSigning.h"
#include "views/settings/SettingsView.h"

#include <QCommandLineParser>

#include <cstdio>

using namespace Qt::StringLiterals;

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
    // Qt's own options (-platform, -style, ...) are unknown here: the help and version flags still count.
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
