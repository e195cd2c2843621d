#pragma once

struct sqlite3;

/// How SQLite reaches the files of a database. SQLite opens a database, and its -wal, -shm and -journal
/// files beside it, itself and by path, so no check made before `sqlite3_open_v2` can keep it from a FIFO
/// put in place of one of them: its open would wait for a writer, and the reader with it.
namespace SqliteFiles {

/// From now on SQLite opens only regular files and folders (and /dev/null and /dev/urandom, which it uses
/// itself), never waiting: anything else (a FIFO, a socket, another device) fails to open, so the call
/// that needed it fails with SQLite's "unable to open" error. Process-wide and lasting; the first call
/// makes the change, so make it before any other thread uses SQLite.
void openRegularFilesOnly();

/// Whether the last failure on `connection` came from such a refused file.
[[nodiscard]] bool refusedIrregularFile(sqlite3 *connection);

} // namespace SqliteFiles
