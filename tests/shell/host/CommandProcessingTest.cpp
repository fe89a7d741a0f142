/*
 * Tests how the plug-in's automation object handles commands: the command table that
 * InitCommandTable fills, SendCommand with its queue and batches, the lists of opened devices and
 * LonMark objects, and the path splitting, version parsing and lookup that resolve a sent name.
 * Most tests use the HostTest fixture. They usually open its network first, then check the opened
 * lists, the tree rebuild counter, the queue and the scripted message boxes after each call.
 * Setbatch with a non-zero value holds commands back until Setbatch(0) processes them together.
 * Errors arrive as AutomationError and are matched by number and text.
 */
#include "HostFixture.h"
#include "core/SmallWindows.h"
#include "shell/AutomationServer.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Scans every widget of the application for a core::fProgress, so a progress window left open by a
// rejected command makes this return true.
bool ProgressWindowOpen()
{
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<core::fProgress *>(w))
            return true;
    return false;
}

// Registers, ahead of the call that shows it, an expected OK message box whose text is the
// resource string with id `text`.
void ExpectMessage(int text)
{
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK, core::GetResString(text));
}

} // namespace

// Rows 0 to 18 share command 13 and the product fields. Row 0 has class 7, target kind 3 and no
// object. Rows 1 to 18 have class 28, target kind 4 and one LonMark object name each. Only six
// positions are sampled, and row 19 is checked empty to fix the end of the table.
TEST(CommandTable, HoldsTheDeviceRowAndEighteenObjectRows)
{
    // The table is global, so it is filled before it is indexed.
    shell::InitCommandTable();
    const struct
    {
        int position;
        qint32 classId;
        qint32 targetKind;
        QString object;
    } cases[] = {
        { 0, 7, 3, "" },
        { 1, 28, 4, "BlindsSwitch[0]" },
        { 6, 28, 4, "BlindsSwitch[5]" },
        { 7, 28, 4, "BlindsController[0]" },
        { 13, 28, 4, "BlindsActrSMI[0]" },
        { 18, 28, 4, "BlindsActrSMI[5]" },
    };
    // The streamed position names the failing row when a field differs.
    for (const auto &c : cases) {
        const shell::CommandTableRow &row = shell::gCommandTable()[c.position];
        EXPECT_EQ(row.commandId, 13) << c.position;
        EXPECT_EQ(row.classId, c.classId) << c.position;
        EXPECT_EQ(row.targetKind, c.targetKind) << c.position;
        EXPECT_EQ(row.lonMarkObjectName, c.object) << c.position;
        EXPECT_EQ(row.componentName, "VDK - Controller QTV52804");
        EXPECT_EQ(row.typeCaption, "VDK - Controller");
        EXPECT_EQ(row.isDefault, 0);
        EXPECT_EQ(row.programId, "9FFFB20C0A1B0401");
        EXPECT_EQ(row.xifBaseName, "70315926");
    }
    // Position 19 is the first unused row: command 0 and an empty component name.
    EXPECT_EQ(shell::gCommandTable()[19].commandId, 0);
    EXPECT_EQ(shell::gCommandTable()[19].componentName, "");
}

// Both refusals must close their progress window and leave the queue empty, so the following valid
// command is processed on its own.
TEST_F(HostTest, RejectedCommandsCloseTheProgressAndDoNotBlockTheNext)
{
    OpenNetwork();
    // Class 5 matches no row of command 13 and gives 20004; command 14 has no row at all and gives
    // 20003.
    EXPECT_AUTOMATION_ERROR(
        api->SendCommand(13, 5, Device1()), 20004, "Object type not supported for this command");
    EXPECT_FALSE(ProgressWindowOpen());
    EXPECT_AUTOMATION_ERROR(api->SendCommand(14, 7, Device1()), 20003, "Command not supported");
    EXPECT_FALSE(ProgressWindowOpen());
    EXPECT_TRUE(shell::gCommandQueue().isEmpty());

    // The valid command opens one device, rebuilds the tree once and sets status field 1 to
    // resource string 903.
    api->SendCommand(13, 7, Device1());
    EXPECT_FALSE(ProgressWindowOpen());
    EXPECT_EQ(OpenedDeviceNames(), QStringList { "VARDEK 1" });
    EXPECT_EQ(treeCount, 1);
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(903));
}

