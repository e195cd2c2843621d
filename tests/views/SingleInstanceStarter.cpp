// The start of a copy of the program on a data folder, alone, for tests that start several at once. It
// prints "ready" once it can start and starts when it reads a line; then it prints its outcome ("first",
// "handedOver" or "unreachable"), a tab and its message, on one line. A copy that hands over or cannot ends
// with the program's status; the copy that runs prints "activated" at each hand-over until it is ended.

#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

namespace {

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER\n", argv[0]);
        return 2;
    }
    SingleInstance instance(QString::fromLocal8Bit(argv[1]), QDBusConnection::sessionBus());
    instance.setActivationHandler([] { say("activated"); });
    say("ready");
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 2;
    const SingleInstance::Start start = instance.start();
    switch (start.outcome) {
    case SingleInstance::Outcome::handedOver:
        say("handedOver\t" + start.message.toUtf8());
        return 0;
    case SingleInstance::Outcome::unreachable:
        say("unreachable\t" + start.message.toUtf8());
        return 1;
    case SingleInstance::Outcome::first:
        break;
    }
    say("first\t" + start.message.toUtf8());
    return QCoreApplication::exec();
}
