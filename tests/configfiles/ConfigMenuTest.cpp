// The configuration files the whole way: the Edit menu, scripted file dialogs and messages, the
// files on disk and the values on the simulated devices.
#include "configfiles/CImpExpConfig.h"
#include "configfiles/DeviceConfigFile.h"
#include "datapoints/MatrixRecords.h"
#include "datapoints/StatusTexts.h"
#include "sensor/SensorFixture.h"
#include "sensor/formSteps.h"
#include "shell/PageDispatch.h"
#include "shell/TypeRecords.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

using namespace platform;
using namespace platformwidgets;
using configfiles::DeviceConfigFile;

namespace {

// The controller-type identity string given to device 1's matrix extension record and stored in
// the system. Later checks compare the imported extension and the first rebuilt type record
// against exactly this string, so it must only be changed here.
const QString kIdentity = QStringLiteral("9FFFB20C0A1B0401\\22003\\Sonnenschutz\\2\\1.0\\");
// Later steps press the same key ending in 00001 or 00002 to reach this page on the second or
// third opened device; the import dialog title [VARDEK 3] after pressing 00002 shows that mapping.
const QString kFacade = QStringLiteral("BCoEinstellungenFassade00000"); // controller 0, device 1

// Points the configuration folder setting at a temporary directory. Every proposed dialog folder
// and every file read or written then stays inside that directory, which is deleted with the
// fixture.
class ConfigMenuTest : public SensorTest
{
protected:
    void SetUp() override
    {
        SensorTest::SetUp();
        // Stops before the folder setting is saved if the temporary directory could not be made;
        // every File() path would otherwise point nowhere.
        ASSERT_TRUE(dir.isValid());
        // The file dialogs propose this folder. The first test shows that after an export the
        // setting comes back with a trailing slash.
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ConfigFolder"), dir.path());
    }
    // As the host opens them, then shows the window: the feature list's permissions apply.
    void Open(int devices)
    {
        OpenDevices(devices);
        // The window is shown only after the devices are opened, matching the order the host uses.
        api->SetVisible(true);
    }
    void TearDown() override
    {
        // Each test must leave the dialog script fully used: finish() has to return an empty list.
        // This runs before the base teardown, so it also covers tests that already called finish()
        // part way through.
        EXPECT_EQ(platformwidgets::DialogScript::finish(), QStringList());
        SensorTest::TearDown();
    }