// Command 50 registers the plug-in whatever its class and name. It sets gRegistering only while
// the hook runs and never touches the opened lists or the tree. A later command does not register
// again.
TEST_F(HostTest, RegisterCommandRegistersOnceAndLeavesTheQueue)
{
    OpenNetwork();
    api->SendCommand(50, 99, "anything");
    EXPECT_EQ(registerCount, 1);
    EXPECT_TRUE(registeringSeen);
    // The hook saw gRegistering true; it must be false again once the call returns.
    EXPECT_FALSE(core::gRegistering());
    EXPECT_TRUE(shell::gOpenedDevices().isEmpty());
    EXPECT_EQ(treeCount, 0);

    api->SendCommand(13, 7, Device1());
    EXPECT_EQ(registerCount, 1);
    EXPECT_EQ(OpenedDeviceNames(), QStringList { "VARDEK 1" });
}

TEST_F(HostTest, DeviceCommandsReplaceTheOpenedDevicesAndDropDuplicates)
{
    OpenNetwork();
    api->SendCommand(13, 7, Device1());
    // Another command number with the class of entry 0 is served by entry 0's row.
    api->SendCommand(27, 7, "1:Other/2: Subsystem 1/3:VARDEK 2");
    // Each queued device name is opened in queue order.
    EXPECT_EQ(OpenedDeviceNames(), QStringList({ "VARDEK 1", "VARDEK 2" }));
    EXPECT_EQ(treeCount, 2);

    // Device1 again is a duplicate: message 1233 is expected, and the queue keeps two entries.
    ExpectMessage(1233);
    api->SendCommand(13, 7, Device1());
    EXPECT_EQ(shell::gCommandQueue().size(), 2);
    EXPECT_EQ(OpenedDeviceNames(), QStringList({ "VARDEK 1", "VARDEK 2" }));
    EXPECT_EQ(treeCount, 3); // a device command always rebuilds
}

// A device command that fails part way leaves the devices placed so far, never an empty
// position, and the tree rebuilt from them.
TEST_F(HostTest, AFailingDeviceCommandKeepsTheDevicesPlacedSoFar)
{
    OpenNetwork();
    api->SendCommand(13, 7, Device1());
    ASSERT_EQ(treeCount, 1);
    struct StatusFailsAtThirdDevice : core::IMainWindow
    {
        // The default member initializer runs at construction, so the replacement is active from
        // the declaration of `window` until its destructor puts the previous window back.
        core::IMainWindow *previous = core::SetWindow(this);
        int texts = 0;
        ~StatusFailsAtThirdDevice() override { core::SetWindow(previous); }
        void SetStatusBarText(const QString &, qint16) override
        {
            // The third status text throws, so processing stops part way through the three queued
            // devices.
            if (++texts == 3)
                throw lns::LnsError(lns::Err::NotFound, QStringLiteral("no status bar"));
        }
        void RebuildTree() override
        {
            // Records the opened list at rebuild time, then forwards so treeCount still counts the
            // rebuild.
            rebuiltFrom = OpenedDeviceNames();
            previous->RebuildTree();
        }
        QStringList rebuiltFrom;
    } window;
    // The batch adds Device2 and the Subsystem 2 VARDEK 1 to the queued Device1; Setbatch(0)
    // processes all three and meets the throw.
    api->Setbatch(1);
    api->SendCommand(13, 7, Device2());
    api->SendCommand(13, 7, DevicePath("Subsystem 2", "VARDEK 1"));
    EXPECT_THROW(api->Setbatch(0), shell::AutomationError);
    // Only the two devices placed before the failure remain, and the rebuild saw exactly that
    // list.
    EXPECT_EQ(OpenedDeviceNames(), QStringList({ "VARDEK 1", "VARDEK 2" }));
    EXPECT_EQ(treeCount, 2);
    EXPECT_EQ(window.rebuiltFrom, OpenedDeviceNames());
}

