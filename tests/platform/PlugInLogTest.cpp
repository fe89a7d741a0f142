#include "platform/PlugInLog.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Mode(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

void Write(const QString &path, const QByteArray &bytes, int mode = 0644)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace

// The log and its folders are the user's alone, whatever the umask, also where an earlier
// start made them open to others.
TEST(PlugInLog, TheFoldersAndTheLogArePrivate)
{
    const struct
    {
        const char *what;
        const char *state; // below the temporary folder
        std::function<void(const QString &)> before;
        QStringList folders; // made private, below the temporary folder
    } cases[] = {
        { "all made", "made/state", [](const QString &) {},
            { "made", "made/state", "made/state/vardek" } },
        { "made open before", "state",
            [](const QString &state) {
                ASSERT_TRUE(QDir().mkpath(state + "/vardek"));
                ::chmod(QFile::encodeName(state + "/vardek").constData(), 0755);
                Write(state + "/vardek/plugin.log", "earlier\n", 0644);
            },
            { "state/vardek" } },
    };
    const mode_t umask = ::umask(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temp;
        const QString state = temp.filePath(c.state);
        c.before(state);
        const ScopedEnv env("XDG_STATE_HOME", state);
        QString error;
        const int log = platform::OpenPlugInLog(error);
        EXPECT_GE(log, 0) << error.toStdString();
        if (log >= 0)
            ::close(log);
        for (const QString &folder : c.folders)
            EXPECT_EQ(Mode(temp.filePath(folder)), 0700) << folder.toStdString();
        EXPECT_EQ(Mode(state + "/vardek/plugin.log"), 0600);
        EXPECT_EQ(platform::PlugInLogPath(), state + "/vardek/plugin.log");
    }
    ::umask(umask);
}

// A folder that cannot be made is named with the system's cause (run as root, no mode stops a
// folder from being made: here a file or a link to nothing takes its place).
TEST(PlugInLog, AFolderThatCannotBeMadeIsNamedWithItsCause)
{
    const struct
    {
        const char *what;
        std::function<void(const QString &)> before;
        const char *folder;
    } cases[] = {
        { "a link to nothing",
            [](const QString &state) {
                ASSERT_TRUE(QDir().mkpath(state));
                ASSERT_TRUE(QFile::link(state + "/nowhere", state + "/vardek"));
            },
            "/vardek" },
        { "a file", [](const QString &state) { Write(state, "a file\n"); }, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temp;
        const QString state = temp.filePath("state");
        c.before(state);
        const ScopedEnv env("XDG_STATE_HOME", state);
        QString error;
        EXPECT_EQ(platform::OpenPlugInLog(error), -1);
        EXPECT_EQ(error,
            "cannot make the folder " + state + c.folder + ": "
                + QString::fromLocal8Bit(strerror(EEXIST)));
    }
}

// Something else than a regular file in the log's place is refused at once: a FIFO that nobody
// reads would hold the opening (and the host's open) for ever.
TEST(PlugInLog, WhatIsNotARegularFileIsRefusedAtOnce)
{
    const struct
    {
        const char *what;
        bool link; // the log is a link to the FIFO
        bool read; // something holds the FIFO open for reading
    } cases[] = { { "a FIFO nobody reads", false, false }, { "a FIFO being read", false, true },
        { "a link to a FIFO", true, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temp;
        const ScopedEnv env("XDG_STATE_HOME", temp.path());
        const QString path = platform::PlugInLogPath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        const QString fifo = c.link ? temp.filePath("fifo") : path;
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (c.link) {
            ASSERT_TRUE(QFile::link(fifo, path));
        }
        const int reader
            = c.read ? ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK) : -1;
        QString error;
        auto opening
            = std::async(std::launch::async, [&error] { return platform::OpenPlugInLog(error); });
        if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the opening waits for a reader";
            const int unblock = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
            opening.wait();
            ::close(unblock);
        }
        const int log = opening.get();
        if (reader >= 0)
            ::close(reader);
        if (log >= 0)
            ::close(log);
        EXPECT_EQ(log, -1);
        EXPECT_EQ(error, "cannot write the plug-in's log " + path + ": it is not a regular file");
    }
}

// A log beyond its bound is moved aside, replacing the one moved before, when the host opens it
// and when the plug-in has written past it; another process may have moved it first.
TEST(PlugInLog, ALogBeyondItsBoundIsMovedAside)
{
    QTemporaryDir temp;
    const ScopedEnv env("XDG_STATE_HOME", temp.path());
    const QString path = platform::PlugInLogPath();
    const QByteArray big(int(platform::kPlugInLogBound) + 1, 'x');
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));

    // At the host's opening; a log within the bound stays.
    Write(path, "within\n");
    QString error;
    int log = platform::OpenPlugInLog(error);
    ASSERT_GE(log, 0) << error.toStdString();
    ::close(log);
    EXPECT_EQ(Read(path), "within\n");
    EXPECT_FALSE(QFile::exists(path + ".1"));
    Write(path, big);
    Write(path + ".1", "older\n");
    log = platform::OpenPlugInLog(error);
    ASSERT_GE(log, 0) << error.toStdString();
    ::close(log);
    EXPECT_EQ(Read(path), "");
    EXPECT_TRUE(Read(path + ".1") == big);

    // As the plug-in writes it: its standard output and error go on in a new log.
    const struct
    {
        const char *what;
        bool movedByAnother;
    } cases[] = { { "moved here", false }, { "moved by another process", true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path + ".1");
        Write(path, big);
        const int written = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
        ASSERT_GE(written, 0);
        if (c.movedByAnother) {
            ASSERT_TRUE(QFile::rename(path, path + ".1"));
        }
        const int output = ::dup(STDOUT_FILENO), errors = ::dup(STDERR_FILENO);
        ::dup2(written, STDOUT_FILENO);
        ::dup2(written, STDERR_FILENO);
        ::close(written);
        platform::BoundPlugInLog();
        ::write(STDERR_FILENO, "after\n", 6);
        ::write(STDOUT_FILENO, "out\n", 4);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(errors, STDERR_FILENO);
        ::close(output);
        ::close(errors);
        EXPECT_EQ(Read(path), "after\nout\n");
        EXPECT_TRUE(Read(path + ".1") == big);
        EXPECT_EQ(Mode(path), 0600);
    }

    // Standard error that is not the log is left alone.
    const int output = ::dup(STDERR_FILENO);
    const QString other = temp.filePath("other.txt");
    Write(other, big);
    const int written = ::open(QFile::encodeName(other).constData(), O_WRONLY | O_APPEND);
    ::dup2(written, STDERR_FILENO);
    ::close(written);
    platform::BoundPlugInLog();
    ::write(STDERR_FILENO, "after\n", 6);
    ::dup2(output, STDERR_FILENO);
    ::close(output);
    EXPECT_EQ(Read(other).size(), big.size() + 6);
}
