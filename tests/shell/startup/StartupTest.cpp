/*
 * Drives shell::Main with command-line arguments and checks which path it takes: register,
 * deregister, show the registration dialog, or serve automation. It also checks the language and
 * translation loading Main does first, and the buttons of the dialog it opens. The fixture
 * replaces the removal-from-networks and end-process hooks with counters, so no test removes
 * anything from networks or ends the test process. TearDown restores those hooks, the language and
 * the registering flag, and deletes any dialog still shown, so each test starts from the same
 * state.
 */
#include "shell/Startup.h"

#include "UnwritableRegistry.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "platform/Registry.h"
#include "platform/Settings.h"
#include "platformwidgets/Dialogs.h"
#include "shell/OpenedObjects.h"
#include "shell/RegistryRegistration.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::Registry;
using platformwidgets::DialogScript;

namespace {

// Main leaves the dialog as a top-level widget rather than returning it; this finds the first
// visible one, or returns nullptr when none is shown.
shell::fRegisterPlugIn *ShownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<shell::fRegisterPlugIn *>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Every test starts unregistered, in English, with the hooks counting their calls.
class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Registry::deleteKey("SOFTWARE");
        platform::DeleteSetting("Optionen", "Language");
        // Each setter returns the hook it replaces; the old one is kept to be put back in
        // TearDown.
        m_removal = shell::SetRemovePlugInFromAllNetworks([this] { ++m_removals; });
        m_endProcess = shell::SetEndProcessHook([this] { ++m_ends; });
    }
    void TearDown() override
    {
        // Deleting a dialog makes it invisible, so the loop ends once no visible dialog remains.
        while (shell::fRegisterPlugIn *dialog = ShownDialog())
            delete dialog;
        // Runs pending deleteLater requests now, so objects queued for deletion by this test are
        // gone before the next one starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::SetRemovePlugInFromAllNetworks(m_removal);
        shell::SetEndProcessHook(m_endProcess);
        core::SetLanguageFolder(QString());
        platform::DeleteSetting("Optionen", "Language");
        // Language 0 gives the English texts, as the setting cases below show; resetting it before
        // LoadLanguage puts English back for the next test.
        core::gLanguage() = 0;
        core::LoadLanguage();
        shell::InstallQtTranslation();
        // Main sets this flag when it opens the dialog, so it is cleared for the next test.
        core::gRegistering() = false;
        Registry::deleteKey("SOFTWARE");
    }

    int m_removals = 0;
    int m_ends = 0;
    std::function<void()> m_removal;
    std::function<void()> m_endProcess;
};

} // namespace

TEST_F(Startup, CommandLineSwitches)
{
    // The rows show how switches are matched. /regplugin matches regardless of case and
    // surrounding whitespace, but only as the sole argument and only with its slash. An embedding
    // switch with "-" or "/" wins even after /regplugin. Anything else, including no argument,
    // opens the dialog.
    enum Expect { Registers, ShowsDialog, Serves };
    const struct
    {
        QStringList arguments;
        Expect expect;
    } cases[] = {
        { { "/regplugin" }, Registers },
        { { "  /REGPLUGIN \t" }, Registers },
        { { "/RegPlugIn" }, Registers },
        { { "/regplugin", "more" }, ShowsDialog },
        { { "regplugin" }, ShowsDialog },
        { { "/register" }, ShowsDialog },
        { {}, ShowsDialog },
        { { "-Embedding" }, Serves },
        { { "/embedding" }, Serves },
        { { "/regplugin", "-EMBEDDING" }, Serves },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join('|').toStdString());
        // Each row starts unregistered, so a Registers row cannot make a later row's keyExists
        // check pass by accident.
        Registry::deleteKey("SOFTWARE");
        const shell::StartResult result = shell::Main(c.arguments);
        shell::fRegisterPlugIn *dialog = ShownDialog();
        switch (c.expect) {
        case Registers:
            EXPECT_EQ(result, shell::StartResult::Done);
            EXPECT_EQ(Registry::value(shell::PlugInKey(), ""), shell::kProgId);
            EXPECT_EQ(dialog, nullptr);
            break;
        case ShowsDialog:
            EXPECT_EQ(result, shell::StartResult::Dialog);
            EXPECT_NE(dialog, nullptr);
            EXPECT_FALSE(Registry::keyExists(shell::PlugInKey()));
            break;
        case Serves:
            EXPECT_EQ(result, shell::StartResult::Automation);
            EXPECT_EQ(dialog, nullptr);
            EXPECT_FALSE(Registry::keyExists(shell::PlugInKey()));
            break;
        }
        // Deleting nullptr does nothing, so this is safe for rows without a dialog.
        delete dialog;
        // Registration from the switch shows no message box.
        EXPECT_TRUE(DialogScript::shown().isEmpty());
    }
    // None of these switches triggers the removal from the networks.
    EXPECT_EQ(m_removals, 0);
}

