/*
 * Tests of the main window that drive it the way the host and a user would: activating it, filling
 * the host's feature list, ticking destinations in the tree window, triggering menu items and
 * emitting the object server's signals, then checking the caption, menu items, status bar, pages
 * and stored settings. Most cases run on MainWindowTest, whose SetUp opens the network and loads
 * the window and whose TearDown puts back the feature list and the matrix-view and registering
 * flags, so a case may change those globals freely. Expected dialogs are queued on DialogScript
 * before the action, and the case then checks that finish() returns an empty list. The last case
 * uses PlugInTest, where no window is loaded at the start, to check the Window() link.
 */
#include "MainWindowFixture.h"
#include "core/IMainWindow.h"
#include "platform/Settings.h"
#include "platformwidgets/Dialogs.h"
#include "shell/Startup.h"
#include "shell/TypeRecords.h"
#include "support/KernelWaits.h"
#include "support/TestEnv.h"
#include "tree/NodeKeys.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <fcntl.h>
#include <functional>
#include <list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Looks an action up by object name among the window's children; when none has that name the
// current test records a failure naming it, and null is returned.
QAction *Item(mainwindow::fMain *window, const QString &name)
{
    auto *item = window->findChild<QAction *>(name);
    EXPECT_NE(item, nullptr) << name.toStdString();
    return item;
}

// Activate is what refreshes the caption: opened devices come first and then opened LonMark
// objects, all comma separated inside the brackets, and two empty lists give "[]".
TEST_F(MainWindowTest, CaptionNamesOpenedDevicesAndObjects)
{
    window->Activate();
    EXPECT_EQ(window->windowTitle(), "VDK - Controller []");
    shell::gOpenedDevices() = { Device("VARDEK 1"), Device("VARDEK 2") };
    shell::gOpenedLonMarkObjects() = { Device("VARDEK 2")->Interface()->lonmarkObjects()->Item(2) };
    window->Activate();
    EXPECT_EQ(window->windowTitle(),
        "VDK - Controller [VARDEK 1, VARDEK 2, " + shell::gOpenedLonMarkObjects()[0]->Name() + "]");
    EXPECT_EQ(window->StatusText(1), core::GetResString(903));
    // The window keeps 774 x 533 whatever resize asks for.
    EXPECT_EQ(window->size(), QSize(774, 533));
    // The host's size properties do not change it.
    window->resize(400, 300);
    EXPECT_EQ(window->size(), QSize(774, 533));

    // While the matrix view is open, activation changes nothing.
    core::gMatrixViewOpen() = true;
    // The opened devices now hold only VARDEK 1, but with the matrix view open Activate leaves the
    // caption as it was, so VARDEK 2 is still named.
    shell::gOpenedDevices() = { Device("VARDEK 1") };
    window->Activate();
    EXPECT_TRUE(window->windowTitle().contains("VARDEK 2"));
}

// Opening devices lets window events run between the devices (the progress bar does); an
// activation among them (a window manager gives one at start-up) and the tree's readers only
// ever meet whole lists of devices, the old one or the new one.
TEST_F(MainWindowTest, EventsBetweenTheDevicesOfAnOpenMeetWholeLists)
{
    window->Activate();
    QStringList captions;
    int passes = 0;
    // A zero-interval timer fires each time the event loop handles pending events. Each firing
    // activates the window, records its caption and reads every opened device through the tree, so
    // any moment in the middle of an open is seen.
    QTimer between; // due at every pass of pending events
    QObject::connect(&between, &QTimer::timeout, [&] {
        ++passes;
        window->Activate();
        captions << window->windowTitle();
        // Reading every index from 0 to size - 1 fails if the list's size and its entries disagree
        // at that moment.
        for (qint16 i = 0; i < shell::gOpenedDevices().size(); ++i)
            tree::OpenedDevice(i)->Name();
    });
    between.start(0);
    // Sends command 13, 7 for each path between Setbatch(1) and Setbatch(0); the second call sends
    // two paths at once.
    const auto open = [&](const QStringList &paths) {
        api->Setbatch(1);
        for (const QString &path : paths)
            api->SendCommand(13, 7, path);
        api->Setbatch(0);
    };
    // A device of a second subsystem with the same name as the first one, so the final list holds
    // "VARDEK 1" twice.
    const QString third = DevicePath("Subsystem 2", "VARDEK 1");
    open({ Device1() });
    const int afterFirst = passes;
    open({ Device2(), third });
    between.stop();

    EXPECT_GE(afterFirst, 1);
    // At least three passes of the event loop came during the second open, so events really did
    // run between its devices.
    EXPECT_GE(passes - afterFirst, 3) << "events ran between the devices of the second open";
    EXPECT_EQ(OpenedDeviceNames(), QStringList({ "VARDEK 1", "VARDEK 2", "VARDEK 1" }));
    // Only the list before the opens, the list after the first one and the list after the second
    // are whole; a caption such as "[VARDEK 1, VARDEK 2]" fails the case.
    const QSet<QString> whole = { "VDK - Controller []", "VDK - Controller [VARDEK 1]",
        "VDK - Controller [VARDEK 1, VARDEK 2, VARDEK 1]" };
    for (const QString &caption : std::as_const(captions))
        EXPECT_TRUE(whole.contains(caption)) << caption.toStdString();
    window->Activate();
    EXPECT_EQ(window->windowTitle(), "VDK - Controller [VARDEK 1, VARDEK 2, VARDEK 1]");
}

