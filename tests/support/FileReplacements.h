#pragma once

#include "InotifyEvents.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>

#include <unistd.h>

/// Counts how often each file of a folder is put in place from now on: created there, or renamed onto its
/// name, as every atomic save does once. The kernel queues the folder's events (inotify) while the code under
/// test runs; `count` reads them afterwards, so nothing depends on timing.
class FileReplacements
{
public:
    explicit FileReplacements(const QString &folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch =
                ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~FileReplacements()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileReplacements(const FileReplacements &) = delete;
    FileReplacements &operator=(const FileReplacements &) = delete;

    [[nodiscard]] bool holds() const { return m_watch >= 0; }

    /// How often the file `name` was put in place since the start; -1 when the kernel dropped events.
    [[nodiscard]] int count(const QString &name)
    {
        drain();
        return m_overflowed ? -1 : m_counts.value(name);
    }

private:
    void drain()
    {
        if (!drainInotifyEvents(m_fd, [this](const inotify_event &event) {
                if (event.len > 0)
                    ++m_counts[QFile::decodeName(event.name)];
            }))
            m_overflowed = true;
    }

    int m_fd = -1;
    int m_watch = -1;
    QHash<QString, int> m_counts;
    bool m_overflowed = false;
};