    // Opens the Edit menu as the user does and chooses the item.
    static void Choose(const char *item)
    {
        // The menu is popped up as a user would open it, so the enabled state checked below is the
        // state the action has while the menu is open.
        QMenu *edit = mainwindow::MainWindow()->menEdit();
        edit->popup(mainwindow::MainWindow()->mapToGlobal(QPoint(10, 10)));
        QAction *action = mainwindow::MainWindow()->findChild<QAction *>(QLatin1String(item));
        // The action is found by its object name. An ASSERT inside this void helper returns only
        // from Choose, so callers keep running after a failed lookup.
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << item;
        action->trigger();
        // Closes the popup so the next Choose or scripted dialog starts with no menu open.
        edit->hide();
    }
    static bool Enabled(const char *item)
    {
        // Runs the Edit menu's click handler directly instead of showing the menu, then reads the
        // named action's enabled state.
        mainwindow::MainWindow()->menEdit_Click();
        return mainwindow::MainWindow()->findChild<QAction *>(QLatin1String(item))->isEnabled();
    }
    // Panel 1 of the status bar holds the command results that the tests compare with resource
    // texts.
    static QString Status() { return mainwindow::MainWindow()->StatusText(1); }
    // The menu's import without the tree rebuild that follows it (which ends in "Ready"), so the
    // status the import leaves can be seen.
    static void ImportOnly()
    {
        // Unlike Choose("menEditImportConfig"), this calls the import on the selected LonMark
        // object with no tree rebuild afterwards.
        configfiles::CImpExpConfig().ImportDeviceConfigFromFile(tree::gSelectedLonMarkObject());
    }
    QString File(const QString &name) const { return dir.filePath(name); }
    QByteArray Read(const QString &name) const
    {
        // A file that cannot be opened reads as an empty array. Later counts and searches then
        // fail as expectations rather than stopping the run.
        QFile file(File(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(File(name));
        // As in Choose, this ASSERT ends only the helper; the calling test goes on with the file
        // unwritten.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The facade direction's CP line key, as the file writes it.
    static QByteArray FacadeKey()
    {
        // The key comes from the live CP's type index plus the fixed arguments 1 and 2. Tests look
        // for this key, a space, the hex value and CRLF to find or edit exactly one line of an
        // exported file.
        return configfiles::CpKey(ObjectCp(1, 7, "FacadeDirection")->TypeIndex(), 1, 2).toLatin1();
    }

    static QByteArray Value(const configfiles::DeviceConfigFile &file, const char *object,
        const std::shared_ptr<lns::ConfigProperty> &cp)
    {
        // A missing object or missing value returns a marker string instead of bytes, so a failed
        // EXPECT_EQ shows which lookup failed.
        const auto owner = file.FindObject(QLatin1String(object));
        if (!owner)
            return "<no object>";
        const auto value
            = file.FindCpValue(*owner, cp->TypeIndex(), cp->Dimension(), cp->ByteLength());
        return value.status == configfiles::DeviceConfigFile::CpValue::Found
            ? value.bytes.toHex().toUpper()
            : "<no value>";
    }
    // Every object CP of the device as packed hex.
    static QStringList ObjectValues(int device)
    {
        QStringList values;
        // Entries are "object/cp=hex" in the order of the device's object and CP collections.
        // Comparing two devices' lists therefore needs the same objects and CPs in the same order.
        for (const auto &object :
            *shell::gOpenedDevices().at(device - 1)->Interface()->lonmarkObjects())
            for (const auto &cp : *object->ConfigProperties())
                values << object->ProgrammaticName() + u'/' + cp->Name() + u'=' + Packed(cp);
        return values;
    }
    static void GiveControllerType(int device)
    {
        auto record = datapoints::GetMatrixExtensionRecord(Object(device, 7));
        // Reuses an existing matrix extension record and adds one only if there is none, so
        // calling this twice never adds a second record.
        if (!record)
            record = Object(device, 7)->Extensions()->Add(QStringLiteral("HELVOR_Matrix"));
        record->SetValue1(kIdentity);
    }

    // Each fixture gets a new, empty directory, so files from one test are never seen by another.
    QTemporaryDir dir;
};

TEST_F(ConfigMenuTest, TwoTickedDevicesAreExportedAndOneFileIsImportedIntoAThirdDevice)
{
    Open(3);
    // A loaded controller type on device 1; its record goes along in the file.
    ASSERT_NE(datapoints::StoreMatrixRecord(*core::gSystem(), { kIdentity, "in\\", "st\\" }),
        datapoints::MatrixStoreResult::StoredDifferently);
    GiveControllerType(1);
    SetPacked(ObjectCp(1, 7, "FacadeDirection"), "11AD");
    SetPacked(ObjectCp(2, 7, "FacadeDirection"), "0ABC");
    Press(kFacade);
    Tick(1, true);
    Tick(7, true); // controller 0 of device 2
    EXPECT_TRUE(Enabled("menEditSaveConfig"));
    EXPECT_TRUE(Enabled("menEditImportConfig"));

    // Cancel first: the stop question answered No shows the dialog again.
    platformwidgets::DialogScript::expectSaveFileCancel();
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbNo, core::GetResString(1002));
    platformwidgets::DialogScript::expectSaveFile(File("VARDEK 1.KDC"));
    platformwidgets::DialogScript::expectSaveFile(File("VARDEK 2.KDC"));
    Choose("menEditSaveConfig");
    EXPECT_EQ(Status(), core::GetResString(1004));
    const QList<platformwidgets::DialogRecord> shown = platformwidgets::DialogScript::shown();
    // Four dialogs: the cancelled save, the question, and one save each. That is why index 3 is
    // VARDEK 2's dialog.
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].title, core::GetResString(999) + " [VARDEK 1]");
    EXPECT_EQ(shown[0].text, "VARDEK 1.KDC");
    EXPECT_EQ(shown[0].initDir, dir.path());
    EXPECT_TRUE(shown[0].filter.contains("*.KDC"));
    EXPECT_EQ(shown[3].title, core::GetResString(999) + " [VARDEK 2]");
    // After the export the folder setting comes back with a trailing slash.
    EXPECT_EQ(GetSetting("Optionen", "ConfigFolder"), dir.path() + '/');
    platformwidgets::DialogScript::finish();