// Each row of the table becomes a host feature keyed "1", "2", ... with the given resource text
// and permission, and Activate reads the list again.
TEST_F(MainWindowTest, PermissionsFromTheHostsFeatureList)
{
    struct Row
    {
        int text;
        qint16 permission;
    };
    // For example, one row with text 1292 and read-only permission grants export only, while
    // read-and-write followed by a second row with the same text and no permission grants both
    // import and export.
    const struct
    {
        QList<Row> rows;
        // In the fourth case texts 1290, 1291, 466 and 454 with permission 0 grant the LNF and JVD
        // imports, the motor search and the turn assistant; in the fifth case the same texts with
        // permissions 1 or 2 grant none of them.
        bool lnf, jvd, import, exportConfig, search, turn;
    } cases[] = {
        { {}, false, false, false, false, false, false },
        { { { 1292, shell::READ_ONLY_PERMISSION } }, false, false, false, true, false, false },
        { { { 1292, shell::READ_AND_WRITE_PERMISSION }, { 1292, shell::NO_PERMISSION } }, false,
            false, true, true, false, false },
        { { { 1290, 0 }, { 1291, 0 }, { 466, 0 }, { 454, 0 } }, true, true, false, false, true,
            true },
        { { { 1290, 1 }, { 1291, 2 }, { 466, 1 }, { 454, 1 }, { 903, 0 } }, false, false, false,
            false, false, false },
    };
    // A queued device command (13, 7) is the mode in which the turn pulses can be offered; the end
    // of the case switches to the object mode (13, 28) with an object path.
    shell::gCommandQueue() = { { 13, 7, Device1() } };
    // The functions behind the items are there; only the permissions decide.
    const ScopedPageEntry search(shell::kMotorSearchTool, [](shell::PageArgs &) {});
    const ScopedPageEntry turn(shell::kTurnPulseTool, [](shell::PageArgs &) {});
    for (const auto &c : cases) {
        shell::gFeatures() = std::make_shared<shell::CFeatures>();
        int n = 0;
        for (const Row &row : c.rows)
            shell::gFeatures()
                ->Add(QString::number(++n), core::GetResString(row.text), 0, 0, 0, {}, {})
                ->SetBerechtigung(row.permission);
        window->Activate();
        // The row's position, found from the pointer difference, labels each failure.
        const int index = int(&c - cases);
        EXPECT_EQ(window->AllowLnfImport, c.lnf) << index;
        EXPECT_EQ(window->AllowJvdImport, c.jvd) << index;
        EXPECT_EQ(window->AllowConfigImport(), c.import) << index;
        EXPECT_EQ(window->AllowConfigExport(), c.exportConfig) << index;
        EXPECT_EQ(window->AllowMotorSearch(), c.search) << index;
        EXPECT_EQ(core::gAllowTurnAssistant(), c.turn) << index;
        // The items follow at once, without the Edit menu being opened.
        EXPECT_EQ(Item(window, "menEditImportConfig")->isEnabled(), c.import) << index;
        EXPECT_EQ(Item(window, "menSearchMotorsOfDevices")->isEnabled(), c.search) << index;
        EXPECT_EQ(Item(window, "menTurnPulses")->isEnabled(), c.turn) << index;
        // Save-current stays disabled in every row of the table.
        EXPECT_FALSE(Item(window, "menEditSaveCurrent")->isEnabled()) << index;
    }
    // Object mode never offers the turn pulses.
    shell::gCommandQueue() = { { 13, 28, Device1() + "/x" } };
    window->menEdit_Click();
    EXPECT_FALSE(Item(window, "menTurnPulses")->isEnabled());
}

// Registering null for the search and turn-pulse tools leaves them without a function, while the
// permissions below still grant them.
TEST_F(MainWindowTest, ItemsWhoseFunctionIsNotBuiltStayDisabled)
{
    const ScopedPageEntry search(shell::kMotorSearchTool, nullptr);
    const ScopedPageEntry turn(shell::kTurnPulseTool, nullptr);
    shell::gFeatures() = std::make_shared<shell::CFeatures>();
    for (int text : { 1292, 466, 454 })
        shell::gFeatures()
            ->Add(QString::number(text), core::GetResString(text), 0, 0, 0, {}, {})
            ->SetBerechtigung(shell::READ_AND_WRITE_PERMISSION);
    shell::gCommandQueue() = { { 13, 7, Device1() } };
    window->Activate();
    // One ticked destination lets the configuration export be enabled.
    TickDestinations({ ObjectOf("VARDEK 1") });
    ASSERT_TRUE(
        window->AllowConfigImport() && window->AllowMotorSearch() && core::gAllowTurnAssistant());
    // Opening the Edit menu recomputes the items from permission and function together.
    window->menEdit_Click();
    for (const char *name : { "menSearchMotorsOfDevices", "menTurnPulses" })
        EXPECT_FALSE(Item(window, name)->isEnabled()) << name;
    // The configuration files are part of the window: their items follow the permission.
    for (const char *name : { "menEditSaveConfig", "menEditImportConfig" })
        EXPECT_TRUE(Item(window, name)->isEnabled()) << name;

    // Reached all the same (a shortcut): a text of the language files, no class name.
    window->menSearchMotorsOfDevices_Click();
    EXPECT_EQ(window->StatusText(1), core::GetResString(1329));
    // Overwriting the status text makes sure the next check sees text 1329 written again by the
    // turn-pulse item, not left over from the search.
    window->SetStatusBarText("other", 1, 0);
    window->menTurnPulses_Click();
    EXPECT_EQ(window->StatusText(1), core::GetResString(1329));
}

