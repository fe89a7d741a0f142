#include "platform/Settings.h"

#include "platform/VbError.h"
#include "support/KernelWaits.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace platform;

namespace {

class Settings : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    ScopedEnv m_config { "XDG_CONFIG_HOME", m_dir.path() };
};

} // namespace

TEST_F(Settings, LiveInTheApplicationsIniFileUnderTheConfigFolder)
{
    EXPECT_EQ(SettingsFilePath(), m_dir.filePath("vardek/vardek-plugin.ini"));
    SaveSetting("Optionen", "DestColWidth3", "1200");
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[Optionen]")) << text.constData();
    EXPECT_TRUE(text.contains("\nDestColWidth3=1200")) << text.constData();
}

TEST_F(Settings, AbsentKeysGiveTheDefault)
{
    EXPECT_EQ(GetSetting("Optionen", "Language"), QString());
    EXPECT_EQ(GetSetting("Optionen", "Language", "0"), "0");
    SaveSetting("Optionen", "Language", "1");
    EXPECT_EQ(GetSetting("Optionen", "MsgIfCommFailure", "1"), "1");
    EXPECT_EQ(GetSetting("Other", "Language", "x"), "x");
    // An empty value is a value.
    SaveSetting("Optionen", "ConfigFolder", "");
    EXPECT_EQ(GetSetting("Optionen", "ConfigFolder", "x"), "");
}

