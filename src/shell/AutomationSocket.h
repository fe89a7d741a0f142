#pragma once

// The automation socket's name and limits, header-only and widget-free: `lns-host` includes it
// without the plug-in's libraries.

#include "platform/Registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sys/un.h>
#include <unistd.h>

namespace shell {

// "<ProgID>-<uid>-<installation>" in $XDG_RUNTIME_DIR (private to the user), else in the
// temporary folder. <installation> is a digest of the registry file's path: each installation
// (registry, and the LonWorks folder it names) has a plug-in of its own, and a host reaches only
// the plug-in of its own installation.
inline QString AutomationSocketName()
{
    const QByteArray registry
        = QDir::cleanPath(QFileInfo(platform::Registry::filePath()).absoluteFilePath()).toUtf8();
    const QString installation = QString::fromLatin1(
        QCryptographicHash::hash(registry, QCryptographicHash::Sha256).toHex().left(16));
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QStringLiteral("%1/QTV52804.LNSPlugInAPI-%2-%3")
        .arg(folder)
        .arg(getuid())
        .arg(installation);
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