// Object commands append only objects not yet open. A repeat shows message 1233, leaves the tree
// as it was and still sets status text 903.
TEST_F(HostTest, ObjectCommandsAppendOnlyNewObjects)
{
    OpenNetwork();
    const QString controller = ObjectPath("Subsystem 1", "VARDEK 1", "BlindsController[0]");
    api->SendCommand(13, 28, controller);
    EXPECT_EQ(OpenedObjectNames(), QStringList { "VARDEK 1/BlindsController[0]" });
    EXPECT_EQ(treeCount, 1);

    ExpectMessage(1233);
    api->SendCommand(13, 28, controller);
    EXPECT_EQ(treeCount, 1);
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(903));

    api->SendCommand(13, 28, ObjectPath("Subsystem 1", "VARDEK 1", "BlindsSwitch[2]"));
    // Same names on another device (other handle) open too.
    api->SendCommand(13, 28, ObjectPath("Subsystem 2", "VARDEK 1", "BlindsController[0]"));
    EXPECT_EQ(OpenedObjectNames(),
        QStringList({ "VARDEK 1/BlindsController[0]", "VARDEK 1/BlindsSwitch[2]",
            "VARDEK 1/BlindsController[0]" }));
    // The device three parents up differs, so the two namesake objects belong to different
    // devices.
    EXPECT_NE(shell::gOpenedLonMarkObjects()[0]->Parent()->Parent()->Parent(),
        shell::gOpenedLonMarkObjects()[2]->Parent()->Parent()->Parent());
    EXPECT_EQ(treeCount, 3);
    // After three opened objects the main window's progress value is 3.
    EXPECT_EQ(mainwindow::MainWindow()->ProgressValue(), 3);
}

// The host hears of the refusal, with what was refused.
TEST_F(HostTest, MixedClassesAreDroppedFromTheFirstMixedEntryOn)
{
    OpenNetwork();
    api->SendCommand(13, 7, Device1());
    api->Setbatch(1);
    api->SendCommand(13, 28, ObjectPath("Subsystem 1", "VARDEK 1", "BlindsController[0]"));
    api->SendCommand(13, 7, Device2()); // after the mixed one: dropped as well
    EXPECT_EQ(shell::gCommandQueue().size(), 1); // the batch waits apart

    // Setbatch(0) shows message 1207, then throws 20004. The error lists the refused names in
    // queue order, separated by ", ". The queue keeps only Device1, and no object opens.
    ExpectMessage(1207);
    EXPECT_AUTOMATION_ERROR(api->Setbatch(0), 20004,
        "Object type not supported for this command: the plug-in works on devices; refused: "
            + ObjectPath("Subsystem 1", "VARDEK 1", "BlindsController[0]") + ", " + Device2());
    EXPECT_EQ(shell::gCommandQueue().size(), 1);
    EXPECT_EQ(OpenedDeviceNames(), QStringList { "VARDEK 1" });
    EXPECT_TRUE(shell::gOpenedLonMarkObjects().isEmpty());
    // The refusal notice is shown with vbInformation buttons.
    EXPECT_EQ(
        platformwidgets::DialogScript::shown().last().buttons, platformwidgets::vbInformation);
}

