#pragma once

// The automation socket's name and limits, header-only and widget-free: `lns-host` includes it
// without the plug-in's libraries.

#include "platform/Registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace shell {

// The folder of the socket: $XDG_RUNTIME_DIR (the user's own), else "vardek-<uid>" in the
// temporary folder, made by the plug-in. The temporary folder itself is everybody's: a name
// there could be taken by another user's socket.
inline QString AutomationSocketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime;
    return QStringLiteral("%1/vardek-%2").arg(QDir::tempPath()).arg(getuid());
}

// "<ProgID>-<uid>-<installation>" in AutomationSocketFolder(). <installation> is a digest of the
// registry file's path: each installation (registry, and the LonWorks folder it names) has a
// plug-in of its own, and a host reaches only the plug-in of its own installation.
inline QString AutomationSocketName()
{
    const QByteArray registry
        = QDir::cleanPath(QFileInfo(platform::Registry::filePath()).absoluteFilePath()).toUtf8();
    const QString installation = QString::fromLatin1(
        QCryptographicHash::hash(registry, QCryptographicHash::Sha256).toHex().left(16));
    return QStringLiteral("%1/QTV52804.LNSPlugInAPI-%2-%3")
        .arg(AutomationSocketFolder())
        .arg(getuid())
        .arg(installation);
}

// Why the folder that holds the socket `name` is not this user's own ("" when it is). Only a
// folder of the user's, 0700, keeps another user from putting a socket of theirs in the
// plug-in's place. A link in its place is refused, as whoever wrote it may turn it elsewhere;
// $XDG_RUNTIME_DIR is taken as the session names it. With `make` a missing folder is made
// (0700, whatever the umask); without, a missing one is no problem: nothing listens there.
inline QString SocketFolderProblem(const QString &name, bool make)
{
    const QString folder = QFileInfo(name).path();
    const QByteArray path = QFile::encodeName(folder);
    if (make && ::mkdir(path.constData(), 0700) == 0)
        ::chmod(path.constData(), 0700);
    const bool runtime = folder == qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat info = {};
    if ((runtime ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info)) != 0) {
        const int cause = errno;
        if (cause == ENOENT && !make)
            return {};
        return QStringLiteral("cannot use the folder %1 for the plug-in's socket: %2")
            .arg(folder, QString::fromLocal8Bit(strerror(cause)));
    }
    QString why;
    if (S_ISLNK(info.st_mode))
        why = QStringLiteral("it is a symbolic link");
    else if (!S_ISDIR(info.st_mode))
        why = QStringLiteral("it is not a folder");
    else if (info.st_uid != getuid())
        why = QStringLiteral("it belongs to user id %1, not to this user (%2)")
                  .arg(info.st_uid)
                  .arg(getuid());
    else if ((info.st_mode & 0777) != 0700)
        why = QStringLiteral("its mode is %1, not 0700").arg(info.st_mode & 0777, 4, 8, QChar('0'));
    if (why.isEmpty())
        return {};
    return QStringLiteral("the folder %1 of the plug-in's socket is not this user's own (%2): "
                          "refused, as another user could stand in for the plug-in there")
        .arg(folder, why);
}

// Why `name` cannot be the path of a local socket ("" when it can): a socket's address holds its
// path and a terminating zero, and Qt's local sockets keep one byte more, so a path takes at
// most sizeof(sockaddr_un::sun_path) - 2 bytes (106).
inline QString SocketPathProblem(const QString &name)
{
    constexpr qsizetype most = sizeof(sockaddr_un::sun_path) - 2;
    const qsizetype size = QFile::encodeName(name).size();
    if (size <= most)
        return {};
    const bool runtime = !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR");
    return QStringLiteral("the socket path %1 is %2 bytes long, but the system takes at most %3: "
                          "set %4 to a shorter folder")
        .arg(name)
        .arg(size)
        .arg(most)
        .arg(runtime ? QStringLiteral("XDG_RUNTIME_DIR") : QStringLiteral("TMPDIR"));
}

// Descriptors a plug-in needs free to serve a host: its connection, a network database with its
// log files, the window system's and the event loop's, with room to spare.
inline constexpr int kDescriptorsToServe = 32;

} // namespace shell
