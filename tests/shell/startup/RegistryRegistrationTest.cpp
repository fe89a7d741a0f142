/*
 * Checks how the shell writes and removes the plug-in's registry entry, and what each outcome
 * tells the user. Every fixture test starts and ends with an empty "SOFTWARE" tree. The expected
 * message boxes are queued through DialogScript before each call. Afterwards they are read back to
 * check the prompt, buttons and title. Existing entries are seeded with a "Description" of "old",
 * so a changed description shows whether registration rewrote the entry. One case points the
 * registry at a path that cannot exist, to check that failed writes are reported rather than
 * called success.
 */
#include "shell/RegistryRegistration.h"

#include "core/BaseRes.h"
#include "platform/Registry.h"
#include "platformwidgets/Dialogs.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::Registry;
using platformwidgets::DialogScript;

namespace {

// The title every message box must carry. It differs from the key name checked below, which keeps
// its own fixed text.
const QString kTitle = QStringLiteral("HELVOR QTV52804 for program ID 9FFFB20C0A1B0401");

class Registration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loads the texts before any message prompt is compared; the prompts expected below are
        // the English ones.
        core::LoadLanguage();
        // Wiping the whole "SOFTWARE" tree removes both the plug-in key and the class key, so no
        // test sees another's registration.
        Registry::deleteKey("SOFTWARE");
    }
    void TearDown() override { Registry::deleteKey("SOFTWARE"); }

    // The prompt of the only message box shown, checking its style and title.
    static QString OnlyMessage()
    {
        // When the count is not one, the count is returned as a string, so the failing EXPECT_EQ
        // prints how many boxes appeared instead of an unrelated prompt.
        const QList<platformwidgets::DialogRecord> shown = DialogScript::shown();
        if (shown.size() != 1)
            return QStringLiteral("%1 messages").arg(shown.size());
        EXPECT_EQ(shown[0].buttons, platformwidgets::vbInformation | platformwidgets::vbOKOnly);
        EXPECT_EQ(shown[0].title, kTitle);
        return shown[0].prompt;
    }
};

} // namespace

// ClampInteger writes into v as well as returning it. A value inside [lo, hi] is kept as is. A
// value outside becomes 1 rather than the nearest bound, e.g. lo -1, hi 1, in -7 gives 1, not -1.
TEST(ClampInteger, AValueOutsideTheRangeBecomesOne)
{
    for (auto [lo, hi, in, out] : { std::tuple<qint16, qint16, qint16, qint16> { -1, 1, -1, -1 },
             { -1, 1, 1, 1 }, { -1, 1, 0, 0 }, { -1, 1, 2, 1 }, { -1, 1, -7, 1 } }) {
        qint16 v = in;
        EXPECT_EQ(shell::ClampInteger(lo, hi, v), out);
        EXPECT_EQ(v, out);
    }
}

TEST_F(Registration, NewEntryGetsTheTenValuesInOrderAndTheClassRegistration)
{
    DialogScript::expectMsgBox(platformwidgets::vbOK);
    EXPECT_TRUE(shell::RegisterPlugInInRegistry(true));
    EXPECT_EQ(OnlyMessage(), "The plug-in was registered as QTV52804.LNSPlugInAPI.");

    // The key name and its "Name" value use this fixed text, not the title of the loaded language
    // shown in the message box.
    const QString key = "SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\"
        + QString::fromUtf8("HELVOR QTV52804 für Progamm-Id 9FFFB20C0A1B0401");
    const QList<std::pair<QString, QString>> expected = {
        { "", "QTV52804.LNSPlugInAPI" },
        { "Name", QString::fromUtf8("HELVOR QTV52804 für Progamm-Id 9FFFB20C0A1B0401") },
        { "Description", QString::fromUtf8("Plugin für VARDEK") },
        { "Scope", "2" },
        { "ManufacturerName", "HELVOR electronic GmbH" },
        { "Version", "1.0" },
        { "LcaVersion", "1.5" },
        { "Prelaunch", "-1" },
        { "MultiObject", "1" },
        { "SingleInstance", "-1" },
    };
    // Collects the names in table order, so the valueNames check below also pins the order in
    // which the ten values were written.
    QStringList names;
    for (const auto &[name, data] : expected) {
        names << name;
        EXPECT_EQ(Registry::value(key, name), data) << name.toStdString();
    }
    EXPECT_EQ(Registry::valueNames(key), names);
    // The class registration's LocalServer32 default must point at this running executable.
    EXPECT_EQ(Registry::value("SOFTWARE\\Classes\\QTV52804.LNSPlugInAPI\\LocalServer32", ""),
        QCoreApplication::applicationFilePath());
}