TEST_F(Settings, KeysAndValuesRoundTripExactly)
{
    const struct
    {
        const char *section;
        const char *key;
        QString value;
    } cases[] = {
        { "Optionen", "Language", "1" },
        { "Optionen", "MsgIfCommFailure", "0" },
        { "Optionen", "DestColWidth3", "1500" },
        { "Optionen", "ConfigFolder", "C:\\Daten\\Konfig\\" },
        { "Optionen", "JvdFolder", "/home/user/Verschattung/" },
        { "Optionen", "a/b", "slash" },
        { "Optionen", "a\\b", "backslash" },
        { "Optionen", "a%2Fb", "percent" },
        { "Optionen", "List", "1,2,3" },
        { "Optionen", "Lines", "one\ntwo\r\n" },
        { "Optionen", "At", "@Variant(x)" },
        { "Optionen", "Umlaut", QStringLiteral("Grüße €") },
        { "General", "Key", "in a section named General" },
        { "Sec/tion", "Key", "section with a slash" },
    };
    for (const auto &c : cases)
        SaveSetting(c.section, c.key, c.value);
    for (const auto &c : cases)
        EXPECT_EQ(GetSetting(c.section, c.key, "<absent>"), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(GetSetting("Optionen", "a", "<absent>"), "<absent>");
    EXPECT_EQ(GetSetting("Sec", "tion/Key", "<absent>"), "<absent>");
}

TEST_F(Settings, NamesMatchWithoutRegardToCaseAndKeepTheirFirstSpelling)
{
    SaveSetting("Optionen", "Language", "1");
    EXPECT_EQ(GetSetting("OPTIONEN", "language"), "1");
    SaveSetting("optionen", "LANGUAGE", "2");
    EXPECT_EQ(GetSetting("Optionen", "Language"), "2");

    QSettings raw(SettingsFilePath(), QSettings::IniFormat);
    EXPECT_EQ(raw.childGroups(), QStringList { "Optionen" });
    raw.beginGroup("Optionen");
    EXPECT_EQ(raw.childKeys(), QStringList { "Language" });
}

TEST_F(Settings, WritesAreVisibleAtOnceInBothDirections)
{
    SaveSetting("Optionen", "JvdFolder", "/a/");
    // Another process reading the file.
    EXPECT_EQ(
        QSettings(SettingsFilePath(), QSettings::IniFormat).value("Optionen/JvdFolder"), "/a/");
    {
        QSettings other(SettingsFilePath(), QSettings::IniFormat);
        other.setValue("Optionen/JvdFolder", "/b/");
    }
    EXPECT_EQ(GetSetting("Optionen", "JvdFolder"), "/b/");
}

TEST_F(Settings, DeleteRemovesOnlyThatKey)
{
    SaveSetting("Optionen", "DestColWidth1", "10");
    SaveSetting("Optionen", "DestColWidth2", "20");
    DeleteSetting("Optionen", "destcolwidth1");
    DeleteSetting("Optionen", "NeverSaved");
    EXPECT_EQ(GetSetting("Optionen", "DestColWidth1", "gone"), "gone");
    EXPECT_EQ(GetSetting("Optionen", "DestColWidth2"), "20");
}

TEST_F(Settings, EmptyNamesRaiseInvalidArgument)
{
    for (const auto &[section, key] : { std::pair { "", "Key" }, std::pair { "Optionen", "" } }) {
        try {
            SaveSetting(section, key, "x");
            ADD_FAILURE() << "no error for [" << section << "] " << key;
        } catch (const VbError &e) {
            EXPECT_EQ(e.number(), 5);
        }
        EXPECT_THROW(GetSetting(section, key), VbError);
        EXPECT_THROW(DeleteSetting(section, key), VbError);
    }
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
}

namespace {

bool IsRoot()
{
    return ::geteuid() == 0;
}

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

bool MakeFifo(const QString &path)
{
    return ::mkfifo(Native(path).constData(), 0600) == 0;
}

// An empty lock as a process killed while it wrote leaves it, an hour old: Qt takes it for stale.
bool MakeOldLock(const QString &path)
{
    QFile lock(path);
    if (!lock.open(QIODevice::WriteOnly))
        return false;
    lock.close();
    const timeval hourAgo[2] = { { ::time(nullptr) - 3600, 0 }, { ::time(nullptr) - 3600, 0 } };
    return ::utimes(Native(path).constData(), hourAgo) == 0;
}

// Takes away what was made at `path`, so that a call waiting on it goes on: a named pipe (also
// through a link) gets a writer that ends at once, a folder or a link goes.
void Clear(const QString &path)
{
    ReleaseWaitOn(path, true);
}

// The settings file's own text, read past QSettings.
QByteArray FileText()
{
    QFile file(SettingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Something else than a file where the settings or their lock belong (another program's named
// pipe, a folder, a link to nothing): every call goes on at once, the log names it once, nothing
// is written to the file nor into what lies there, and a write says why it did not store. Opening
// the pipe would wait for a writer for good, a sync would write into it, and the lock QSettings
// takes at every write waits for good on a pipe, a folder or a link to nothing. With the file in
// place, the settings read as stored; without it, the defaults stand.
TEST_F(Settings, AFileOrLockThatIsNoFileIsNeverWaitedOnNorWritten)
{
    const QString path = SettingsFilePath();
    const QString lock = SettingsLockPath();
    const QString folder = QFileInfo(path).path();
    const QString elsewhere = m_dir.filePath("elsewhere");
    const QString fileWords = "; the settings keep their defaults and nothing is written to it";
    const QString lockWords
        = "; the settings " + path + " are read, but nothing is written to them";
    const struct
    {
        const char *what;
        std::function<bool()> make;
        QString made; // what the calls could wait on
        QString warning; // the log's one line
        QString cause; // of the writes
        bool fileStays; // the settings file is in place and read
    } cases[] = {
        { "a named pipe in the file's place", [&] { return MakeFifo(path); }, path,
            path + ": it is a named pipe (FIFO), not a regular file" + fileWords,
            "it is a named pipe (FIFO), not a regular file", false },
        { "a folder in the file's place", [&] { return QDir().mkdir(path); }, path,
            path + ": it is a folder, not a regular file" + fileWords,
            "it is a folder, not a regular file", false },
        { "a named pipe as the lock", [&] { return MakeFifo(lock); }, lock,
            lock + ": it is a named pipe (FIFO), not a regular file" + lockWords,
            "its lock file " + lock + " is a named pipe (FIFO), not a regular file", true },
        { "a folder as the lock", [&] { return QDir().mkdir(lock); }, lock,
            lock + ": it is a folder, not a regular file" + lockWords,
            "its lock file " + lock + " is a folder, not a regular file", true },
        { "a link to nothing as the lock",
            [&] { return QFile::link(m_dir.filePath("nowhere"), lock); }, lock,
            lock + ": it is a link to nothing, not a regular file" + lockWords,
            "its lock file " + lock + " is a link to nothing, not a regular file", true },
        { "a link to a named pipe as the lock",
            [&] { return MakeFifo(elsewhere) && QFile::link(elsewhere, lock); }, lock,
            lock + ": it is a link to a named pipe (FIFO), not a regular file" + lockWords,
            "its lock file " + lock + " is a link to a named pipe (FIFO), not a regular file",
            true },
        // Qt clears an old lock under a lock of its own beside it.
        { "a named pipe as the lock that clears an old lock",
            [&] { return MakeOldLock(lock) && MakeFifo(lock + ".rmlock"); }, lock + ".rmlock",
            lock + ".rmlock: it is a named pipe (FIFO), not a regular file" + lockWords,
            "its lock file " + lock + ".rmlock is a named pipe (FIFO), not a regular file", true },
        // Root may write any file: only a user's process meets a lock it cannot clear.
        { "an old lock the user may not write",
            [&] { return !IsRoot() && MakeOldLock(lock) && ::chmod(Native(lock), 0444) == 0; },
            lock, lock + ": it cannot be cleared: Permission denied" + lockWords,
            "its lock file " + lock + " cannot be cleared: Permission denied", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder));
        QFile::remove(elsewhere);
        if (c.fileStays) {
            ASSERT_TRUE(SaveSetting("Optionen", "Language", "2").stored());
            ASSERT_TRUE(SaveSetting("Optionen", "DestColWidth1", "1200").stored());
        }
        const QByteArray text = c.fileStays ? FileText() : QByteArray();
        if (!c.make()) {
            EXPECT_TRUE(IsRoot() && QString(c.what).contains("may not write"));
            continue;
        }
        // A reader of a pipe keeps whatever is written into it, to be seen below.
        struct stat status = {};
        const bool pipe
            = ::stat(Native(c.made).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
        const int reader
            = pipe ? ::open(Native(c.made).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        // A call that waits on what was made is seen waiting and fails the case; what it waits
        // on goes, so that it ends before the next case.
        QString language, width, again;
        SettingsWrite saved, deleted;
        WarningCapture warnings;
        const QStringList waits = CallWatchingForWaits(
            [&] {
                language = GetSetting("Optionen", "Language", "0");
                saved = SaveSetting("Optionen", "Language", "1");
                deleted = DeleteSetting("Optionen", "DestColWidth1");
                width = GetSetting("Optionen", "DestColWidth1", "1500");
                again = GetSetting("Optionen", "Language", "0");
            },
            [&] { Clear(c.made); });
        EXPECT_TRUE(waits.isEmpty()) << "the settings wait on " << c.made.toStdString() << ": "
                                     << waits.join("; ").toStdString();
        EXPECT_EQ(language, c.fileStays ? "2" : "0");
        EXPECT_EQ(again, language);
        EXPECT_EQ(width, c.fileStays ? "1200" : "1500");
        EXPECT_FALSE(saved.stored());
        EXPECT_EQ(saved.cause, c.cause);
        EXPECT_EQ(deleted.cause, c.cause);
        EXPECT_EQ(warnings.messages(), QStringList { "Settings: " + c.warning });
        if (c.fileStays) {
            EXPECT_EQ(FileText(), text);
        }
        const QFileInfo left(c.made);
        if (pipe) {
            char byte = 0;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "written into the pipe";
            ::close(reader);
            EXPECT_TRUE(left.exists() && !left.isFile() && !left.isDir()) << "the pipe is gone";
        } else if (left.isDir()) {
            EXPECT_TRUE(QDir(c.made).isEmpty());
        } else {
            EXPECT_TRUE(left.isSymLink() || left.isFile()) << "the lock is gone";
        }
        Clear(c.made);
    }
}

// A lock that a process killed while it wrote left behind, empty and old, is cleared as the next
// write takes it, and the setting is stored.
TEST_F(Settings, AnOldLockAKilledProcessLeftIsClearedAndTheSettingStored)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsFilePath()).path()));
    ASSERT_TRUE(MakeOldLock(SettingsLockPath()));
    WarningCapture warnings;
    const SettingsWrite write = SaveSetting("Optionen", "Language", "1");
    EXPECT_TRUE(write.stored()) << write.cause.toStdString();
    EXPECT_EQ(GetSetting("Optionen", "Language"), "1");
    EXPECT_TRUE(FileText().contains("Language=1")) << FileText().constData();
    EXPECT_FALSE(QFileInfo::exists(SettingsLockPath()));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

// A write the file does not take says why, and leaves what the settings read as it was: also in
// this process, where QSettings keeps what it could not write for the next reader and writer.
// Root writes a read-only file, so only a user's process meets those cases.
TEST_F(Settings, AWriteThatDoesNotReachTheFileSaysWhyAndChangesNothing)
{
    const QString path = SettingsFilePath();
    const QString folder = QFileInfo(path).path();
    const auto chmod
        = [](const QString &at, mode_t mode) { return ::chmod(Native(at).constData(), mode) == 0; };
    const struct
    {
        const char *what;
        bool rootToo;
        std::function<bool()> make; // with the setting stored
        std::function<void()> undo;
        QString cause;
        const char *read; // what the setting reads meanwhile; null: not looked at
        const char *after; // what it reads once the cause is gone and another setting is written
        // Runs the writes, where the system fails them as they go.
        std::function<void(const std::function<void()> &)> around;
    } cases[] = {
        { "a file in the folder's place", true,
            [&] {
                return QDir(folder).removeRecursively() && QFile(folder).open(QIODevice::WriteOnly);
            },
            [&] { QFile::remove(folder); }, "its folder " + folder + " is a file, not a folder",
            "0", "0", {} },
        { "a folder that cannot be made", false,
            [&] {
                return QDir(folder).removeRecursively() && chmod(QFileInfo(folder).path(), 0555);
            },
            [&] { chmod(QFileInfo(folder).path(), 0755); },
            "its folder " + folder + " cannot be made: Permission denied", "0", "0", {} },
        { "a read-only file", false, [&] { return chmod(path, 0444); }, [&] { chmod(path, 0644); },
            "Permission denied", "2", "2", {} },
        // What this process read before it may still read; another process reads the defaults.
        { "a file no one may read or write", false, [&] { return chmod(path, 0); },
            [&] { chmod(path, 0644); }, "Permission denied", nullptr, "2", {} },
        { "a read-only folder", false, [&] { return chmod(folder, 0555); },
            [&] { chmod(folder, 0755); },
            "its folder " + folder + " cannot be written: Permission denied", "2", "2", {} },
        // The file size limit fails the write on the way, as a full disk does.
        { "a disk that fills as it is written", true, [] { return true; }, [] {},
            "it could not be written", "2", "2",
            [](const std::function<void()> &writes) {
                const auto signal = std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit = {};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                const rlimit small { 8, limit.rlim_max };
                ::setrlimit(RLIMIT_FSIZE, &small);
                writes();
                ::setrlimit(RLIMIT_FSIZE, &limit);
                std::signal(SIGXFSZ, signal);
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.rootToo && IsRoot())
            continue;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(SaveSetting("Optionen", "Language", "2").stored());
        ASSERT_TRUE(c.make());
        const WarningCapture warnings; // the log says each cause once
        SettingsWrite saved, deleted;
        QString read, readAfterDelete;
        const auto writes = [&] {
            saved = SaveSetting("Optionen", "Language", "1");
            read = GetSetting("Optionen", "Language", "0");
            deleted = DeleteSetting("Optionen", "Language");
            readAfterDelete = GetSetting("Optionen", "Language", "0");
        };
        if (c.around)
            c.around(writes);
        else
            writes();
        EXPECT_FALSE(saved.stored());
        EXPECT_EQ(saved.cause, c.cause);
        EXPECT_EQ(deleted.cause, c.cause);
        if (c.read) {
            EXPECT_EQ(read, c.read);
            EXPECT_EQ(readAfterDelete, c.read);
        }
        c.undo();
        // The next write that reaches the file leaves the refused changes out.
        EXPECT_TRUE(SaveSetting("Optionen", "DestColWidth1", "1200").stored());
        EXPECT_EQ(GetSetting("Optionen", "Language", "0"), c.after);
        EXPECT_FALSE(FileText().contains("Language=1")) << FileText().constData();
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
}
