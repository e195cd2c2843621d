#include "FileOpenCounter.h"

#include <QFile>

#include <array>
#include <cerrno>

#include <sys/inotify.h>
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
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t read = ::read(m_descriptor, buffer.data(), buffer.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        for (ssize_t at = 0; at < read;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + at);
            if (event->mask & IN_Q_OVERFLOW)
                qFatal("too many file events to count");
            if ((event->mask & IN_OPEN) && m_paths.contains(event->wd))
                ++opens[m_paths.value(event->wd)];
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return opens;
}
