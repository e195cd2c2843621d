#include "app/ApplicationServices.h"
#include "app/CommandLineHelp.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/UserSettings.h"
#include "core/TCCScanner.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// How long quitting waits for background work that is still running; a scan ends well within it.
constexpr auto backgroundWorkWait = std::chrono::seconds(2);

} // namespace

int main(int argc, char *argv[])
{
    // Before the window system is reached: the options and the version need no display.
    if (CommandLineHelp::answer(argc, argv))
        return 0;
    QApplication application(argc, argv);
    prepareApplication(application);

    const Result<StartOptions> options = StartOptions::fromArguments(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(stderr, "tessivo: %s\n", qPrintable(options.error()));
        return 2;
    }
    if (const std::optional<QString> problem = dataFolderProblem(options->root)) {
        std::fprintf(stderr, "tessivo: %s\n", qPrintable(*problem));
        return 1;
    }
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
    ApplicationServices services(*options, std::move(session));

    MainWindow window(services.model(), services.title());
    instance.setActivationHandler([&window] { window.bringToFront(); });
    window.show();
    const int status = QApplication::exec();
    // Work stuck in a read that never returns (a file on a hung network file system) would hold the process
    // for ever while the services wait for it. What the user changed was saved as it changed, so the process
    // then ends without unwinding, once the data folder is given up. A held scan's private copies would
    // outlive the process: they go first, while the folder is still this copy's.
    if (!services.stopBackgroundWork(backgroundWorkWait)) {
        TCCScanner::removePrivateCopies();
        instance.release();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
