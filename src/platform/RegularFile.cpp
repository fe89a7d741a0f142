/*
 * Looks at what lies at a path and opens it only when it is a regular file, so a reader never
 * waits on a named pipe or reads a device. OpenRegularFile opens without blocking, checks the
 * opened descriptor and hands it to a QFile; ReadRegularFile builds on it to read the file whole.
 * FileKind supplies the words for both the refusals and NotARegularFileAt. Failures come back as
 * text in FileRead::cause, never as exceptions.
 */
#include "platform/RegularFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString FileKind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    return QStringLiteral("not a regular file");
}

QString NotARegularFileAt(const QString &path, bool *found)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status = {};
    // lstat comes first, so a link to nothing still counts as found; stat below then follows a
    // link to say what it leads to.
    const bool there = ::lstat(native.constData(), &status) == 0;
    if (found)
        *found = there;
    if (!there)
        return {};
    const bool link = S_ISLNK(status.st_mode);
    if (link && ::stat(native.constData(), &status) != 0) {
        const int error = errno;
        return error == ENOENT ? QStringLiteral("is a link to nothing, not a regular file")
                               : QStringLiteral("is a link that cannot be followed: %1")
                                     .arg(QString::fromLocal8Bit(::strerror(error)));
    }
    if (S_ISREG(status.st_mode))
        return {};
    return QStringLiteral("is %1%2, not a regular file")
        .arg(link ? QStringLiteral("a link to ") : QString(), FileKind(status.st_mode));
}

FileRead OpenRegularFile(const QString &path, QFile &file)
{
    FileRead read;
    const QByteArray native = QFile::encodeName(path);
    const auto notAFile = [&read] {
        read.cause = QStringLiteral("it is %1, not a regular file").arg(FileKind(read.type));
    };
    struct stat status = {};
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer, and O_CLOEXEC keeps the
    // descriptor from child processes.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A socket cannot be opened at all: what it is says more than the system's reason.
        const int error = errno;
        // This stat serves only to name what lies there. errno was saved before it because stat
        // may change errno. When stat fails too, type stays 0 and the open's own reason is given.
        if (::stat(native.constData(), &status) == 0)
            read.type = status.st_mode & S_IFMT;
        if (read.type != 0 && !S_ISREG(read.type))
            notAFile();
        else
            read.cause = QString::fromLocal8Bit(::strerror(error));
        return read;
    }
    // fstat looks at the descriptor rather than the path, so something swapped in after the open
    // is judged as what was opened.
    if (::fstat(fd, &status) != 0) {
        read.cause = QString::fromLocal8Bit(::strerror(errno));
        ::close(fd);
        return read;
    }
    read.type = status.st_mode & S_IFMT;
    if (!S_ISREG(read.type)) {
        ::close(fd);
        notAFile();
        return read;
    }
    // With AutoCloseHandle the QFile owns the descriptor once it is open.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        read.cause = file.errorString();
    }
    return read;
}

FileRead ReadRegularFile(const QString &path)
{
    QFile file;
    FileRead read = OpenRegularFile(path, file);
    if (!read.ok())
        return read;
    read.bytes = file.readAll();
    // On a read error the bytes are dropped, so a result is never partly read and not ok() at
    // once.
    if (file.error() != QFileDevice::NoError) {
        read.cause = file.errorString();
        read.bytes.clear();
    }
    return read;
}

} // namespace platform
