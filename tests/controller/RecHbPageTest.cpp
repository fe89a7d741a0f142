// The heartbeat reaction page of a controller type, opened from its tree node.
#include "controller/AutomatonViewTables.h"
#include "controller/formControllerRecHb.h"
#include "controllerfile/ControllerMatrix.h"
#include "core/AliasNames.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "datapoints/SpinEdit.h"
#include "platform/Settings.h"
#include "platformwidgets/Dialogs.h"
#include "shell/LNSPlugInAPI.h"
#include "shell/OpenedObjects.h"
#include "support/Harness.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using platformwidgets::DialogScript;

namespace {

// The network name used for the network this suite builds in SetUpTestSuite and removes in
// TearDownTestSuite.
const QString kNet = QStringLiteral("CtrlPageNet");
// kTypeA and kTypeB differ in one field of the key, so they are separate controller types. A write
// from type A's page must pass over blocks of type B.
const QString kTypeA = QStringLiteral("9FFFB20C0A1B0401\\22003\\Sun\\1\\1.0\\");
const QString kTypeB = QStringLiteral("9FFFB20C0A1B0401\\22003\\Sun\\2\\1.0\\");

// States 0 "Rest", 1 "Wind", 3 "Scene", 4 "Wind" again; the others unused ("255").
QString States()
{
    QString states;
    // There are always 24 states. Index 2 and indices 5 to 23 get the "255" form. States 1 and 4
    // share the name "Wind", so the combo boxes list that name twice.
    for (int s = 0; s < 24; ++s) {
        const char *names[] = { "Rest", "Wind", "255", "Scene", "Wind" };
        // The s < 5 test keeps the index inside names[], which has only five entries.
        const QString name = s < 5 ? QLatin1String(names[s]) : QStringLiteral("255");
        states += name == QLatin1String("255") ? QStringLiteral("255\\0\\0\\255\\0\\0\\0\\")
                                               : name + QStringLiteral("\\0\\1\\0\\0\\0\\1\\");
    }
    return states;
}

datapoints::LonMarkObjectPtr Block(lns::System &system, int device, int block)
{
    // This walks from the system through "Subsystem 1" to device "VARDEK n" and on to its
    // BlindsController block. The tests only pass block 0.
    return system.Subsystems()
        ->Item(QStringLiteral("Subsystem 1"))
        ->AppDevices()
        ->Item(QStringLiteral("VARDEK %1").arg(device))
        ->Interface()
        ->lonmarkObjects()
        ->Item(QStringLiteral("BlindsController[%1]").arg(block));
}

// Block 0 of devices 1 and 2 run type A, block 0 of device 3 type B.
void StoreTypes(lns::Network &network)
{
    const auto system = network.Systems()->Item(1);
    // Both types get the same 24 inputs. They differ only in their key and in the blocks they are
    // stored for.
    const QString inputs = QStringLiteral("In\\0\\0\\0\\1\\").repeated(24);
    // A failed store stops StoreTypes here, because a gtest ASSERT in a void helper only returns
    // from that helper.
    ASSERT_TRUE(controllerfile::StoreControllerDescription(
        system, { kTypeA, inputs, States() }, { Block(*system, 1, 0), Block(*system, 2, 0) }));
    ASSERT_TRUE(controllerfile::StoreControllerDescription(
        system, { kTypeB, inputs, States() }, { Block(*system, 3, 0) }));
}

} // namespace

class RecHbPageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        core::LoadLanguage();
        // The invalid text is set before the network is built. Expected strings later compare
        // against gInvalidText().
        core::gInvalidText() = core::GetResString(992);
        BuildNetwork(
            kNet, { { "Subsystem 1", { "VARDEK 1", "VARDEK 2", "VARDEK 3" } } }, StoreTypes);
    }
    static void TearDownTestSuite() { RemoveNetworkFiles(kNet); }

    void SetUp() override
    {
        // The no-op hook replaces the end-process handler for the test. The previous handler is
        // kept so TearDown can put it back.
        m_previousEnd = shell::SetEndProcessHook([] {});
        platform::SaveSetting(
            QStringLiteral("Optionen"), QStringLiteral("MsgIfCommFailure"), QStringLiteral("0"));
        api = std::make_unique<shell::LNSPlugInAPI>();
        api->SetnetworkName(kNet);
        // RecordCp indexes gOpenedDevices by device - 1. It relies on these commands being sent in
        // device order, 1 to 3.
        for (int n = 1; n <= 3; ++n)
            api->SendCommand(13, 7, kNet + "/System/Subsystem 1/VARDEK " + QString::number(n));
    }

    void TearDown() override
    {
        // The forms are reset and channel faults cleared only when a main window was loaded.
        if (mainwindow::LoadedMainWindow()) {
            mainwindow::LoadedMainWindow()->InitForms();
            mainwindow::LoadedMainWindow()->LcaOS->Channel().ClearFaults();
        }
        // The API object is destroyed before the shared plug-in state is reset and the previous
        // end hook is restored.
        api.reset();
        ResetPlugInState();
        shell::SetEndProcessHook(m_previousEnd);
    }

    static std::shared_ptr<lns::ConfigProperty> RecordCp(int device)
    {
        return shell::gOpenedDevices()
            .at(device - 1)
            ->Interface()
            ->lonmarkObjects()
            ->Item(QStringLiteral("BlindsController[0]"))
            ->ConfigProperties()
            ->Item(QStringLiteral("HeartbeatReactionRecord"));
    }
    static void SetRecord(int device, const char *hex)
    {
        // This writes four elements from index 0. Each element takes two bytes, that is four hex
        // digits of the eight-byte text.
        RecordCp(device)->SetRawValues(0, 4, QByteArray::fromHex(hex));
    }
    static controller::formControllerRecHb *Open()
    {
        // This selects the type's tree node and returns the page it shows. The result can be null,
        // which callers check with ASSERT_NE.
        ui::Select(QStringLiteral("BCoTypeRecHB00000000"));
        return ui::Page<controller::formControllerRecHb>("formControllerRecHb");
    }
    // The combo box as the user picks: focus, then keys.
    static void Pick(QComboBox *combo, Qt::Key key)
    {
        combo->setFocus();
        QTest::keyClick(combo, key);
    }

    std::unique_ptr<shell::LNSPlugInAPI> api;

private:
    std::function<void()> m_previousEnd;
};

TEST_F(RecHbPageTest, ReadsEditsAndWritesToBlocksOfItsTypeOnly)
{
    // Time 255 / no state; 1 minute / state 3; no time / the second "Wind"; 10 minutes / a state
    // the type does not name.
    SetRecord(1, "00FFFE03FF04F502");
    // Device 3 runs type B. Its record must survive the write unchanged.
    SetRecord(3, "0101010101010101");
    controller::formControllerRecHb *page = Open();
    ASSERT_NE(page, nullptr);
    // The page takes the type of the first opened block, device 1, and labels that block.
    EXPECT_EQ(page->TypeKey(), kTypeA);
    EXPECT_EQ(page->lblAll->text(), "VARDEK 1\\BlindsController[0]\\" + core::GetResString(92));
    EXPECT_EQ(page->lblNextState->text(), core::GetResString(93));
    EXPECT_EQ(controller::StateNames()[3], "Scene");
    // Write stays disabled until an element is edited.
    EXPECT_FALSE(page->btnWrite->isEnabled());

    const auto texts = [](QComboBox *combo) {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i) + "=" + combo->itemData(i).toString();
        return list;
    };
    // State 2 is named "255", so it is left out. The invalid text comes last, with value 255.
    EXPECT_EQ(texts(page->Combos[0]),
        QStringList({ "Rest=0", "Wind=1", "Scene=3", "Wind=4", core::gInvalidText() + "=255" }));
    // Element 3 holds state 2, which has no name. Its number is added in order as "2=2" so the
    // current state can still be shown.
    EXPECT_EQ(texts(page->Combos[3]),
        QStringList(
            { "Rest=0", "Wind=1", "2=2", "Scene=3", "Wind=4", core::gInvalidText() + "=255" }));
    const QString shown[] = { "255", "1", core::gInvalidText(), "10" };
    const int states[] = { 255, 3, 4, 2 };
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(page->SpinEdits[k]->GetTextValue(), shown[k]) << k;
        EXPECT_EQ(page->Combos[k]->currentData().toInt(), states[k]) << k;
    }
    EXPECT_EQ(page->SpinEdits[0]->findChild<QLabel *>("Label1")->text(), "nviWindSpeed0");
    EXPECT_EQ(page->SpinEdits[3]->findChild<QLabel *>("Label1")->text(), "nviScene1");
    // Unedited, every element goes back as it was read.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(page->GetDisplayedValueAsHex(1, qint16(k)),
            QStringLiteral("00FFFE03FF04F502").mid(4 * k, 4));

    // Typing "5" makes the time byte 255 - 5 = 250, which is FA.
    ui::Type(page->SpinEdits[0]->findChild<QLineEdit *>("Text1"), "5");
    Pick(page->Combos[0], Qt::Key_Home); // "Rest"
    EXPECT_TRUE(page->btnWrite->isEnabled());
    // From the second "Wind" (index 3), two steps up reach index 1, state 1.
    Pick(page->Combos[2], Qt::Key_Up);
    Pick(page->Combos[2], Qt::Key_Up); // the first "Wind"
    ui::Type(page->SpinEdits[2]->findChild<QLineEdit *>("Text1"), "254");

    ui::Tick(7, true); // block 0 of device 2: type A
    ui::Tick(13, true); // block 0 of device 3: type B
    // The message box is queued before the write. It names device 3's block, which is skipped
    // because its type differs.
    DialogScript::expectMsgBox(platformwidgets::vbOK,
        core::GetResString(48).replace("%1", "VARDEK 3\\BlindsController[0]"));
    Pick(page->Combos[1], Qt::Key_Return); // Enter in a combo box writes
    EXPECT_EQ(DialogScript::pendingCount(), 0);
    // Element 0 becomes FA00 (5 minutes, Rest). Elements 1 and 3 are unchanged. Element 2 becomes
    // 0101: 255 - 254 = 1, and the first Wind is state 1. State 2 in element 3 is kept even though
    // it has no name.
    for (int device = 1; device <= 2; ++device)
        EXPECT_EQ(ui::Packed(RecordCp(device)), "FA00FE030101F502") << device;
    EXPECT_EQ(ui::Packed(RecordCp(3)), "0101010101010101");
    EXPECT_FALSE(page->btnWrite->isEnabled());
    // After the write, element 1 no longer counts as changed.
    EXPECT_FALSE(page->GetDisplayedCpItems()->Item(1)->Changed());
}