    const configfiles::DeviceConfigFile first
        = configfiles::DeviceConfigFile::Read(File("VARDEK 1.KDC"));
    const configfiles::DeviceConfigFile second
        = configfiles::DeviceConfigFile::Read(File("VARDEK 2.KDC"));
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(second.IsValid());
    // Line index 4 of each file names the device it was saved from.
    EXPECT_EQ(first.Lines().at(4), "Device [VARDEK 1]");
    EXPECT_EQ(second.Lines().at(4), "Device [VARDEK 2]");
    EXPECT_EQ(Value(first, "BlindsController[0]", ObjectCp(1, 7, "FacadeDirection")), "11AD");
    EXPECT_EQ(Value(second, "BlindsController[0]", ObjectCp(2, 7, "FacadeDirection")), "0ABC");
    // Only device 1 was given a controller type, so only its file carries a matrix block.
    const auto block = first.ReadMatrixBlock(*first.FindObject("BlindsController[0]"));
    EXPECT_EQ(block.status, configfiles::DeviceConfigFile::MatrixBlock::Found);
    EXPECT_EQ(block.record.inputs, "in\\");
    EXPECT_EQ(second.ReadMatrixBlock(*second.FindObject("BlindsController[0]")).status,
        configfiles::DeviceConfigFile::MatrixBlock::Absent);

    // A value changed in the file goes into device 3, with everything else of device 1.
    QByteArray bytes = Read("VARDEK 1.KDC");
    // The count must be exactly one, so the replace below changes a single line; the file uses
    // CRLF line endings.
    ASSERT_EQ(bytes.count(FacadeKey() + " 11AD\r\n"), 1);
    Write("VARDEK 1.KDC", bytes.replace(FacadeKey() + " 11AD\r\n", FacadeKey() + " 2328\r\n"));
    // Device 1 is given the edited value too, so its full CP list is what device 3 should match
    // after importing the edited file.
    SetPacked(ObjectCp(1, 7, "FacadeDirection"), "2328");

    Press("BCoEinstellungenFassade00002");
    platformwidgets::DialogScript::expectOpenFile(File("VARDEK 1.KDC"));
    Choose("menEditImportConfig");
    EXPECT_EQ(platformwidgets::DialogScript::shown().at(0).title,
        core::GetResString(1260) + " [VARDEK 3]");
    EXPECT_EQ(
        platformwidgets::DialogScript::shown().size(), 1); // no warning: the file covers the device
    // Both lists are joined and compared as std::string, so a failure prints them in full.
    EXPECT_EQ(Packed(ObjectCp(3, 7, "FacadeDirection")), "2328");
    EXPECT_EQ(ObjectValues(3).join('\n').toStdString(), ObjectValues(1).join('\n').toStdString());
    EXPECT_EQ(
        Object(3, 7)->Extensions()->Item(QStringLiteral("HELVOR_Matrix"))->Value1(), kIdentity);
    // The type records, the feature list and the tree were built again; the first node is open.
    EXPECT_EQ(shell::gTypeRecords().first().Identity, kIdentity);
    // After the rebuild, the selected node is the key stored in the first top-level tree item's
    // user data.
    EXPECT_EQ(tree::gSelectedNode(),
        Tree()->trvObjects->topLevelItem(0)->data(0, Qt::UserRole).toString());
}

TEST_F(ConfigMenuTest, AFaultyFileIsRefusedWithItsMessageAndChangesNothing)
{
    Open(2);
    SetPacked(ObjectCp(2, 7, "FacadeDirection"), "0ABC");
    Press(kFacade);
    Tick(1, true);
    platformwidgets::DialogScript::expectSaveFile(File("good.KDC"));
    Choose("menEditSaveConfig");
    platformwidgets::DialogScript::finish();
    QByteArray bytes = Read("good.KDC");
    // An exported file ends with the end marker. Chopping it off leaves a cut file that the import
    // refuses.
    ASSERT_TRUE(bytes.endsWith("<Dateiende>\r\n"));
    bytes.chop(QByteArray("<Dateiende>\r\n").size()); // cut off
    Write("cut.KDC", bytes);

    // A snapshot taken before the import, to show the refused file changed no CP.
    const QStringList before = ObjectValues(2);
    Press("BCoEinstellungenFassade00001");
    platformwidgets::DialogScript::expectOpenFile(File("cut.KDC"));
    // The expected message is text 1248 filled with the file path and the literal second argument,
    // which must equal what the import reports.
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK,
        core::GetResString(1248).arg(File("cut.KDC"), QStringLiteral("QTV52804")));
    ImportOnly();
    // Index 0 is the open dialog; index 1 is the refusal message, titled with the plug-in name.
    EXPECT_EQ(platformwidgets::DialogScript::shown().at(1).title, core::PlugInName());
    // Nothing was imported: no success and no import still running.
    EXPECT_EQ(Status(), core::GetResString(1244));
    EXPECT_EQ(ObjectValues(2), before);

