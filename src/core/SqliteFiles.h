#pragma once

struct sqlite3;

/// How SQLite reaches the files of a database. SQLite opens a database, and its -wal, -shm and -journal
/// files beside it, itself and by path, so no check made before `sqlite3_open_v2` can keep it from a FIFO
/// put in place of one of them: its open would wait for a writer, and the reader with it. What SQLite may
/// write while it reads (its temporary files) is bounded here too.
namespace SqliteFiles {

/// From now on SQLite opens only regular files and folders (and /dev/null and /dev/urandom, which it uses
/// itself), never waiting: anything else (a FIFO, a socket, another device) fails to open, so the call
/// that needed it fails with SQLite's "unable to open" error. SQLite's writes count, from now on, against
/// the `WriteBound`s that live. Process-wide and lasting; the first call makes the change, so make it
/// before any other thread uses SQLite.
void openRegularFilesOnly();

/// Whether the last failure on `connection` came from such a refused file.
[[nodiscard]] bool refusedIrregularFile(sqlite3 *connection);

/// While it lives, SQLite's writes on the thread that made it may come to `bytes` in all; one past that
/// fails as on a full disk (SQLite's call fails with SQLITE_FULL). A connection that only reads writes
/// little but its temporary files, where it sorts rows that no index orders, so this bounds the disk that a
/// read can fill. Bounds that live at once on one thread each count the writes made while they live,
/// whatever order they end in. Takes effect only after `openRegularFilesOnly`.
class WriteBound final
{
public:
    explicit WriteBound(long long bytes);
    /// On the thread that made it.
    ~WriteBound();
    WriteBound(const WriteBound &) = delete;
    WriteBound &operator=(const WriteBound &) = delete;

    /// Whether a write was refused for going past the bound.
    [[nodiscard]] bool wasMet() const { return m_met; }

private:
    friend struct WriteCounting;
    long long m_left;
    bool m_met = false;
    // The thread's bounds made before and after this one that still live.
    WriteBound *m_outer;
    WriteBound *m_inner = nullptr;
};

} // namespace SqliteFiles