TEST_F(Registration, ExistingEntryIsUpdatedOnlyWhenOlder)
{
    // Each row seeds an existing entry and states whether registration must overwrite it and which
    // resource text it reports. That text is built by GetResString with %1 replaced by the prog
    // id. A "1.0 beta" version counts as equal to 1.0, while "0.10.3" and a missing version count
    // as older.
    const struct
    {
        const char *progId; // default value already there
        const char *version; // nullptr: no "Version" value
        bool rewritten;
        int text;
    } cases[] = {
        { "QTV52804.LNSPlugInAPI", "1.0", false, 625 },
        { "QTV52804.LNSPlugInAPI", "1.5", false, 624 },
        { "QTV52804.LNSPlugInAPI", "2.0", false, 624 },
        { "QTV52804.LNSPlugInAPI", "0.9", true, 627 },
        { "QTV52804.LNSPlugInAPI", "1.05", false, 624 }, // 1.05 is 1/5, newer than 1.0
        { "QTV52804.LNSPlugInAPI", "1.0 beta", false, 625 },
        { "QTV52804.LNSPlugInAPI", "0.10.3", true, 627 },
        { "QTV52804.LNSPlugInAPI", nullptr, true, 627 },
        { "", "9.9", true, 626 }, // an empty default value counts as no entry
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.progId) + " " + (c.version ? c.version : "(none)"));
        // Each case starts from an empty tree, so a rewrite from an earlier case cannot leak into
        // the next.
        Registry::deleteKey("SOFTWARE");
        Registry::setValue(shell::PlugInKey(), "", c.progId);
        Registry::setValue(shell::PlugInKey(), "Description", "old");
        if (c.version)
            Registry::setValue(shell::PlugInKey(), "Version", c.version);

        DialogScript::expectMsgBox(platformwidgets::vbOK);
        EXPECT_TRUE(shell::RegisterPlugInInRegistry(true));
        EXPECT_EQ(OnlyMessage(), core::GetResString(c.text, { "%1", "QTV52804.LNSPlugInAPI" }));
        DialogScript::finish();
        // The seeded "old" description survives only when the entry is left alone, so this tells a
        // rewrite from a kept entry.
        EXPECT_EQ(Registry::value(shell::PlugInKey(), "Description") != "old", c.rewritten);
        if (c.rewritten) {
            EXPECT_EQ(Registry::value(shell::PlugInKey(), "Version"), "1.0");
        }

        // Silent: the same outcome, no message.
        EXPECT_TRUE(shell::RegisterPlugInInRegistry(false));
        EXPECT_TRUE(DialogScript::shown().isEmpty());
    }
    // Only a newer registration keeps the class registration away from this program.
    Registry::deleteKey("SOFTWARE");
    // An existing registration under this program's own prog id but with a newer version, plus a
    // class registration pointing elsewhere.
    Registry::setValue(shell::PlugInKey(), "", shell::kProgId);
    Registry::setValue(shell::PlugInKey(), "Version", "2.0");
    Registry::setValue(shell::kLocalServerKey, "", "/opt/newer/vardek-plugin");
    EXPECT_TRUE(shell::RegisterPlugInInRegistry(false));
    // The silent call still succeeds, but must not redirect the class registration to this
    // executable.
    EXPECT_EQ(Registry::value(shell::kLocalServerKey, ""), "/opt/newer/vardek-plugin");
}

TEST_F(Registration, DeregisterDeletesTheEntryWithSubKeysAndReportsAMissingOne)
{
    EXPECT_TRUE(shell::RegisterPlugInInRegistry(false));
    // A nested subkey checks that deregistration removes the whole subtree, not only the entry's
    // values.
    Registry::setValue(shell::PlugInKey() + "\\Sub\\Deeper", "x", "1");

    DialogScript::expectMsgBox(platformwidgets::vbOK);
    EXPECT_EQ(shell::DeregisterPlugInFromRegistry(true), shell::Deregistration::Deregistered);
    EXPECT_EQ(OnlyMessage(), "Plug-in " + kTitle + " deregistered.");
    DialogScript::finish();
    EXPECT_FALSE(Registry::keyExists(shell::PlugInKey()));
    EXPECT_FALSE(Registry::keyExists(shell::kClassKey));
    // Only the plug-in's own key goes; the shared parent key stays.
    EXPECT_TRUE(Registry::keyExists("SOFTWARE\\LonWorks\\LCA\\Plug-Ins"));

    // The second time the notice shows, silent or not.
    for (bool bMsg : { true, false }) {
        DialogScript::expectMsgBox(platformwidgets::vbOK);
        // NotRegistered shows its notice even with bMsg false, unlike the silent registration
        // path.
        EXPECT_EQ(shell::DeregisterPlugInFromRegistry(bMsg), shell::Deregistration::NotRegistered);
        EXPECT_EQ(OnlyMessage(), "The Windows registry does not contain plug-in " + kTitle + ".");
        DialogScript::finish();
    }
}

TEST_F(Registration, ARegistryThatCannotBeWrittenIsReportedNotCalledSuccess)
{
    // Creates a plain file and points the registry at a path beneath it, so the registry file can
    // never be created.
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScopedEnv registry("LONWORKS_REGISTRY", dir.filePath("file/registry.ini"));
    // Catches the warnings the failed writes emit, so they do not count as test noise.
    WarningCapture warnings;

    DialogScript::expectMsgBox(platformwidgets::vbOK, "could not be registered");
    EXPECT_FALSE(shell::RegisterPlugInInRegistry(true));
    DialogScript::finish();
    EXPECT_FALSE(shell::RegisterPlugInInRegistry(false));
    EXPECT_TRUE(DialogScript::shown().isEmpty());

    // Nor does a deregistration that did not reach it pass for "not registered".
    DialogScript::expectMsgBox(platformwidgets::vbOK, "could not be deregistered");
    // NotWritten is kept apart from NotRegistered, so a failed write is not mistaken for an absent
    // entry.
    EXPECT_EQ(shell::DeregisterPlugInFromRegistry(true), shell::Deregistration::NotWritten);
    DialogScript::finish();
    EXPECT_EQ(shell::DeregisterPlugInFromRegistry(false), shell::Deregistration::NotWritten);
    EXPECT_TRUE(DialogScript::shown().isEmpty());
}