    // Stopping at the open dialog reads nothing.
    platformwidgets::DialogScript::expectOpenFileCancel();
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbYes, core::GetResString(1241));
    Choose("menEditImportConfig");
    EXPECT_EQ(ObjectValues(2), before);
}

TEST_F(ConfigMenuTest, ABadValueAndAFailedWriteAreReportedAndNeverCalledASuccess)
{
    Open(2);
    Press(kFacade);
    platformwidgets::DialogScript::expectSaveFile(File("dev1.KDC"));
    Choose("menEditSaveConfig");
    platformwidgets::DialogScript::finish();
    QByteArray bytes = Read("dev1.KDC");
    const qsizetype at = bytes.indexOf(FacadeKey() + ' ');
    ASSERT_GE(at, 0);
    // Inserting at the key's length plus one puts "AB" in front of the existing four hex digits of
    // the value.
    Write("dev1.KDC", bytes.insert(at + FacadeKey().size() + 1, "AB")); // six digits, two bytes
    // Device 2 holds a known value first, so the check below can show the oversized value was
    // neither cut nor padded into it.
    SetPacked(ObjectCp(2, 7, "FacadeDirection"), "0ABC");

    Press("BCoEinstellungenFassade00001");
    platformwidgets::DialogScript::expectOpenFile(File("dev1.KDC"));
    platformwidgets::DialogScript::expectMsgBox(
        platformwidgets::vbOK, core::GetResString(1249).arg(File("dev1.KDC")));
    ImportOnly();
    const QString warning = platformwidgets::DialogScript::shown().at(1).prompt;
    EXPECT_TRUE(warning.contains("FacadeDirection")) << warning.toStdString();
    // Both devices are the same type, so the warning must not contain the start of text 1435, the
    // other-type warning used in a later test.
    EXPECT_FALSE(warning.contains(core::GetResString(1435).left(20))); // the same device type
    EXPECT_EQ(Status(), core::GetResString(1417)); // incomplete: never called a success
    EXPECT_EQ(Packed(ObjectCp(2, 7, "FacadeDirection")), "0ABC"); // nothing padded or cut
    platformwidgets::DialogScript::finish();

    // The device refuses writes: texts 1246/1247 and the incomplete warning, no success.
    Channel().SetOffline(*shell::gOpenedDevices().at(1), true);
    Press("BCoEinstellungenFassade00001");
    platformwidgets::DialogScript::expectOpenFile(File("dev1.KDC"));
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK, core::GetResString(1247));
    platformwidgets::DialogScript::expectMsgBox(
        platformwidgets::vbOK, core::GetResString(1249).arg(File("dev1.KDC")));
    Choose("menEditImportConfig");
    // Set back online right away, so teardown and later steps use a device that answers.
    Channel().SetOffline(*shell::gOpenedDevices().at(1), false);
}

// A file saved from a device whose objects this device does not have: the warning says so and
// names both devices; what matches is imported.
TEST_F(ConfigMenuTest, AFileOfAnotherDeviceTypeIsNamedInTheWarning)
{
    Open(2);
    SetPacked(ObjectCp(1, 7, "FacadeDirection"), "11AD");
    Press(kFacade);
    platformwidgets::DialogScript::expectSaveFile(File("other.KDC"));
    Choose("menEditSaveConfig");
    platformwidgets::DialogScript::finish();
    QByteArray bytes = Read("other.KDC");
    // The export holds six BlindsSwitch objects. Renaming them all makes those objects unknown to
    // the target device.
    ASSERT_EQ(bytes.count("Lonmark object [BlindsSwitch["), 6);
    Write(
        "other.KDC", bytes.replace("Lonmark object [BlindsSwitch[", "Lonmark object [KeySwitch["));
    SetPacked(ObjectCp(2, 7, "FacadeDirection"), "0ABC");

    Press("BCoEinstellungenFassade00001");
    platformwidgets::DialogScript::expectOpenFile(File("other.KDC"));
    platformwidgets::DialogScript::expectMsgBox(
        platformwidgets::vbOK, core::GetResString(1249).arg(File("other.KDC")));
    ImportOnly();
    const QString warning = platformwidgets::DialogScript::shown().at(1).prompt;
    QStringList foreign;
    for (int k = 0; k < 6; ++k)
        foreign << QStringLiteral("KeySwitch[%1]").arg(k);
    // Text 1435 is filled with the file's device, the target device and the six foreign object
    // names joined by ", ".
    EXPECT_TRUE(warning.contains(
        core::GetResString(1435).arg("VARDEK 1", "VARDEK 2", foreign.join(QStringLiteral(", ")))))
        << warning.toStdString();
    EXPECT_EQ(Status(), core::GetResString(1417));
    // The BlindsController objects still match, so device 1's value is imported into device 2.
    EXPECT_EQ(Packed(ObjectCp(2, 7, "FacadeDirection")), "11AD"); // the matching objects
}

