#pragma once

#include <QString>

namespace lns {

// The network database runs its statements on the connection handle of Qt's SQLite driver with
// the sqlite3_* functions this program links. Both must be one and the same SQLite library: a
// driver built with a copy of its own hands over a connection that another copy's code would
// corrupt or crash on.

// What an SQLite library says of itself.
struct SqliteLibrary
{
    QString version; // sqlite_version()
    QString sourceId; // sqlite_source_id()
    const void *vfs = nullptr; // its default VFS: one per copy of the library in the process
    QString vfsUnknown; // why the VFS could not be asked; empty when it was (or need not be)
};

// The library this program calls, and the one a connection of Qt's driver runs on (asked
// through the driver alone); an empty version when the driver cannot open a connection.
SqliteLibrary OwnSqliteLibrary();
SqliteLibrary DriverSqliteLibrary();

// What differs, as a text for the user; empty when `driver` is `own`.
QString SqliteLibraryMismatch(const SqliteLibrary &driver, const SqliteLibrary &own);

// Throws LnsError(Err::Database) with that text when the driver's library is not this program's
// (asked once per process; it also makes SQLite's process-wide settings first). Every program
// calls it at start-up, and every opening of a network database.
void CheckSqliteLibrary();

} // namespace lns
