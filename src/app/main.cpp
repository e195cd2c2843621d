#include "app/ApplicationServices.h"
#include "app/MainWindow.h"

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
    // This machine's implementations; everything below the model sees only their interfaces.
    const ApplicationServices services(*options, ApplicationSession::ofProgram(options->root));

    MainWindow window(services.model(), services.title());
    window.show();
    return QApplication::exec();
}