// First with an empty feature list, where neither save command shows any dialog, and then with the
// export granted, where each save asks for a file.
TEST_F(MainWindowTest, SaveCommandsObeyPermissionAndSelection)
{
    // Each export asks for its file first; the user cancels and stops there. A dialog no
    // export was expected to ask for fails the test.
    const auto expectExport = [] {
        // The save-file dialog is cancelled, and the box with text 1002 that follows is answered
        // Yes.
        platformwidgets::DialogScript::expectSaveFileCancel();
        platformwidgets::DialogScript::expectMsgBox(
            platformwidgets::vbYes, core::GetResString(1002));
    };
    shell::gFeatures() = std::make_shared<shell::CFeatures>();
    window->Activate();
    // Ctrl+S right after start: not granted, nothing exported.
    AddPage("formSteps");
    TickDestinations({ ObjectOf("VARDEK 1") });
    window->menEditSaveCurrent_Click();
    window->menEditSaveConfig_Click();
    EXPECT_TRUE(platformwidgets::DialogScript::shown().isEmpty());
    // Clears the ticks so that the next part starts with no destination.
    TickDestinations({});

    // A feature with text 1292 and permission 1 grants the export.
    shell::gFeatures()->Add("c", core::GetResString(1292), 0, 0, 0, {}, {})->SetBerechtigung(1);
    window->Activate();
    window->menEdit_Click();
    EXPECT_FALSE(Item(window, "menEditSaveConfig")->isEnabled()); // no device ticked
    // The unticked empty entry is skipped; one ticked object is enough to enable the configuration
    // export.
    TickDestinations({ nullptr, ObjectOf("VARDEK 2") });
    window->menEdit_Click();
    EXPECT_TRUE(Item(window, "menEditSaveConfig")->isEnabled());
    // Two exports are queued, one for each save command, in the order the commands run.
    expectExport();
    expectExport();
    window->menEditSaveConfig_Click();
    window->menEditSaveCurrent_Click();
    EXPECT_TRUE(platformwidgets::DialogScript::finish().isEmpty());
    // After both exports were cancelled the window is no longer busy and shows picture 1.
    EXPECT_FALSE(window->IsBusy());
    EXPECT_EQ(window->StatusPicture(), 1);

    // A page the current-view export leaves out.
    window->InitForms();
    AddPage("formTime");
    window->menEdit_Click();
    EXPECT_FALSE(Item(window, "menEditSaveCurrent")->isEnabled());
}

// Every Edit item's text must have a character after its first '&', and no two items may share
// that character once lowercased.
TEST_F(MainWindowTest, EveryEditItemHasAnAccessKeyOfItsOwn)
{
    QSet<QChar> keys;
    const QList<QAction *> items = window->menEdit()->actions();
    // Exactly five items are expected in the Edit menu.
    ASSERT_EQ(items.size(), 5);
    for (QAction *item : items) {
        const QString text = item->text();
        const qsizetype at = text.indexOf(u'&');
        ASSERT_TRUE(at >= 0 && at + 1 < text.size()) << text.toStdString();
        EXPECT_FALSE(keys.contains(text.at(at + 1).toLower())) << text.toStdString();
        keys.insert(text.at(at + 1).toLower());
    }
}

// The menu items are numbered by position in gLanguages, not by language number: menLanguage(2) is
// the entry with number 7, and "7" is what is stored.
TEST_F(MainWindowTest, LanguageMenuTicksStoresAndAsks)
{
    const auto languages = core::gLanguages();
    const qint16 language = core::gLanguage();
    core::gLanguages() = { { "English", 0 }, { "Deutsch", 1 }, { "Français", 7 } };
    core::gLanguage() = 1;
    // RecallSettings ticks the item of the current language, here number 1 at position 1.
    window->RecallSettings();
    EXPECT_TRUE(Item(window, "menLanguage(1)")->isChecked());
    EXPECT_FALSE(Item(window, "menLanguage(0)")->isChecked());

    const QString caption = Item(window, "menOptionsShowErrorMsg")->text();
    // Choosing a language shows the box with text 1205, answered OK.
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK, core::GetResString(1205));
    Item(window, "menLanguage(2)")->trigger();
    EXPECT_TRUE(platformwidgets::DialogScript::finish().isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Item(window, QStringLiteral("menLanguage(%1)").arg(i))->isChecked(), i == 2);
    EXPECT_EQ(platform::GetSetting("Optionen", "Language"), "7");
    // The menu texts do not change at once with the language choice.
    EXPECT_EQ(Item(window, "menOptionsShowErrorMsg")->text(), caption);
    // The globals are put back by hand; the next case uses a destructor instead, so they are
    // restored even after a failed ASSERT.
    core::gLanguages() = languages;
    core::gLanguage() = language;
}