// An unresolvable name throws 20005 with resource text 623 and is removed from the queue, so the
// tree is never rebuilt.
TEST_F(HostTest, UnresolvableNamesAreReportedAndLeaveTheQueue)
{
    OpenNetwork();
    EXPECT_AUTOMATION_ERROR(api->SendCommand(13, 7, DevicePath("Subsystem 1", "Nobody")), 20005,
        core::GetResString(623));
    EXPECT_TRUE(shell::gCommandQueue().isEmpty());
    EXPECT_EQ(treeCount, 0);

    api->SendCommand(13, 7, Device1());
    EXPECT_EQ(OpenedDeviceNames(), QStringList { "VARDEK 1" });

    // In a batch the good names are opened and the bad one is still reported.
    api->Setbatch(1);
    // The bare device name cannot resolve, while Device2 does. After the batch error, the good
    // name is open and the queue holds Device1 and Device2.
    api->SendCommand(13, 7, "VARDEK 2");
    api->SendCommand(13, 7, Device2());
    EXPECT_AUTOMATION_ERROR(api->Setbatch(0), 20005, core::GetResString(623));
    EXPECT_EQ(OpenedDeviceNames(), QStringList({ "VARDEK 1", "VARDEK 2" }));
    EXPECT_EQ(shell::gCommandQueue().size(), 2);
}

TEST_F(HostTest, BatchCollectsCommandsUntilReleased)
{
    OpenNetwork();
    api->Setbatch(0); // nothing queued: nothing happens
    EXPECT_EQ(treeCount, 0);

    // Any non-zero value starts a batch, and batch() reads it back. Nothing opens until
    // Setbatch(0), which opens both devices with a single tree rebuild.
    api->Setbatch(5);
    EXPECT_EQ(api->batch(), 5);
    api->SendCommand(13, 7, Device1());
    api->SendCommand(13, 7, Device2());
    EXPECT_TRUE(shell::gOpenedDevices().isEmpty());
    api->Setbatch(0);
    EXPECT_EQ(OpenedDeviceNames(), QStringList({ "VARDEK 1", "VARDEK 2" }));
    EXPECT_EQ(treeCount, 1);
}

// A refused command is not kept: it neither fixes the mode nor comes back with later commands.
TEST_F(HostTest, CommandsWithoutOpenNetworkAreRefusedAndForgotten)
{
    // With no network open, resolution fails with 20005 and the entry is dropped. So the later
    // class 28 command opens its object, with no device refusal and no dialog.
    EXPECT_AUTOMATION_ERROR(api->SendCommand(13, 7, Device1()), 20005, core::GetResString(623));
    EXPECT_TRUE(shell::gCommandQueue().isEmpty());

    OpenNetwork();
    api->SendCommand(13, 28, ObjectPath("Subsystem 1", "VARDEK 2", "BlindsController[0]"));
    EXPECT_EQ(OpenedObjectNames(), QStringList { "VARDEK 2/BlindsController[0]" });
    EXPECT_TRUE(shell::gOpenedDevices().isEmpty());
    EXPECT_TRUE(platformwidgets::DialogScript::shown().isEmpty());
}

// While the duplicate notice waits for the user, a further command meets a clean queue: no
// second notice, and it is not lost when the first one closes.
TEST_F(HostTest, ACommandDuringTheDuplicateNoticeIsServedOnItsOwn)
{
    OpenNetwork();
    api->SendCommand(13, 7, Device1());
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK, core::GetResString(1233));
    // Fires when a dialog opens or closes. On the first opening it sends Device2 from inside the
    // duplicate notice; `nested` keeps it to one nested call.
    bool nested = false;
    const auto previous
        = platformwidgets::SetDialogNotifier([&](const QString &, const QString &, bool open) {
              if (!open || nested)
                  return;
              nested = true;
              api->SendCommand(13, 7, Device2());
          });
    api->SendCommand(13, 7, Device1());
    // Restores the previous notifier before the checks, so later dialogs are not affected.
    platformwidgets::SetDialogNotifier(previous);
    EXPECT_TRUE(nested);
    // Only the one scripted notice showed, and Device2 was still opened and queued beside Device1.
    EXPECT_EQ(platformwidgets::DialogScript::shown().size(), 1);
    EXPECT_EQ(shell::gCommandQueue().size(), 2);
    EXPECT_EQ(OpenedDeviceNames(), QStringList({ "VARDEK 1", "VARDEK 2" }));
}