TEST_F(RecHbPageTest, NothingIsWrittenUntilARead)
{
    SetRecord(1, "FFFFFFFFFFFFFFFF");
    mainwindow::LoadedMainWindow()->LcaOS->Channel().SetOffline(
        *shell::gOpenedDevices().at(0), true);
    controller::formControllerRecHb *page = Open();
    ASSERT_NE(page, nullptr);
    // The device is offline, so the read failed. The time shows "0" and no state is selected.
    EXPECT_EQ(page->SpinEdits[1]->GetTextValue(), "0");
    EXPECT_EQ(page->Combos[1]->currentIndex(), -1);
    ui::Type(page->SpinEdits[1]->findChild<QLineEdit *>("Text1"), "7");
    Pick(page->Combos[1], Qt::Key_Home);
    // Edits made without a successful read leave Write disabled, and element 1 has nothing to
    // send.
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 1), QString());
    mainwindow::LoadedMainWindow()->LcaOS->Channel().SetOffline(
        *shell::gOpenedDevices().at(0), false);
    // Syncing the view to the database writes nothing, so the record stays as set.
    page->SyncDbToCurrentView();
    EXPECT_EQ(ui::Packed(RecordCp(1)), "FFFFFFFFFFFFFFFF");

    // The entry the write refused is not sent: the read asks before it drops it.
    DialogScript::expectMsgBox(platformwidgets::vbNo, core::GetResString(1206));
    page->btnRead->click();
    EXPECT_EQ(DialogScript::pendingCount(), 0);

    // A typed time outside 1 to 255 is refused: shown in red and not written.
    auto *text = page->SpinEdits[1]->findChild<QLineEdit *>("Text1");
    // 300 lies outside 1 to 255, so the text turns red.
    ui::Type(text, "300");
    EXPECT_EQ(text->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_FALSE(page->SpinEdits[1]->Commit());
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 1), QString());
    ui::Type(text, "30");
    EXPECT_TRUE(page->SpinEdits[1]->Commit());
    // Thirty minutes gives 255 - 30 = 225, which is E1. The state byte is FF because the combo
    // still has no selection.
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 1), "E1FF");
}