// The menu's import builds the tree again afterwards; the status line still says how the import
// went, and an import that failed keeps the error picture.
TEST_F(ConfigMenuTest, TheImportsResultStaysAfterTheTreeIsBuiltAgain)
{
    Open(2);
    Press(kFacade);
    platformwidgets::DialogScript::expectSaveFile(File("dev1.KDC"));
    Choose("menEditSaveConfig");
    platformwidgets::DialogScript::finish();
    QByteArray bad = Read("dev1.KDC");
    const qsizetype at = bad.indexOf(FacadeKey() + ' ');
    ASSERT_GE(at, 0);
    // The same six-digit value as in the earlier test is written to its own file, next to the cut
    // file below, so each case can choose its file.
    Write("bad.KDC", bad.insert(at + FacadeKey().size() + 1, "AB"));
    QByteArray cut = Read("dev1.KDC");
    cut.chop(QByteArray("<Dateiende>\r\n").size());
    Write("cut.KDC", cut);

    struct Case
    {
        const char *name;
        std::function<void()> dialogs;
        bool offline;
        // The resource number expected on the status line after the import and the rebuild.
        int status;
        // Whether the status picture must be 3 after the case.
        bool error;
    };
    const QString incomplete = core::GetResString(1249);
    const QList<Case> cases {
        { "complete", [&] { platformwidgets::DialogScript::expectOpenFile(File("dev1.KDC")); },
            false, 1243, false },
        { "incomplete",
            [&] {
                platformwidgets::DialogScript::expectOpenFile(File("bad.KDC"));
                platformwidgets::DialogScript::expectMsgBox(
                    platformwidgets::vbOK, incomplete.arg(File("bad.KDC")));
            },
            false, 1417, true },
        { "refused, a cut file",
            [&] {
                platformwidgets::DialogScript::expectOpenFile(File("cut.KDC"));
                platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK,
                    core::GetResString(1248).arg(File("cut.KDC"), QStringLiteral("QTV52804")));
            },
            false, 1244, true },
        { "writes refused",
            [&] {
                platformwidgets::DialogScript::expectOpenFile(File("dev1.KDC"));
                platformwidgets::DialogScript::expectMsgBox(
                    platformwidgets::vbOK, core::GetResString(1247));
                platformwidgets::DialogScript::expectMsgBox(
                    platformwidgets::vbOK, incomplete.arg(File("dev1.KDC")));
            },
            true, 1246, true },
        { "stopped at the dialog",
            [&] {
                platformwidgets::DialogScript::expectOpenFileCancel();
                platformwidgets::DialogScript::expectMsgBox(
                    platformwidgets::vbYes, core::GetResString(1241));
            },
            false, 1242, false },
    };
    mainwindow::fMain *window = mainwindow::MainWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Press("BCoEinstellungenFassade00001");
        // Clears the error picture before each case, so an error left by the previous case cannot
        // make this one pass.
        window->ShowStatusError(false);
        c.dialogs();
        // The device is offline only for the Choose call, so only the "writes refused" case sees
        // refused writes.
        Channel().SetOffline(*shell::gOpenedDevices().at(1), c.offline);
        Choose("menEditImportConfig");
        Channel().SetOffline(*shell::gOpenedDevices().at(1), false);
        EXPECT_EQ(platformwidgets::DialogScript::finish(), QStringList());
        EXPECT_EQ(tree::gSelectedNode(),
            Tree()->trvObjects->topLevelItem(0)->data(0, Qt::UserRole).toString());
        EXPECT_EQ(Status(), core::GetResString(c.status));
        // If a status timer is running, one tick is fired so its effect has already happened when
        // the picture is checked.
        if (window->StatusTimerInterval() > 0)
            window->Timer1_Timer();
        EXPECT_EQ(window->StatusPicture() == 3, c.error);
        // The progress bar filled by the rebuild must be back at 0 in every case.
        EXPECT_EQ(window->ProgressValue(), 0); // the rebuild's full bar goes, a failure or not
    }
}

