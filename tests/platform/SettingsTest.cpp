#include "platform/Settings.h"

#include "platform/VbError.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
