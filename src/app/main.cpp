#include "app/ApplicationServices.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/UserSettings.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    prepareApplication(application);

    const Result<StartOptions> options = StartOptions::fromArguments(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(stderr, "tessivo: %s\n", qPrintable(options.error()));
        return 2;
    }
    if (const std::optional<QString> problem = settingsFileProblem(options->root))
        std::fprintf(stderr, "tessivo: %s\n", qPrintable(*problem));
    ApplicationSession session = ApplicationSession::ofProgram(options->root);
    // Before anything reads the data folder: a copy already running on it keeps it, and this one ends.
    SingleInstance instance(session.dataFolder, session.bus);
    const SingleInstance::Start start = instance.start();
    if (!start.message.isEmpty())
        std::fprintf(stderr, "tessivo: %s\n", qPrintable(start.message));
    if (start.outcome == SingleInstance::Outcome::handedOver)
        return 0;
    if (start.outcome == SingleInstance::Outcome::unreachable)
        return 1;

    // This machine's implementations; everything below the model sees only their interfaces.
    const ApplicationServices services(*options, std::move(session));

    MainWindow window(services.model(), services.title());
    instance.setActivationHandler([&window] { window.bringToFront(); });
    window.show();
    return QApplication::exec();
}