// A host command served after the user's command from the Edit menu opens its device and builds
// the tree again (closing the page shown): what the user's command ended with stands, success or
// failure, with its picture. The user's next step replaces it, and a rebuild then ends in "Ready"
// as before.
TEST_F(ConfigMenuTest, AHostCommandLeavesTheResultOfTheUsersCommandStanding)
{
    Open(1);
    Press(kFacade);
    platformwidgets::DialogScript::expectSaveFile(File("dev1.KDC"));
    Choose("menEditSaveConfig");
    platformwidgets::DialogScript::finish();
    QByteArray bad = Read("dev1.KDC");
    const qsizetype at = bad.indexOf(FacadeKey() + ' ');
    ASSERT_GE(at, 0);
    Write("bad.KDC", bad.insert(at + FacadeKey().size() + 1, "AB"));

    const struct
    {
        const char *name;
        const char *item;
        std::function<void()> dialogs;
        int status;
        int picture;
        int host; // the device a host command opens; 0: only the rebuild it ends with
    } cases[] = {
        { "device configuration saved", "menEditSaveConfig",
            [&] { platformwidgets::DialogScript::expectSaveFile(File("dev1.KDC")); }, 1004, 2,
            2 },
        { "current view saved", "menEditSaveCurrent",
            [&] { platformwidgets::DialogScript::expectSaveFile(File("view.KDC")); }, 1004, 2,
            0 },
        { "saving stopped at the dialog", "menEditSaveConfig",
            [] {
                platformwidgets::DialogScript::expectSaveFileCancel();
                platformwidgets::DialogScript::expectMsgBox(
                    platformwidgets::vbYes, core::GetResString(1002));
            },
            1003, 2, 0 },
        { "imported", "menEditImportConfig",
            [&] { platformwidgets::DialogScript::expectOpenFile(File("dev1.KDC")); }, 1243, 2,
            0 },
        { "imported incompletely", "menEditImportConfig",
            [&] {
                platformwidgets::DialogScript::expectOpenFile(File("bad.KDC"));
                platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK,
                    core::GetResString(1249).arg(File("bad.KDC")));
            },
            1417, 3, 3 },
    };
    mainwindow::fMain *window = mainwindow::MainWindow();
    // Fires one status-timer tick if the timer is running, as in the previous test, before the
    // status and picture are read.
    const auto settle = [window] {
        if (window->StatusTimerInterval() > 0)
            window->Timer1_Timer();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Press(kFacade);
        c.dialogs();
        Choose(c.item);
        EXPECT_EQ(platformwidgets::DialogScript::finish(), QStringList());
        ASSERT_EQ(Status(), core::GetResString(c.status));

        if (c.host)
            api->SendCommand(13, 7, DevicePath(c.host)); // held until the user's command ended
        else
            shell::RebuildTree();
        settle();
        EXPECT_EQ(Status(), core::GetResString(c.status));
        EXPECT_EQ(window->StatusPicture(), c.picture);

        // The user's next step, selecting the first node, replaces the standing result with text
        // 903.
        Press(tree::ftree::NodeKey(Tree()->trvObjects->topLevelItem(0)));
        EXPECT_EQ(Status(), core::GetResString(903));
        // After that step, a plain rebuild ends in text 903 with picture 2.
        shell::RebuildTree();
        settle();
        EXPECT_EQ(Status(), core::GetResString(903));
        EXPECT_EQ(window->StatusPicture(), 2);
    }
}