// A language the settings cannot store is not announced for the next start (text 1205): a box
// names the settings file and the cause, the tick stays on the language stored, and a restart
// reads that language. Root writes a read-only file, so only a user's process meets those cases;
// the others stop root as well. A choice seen waiting on what was made fails the case: it is
// taken away then, so that the choice ends.
TEST_F(MainWindowTest, ALanguageTheSettingsCannotStoreIsNamedWithTheFileAndTheCause)
{
    // Saves the language list and current language on construction and restores them when the test
    // function returns by any path, an ASSERT's early return included.
    struct Restore
    {
        const QList<core::LanguageEntry> languages = core::gLanguages();
        const qint16 language = core::gLanguage();
        ~Restore()
        {
            core::gLanguages() = languages;
            core::gLanguage() = language;
        }
    } restore;
    core::gLanguages() = { { "English", 0 }, { "Deutsch", 1 }, { "Français", 7 } };
    const QString path = platform::SettingsFilePath();
    const QString lock = platform::SettingsLockPath();
    const QString folder = QFileInfo(path).path();
    // A sibling of the settings folder, so the target of the link-to-a-pipe case lies outside the
    // folder that is removed or replaced.
    const QString elsewhere = QFileInfo(folder).path() + "/elsewhere";
    const auto native = [](const QString &at) { return QFile::encodeName(at); };
    // mkfifo returns 0 on success; the pipe is created with owner read and write only.
    const auto fifo = [&](const QString &at) { return ::mkfifo(native(at), 0600) == 0; };
    const struct
    {
        const char *what;
        bool rootToo;
        std::function<bool()> make; // with the language 1 stored
        QString made; // what the choice could wait on, taken away at the end
        QString cause;
        // The check below compares this with each entry's Number: 0 ticks position 0 and 1 ticks
        // position 1. The cases that replace the settings file read 0; the lock and permission
        // cases read 1.
        qint16 stored; // what a restart in this process reads
    } cases[] = {
        { "a named pipe in the file's place", true,
            [&] { return QFile::remove(path) && fifo(path); }, path,
            "it is a named pipe (FIFO), not a regular file", 0 },
        { "a folder in the file's place", true,
            [&] { return QFile::remove(path) && QDir().mkdir(path); }, path,
            "it is a folder, not a regular file", 0 },
        { "a file in the folder's place", true,
            [&] {
                return QDir(folder).removeRecursively() && QFile(folder).open(QIODevice::WriteOnly);
            },
            folder, "its folder " + folder + " is a file, not a folder", 0 },
        { "a named pipe as the lock", true, [&] { return fifo(lock); }, lock,
            "its lock file " + lock + " is a named pipe (FIFO), not a regular file", 1 },
        { "a folder as the lock", true, [&] { return QDir().mkdir(lock); }, lock,
            "its lock file " + lock + " is a folder, not a regular file", 1 },
        { "a link to nothing as the lock", true,
            [&] { return QFile::link(folder + "/nowhere", lock); }, lock,
            "its lock file " + lock + " is a link to nothing, not a regular file", 1 },
        { "a link to a named pipe as the lock", true,
            [&] { return fifo(elsewhere) && QFile::link(elsewhere, lock); }, lock,
            "its lock file " + lock + " is a link to a named pipe (FIFO), not a regular file", 1 },
        { "a read-only file", false, [&] { return QFile(path).setPermissions(QFile::ReadOwner); },
            QString(), "Permission denied", 1 },
        // This process reads what it read before; another one reads the defaults.
        { "a file no one may read or write", false, [&] { return QFile(path).setPermissions({}); },
            QString(), "Permission denied", 1 },
    };
    // Takes away what was made, so that a choice waiting on it goes on: a named pipe gets a
    // writer that ends at once, a folder or a link goes.
    const auto clear = [](const QString &made) { ReleaseWaitOn(made, true); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Cases with rootToo false are skipped when the effective user id is 0.
        if (!c.rootToo && ::geteuid() == 0)
            continue;
        ASSERT_TRUE(QDir().mkpath(folder));
        // Every case starts from language 1 both stored and ticked, so what the choice changed can
        // be seen.
        ASSERT_TRUE(platform::SaveSetting("Optionen", "Language", "1").stored());
        core::gLanguage() = 1;
        window->RecallSettings();
        // The make function builds the obstacle; ASSERT stops the case if it could not be built.
        ASSERT_TRUE(c.make());

        const WarningCapture warnings; // the log says it once per process
        platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK, path);
        // Triggers the choice while watching for it to block; when a wait is seen the second
        // function removes what was made so the choice can return, and the waits seen are
        // returned.
        const QStringList waits
            = CallWatchingForWaits([&] { Item(window, "menLanguage(2)")->trigger(); },
                [&] {
                    if (!c.made.isEmpty())
                        clear(c.made);
                });
        EXPECT_TRUE(waits.isEmpty()) << "the choice waits on " << c.made.toStdString() << ": "
                                     << waits.join("; ").toStdString();
        const QList<platformwidgets::DialogRecord> shown = platformwidgets::DialogScript::shown();
        EXPECT_TRUE(platformwidgets::DialogScript::finish().isEmpty());
        // Exactly one box must have been shown: the one naming the settings file and the cause.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].prompt,
            "The language cannot be stored in the settings file " + path + ": " + c.cause
                + ".\nAfter a restart the plug-in shows the language stored before.");
        EXPECT_NE(shown[0].prompt, core::GetResString(1205));
        // The box carries the exclamation icon and only an OK button.
        EXPECT_EQ(shown[0].buttons, platformwidgets::vbExclamation | platformwidgets::vbOKOnly);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Item(window, QStringLiteral("menLanguage(%1)").arg(i))->isChecked(),
                core::gLanguages()[i].Number == c.stored)
                << i;

        // What the next start reads.
        shell::ReadLanguageSetting();
        // Reading the setting again gives the language a restart in this process would show.
        EXPECT_EQ(core::gLanguage(), c.stored);
        // Gives the owner read and write back so that the file can be read below and removed at
        // the end of the case.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // Only when a regular file is still there: it must hold the language 1 written at the
        // start and never the 7 that was chosen.
        if (QFileInfo(path).isFile()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            EXPECT_TRUE(text.contains("Language=1") && !text.contains("Language=7")) << text.data();
        }
        // The obstacle, the pipe outside the folder and the settings file are removed so the next
        // case starts fresh.
        if (!c.made.isEmpty())
            clear(c.made);
        QFile::remove(elsewhere);
        QFile::remove(path);
    }
}