// SplitFirst returns the text before the first separator untrimmed and stores the rest trimmed.
// Without a separator, the rest is empty.
TEST(NameResolution, SplitsAndElements)
{
    QString rest;
    EXPECT_EQ(shell::SplitFirst("a / b", '/', rest), "a ");
    EXPECT_EQ(rest, "b");
    EXPECT_EQ(shell::SplitFirst("abc", '/', rest), "abc");
    EXPECT_EQ(rest, "");

    // SplitObjectPath returns how many elements it kept. A leading '/' keeps none, and an empty
    // element stops the split, so "N/S//Dev" keeps two. The first element keeps its trailing
    // space, and later ones are trimmed.
    const struct
    {
        QString name;
        QStringList elements;
    } cases[] = {
        { "N/S/Sub1/Dev1", { "N", "S", "Sub1", "Dev1" } },
        { "/N/S", {} },
        { "N/S//Dev", { "N", "S" } },
        { "N /  S  ", { "N ", "S" } },
        { "", {} },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(shell::SplitObjectPath(c.name), c.elements.size()) << c.name.toStdString();
        // GetPathElement is 1-based and reads the elements left by the last SplitObjectPath.
        for (int i = 0; i < c.elements.size(); ++i)
            EXPECT_EQ(shell::GetPathElement(i + 1, false), c.elements[i]);
    }

    // With true, a leading digit and colon is dropped together with the spaces after it, as in "3:
    // Dev" giving "Dev". A trailing colon as in "Obj:" stays. Index 0 and indexes past the end
    // give "".
    shell::SplitObjectPath("N/2:Sub/3: Dev/Obj:/4: BlindsController[0]");
    EXPECT_EQ(shell::GetPathElement(0, true), "");
    EXPECT_EQ(shell::GetPathElement(2, true), "Sub");
    EXPECT_EQ(shell::GetPathElement(2, false), "2:Sub");
    EXPECT_EQ(shell::GetPathElement(3, true), "Dev");
    EXPECT_EQ(shell::GetPathElement(4, true), "Obj:");
    EXPECT_EQ(shell::GetPathElement(5, true), "BlindsController[0]");
    EXPECT_EQ(shell::GetPathElement(6, true), "");
}

// The minor part is read as two digits, so "1.5" gives 50 and "1.10" gives 10. Text after a space
// or a second dot is ignored. Non-numbers give 0, and a major beyond qint32 gives 0 while the
// minor still parses.
TEST(NameResolution, ParseVersion)
{
    const struct
    {
        QString text;
        qint32 major, minor;
    } cases[] = {
        { "1.5", 1, 50 },
        { "1.10", 1, 10 },
        { "1.0", 1, 0 },
        { "2", 2, 0 },
        { "1.5 beta", 1, 50 },
        { "1.2.3", 1, 20 },
        { "x.y", 0, 0 },
        { "99999999999.1", 0, 10 },
    };
    for (const auto &c : cases) {
        // Both start at -1, so every case proves ParseVersion writes them.
        qint32 major = -1, minor = -1;
        shell::ParseVersion(c.text, major, minor);
        EXPECT_EQ(major, c.major) << c.text.toStdString();
        EXPECT_EQ(minor, c.minor) << c.text.toStdString();
    }
}

