#pragma once

// What the fixtures of tests that run the plug-in share: the device interface file, the
// network's database files, and putting the plug-in's process-wide state back after a test.

#include "lns/ObjectServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

// The VARDEK device interface file the build copies beside the test programs.
inline QString VardekXifPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/devices/VARDEK.xif");
}

// Deletes the database of network `name` with its journal files.
inline void RemoveNetworkFiles(const QString &name)
{
    const QString base = QDir(lns::ObjectServer::DatabaseFolder()).filePath(name + ".sqlite");
    for (const char *suffix : { "", "-wal", "-shm" })
        QFile::remove(base + QLatin1String(suffix));
}