// The item's tick mirrors the stored MsgIfCommFailure setting, and each click flips both, storing
// "1" or "0".
TEST_F(MainWindowTest, ErrorMessageOptionFollowsTheSetting)
{
    platform::SaveSetting("Optionen", "MsgIfCommFailure", "0");
    window->Activate();
    QAction *item = Item(window, "menOptionsShowErrorMsg");
    EXPECT_FALSE(item->isChecked());
    window->menOptionsShowErrorMsg_Click();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(platform::GetSetting("Optionen", "MsgIfCommFailure"), "1");
    window->menOptionsShowErrorMsg_Click();
    EXPECT_EQ(platform::GetSetting("Optionen", "MsgIfCommFailure"), "0");
}

// The progress value is clamped to the range: 12 in 0..10 gives 10, and -5 gives 0.
TEST_F(MainWindowTest, StatusServicesAndTimer)
{
    auto *bar = window->findChild<QProgressBar *>("ProgressBar1");
    window->Activate();
    window->SetProgressbarRange(0, 10);
    window->SetProgressbarValue(12);
    EXPECT_EQ(window->ProgressValue(), 10);
    // A value set leaves the status timer running at 1000 ms, with picture 1 shown.
    EXPECT_EQ(window->StatusTimerInterval(), 1000);
    window->ShowStatusPollActive(true); // keeps the running interval
    EXPECT_EQ(window->StatusTimerInterval(), 1000);
    EXPECT_EQ(window->StatusPicture(), 1);
    // A timer tick resets the bar to 0, shows picture 2 and stops the timer (interval 0).
    window->Timer1_Timer();
    EXPECT_EQ(window->ProgressValue(), 0);
    EXPECT_EQ(window->StatusPicture(), 2);
    EXPECT_EQ(window->StatusTimerInterval(), 0);
    window->SetProgressbarValue(-5);
    EXPECT_EQ(window->ProgressValue(), 0);

    // Writing panel 2 hides the progress bar; ShowProgressInStatusBar(true) shows it again.
    window->SetStatusBarText("busy", 2, 0);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(window->StatusText(2), "busy");
    window->ShowProgressInStatusBar(true);
    EXPECT_FALSE(bar->isHidden());

    // Two monitor errors: the timer armed for 500 ms by the first; each shows its text beside
    // the error picture.
    emit window->LcaOS->MonitorError(3, 1);
    EXPECT_EQ(window->StatusText(1), core::GetResString(1270));
    window->SetStatusBarText("other", 1, 0);
    emit window->LcaOS->MonitorError(3, 1);
    EXPECT_EQ(window->StatusText(1), core::GetResString(1270));
    EXPECT_EQ(window->StatusPicture(), 3);
    EXPECT_EQ(window->StatusTimerInterval(), 500);
    // Showing the error stops the timer and keeps picture 3.
    window->ShowStatusError(true);
    EXPECT_EQ(window->StatusTimerInterval(), 0);
    EXPECT_EQ(window->StatusPicture(), 3);
}

