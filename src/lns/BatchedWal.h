#pragma once

#include <QtGlobal>

struct sqlite3_file;

namespace lns {

// The name of an SQLite VFS that hands everything to the system's default one, except that the
// frames of one commit reach the write-ahead log in one write instead of two per page (frame
// header, page). On a machine where a system call is dear this is most of a small commit's cost.
//
// The frames are held only until the commit's last page (a frame header with a database size is
// a commit frame, as the WAL file format defines it) and written before it returns, so a failed
// write fails the commit. Any other use of the log (a read, a sync, its size, a write elsewhere)
// and the barrier before a commit is published write what is held first: no other connection or
// process can see a commit whose frames are not in the file. The file is the same as without it,
// so a process using the default VFS shares the database with one using this.
//
// Registered on first use; the database is opened as "file:<path>?vfs=<name>".
const char *BatchedWalVfs();

// The VFS also keeps, for a database file opened through it, the log index header as the
// connection last let go of the write lock (the end of its write transaction): while the header
// is still that, nothing was committed since by anyone. WriteLockReleases counts those moments.
quint64 WriteLockReleases(sqlite3_file *database);
bool UnchangedSinceWriteLockRelease(sqlite3_file *database);

} // namespace lns
