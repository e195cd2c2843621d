#include "FileOpenCounter.h"
#include "InotifyEvents.h"

#include <QFile>

#include <unistd.h>

FileOpenCounter::FileOpenCounter(const QStringList &localPaths)
    : m_descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_descriptor < 0)
        qFatal("inotify is not available");
    for (const QString &path : localPaths) {
        // Closes are watched too: the kernel merges an event into an identical one just before it, so two
        // opens in a row would count once, while open and close alternate.
        const int watch = inotify_add_watch(m_descriptor, QFile::encodeName(path).constData(),
                                            IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE);
        if (watch < 0)
            qFatal("cannot watch %s", qPrintable(path));
        m_paths.insert(watch, path);
    }
}

FileOpenCounter::~FileOpenCounter()
{
    ::close(m_descriptor);
}

QHash<QString, int> FileOpenCounter::take()
{
    QHash<QString, int> opens;
    for (const QString &path : std::as_const(m_paths))
        opens.insert(path, 0);
    const bool complete = drainInotifyEvents(m_descriptor, [&](const inotify_event &event) {
        if ((event.mask & IN_OPEN) && m_paths.contains(event.wd))
            ++opens[m_paths.value(event.wd)];
    });
    if (!complete)
        qFatal("too many file events to count");
    return opens;
}