TEST_F(ConfigMenuTest, TheCurrentViewGoesToOneFilePerTickedTarget)
{
    Open(2);
    GiveControllerType(1);
    SetPacked(ObjectCp(1, 7, "FacadeDirection"), "11AD");
    SetPacked(ObjectCp(2, 7, "FacadeDirection"), "0ABC");
    Press(kFacade);
    Tick(1, true);
    Tick(7, true);
    EXPECT_TRUE(Enabled("menEditSaveCurrent"));
    platformwidgets::DialogScript::expectSaveFile(File("view1.KDC"));
    platformwidgets::DialogScript::expectSaveFile(File("view2.KDC"));
    Choose("menEditSaveCurrent");
    EXPECT_EQ(Status(), core::GetResString(1004));
    // The dialog names the view's object, so a full export's file is not what it proposes.
    const auto shown = platformwidgets::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString device = QStringLiteral("VARDEK %1").arg(i + 1);
        EXPECT_EQ(
            shown[i].title, core::GetResString(1254) + " [" + device + "\\BlindsController[0]]");
        EXPECT_EQ(shown[i].text, device + " BlindsController[0].KDC");
    }

    for (const auto &[name, device, value] :
        { std::tuple { "view1.KDC", 1, "11AD" }, std::tuple { "view2.KDC", 2, "0ABC" } }) {
        const configfiles::DeviceConfigFile view = configfiles::DeviceConfigFile::Read(File(name));
        ASSERT_TRUE(view.IsValid()) << name;
        EXPECT_EQ(
            Value(view, "BlindsController[0]", ObjectCp(device, 7, "FacadeDirection")), value);
        // Only the target, only the page's CP, no controller type block.
        EXPECT_FALSE(view.FindObject("BlindsController[1]"));
        // Lines that start with "[", digits and a space are CP lines. Only the page's single CP
        // may be written.
        const QStringList cpLines = view.Lines().filter(QRegularExpression("^\\[\\d+ "));
        EXPECT_EQ(cpLines.size(), 1) << cpLines.join('|').toStdString();
        // Device 1 has a controller type, yet the view file carries no extension block.
        EXPECT_FALSE(view.Lines().join('\n').contains("Extension ["));
    }
}

// The page leaves while a result stands, as a host's send is served (its rebuild asks the send
// question), as the user selects another node or as the page closes: the line ends saying what
// happened. A write the answer made says its own result; without one, what stood stays.
struct SendQuestionCase
{
    const char *name;
    // What stands on the status line before the page is left.
    enum Standing { Nothing, SavedView, FailedWrite } standing;
    enum Leave { HostSend, OtherNode, OwnClose } leave;
    // The button returned for question 1206, asked when a page with unsent changes is left.
    int answer;
    bool offline; // the device refuses the answer's write
    int status;
    int picture;
    // 1E means the device still holds the value set at the start; 29 is the typed 41 in hex,
    // written by a Yes.
    const char *heartbeat; // the device's bytes afterwards
    // Whether the page is still there and visible in the main window afterwards.
    bool pageKept;
};
// gtest prints a parameter by its case name instead of its raw bytes.
void PrintTo(const SendQuestionCase &c, std::ostream *os)
{
    *os << c.name;
}

class SendQuestionTest : public ConfigMenuTest,
                         public ::testing::WithParamInterface<SendQuestionCase>
{
protected:
    // The heartbeat interval of sensor 0 of VARDEK 1, on the page "BSeSndHrtbt00000".
    static std::shared_ptr<lns::ConfigProperty> Heartbeat() { return NvCp(1, 4, "SendHeartbeat"); }
};

