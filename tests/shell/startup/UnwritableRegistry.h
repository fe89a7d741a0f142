#pragma once

#include "platform/Registry.h"
#include "shell/RegistryRegistration.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Registry files that "/regplugin" and "/deregplugin" cannot write, as an installation may meet
// them (left so by another program or another user).
struct UnwritableRegistry
{
    const char *what;
    // Makes the state in `folder` (empty, the test's own) and gives the registry file's path, ""
    // when it could not.
    std::function<QString(const QString &folder)> make;
    // The registry can be read: it holds the plug-in's entry and the LonWorks folder, so the
    // networks can be found.
    bool holdsEntry;
    // What its lock file is, in the words of the refusal, where that keeps it from being written.
    const char *lockIs = nullptr;
};

// The registry file in `folder`, holding the plug-in's entry (as "/regplugin" writes it) and, as
// an installation's does, the LonWorks folder ($LONWORKS_PATH).
inline QString RegistryWithEntry(const QString &folder)
{
    const QString path = QDir(folder).filePath("registry.ini");
    const ScopedEnv registry("LONWORKS_REGISTRY", path);
    return shell::RegisterPlugInInRegistry(false) && !platform::LonWorksPath().isEmpty()
        ? path
        : QString();
}

inline bool MakePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// The states this user can make. Of mode 444 and another owner, a registry is made by the tests
// that can run a program as another user; a user's own file of mode 444 stands in for it where
// the user is not root (root may write any file).
inline QList<UnwritableRegistry> UnwritableRegistries()
{
    const auto registry
        = [](const QString &folder) { return QDir(folder).filePath("registry.ini"); };
    QList<UnwritableRegistry> states = {
        { "a named pipe",
            [=](const QString &folder) {
                return MakePipe(registry(folder)) ? registry(folder) : QString();
            },
            false },
        { "a folder",
            [=](const QString &folder) {
                return QDir().mkdir(registry(folder)) ? registry(folder) : QString();
            },
            false },
        { "a link to a named pipe",
            [=](const QString &folder) {
                const QString pipe = QDir(folder).filePath("pipe");
                return MakePipe(pipe) && QFile::link(pipe, registry(folder)) ? registry(folder)
                                                                             : QString();
            },
            false },
        { "in a folder that is a file",
            [](const QString &folder) {
                QFile file(QDir(folder).filePath("file"));
                return file.open(QIODevice::WriteOnly) ? file.fileName() + "/registry.ini"
                                                       : QString();
            },
            false },
        { "with a lock file that is a named pipe",
            [](const QString &folder) {
                const QString path = RegistryWithEntry(folder);
                return !path.isEmpty() && MakePipe(path + ".lock") ? path : QString();
            },
            true, "a named pipe (FIFO)" },
        { "with a lock file that is a folder",
            [](const QString &folder) {
                const QString path = RegistryWithEntry(folder);
                return !path.isEmpty() && QDir().mkdir(path + ".lock") ? path : QString();
            },
            true, "a folder" },
        { "with a lock file that is a link to a named pipe",
            [](const QString &folder) {
                const QString path = RegistryWithEntry(folder);
                const QString pipe = QDir(folder).filePath("pipe");
                return !path.isEmpty() && MakePipe(pipe) && QFile::link(pipe, path + ".lock")
                    ? path
                    : QString();
            },
            true, "a link to a named pipe (FIFO)" },
        { "with a lock file that is a link to nothing",
            [](const QString &folder) {
                const QString path = RegistryWithEntry(folder);
                return !path.isEmpty()
                        && QFile::link(QDir(folder).filePath("nothing"), path + ".lock")
                    ? path
                    : QString();
            },
            true, "a link to nothing" },
    };
    if (::geteuid() != 0)
        states.append({ "of mode 444",
            [](const QString &folder) {
                const QString path = RegistryWithEntry(folder);
                return !path.isEmpty() && ::chmod(QFile::encodeName(path).constData(), 0444) == 0
                    ? path
                    : QString();
            },
            true });
    return states;
}

// What a switch said (its error output, or its warnings) while the registry at `path` was in
// `state`: that the plug-in could not be `change` ("registered", "deregistered"), once; where the
// registry can be read, its one refusal, which names the lock file and what it is where that is
// what keeps it from being written.
inline void ExpectFailureSaidOnce(const UnwritableRegistry &state, const QString &path,
    const QString &change, const QString &said)
{
    EXPECT_EQ(
        said.count(QString("The plug-in could not be %1: %2 can't be written.").arg(change, path)),
        1)
        << said.toStdString();
    if (state.holdsEntry) {
        EXPECT_EQ(said.count("Registry " + path + ": "), 1) << said.toStdString();
    }
    if (state.lockIs) {
        EXPECT_TRUE(said.contains(
            QString("Registry %1: cannot lock it: its lock file %1.lock is %2, not a regular file")
                .arg(path, state.lockIs)))
            << said.toStdString();
    }
}
