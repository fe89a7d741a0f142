#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

class QFile;

namespace platform {

// What lies at a path that is no regular file, in the words of a refusal: "a named pipe (FIFO)",
// "a folder", "a socket", "a device", "a symbolic link", else "not a regular file".
QString FileKind(mode_t mode);

// What lies at `path`, looked at without opening it, as words after "it" when it is no regular
// file (a link followed and named): "is a named pipe (FIFO), not a regular file", "is a link to a
// folder, not a regular file", "is a link to nothing, not a regular file", "is a link that cannot
// be followed: <reason>". Empty for a regular file (a link to one) or nothing; `found`, when
// given, tells whether anything lies there.
QString NotARegularFileAt(const QString &path, bool *found = nullptr);

// A file a program finds for itself, read whole.
struct FileRead
{
    QByteArray bytes;
    mode_t type = 0; // what lies there (S_IFMT bits); 0 when nothing could be looked at
    QString cause; // empty when read: "it is a named pipe (FIFO), not a regular file" or the
                   // system's reason
    bool ok() const { return cause.isEmpty(); }
};

// Reads the file at `path` (a link followed) without waiting on it: opening a named pipe for
// reading waits for a writer, and one put where a file belongs would hold the program for good.
// What is opened is checked, so nothing put there meanwhile is read either; only a regular file
// is read.
FileRead ReadRegularFile(const QString &path);

// Opens the file at `path` for reading into `file` as ReadRegularFile does (a link followed,
// without waiting, only a regular file), for a reader that needs only a part of it. The result's
// `bytes` stay empty; `file` is open when it is ok().
FileRead OpenRegularFile(const QString &path, QFile &file);

} // namespace platform