// The lookup works on the last split path within the open system and keeps numbered prefixes from
// mattering. A bare device name, a leading '/', a missing block or class 5 all yield nothing.
TEST_F(HostTest, ObjectsResolveInTheOpenSystem)
{
    OpenNetwork();
    const struct
    {
        QString name;
        qint16 classId;
        QString expected; // device name or "device/object"; "" for none
    } cases[] = {
        { "N/S/Subsystem 1/VARDEK 2", 7, "VARDEK 2" },
        { "Whatever/1:Subsystem 2/2: VARDEK 1", 7, "VARDEK 1" },
        { "VARDEK 1", 7, "" },
        { "/Subsystem 1/VARDEK 1", 7, "" },
        { "N/S/2:Subsystem 1/3: VARDEK 2/4: BlindsController[0]", 28,
            "VARDEK 2/BlindsController[0]" },
        { "N/Subsystem 1/VARDEK 1/NoSuchBlock", 28, "" },
        { "N/S/Subsystem 1/VARDEK 1", 5, "" },
    };
    for (const auto &c : cases) {
        shell::SplitObjectPath(c.name);
        const auto object = shell::GetLnsObjectByPath(c.classId);
        QString found;
        // A class 7 result names the device; any other result is an object, labelled with the
        // device three parents up.
        if (object && object->ClassId() == 7)
            found = object->Name();
        else if (object)
            found = object->Parent()->Parent()->Parent()->Name() + "/" + object->Name();
        EXPECT_EQ(found, c.expected) << c.name.toStdString();
    }
}

// The host hears what a call opened and nothing else: not what was open already, nor a device
// of the same name in another subsystem left out, nor an entry that was refused.
TEST_F(HostTest, TheHostIsToldExactlyWhatACallOpened)
{
    // Drives the plug-in through its automation object by property and method name, as a host
    // would; the "opened" array of each result lists the names that call opened.
    const auto plugIn = shell::CreatePlugInObject();
    plugIn->Put("networkName", NetName());
    const auto opened = [](const QJsonValue &result) {
        QStringList names;
        for (const QJsonValue &name : result["opened"].toArray())
            names << name.toString();
        return names;
    };
    const auto send = [&](qint16 classId, const QString &name) {
        return plugIn->Call("SendCommand", QJsonArray { 13, classId, name });
    };

    EXPECT_EQ(opened(send(7, Device1())), QStringList { "VARDEK 1" });
    // The Subsystem 2 namesake opens as a separate device, so two are open.
    EXPECT_EQ(opened(send(7, DevicePath("Subsystem 2", "VARDEK 1"))), QStringList { "VARDEK 1" });
    EXPECT_EQ(shell::gOpenedDevices().size(), 2);

    // Devices open already and an object: the object is refused, and the host hears so.
    const int builds = treeCount;
    // In this batch Device1 repeats and the object mixes in class 28. Notices 1207 and 1233 are
    // expected, the error lists only the object, and no scripted dialog may be left over.
    plugIn->Put("batch", 1);
    EXPECT_EQ(opened(send(7, Device1())), QStringList {});
    EXPECT_EQ(opened(send(28, ObjectPath("Subsystem 1", "VARDEK 2", "BlindsController[0]"))),
        QStringList {});
    ExpectMessage(1207);
    ExpectMessage(1233);
    EXPECT_AUTOMATION_ERROR(plugIn->Put("batch", 0), 20004,
        "Object type not supported for this command: the plug-in works on devices; refused: "
            + ObjectPath("Subsystem 1", "VARDEK 2", "BlindsController[0]"));
    EXPECT_TRUE(platformwidgets::DialogScript::finish().isEmpty());
    EXPECT_TRUE(shell::gOpenedLonMarkObjects().isEmpty());

    // A batch opens what is new in it, and builds the tree once.
    plugIn->Put("batch", 1);
    send(7, Device2());
    send(7, Device1());
    ExpectMessage(1233);
    // Ending the batch reports only VARDEK 2, since Device1 was open already. The tree count rose
    // by two since `builds` was taken, across the two ended batches.
    EXPECT_EQ(opened(plugIn->Put("batch", 0)), QStringList { "VARDEK 2" });
    EXPECT_EQ(treeCount, builds + 2);
    EXPECT_EQ(OpenedDeviceNames(), QStringList({ "VARDEK 1", "VARDEK 1", "VARDEK 2" }));
}