// The error picture stays beside its text: a full bar's tick and polling do not hide it, a new
// text or the error's end let the idle picture back.
TEST_F(MainWindowTest, AnErrorsPictureStaysAsLongAsItsText)
{
    window->Activate();
    window->SetProgressbarRange(0, 10);
    // Each case writes an error text, shows the error, runs its step and then ticks the timer if
    // it is armed, so the picture checked is the one left after the tick.
    const struct
    {
        const char *name;
        std::function<void()> after;
        int picture;
    } cases[] = {
        { "the bar filled after the error", [&] { window->SetProgressbarValue(10); }, 3 },
        { "polling meanwhile", [&] { window->ShowStatusPollActive(true); }, 3 },
        { "another text since",
            [&] {
                window->SetStatusBarText("Ready", 1, 0);
                window->SetProgressbarValue(10);
            },
            2 },
        { "the error is over", [&] { window->ShowStatusError(false); }, 2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window->SetStatusBarText("Convert error", 1, 0);
        window->ShowStatusError(true);
        c.after();
        // Only an armed timer is ticked, so a case that stopped the timer sees no tick.
        if (window->StatusTimerInterval() > 0)
            window->Timer1_Timer();
        EXPECT_EQ(window->StatusPicture(), c.picture);
        EXPECT_EQ(window->StatusTimerInterval(), 0);
        // Clears the error so the next case starts without it.
        window->ShowStatusError(false);
    }
    // A monitor error's text keeps its picture as well.
    window->SetStatusBarText(QString(), 1, 0);
    emit window->LcaOS->MonitorError(3, 1);
    window->Timer1_Timer();
    EXPECT_EQ(window->StatusPicture(), 3);
    window->SetStatusBarText("Ready", 1, 0);
    window->ShowStatusPollActive(true);
    // After a new text and polling, the tick gives the idle picture 2 back.
    window->Timer1_Timer();
    EXPECT_EQ(window->StatusPicture(), 2);
}

// The text and its picture are set together: a text that is no error never stands beside the
// error picture, whoever writes it and whatever the timer does; a failure ends with its text,
// the error picture and the bar at 0.
TEST_F(MainWindowTest, ATextAndItsPictureGoTogether)
{
    window->Activate();
    // Each case starts from a full bar and a shown failure, then writes one text and checks that
    // the picture agrees with it.
    const struct
    {
        const char *name;
        std::function<void()> write;
        QString text;
        int picture;
    } cases[] = {
        { "ready", [&] { window->SetStatusBarText(core::GetResString(903), 1, 0); },
            core::GetResString(903), 2 },
        { "through the window's link", [] { core::Window().SetStatusBarText("Reading", 1); },
            "Reading", 2 },
        { "an empty line", [&] { window->SetStatusBarText(QString(), 1, 0); }, QString(), 2 },
        { "while polling",
            [&] {
                window->ShowStatusPollActive(true);
                window->SetStatusBarText("Reading", 1, 0);
            },
            "Reading", 2 },
        { "the failure written again", [&] { window->SetStatusBarText("Convert error", 1, 0); },
            "Convert error", 3 },
        { "a monitor error", [&] { emit window->LcaOS->MonitorError(3, 1); },
            core::GetResString(1270), 3 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window->SetProgressbarRange(0, 10);
        window->SetProgressbarValue(10);
        window->SetStatusBarText("Convert error", 1, 0);
        window->ShowStatusError(true);
        // Picture 3 is the error picture; a value of 10 in 0..10 is the full bar.
        EXPECT_EQ(window->StatusPicture(), 3);
        EXPECT_EQ(window->ProgressValue(), 0); // a full bar with the timer stopped stays full
        c.write();
        EXPECT_EQ(window->StatusText(1), c.text);
        // Only whether the error picture is shown is compared, since a text that is no error may
        // stand beside picture 1 or 2.
        EXPECT_EQ(window->StatusPicture() == 3, c.picture == 3);
        // Clears the error and ticks the timer so the next case starts from a quiet status bar.
        window->ShowStatusError(false);
        window->Timer1_Timer();
    }
}

// An update reaches only the pages of visible subwindows, in the order they were added, and only
// while the window is not busy.
TEST_F(MainWindowTest, NvUpdateGoesToVisiblePagesUnlessBusy)
{
    window->Activate();
    emit window->LcaOS->NvUpdate(5, "00", nullptr); // no page: nothing changes
    EXPECT_EQ(window->StatusPicture(), 2);

    AddPage("formA");
    AddPage("formB");
    TestPage *hidden = AddPage("formC");
    // Hiding the subwindow that holds formC keeps that page from any update.
    hidden->parentWidget()->hide();
    window->SetBusy(true);
    // While busy the update reaches no page and the picture stays 2.
    emit window->LcaOS->NvUpdate(5, "01", nullptr);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(window->StatusPicture(), 2);

    window->SetBusy(false);
    emit window->LcaOS->NvUpdate(6, "02", nullptr);
    EXPECT_EQ(log, QStringList({ "formA update 6 02", "formB update 6 02" }));
    // A delivered update shows picture 1 and leaves the window not busy.
    EXPECT_EQ(window->StatusPicture(), 1);
    EXPECT_FALSE(window->IsBusy());
}

// QueryUnloadForms asks each visible page with 3 in the order added, the tree page included, and
// is true only when every page agrees; it stops at the first page that refuses.
TEST_F(MainWindowTest, QueryUnloadAsksEveryVisiblePageAndInitFormsUnloadsPages)
{
    EXPECT_TRUE(window->QueryUnloadForms());
    TestPage *first = AddPage("formA");
    TestPage *second = AddPage("formB");
    auto *tool = new TestPage("ftree", &log);
    window->MdiArea()->addSubWindow(tool)->show();
    EXPECT_TRUE(window->QueryUnloadForms());
    EXPECT_EQ(log, QStringList({ "formA asked 3", "formB asked 3", "ftree asked 3" }));
    log.clear();
    second->answer = false;
    EXPECT_FALSE(window->QueryUnloadForms());
    first->answer = false;
    log.clear();
    EXPECT_FALSE(window->QueryUnloadForms());
    // With formA refusing, formB and ftree are never asked.
    EXPECT_EQ(log, QStringList({ "formA asked 3" }));

    // InitForms removes every subwindow except the one holding the page named "ftree".
    window->InitForms();
    ASSERT_EQ(window->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(window->MdiArea()->subWindowList()[0]->widget()->objectName(), "ftree");
    EXPECT_FALSE(window->IsBusy());
}

// Each recorded entry logs the page name, the object's name (or "-"), bWrite, bRead, Number,
// Element and Identity, and then clears bWrite.
TEST_F(MainWindowTest, DispatchCallsTheRegisteredEntry)
{
    QStringList calls;
    // std::list never moves its elements when more are added, and all entries are destroyed
    // together when the case ends.
    std::list<ScopedPageEntry> entries;
    const auto record = [&](const QString &page) {
        entries.emplace_back(page, [&calls, page](shell::PageArgs &a) {
            calls << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                         .arg(page, a.obj ? a.obj->Name() : "-")
                         .arg(a.bWrite)
                         .arg(a.bRead)
                         .arg(a.Number)
                         .arg(a.Element)
                         .arg(a.Identity);
            // Cleared here so the test can see the change come back through the caller's flag.
            a.bWrite = false;
        });
    };
    record("BSeSndHrtbt");
    record("DevContactSet");
    record("BCoTypeOutput");
    const auto objects = Device("VARDEK 1")->Interface()->lonmarkObjects();
    tree::gSelectedLonMarkObject() = objects->Item(3);
    // A column the last node's list had besides the two every page's list keeps.
    QTreeWidget *dest = tree::TreeWindow()->lstDest;
    // Three columns with an extra one between the two every page's list keeps; a dispatch drops
    // the extra one.
    dest->setHeaderLabels({ core::GetResString(904), "Extra", core::GetResString(905) });
    const auto typeRecords = shell::gTypeRecords();
    // Two type records, with only the second given an identity; the node that names a third record
    // finds none and calls no entry.
    shell::gTypeRecords() = { {}, {} };
    shell::gTypeRecords()[1].Identity = "ID1";

    bool w = true, r = true;
    const auto columns = [dest] {
        QStringList texts;
        for (int c = 0; c < dest->columnCount(); ++c)
            texts << dest->headerItem()->text(c);
        return texts;
    };
    // With no node selected nothing is called and the three columns stay.
    tree::gSelectedNode().clear(); // nothing selected: nothing happens
    window->ShowPropertyChild(w, r);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(columns().size(), 3);

    tree::gSelectedNode() = "BSeSndHrtbt03000";
    window->ShowPropertyChild(w, r);
    EXPECT_FALSE(w); // handed back by reference
    EXPECT_EQ(columns(), QStringList({ core::GetResString(904), core::GetResString(905) }));
    w = true;
    tree::gSelectedNode() = "DevContactSet00000";
    window->ShowPropertyChild(w, r);
    tree::gSelectedNode() = "BCoTypeOutput00100502000";
    window->ShowPropertyChild(w, r);
    tree::gSelectedNode() = "BCoTypeOutput00200502000"; // no such type record
    window->ShowPropertyChild(w, r);
    // For example, the BCoTypeOutput node with record 001 calls its entry with bWrite 0 (cleared
    // by the earlier calls through w), Number 8, Element 5 and the record's identity ID1.
    EXPECT_EQ(calls,
        QStringList({ "BSeSndHrtbt " + objects->Item(3)->Name() + " 1 1 2 0 ",
            "DevContactSet " + objects->Item(15)->Name() + " 1 1 0 0 ",
            "BCoTypeOutput " + objects->Item(3)->Name() + " 0 1 8 5 ID1" }));
    EXPECT_FALSE(window->IsBusy());

    // A page without an entry opens nothing and says so in the user's language; the next
    // node does not inherit the text.
    entries.emplace_back("BCoEinstellungenJVD", nullptr);
    tree::gSelectedNode() = "BCoEinstellungenJVD00008";
    window->ShowPropertyChild(w, r);
    EXPECT_EQ(window->StatusText(1), core::GetResString(1329));
    tree::gSelectedNode() = "BSeSndHrtbt03000";
    window->ShowPropertyChild(w, r);
    // The next dispatch writes text 903, so the text of 1329 is not kept.
    EXPECT_EQ(window->StatusText(1), core::GetResString(903));

    shell::gTypeRecords() = typeRecords;
}

// A page refusing to unload cancels the close: close() returns false, the window stays loaded, the
// network stays open and the end count stays 0.
TEST_F(MainWindowTest, CloseCancelledByThePageKeepsEverything)
{
    window->Activate();
    TestPage *page = AddPage("formA");
    page->answer = false;
    QString widthAsked;
    page->onAsk = [&] { widthAsked = platform::GetSetting("Optionen", "DestColWidth1"); };
    // A width of 100 in the destination list is stored as "1500", and it is stored before any page
    // is asked.
    tree::TreeWindow()->lstDest->setColumnWidth(0, 100);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(log, QStringList({ "formA asked 3" }));
    EXPECT_EQ(widthAsked, "1500") << "the tree's column widths are saved before";
    EXPECT_EQ(mainwindow::LoadedMainWindow(), window);
    EXPECT_TRUE(core::gNetwork() && core::gNetwork()->IsOpen());
    EXPECT_EQ(endCount, 0);
    EXPECT_FALSE(window->IsBusy());
}

// A close the page accepts clears the opened devices, closes system, network and server, drops
// their globals, unloads the window and counts one end.
TEST_F(MainWindowTest, CloseReleasesLnsAndEnds)
{
    window->Activate();
    QString widthAsked;
    AddPage("formA")->onAsk
        = [&] { widthAsked = platform::GetSetting("Optionen", "DestColWidth1"); };
    tree::TreeWindow()->lstDest->setColumnWidth(0, 100);
    shell::gOpenedDevices() = { Device("VARDEK 1") };
    const auto network = core::gNetwork();
    const auto system = core::gSystem();
    lns::ObjectServer *server = window->LcaOS;
    window->close();
    EXPECT_EQ(log, QStringList({ "formA asked 3" }));
    EXPECT_EQ(widthAsked, "1500") << "the tree's column widths are saved before";
    EXPECT_TRUE(shell::gOpenedDevices().isEmpty());
    EXPECT_FALSE(
        core::gSystem() || core::gNetwork() || core::gNetworkOpen() || core::gServerOpen());
    EXPECT_FALSE(system->IsOpen());
    EXPECT_FALSE(network->IsOpen());
    EXPECT_FALSE(server->IsOpen());
    EXPECT_EQ(mainwindow::LoadedMainWindow(), nullptr);
    EXPECT_EQ(endCount, 1);
    // Delivers the pending deferred deletions before the fixture tears down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// While registering the close asks no page and stores no column width, yet it still ends.
TEST_F(MainWindowTest, CloseWhileRegisteringAsksNothing)
{
    window->Activate();
    AddPage("formA")->answer = false;
    core::gRegistering() = true;
    window->close();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(platform::GetSetting("Optionen", "DestColWidth1"), "");
    EXPECT_EQ(endCount, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The layers below the window reach it through Window(): calls made while no window is loaded
// (a page closing after the window went) do nothing and never bring a window back; the calls
// that load it do.
class WindowLinkTest : public PlugInTest
{
};

// Every call through the link while no window is loaded does nothing and answers with neutral
// values (true for QueryUnloadForms, false, empty or null otherwise), and none of them loads a
// window.
TEST_F(WindowLinkTest, ReachesTheWindowOnlyWhileLoadedUnlessTheCallLoadsIt)
{
    ASSERT_EQ(mainwindow::LoadedMainWindow(), nullptr);
    core::IMainWindow &link = core::Window();
    bool write = true, read = true;
    link.SetStatusBarText("text", 1);
    link.SetProgressbarRange(0, 5);
    link.SetProgressbarValue(3);
    link.ShowStatusError(true);
    link.SetImportConfigEnabled(true);
    link.InitForms();
    link.ShowPropertyChild(write, read);
    link.PopupEditMenu({});
    link.KeyUp(13, 0);
    EXPECT_TRUE(link.QueryUnloadForms());
    EXPECT_FALSE(link.IsBusy() || link.AllowLnfImport() || link.AllowJvdImport());
    EXPECT_TRUE(link.VisiblePages().isEmpty());
    EXPECT_EQ(link.Widget(), nullptr);
    EXPECT_EQ(mainwindow::LoadedMainWindow(), nullptr);

    // MainWindow() loads the window, and from then on the link reaches it.
    mainwindow::fMain *window = mainwindow::MainWindow();
    EXPECT_EQ(link.Widget(), window);
    EXPECT_EQ(link.MdiArea(), window->MdiArea());
    EXPECT_EQ(link.ObjectServer(), window->LcaOS);
    link.SetStatusBarText("text", 1);
    EXPECT_EQ(window->StatusText(1), "text");
    link.Unload();
    EXPECT_EQ(link.Widget(), nullptr);
    // Load brings a window back after Unload, and it is a different object from the one unloaded.
    EXPECT_NE(link.Load(), nullptr);
    EXPECT_NE(mainwindow::LoadedMainWindow(), window);
}

} // namespace
