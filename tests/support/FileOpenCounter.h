#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

/// Counts the opens of files as the kernel reports them (inotify): every open by any reader, in any
/// thread, whatever way it takes to the file. Opens of one file that overlap in time may count as one.
class FileOpenCounter final
{
public:
    /// Starts counting the opens of the local files `localPaths`; aborts the test program when it cannot.
    explicit FileOpenCounter(const QStringList &localPaths);
    ~FileOpenCounter();
    FileOpenCounter(const FileOpenCounter &) = delete;
    FileOpenCounter &operator=(const FileOpenCounter &) = delete;

    /// The opens of each file (by local path, 0 for one not opened) since the counter started or since
    /// the last call.
    [[nodiscard]] QHash<QString, int> take();

private:
    int m_descriptor = -1;
    QHash<int, QString> m_paths; ///< by watch
};
