#include "platform/Settings.h"

#include "platform/VbError.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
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

// Something else than a file where the settings belong (another program's named pipe, or a
// folder): every call goes on with the defaults at once, the log names it once, and nothing is
// written to it. Opening the pipe would wait for a writer for good, and a sync would write into it.
TEST_F(Settings, AFileThatIsNoFileLeavesTheDefaultsAndIsNeverWritten)
{
    const QString path = SettingsFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    for (const bool pipe : { true, false }) {
        const QString kind = pipe ? "a named pipe (FIFO)" : "a folder";
        SCOPED_TRACE(kind.toStdString());
        ASSERT_TRUE(
            pipe ? ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 : QDir().mkdir(path));
        // A reader of the pipe keeps whatever is written into it, to be seen below.
        const int reader = pipe
            ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
            : -1;
        // Run apart, so that a call waiting on the pipe fails this case instead of the run.
        struct Outcome
        {
            std::atomic<bool> done = false;
            QString language, width;
        };
        const auto outcome = std::make_shared<Outcome>();
        WarningCapture warnings;
        std::thread([outcome] {
            outcome->language = GetSetting("Optionen", "Language", "0");
            SaveSetting("Optionen", "Language", "1");
            DeleteSetting("Optionen", "DestColWidth1");
            outcome->width = GetSetting("Optionen", "DestColWidth1", "1500");
            outcome->done = true;
        }).detach();
        for (int i = 0; i < 500 && !outcome->done; ++i)
            QThread::msleep(10);
        ASSERT_TRUE(outcome->done) << "the settings wait on the " << kind.toStdString();
        EXPECT_EQ(outcome->language, "0");
        EXPECT_EQ(outcome->width, "1500");
        EXPECT_EQ(warnings.messages(),
            QStringList { "Settings: " + path + ": it is " + kind
                + ", not a regular file; the settings keep their defaults and nothing is written "
                  "to it" });
        const QFileInfo left(path);
        if (pipe) {
            char byte = 0;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "written into the pipe";
            ::close(reader);
            EXPECT_TRUE(left.exists() && !left.isFile() && !left.isDir() && !left.isSymLink());
            ASSERT_TRUE(QFile::remove(path));
        } else {
            EXPECT_TRUE(left.isDir());
            EXPECT_TRUE(QDir(path).isEmpty());
            ASSERT_TRUE(QDir().rmdir(path));
        }
    }
}