TEST_P(SendQuestionTest, TheLineEndsSayingWhatHappened)
{
    using platformwidgets::DialogScript;
    const SendQuestionCase &c = GetParam();
    mainwindow::fMain *window = mainwindow::MainWindow();
    Open(1);
    SetPacked(Heartbeat(), "1E");
    Press("BSeSndHrtbt00000");
    QPointer<sensor::formSteps> page = Page<sensor::formSteps>("formSteps");
    ASSERT_NE(page, nullptr);
    switch (c.standing) {
    case SendQuestionCase::Nothing:
        // Typing 41 leaves an unsent change on the page, and that change is what raises question
        // 1206 when the page is left.
        Type(page->txtSteps, "41");
        break;
    case SendQuestionCase::SavedView:
        DialogScript::expectSaveFile(File("view.KDC"));
        Choose("menEditSaveCurrent");
        Type(page->txtSteps, "41");
        ASSERT_EQ(Status(), core::GetResString(1004));
        break;
    case SendQuestionCase::FailedWrite:
        Type(page->txtSteps, "41");
        Channel().SetOffline(*shell::gOpenedDevices().at(0), true);
        // The write fails while the device is offline, which leaves the send error and picture 3
        // standing.
        ui::ClickOn(page->btnWrite);
        Channel().SetOffline(*shell::gOpenedDevices().at(0), false);
        ASSERT_EQ(Status(), core::GetResString(datapoints::TextSendError));
        ASSERT_EQ(window->StatusPicture(), 3);
        break;
    }
    // In every standing the typed value has not reached the device yet.
    ASSERT_EQ(Packed(Heartbeat()), "1E");

    // The offline state covers only the leaving step, so it decides whether the answer's write is
    // refused.
    Channel().SetOffline(*shell::gOpenedDevices().at(0), c.offline);
    DialogScript::expectMsgBox(c.answer, core::GetResString(1206));
    switch (c.leave) {
    case SendQuestionCase::HostSend:
        api->SendCommand(13, 7, DevicePath(2));
        break;
    case SendQuestionCase::OtherNode:
        Press("BSeTastenfunktion00000");
        break;
    case SendQuestionCase::OwnClose:
        // Closes the window that holds the page, the page's own way of leaving.
        page->parentWidget()->close();
        break;
    }
    Channel().SetOffline(*shell::gOpenedDevices().at(0), false);
    EXPECT_EQ(DialogScript::finish(), QStringList());
    if (window->StatusTimerInterval() > 0)
        window->Timer1_Timer();
    EXPECT_EQ(Status(), core::GetResString(c.status));
    EXPECT_EQ(window->StatusPicture(), c.picture);
    EXPECT_EQ(Packed(Heartbeat()), QLatin1String(c.heartbeat));
    // The QPointer becomes null if the page was deleted. The check therefore counts a deleted page
    // and a hidden page both as not kept.
    EXPECT_EQ(page && page->isVisibleTo(window), c.pageKept);
}

// gtest builds each case's name from param.name, so every name must be unique and contain only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(StandingAndAnswer, SendQuestionTest,
    ::testing::Values(
        SendQuestionCase { "NothingYes", SendQuestionCase::Nothing, SendQuestionCase::HostSend,
            platformwidgets::vbYes, false, datapoints::TextSent, 2, "29", false },
        SendQuestionCase { "NothingNo", SendQuestionCase::Nothing, SendQuestionCase::HostSend,
            platformwidgets::vbNo, false, 903, 2, "1E", false },
        SendQuestionCase { "SavedViewYes", SendQuestionCase::SavedView, SendQuestionCase::HostSend,
            platformwidgets::vbYes, false, datapoints::TextSent, 2, "29", false },
        SendQuestionCase { "SavedViewNo", SendQuestionCase::SavedView, SendQuestionCase::HostSend,
            platformwidgets::vbNo, false, 1004, 2, "1E", false },
        SendQuestionCase { "SavedViewYesRefused", SendQuestionCase::SavedView,
            SendQuestionCase::HostSend, platformwidgets::vbYes, true, datapoints::TextSendError, 3,
            "1E", true },
        SendQuestionCase { "FailedWriteYes", SendQuestionCase::FailedWrite,
            SendQuestionCase::HostSend, platformwidgets::vbYes, false, datapoints::TextSent, 2,
            "29", false },
        SendQuestionCase { "FailedWriteNo", SendQuestionCase::FailedWrite,
            SendQuestionCase::HostSend, platformwidgets::vbNo, false, datapoints::TextSendError, 3,
            "1E", false },
        SendQuestionCase { "FailedWriteYesRefused", SendQuestionCase::FailedWrite,
            SendQuestionCase::HostSend, platformwidgets::vbYes, true, datapoints::TextSendError, 3,
            "1E", true },
        // The user's selection: the page it opens speaks for itself.
        SendQuestionCase { "SelectedSavedViewYes", SendQuestionCase::SavedView,
            SendQuestionCase::OtherNode, platformwidgets::vbYes, false, datapoints::TextRead, 2,
            "29", false },
        SendQuestionCase { "SelectedFailedWriteNo", SendQuestionCase::FailedWrite,
            SendQuestionCase::OtherNode, platformwidgets::vbNo, false, datapoints::TextRead, 2,
            "1E", false },
        SendQuestionCase { "ClosedSavedViewYes", SendQuestionCase::SavedView,
            SendQuestionCase::OwnClose, platformwidgets::vbYes, false, datapoints::TextSent, 2,
            "29", false },
        SendQuestionCase { "ClosedFailedWriteYes", SendQuestionCase::FailedWrite,
            SendQuestionCase::OwnClose, platformwidgets::vbYes, false, datapoints::TextSent, 2,
            "29", false }),
    [](const ::testing::TestParamInfo<SendQuestionCase> &info) { return info.param.name; });

} // namespace