TEST_F(Startup, DeregisterSwitchRemovesFromNetworksAlsoWhenNotRegistered)
{
    ASSERT_EQ(shell::Main({ "/regplugin" }), shell::StartResult::Done);
    // Surrounding spaces and mixed case are accepted here too. An existing entry is removed
    // without any message box, as checked below.
    EXPECT_EQ(shell::Main({ " /DeRegPlugin " }), shell::StartResult::Done);
    EXPECT_FALSE(Registry::keyExists(shell::PlugInKey()));
    EXPECT_FALSE(Registry::keyExists(shell::kClassKey));
    EXPECT_TRUE(DialogScript::shown().isEmpty());
    EXPECT_EQ(m_removals, 1);

    DialogScript::expectMsgBox(platformwidgets::vbOK, "does not contain plug-in");
    // Deregistering with no entry still shows the "not contained" notice and still counts as Done.
    // The removal from the networks runs again, which raises the count to 2.
    EXPECT_EQ(shell::Main({ "/deregplugin" }), shell::StartResult::Done);
    EXPECT_EQ(m_removals, 2);
}

// A registry that cannot be written keeps the entry or leaves it unwritten: both switches end with
// a failure, which an installer sees, and each says why, once; the removal from the networks is
// tried all the same.
TEST_F(Startup, SwitchesFailWhileTheRegistryCannotBeWritten)
{
    // Each state yields a registry path that cannot be written; some of them already hold the
    // plug-in entry, as holdsEntry records.
    for (const UnwritableRegistry &state : UnwritableRegistries()) {
        SCOPED_TRACE(state.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = state.make(folder.path());
        ASSERT_FALSE(path.isEmpty());
        const ScopedEnv registry("LONWORKS_REGISTRY", path);
        // Only the deregister switch should call the removal hook, so the count is compared
        // against this snapshot after both switches.
        const int removals = m_removals;

        for (const auto &[option, change] :
            { std::pair("/regplugin", "registered"), std::pair("/deregplugin", "deregistered") }) {
            SCOPED_TRACE(option);
            WarningCapture warnings;
            // Failed is what an installer sees; the reason goes to the captured warnings, not to a
            // message box.
            EXPECT_EQ(shell::Main({ option }), shell::StartResult::Failed);
            ExpectFailureSaidOnce(state, path, change, warnings.messages().join(u'\n'));
        }
        EXPECT_EQ(m_removals, removals + 1);
        EXPECT_TRUE(DialogScript::shown().isEmpty());
        const WarningCapture unreadable; // a registry that is no file says so
        // A state that held the entry keeps it, since the deregister switch could not remove it.
        EXPECT_EQ(Registry::keyExists(shell::PlugInKey()), state.holdsEntry);
    }
}

TEST_F(Startup, MainLoadsTheLanguageOfTheSettingAndTheSharedTexts)
{
    const struct
    {
        const char *setting;
        qint16 language;
        const char *invalid;
        const char *registerText;
    } cases[] = {
        { "1", 1, "Ungültig", "Plug-in &registrieren" },
        { "0", 0, "Invalid", "&Register plug-in" },
        { "not a number", 0, "Invalid", "&Register plug-in" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        platform::SaveSetting("Optionen", "Language", c.setting);
        // Main resets this unit to -1 at start; the 5 makes that reset visible.
        shell::ControllerTimerUnit() = 5;
        // Main always opens the dialog here, since there are no arguments.
        ASSERT_EQ(shell::Main({}), shell::StartResult::Dialog);
        // A setting that is not a number falls back to language 0, the same as "0".
        EXPECT_EQ(core::gLanguage(), c.language);
        EXPECT_EQ(core::gInvalidText(), QString::fromUtf8(c.invalid));
        // The shared text must match resource 12 in whichever language was loaded.
        EXPECT_EQ(core::gText12(), core::GetResString(12));
        EXPECT_EQ(shell::ControllerTimerUnit(), -1);
        shell::fRegisterPlugIn *dialog = ShownDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QPushButton *>("bRegister")->text(),
            QString::fromUtf8(c.registerText));
        delete dialog;
    }

    // Without Qt's translation for the language its texts stay English; the start goes on.
    QTemporaryDir noTranslations;
    platform::SaveSetting("Optionen", "Language", "1");
    ASSERT_EQ(shell::Main({}), shell::StartResult::Dialog);
    EXPECT_FALSE(shell::InstallQtTranslation(noTranslations.path()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Yes");
    // The application's own texts stay German even though Qt's translation was not found.
    EXPECT_EQ(core::gInvalidText(), QString::fromUtf8("Ungültig"));
    delete ShownDialog();

    // No language file at all: the dialog says which one is missing.
    QTemporaryDir empty;
    // Points language loading at an empty folder, so the file for language 3 cannot be found.
    core::SetLanguageFolder(empty.path());
    platform::SaveSetting("Optionen", "Language", "3");
    ASSERT_EQ(shell::Main({}), shell::StartResult::Dialog);
    ASSERT_NE(ShownDialog(), nullptr);
    // The missing-file notice replaces the Exit button's text and the invalid-value text, so the
    // dialog shows which file is missing.
    EXPECT_EQ(
        ShownDialog()->findChild<QPushButton *>("bExit")->text(), "Languagefile No 3 not found");
    EXPECT_EQ(core::gInvalidText(), "Languagefile No 3 not found");
}

// Qt's own texts, as its message boxes show them, follow the language from the system's Qt
// translations; a system without the German one cannot show it.
TEST_F(Startup, MainLoadsQtsTranslationOfTheLanguage)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Skips rather than fails on systems without the German Qt translation, since Main cannot
    // install it there.
    if (!QFile::exists(folder + "/qtbase_de.qm"))
        GTEST_SKIP() << "Qt's German translation is not installed (qtbase_de.qm in "
                     << folder.toStdString() << ", package qt6-translations-l10n)";
    const struct
    {
        const char *setting;
        const char *qtYes;
    } cases[] = { { "1", "&Ja" }, { "0", "&Yes" }, { "not a number", "&Yes" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        platform::SaveSetting("Optionen", "Language", c.setting);
        ASSERT_EQ(shell::Main({}), shell::StartResult::Dialog);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), c.qtYes);
        delete ShownDialog();
    }
}

TEST_F(Startup, RegisterDialogButtons)
{
    // Cleared first, so the check below proves that Main is what sets it.
    core::gRegistering() = false;
    ASSERT_EQ(shell::Main({}), shell::StartResult::Dialog);
    shell::fRegisterPlugIn *dialog = ShownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(core::gRegistering());
    EXPECT_EQ(dialog->windowTitle(), "HELVOR QTV52804 for program ID 9FFFB20C0A1B0401");
    auto *bRegister = dialog->findChild<QPushButton *>("bRegister");
    auto *bDeregister = dialog->findChild<QPushButton *>("bDeregister");
    auto *bExit = dialog->findChild<QPushButton *>("bExit");
    ASSERT_TRUE(bRegister && bDeregister && bExit);
    EXPECT_EQ(bDeregister->text(), "&Deregister plug-in");
    EXPECT_EQ(bExit->text(), "&Exit");

    DialogScript::expectMsgBox(platformwidgets::vbOK, "was registered as QTV52804.LNSPlugInAPI");
    bRegister->click();
    // The first click writes a new entry with version 1.0. The second click finds the same version
    // already there and only reports it.
    EXPECT_EQ(Registry::value(shell::PlugInKey(), "Version"), "1.0");
    DialogScript::expectMsgBox(platformwidgets::vbOK, "already installed");
    bRegister->click();

    QWidget *owner = nullptr;
    // Replaces the network-removal dialog with one that records its parent and disables every
    // button. It returns the previous dialog so it can be restored.
    const auto previous = shell::SetRemovalDialog([&](QWidget *w) {
        owner = w;
        for (auto *b : { bRegister, bDeregister, bExit })
            b->setEnabled(false);
    });
    DialogScript::expectMsgBox(platformwidgets::vbOK, "deregistered");
    bDeregister->click();
    shell::SetRemovalDialog(previous);
    EXPECT_EQ(owner, dialog);
    EXPECT_FALSE(Registry::keyExists(shell::PlugInKey()));
    // The buttons are enabled again after the removal dialog, even though it disabled them all.
    for (auto *b : { bRegister, bDeregister, bExit })
        EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(m_removals, 0); // the dialog lets the user choose the networks

    EXPECT_EQ(m_ends, 0);
    // Exit ends the process through the hook, once, and closes the dialog.
    bExit->click();
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(ShownDialog(), nullptr);
}
