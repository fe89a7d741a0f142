// The input state and output state pages, opened from the controller type's tree nodes.
#include "controller/AutomatonViewTables.h"
#include "controller/formControllerInState.h"
#include "controller/formControllerOutState.h"
#include "controllerfile/AutomatonCp.h"
#include "controllerfile/ControllerMatrix.h"
#include "datapoints/SpinEdit.h"
#include "sensor/SensorFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>
#include <QToolButton>

namespace {

// All three blocks stored in SetUp get this one type, so a write from its pages reaches each
// ticked block.
const QString kType = QStringLiteral("9FFFB20C0A1B0401\\22003\\Sun\\1\\1.0\\");

QString Inputs()
{
    QString inputs;
    for (int e = 0; e < 24; ++e) {
        // Only inputs 2, 5, 7 and 23 have a kind (1, 4, 0 and 12). These are the inputs whose
        // nodes the tests open. Every other input has the unused form.
        const int kind = e == 2 ? 1 : e == 5 ? 4 : e == 7 ? 0 : e == 23 ? 12 : -1;
        inputs += kind < 0 ? QStringLiteral("In%1\\0\\0\\0\\0\\").arg(e)
                           : QStringLiteral("In%1\\0\\0\\%2\\1\\").arg(e).arg(kind);
    }
    return inputs;
}

QString States()
{
    QString states;
    // States 0, 2 and 3 are named Open, Shut and Raw. State 1 and states 4 to 23 have the unused
    // "255" form.
    const char *named[4] = { "Open\\0\\0\\1\\0\\0\\1\\", "255\\0\\0\\255\\0\\0\\0\\",
        "Shut\\0\\0\\2\\0\\0\\1\\", "Raw\\0\\0\\0\\0\\0\\1\\" };
    for (int s = 0; s < 24; ++s)
        states
            += s < 4 ? QString::fromLatin1(named[s]) : QStringLiteral("255\\0\\0\\255\\0\\0\\0\\");
    return states;
}

// Elements of a CP as a list of hex texts.
QStringList Elements(const QString &hex, int length)
{
    QStringList list;
    // length is in bytes, so each element takes 2 * length hex characters. Input elements have 19
    // bytes and output elements 9.
    for (int i = 0; i < hex.size(); i += 2 * length)
        list << hex.mid(i, 2 * length);
    return list;
}

class StatePagesTest : public SensorTest
{
protected:
    void SetUp() override
    {
        SensorTest::SetUp();
        const auto system = Server().Networks()->Item(NetName())->Systems()->Item(1);
        const auto devices
            = system->Subsystems()->Item(QStringLiteral("Subsystem 1"))->AppDevices();
        datapoints::LonMarkObjectList blocks;
        // Item(8) of each device's objects gets the type. The CP helpers below use Object and
        // ObjectCp with the default block 7.
        for (int d = 1; d <= 3; ++d)
            blocks << devices->Item(QStringLiteral("VARDEK %1").arg(d))
                          ->Interface()
                          ->lonmarkObjects()
                          ->Item(8);
        ASSERT_TRUE(controllerfile::StoreControllerDescription(
            system, { kType, Inputs(), States() }, blocks));
        // Features are set up before the three devices are opened.
        shell::InitFeatures();
        OpenDevices(3);
    }
    void TearDown() override
    {
        // The type records and block records go with the next network build; the CPs too.
        const auto system = Server().Networks()->Item(NetName())->Systems()->Item(1);
        // Every extension record of the system is removed, so a following test stores its own
        // types from scratch.
        for (const auto &record : system->Extensions()->Items())
            system->Extensions()->Remove(record->Key());
        for (int d = 1; d <= 3; ++d) {
            Object(d, 7)->Extensions()->Remove(QStringLiteral("HELVOR_Matrix"));
            // Both state CPs go back to their defaults on every device. Later tests build their
            // reads from those defaults.
            SetAll(d, controllerfile::InputStateCp, controllerfile::InputStateCp.DefaultValue());
            SetAll(d, controllerfile::OutputStateCp, controllerfile::OutputStateCp.DefaultValue());
        }
        SensorTest::TearDown();
    }

    static std::shared_ptr<lns::ConfigProperty> Cp(
        int device, const controllerfile::AutomatonCp &cp, int block = 7)
    {
        // The record name is chosen from the CP's TypeIndex. Index 23 means the input state
        // record, and anything else the output record.
        return ObjectCp(
            device, block, cp.TypeIndex == 23 ? "InputStateRecord" : "OutputStateRecord");
    }
    static QString All(int device, const controllerfile::AutomatonCp &cp, int block = 7)
    {
        // Upper case makes the text comparable with the hex written in the expected lists.
        return QString::fromLatin1(Cp(device, cp, block)->RawValue().toHex().toUpper());
    }
    static void SetAll(int device, const controllerfile::AutomatonCp &cp, const QString &hex)
    {
        // This writes Dimension elements from index 0 in one call.
        Cp(device, cp)->SetRawValues(0, cp.Dimension, QByteArray::fromHex(hex.toLatin1()));
    }
    static QLineEdit *Text(datapoints::SpinEdit *spin)
    {
        return spin->findChild<QLineEdit *>("Text1");
    }
    static void Step(QWidget *upDown, const char *button)
    {
        // The up-down widget's child buttons are found by the object names "Up" and "Down".
        upDown->findChild<QToolButton *>(button)->click();
    }
};

TEST_F(StatePagesTest, InputStateOfAWindInputIsReadEditedAndWrittenToMatchingBlocks)
{
    QStringList read = Elements(controllerfile::InputStateCp.DefaultValue(), 19);
    read[0] = "0A1200000000000000000000000000010203F0"; // never produced by the page
    // 55 is "5.5" and 100 is "10" in tenths. Mode byte 0x25 gives minutes for both the delay and
    // the fade.
    read[2]
        = controllerfile::InputStateElement { 31, 0x40, 55, 100, 0, 3, 4, 0x0102, 0x25 }.ToHex();
    SetAll(1, controllerfile::InputStateCp, read.join(""));
    // Device 2 starts with zeros, so the check below shows that the whole record read from device
    // 1 replaces it.
    SetAll(2, controllerfile::InputStateCp, QString("00").repeated(19 * 24));

    ui::Select("BCoTypeInput00000200000");
    auto *page = Page<controller::formControllerInState>("formControllerInState");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lblAll->text(), "VARDEK 1\\BlindsController[0]\\In2");
    EXPECT_EQ(Text(page->SpinEditNvSel)->text(), "nviWindSpeed1");
    EXPECT_EQ(Text(page->SpinEditValue[0])->text(), "5.5");
    EXPECT_EQ(Text(page->SpinEditValue[1])->text(), "10");
    EXPECT_EQ(page->lblUnit[0]->text(), "m/s");
    EXPECT_TRUE(page->optDelayMin->isChecked());
    EXPECT_TRUE(page->optFadeMin->isChecked());
    // The length and receive-heartbeat edits are hidden for a wind input.
    EXPECT_FALSE(page->SpinEditLength->isVisibleTo(page));
    EXPECT_FALSE(page->SpinEditRecHeartbeat->isVisibleTo(page));
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // 6.5 is stored as 65, the selector steps down from 31 to 30, and fade seconds turns 0x25 into
    // 0x24.
    ui::Type(Text(page->SpinEditValue[0]), "6.5");
    Step(page->SpinEditNvSel, "Down");
    ui::ClickOn(page->optFadeSec);
    EXPECT_TRUE(page->btnWrite->isEnabled());
    Tick(7, true); // controller 0 of device 2
    Tick(13, true); // controller 0 of device 3
    // Block 1 of device 2 has no controller type. It is refused with the message box queued next.
    Tick(8, true); // controller 1 of device 2: no controller type
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK, core::GetResString(32));
    page->btnWrite->click();

    QStringList written = read;
    written[2]
        = controllerfile::InputStateElement { 30, 0x40, 65, 100, 0, 3, 4, 0x0102, 0x24 }.ToHex();
    // Each matching block gets device 1's whole record, including element 0 as it was read.
    for (int d = 1; d <= 3; ++d)
        EXPECT_EQ(All(d, controllerfile::InputStateCp), written.join("")) << d;
    // Device 2's block 8 keeps its default record, since it was refused.
    EXPECT_EQ(All(2, controllerfile::InputStateCp, 8), controllerfile::InputStateCp.DefaultValue());
    EXPECT_EQ(platformwidgets::DialogScript::pendingCount(), 0);
    // The refusal is prompted with the block's path before the message.
    EXPECT_EQ(platformwidgets::DialogScript::shown().last().prompt,
        "VARDEK 2\\BlindsController[1] : " + core::GetResString(32));
    // A refused target does not make the write fail for the others: Write is done.
    EXPECT_FALSE(page->btnWrite->isEnabled());
}

// The controller type pages write through their own matching write: with no block ticked it
// writes nothing and says so.
TEST_F(StatePagesTest, NothingTickedWritesNothingAndSaysSo)
{
    QStringList read = Elements(controllerfile::InputStateCp.DefaultValue(), 19);
    read[2]
        = controllerfile::InputStateElement { 31, 0x40, 55, 100, 0, 3, 4, 0x0102, 0x25 }.ToHex();
    SetAll(1, controllerfile::InputStateCp, read.join(""));
    ui::Select("BCoTypeInput00000200000");
    auto *page = Page<controller::formControllerInState>("formControllerInState");
    ASSERT_NE(page, nullptr);
    ui::ClickOn(page->optFadeSec);
    ASSERT_TRUE(page->btnWrite->isEnabled());
    // Unticking device 1's block leaves no target at all.
    Tick(1, false);
    page->btnWrite->click();
    // Status field 1 shows the message for nothing written.
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(1434));
    EXPECT_EQ(All(1, controllerfile::InputStateCp), read.join(""));
    // Write stays enabled, so the edit can still be sent once a block is ticked.
    EXPECT_TRUE(page->btnWrite->isEnabled());
}

TEST_F(StatePagesTest, GenericInputSkipsUnnamedSelectorsAndKeepsTheReceiveTime)
{
    QStringList read = Elements(controllerfile::InputStateCp.DefaultValue(), 19);
    // Selector 51 shows as "nvoSetpointFb_6". Format 0x52 shows length "2" and signed, and mode
    // 0x20 shows the mode text checked below.
    read[7] = controllerfile::InputStateElement { 51, 0x52, 2.5f, -5, 7, 10, 255, 0x1234, 0x20 }
                  .ToHex();
    SetAll(1, controllerfile::InputStateCp, read.join(""));
    ui::Select("BCoTypeInput00000700000");
    auto *page = Page<controller::formControllerInState>("formControllerInState");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Text(page->SpinEditNvSel)->text(), "nvoSetpointFb_6");
    EXPECT_EQ(Text(page->SpinEditLength)->text(), "2");
    EXPECT_EQ(Text(page->SpinEditMode)->text(), core::GetResString(59));
    EXPECT_TRUE(page->chkSigned->isChecked());
    EXPECT_TRUE(page->SpinEditMode->isVisibleTo(page));

    // Up from the last NV passes the positions without a name to the timer input, and back.
    Step(page->SpinEditNvSel, "Up");
    // Selectors 52 to 61 have no name, so one step up from 51 lands on 62, the timer input.
    EXPECT_EQ(Text(page->SpinEditNvSel)->text(), core::GetResString(71));
    EXPECT_EQ(page->SpinEditNvSel->GetSpinValue(), 62);
    Step(page->SpinEditNvSel, "Down");
    EXPECT_EQ(page->SpinEditNvSel->GetSpinValue(), 51);
    Step(page->SpinEditNvSel, "Up");
    ui::Type(Text(page->SpinEditValue[2]), core::gInvalidText());
    // One step up raises the mode, and the mode nibble goes from 0x20 to 0x30.
    Step(page->SpinEditMode, "Up");
    Tick(7, true);
    page->btnWrite->click();

    // Value 1, shown whole, was not edited: it keeps the device's 2.5.
    controllerfile::InputStateElement e { 0x3E, 0x52, 2.5f, -5,
        controller::instate::kValueInvalidSingle, 10, 255, 0x1234, 0x30 };
    // Selector 0x3E is 62. Value 3 becomes the invalid single, and the mode becomes 0x30. Fields
    // not edited keep their read values, including 0x1234.
    read[7] = e.ToHex();
    EXPECT_EQ(All(1, controllerfile::InputStateCp), read.join(""));
    EXPECT_EQ(All(2, controllerfile::InputStateCp), read.join(""));
    // The invalid value reads back as invalid, not as a number.
    ui::Select("BCoTypeInput00000700001");
    page = Page<controller::formControllerInState>("formControllerInState");
    EXPECT_EQ(Text(page->SpinEditValue[2])->text(), core::gInvalidText());
}

TEST_F(StatePagesTest, TimeAndFixedInputs)
{
    QStringList read = Elements(controllerfile::InputStateCp.DefaultValue(), 19);
    // The range 43200 to 43211 decodes as a time range whose end is 12:00:11.
    read[5] = controllerfile::InputStateElement { 0x3E, 0, 43200, 43211, 60, 0, 0, 0x0005, 0x16 }
                  .ToHex();
    read[23] = controllerfile::InputStateElement { 0xFE, 0, 0, 0, 0, 0, 0, 0, 0x20 }.ToHex();
    SetAll(1, controllerfile::InputStateCp, read.join(""));
    ui::Select("BCoTypeInput00000500000");
    auto *page = Page<controller::formControllerInState>("formControllerInState");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->optTimer[1]->isChecked());
    EXPECT_EQ(page->dtpTime[1]->time(), QTime(12, 0, 11));
    EXPECT_TRUE(page->dtpTime[1]->isEnabled());
    // 12:00:05 lies within 11 s of 12:00:00, so it is written back as 43211, the same element as
    // read.
    page->dtpTime[1]->setTime(QTime(12, 0, 5));
    ui::ClickOn(page->optTimer[0]);
    // Choosing the first option disables the end picker. Choosing the second option enables it
    // again.
    EXPECT_FALSE(page->dtpTime[1]->isEnabled());
    ui::ClickOn(page->optTimer[1]);
    Tick(7, true);
    // Enter on a picker writes.
    page->dtpTime[1]->setFocus();
    // With only device 2's block ticked, Return writes the element.
    QTest::keyClick(page->dtpTime[1], Qt::Key_Return);
    read[5] = controllerfile::InputStateElement { 0x3E, 0, 43200, 43211, 60, 0, 0, 0x0005, 0x16 }
                  .ToHex();
    EXPECT_EQ(All(2, controllerfile::InputStateCp), read.join(""));

    ui::Select("BCoTypeInput00002300000");
    page = Page<controller::formControllerInState>("formControllerInState");
    // For the fixed input, only the timer unit options are shown.
    EXPECT_TRUE(page->optFadeSec->isVisibleTo(page));
    EXPECT_FALSE(page->SpinEditFade->isVisibleTo(page));
    EXPECT_FALSE(page->SpinEditNvSel->isVisibleTo(page));
    ui::ClickOn(page->optFadeMin);
    page->btnWrite->click();
    // Writing the fixed input's minutes unit also sets the shared timer unit to 1.
    EXPECT_EQ(shell::ControllerTimerUnit(), 1);
    read[23] = controllerfile::InputStateElement { 0xFE, 0, 0, 0, 0, 0, 0, 0, 0x21 }.ToHex();
    EXPECT_EQ(All(2, controllerfile::InputStateCp), read.join(""));
    // The shared unit is put back to -1 so later tests start from it.
    shell::ControllerTimerUnit() = -1;
}

TEST_F(StatePagesTest, InputWithoutAKindOrARecordIsNeverWritten)
{
    // The page is loaded and shown directly, without a tree node.
    auto *page = controller::formControllerInState::Load();
    page->ShowForm(Object(1, 7), true, true, 3, kType); // input 3 is not used: kind 255
    EXPECT_FALSE(page->SpinEditNvSel->isVisibleTo(page));
    // Input 3 has no kind, so it gives no element. Element 0 still gives the default element from
    // the description.
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 3), "");
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 0), controllerfile::InputStateCp.DefaultElement);
    // A read that fails leaves nothing to write back.
    Channel().SetOffline(*shell::gOpenedDevices().at(0), true);
    page->btnRead_Click();
    Channel().SetOffline(*shell::gOpenedDevices().at(0), false);
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 3), "");
    // After the failed read, no element is given, not even the default one.
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 0), "");
}

TEST_F(StatePagesTest, OutputStateOfASettingIsReadEditedAndWrittenToMatchingBlocks)
{
    QStringList inputs = Elements(controllerfile::InputStateCp.DefaultValue(), 19);
    // Input 23 sets the low bit to 1, which the output page's unit label shows as UnitText(1),
    // resource 17.
    inputs[23] = controllerfile::InputStateElement { 0xFE, 0, 0, 0, 0, 0, 0, 0, 0x01 }.ToHex();
    SetAll(1, controllerfile::InputStateCp, inputs.join(""));
    QStringList read = Elements(controllerfile::OutputStateCp.DefaultValue(), 9);
    read[0] = "00000364FE0C010003";
    read[4] = "0407AABBCCDD020299"; // not produced by the page: given back as read
    SetAll(1, controllerfile::OutputStateCp, read.join(""));

    ui::Select("BCoTypeOutput00000000000");
    auto *page = Page<controller::formControllerOutState>("formControllerOutState");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lblAll->text(), "VARDEK 1\\BlindsController[0]\\Open");
    EXPECT_TRUE(page->optSource[controller::outstate::OptDriveCommand]->isChecked());
    // Function byte 03 shows SET_UP. 0x64 is 100, halved to "50". FE0C is -500, divided by 50 to
    // give "-10".
    EXPECT_EQ(Text(page->SpinEditFunction)->text(), "SET_UP");
    EXPECT_EQ(Text(page->SpinEditSetting)->text(), "50");
    EXPECT_EQ(Text(page->SpinEditRotation)->text(), "-10");
    EXPECT_TRUE(page->SpinEditRotation->isVisibleTo(page));
    EXPECT_FALSE(page->txtOutValue->isVisibleTo(page));
    EXPECT_TRUE(page->chkHand->isChecked());
    EXPECT_EQ(Text(page->SpinEditDelay)->text(), "3");
    EXPECT_EQ(page->lblUnit->text(), core::GetResString(17));
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // 75.5 is stored as 151, which is 0x97. The function steps from 3 to 4. Unticking hand and a
    // delay of 7 give the last three bytes 000007.
    ui::Type(Text(page->SpinEditSetting), "75.5");
    Step(page->SpinEditFunction, "Up");
    ui::ClickOn(page->chkHand);
    ui::Type(Text(page->SpinEditDelay), "7");
    Tick(7, true);
    Tick(13, true);
    page->btnWrite->click();
    read[0] = "00000497FE0C000007";
    for (int d = 1; d <= 3; ++d)
        EXPECT_EQ(All(d, controllerfile::OutputStateCp), read.join("")) << d;
    EXPECT_FALSE(page->btnWrite->isEnabled());

    ui::ClickOn(page->optSource[2]);
    EXPECT_FALSE(page->SpinEditFunction->isVisibleTo(page));
    // Source 2 hides the function. Return on the option writes to device 3, among others.
    QTest::keyClick(page->optSource[2], Qt::Key_Return); // Enter on an option writes
    read[0] = "000200000000000107";
    EXPECT_EQ(All(3, controllerfile::OutputStateCp), read.join(""));
}

TEST_F(StatePagesTest, OutputStatesOfASwitchAndARawOutputWithTheStatePicker)
{
    QStringList read = Elements(controllerfile::OutputStateCp.DefaultValue(), 9);
    // Value C8 is 200, halved to "100", and state 01 shows "ON".
    read[2] = "0200C8010000000005";
    read[3] = "03000102030400000A";
    SetAll(1, controllerfile::OutputStateCp, read.join(""));
    ui::Select("BCoTypeOutput00000200000");
    auto *page = Page<controller::formControllerOutState>("formControllerOutState");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Text(page->SpinEditValue)->text(), "100");
    EXPECT_EQ(Text(page->SpinEditState)->text(), "ON");
    // For a switch output, options 1 to 4 are disabled.
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(page->optSource[i]->isEnabled()) << i;

    ui::Select("BCoTypeOutput00000300000");
    page = Page<controller::formControllerOutState>("formControllerOutState");
    EXPECT_EQ(page->txtOutValue->text(), "01020304");
    ui::ClickOn(page->optSource[controller::outstate::OptLearnScene]);
    EXPECT_TRUE(page->spinStateEdit->isVisibleTo(page));
    // The picker starts from the state byte read, which is not a named state.
    EXPECT_EQ(page->txtStateEdit->text(), "255"); // the state as read, though not used
    Step(page->spinStateEdit, "Up"); // on to the next named state
    EXPECT_EQ(page->spinStateEdit->Value(), 2);
    EXPECT_EQ(page->txtStateEdit->text(), "Shut");
    Step(page->spinStateEdit, "Down"); // past state 1 to 0
    EXPECT_EQ(page->spinStateEdit->Value(), 0);
    Step(page->spinStateEdit, "Down"); // nothing below 0
    EXPECT_EQ(page->spinStateEdit->Value(), 0);
    Step(page->spinStateEdit, "Up");
    Step(page->spinStateEdit, "Up"); // 3 is named "Raw"
    Step(page->spinStateEdit, "Up"); // nothing named above: none
    EXPECT_EQ(page->txtStateEdit->text(), core::gInvalidText());
    Step(page->spinStateEdit, "Down");
    EXPECT_EQ(page->txtStateEdit->text(), "Raw");

    // Raw entry: only eight hex digits are written.
    ui::Type(page->txtOutValue, "12AB34G");
    Tick(7, true);
    page->btnWrite->click();
    EXPECT_EQ(All(2, controllerfile::OutputStateCp), controllerfile::OutputStateCp.DefaultValue());
    EXPECT_TRUE(page->btnWrite->isEnabled());
    ui::Type(page->txtOutValue, "12ab34cd");
    page->btnWrite->click();
    // The raw bytes fill positions 2 to 5 after the learn source byte 64, so the picked state is
    // not stored.
    read[3] = "036412AB34CD00000A";
    EXPECT_EQ(All(1, controllerfile::OutputStateCp), read.join(""));
    EXPECT_EQ(All(2, controllerfile::OutputStateCp), read.join(""));
}

// The spin edits of the state pages keep the text typed key by key until Return; then it is taken
// once: written as typed, or refused (shown as typed, in red) with nothing written and no success.
TEST_F(StatePagesTest, TypedNumbersAreTakenAsTypedOrRefusedWithoutSuccess)
{
    const struct
    {
        // For each case: a node, a page and spin edit name, a CP, and a typed text with the value
        // it gives, plus a text that must be refused.
        const char *node, *page, *edit;
        const controllerfile::AutomatonCp *cp;
        const char *typed;
        qint32 value;
        const char *refused;
    } cases[] = {
        { "BCoTypeInput00000200000", "formControllerInState", "SpinEditValue1",
            &controllerfile::InputStateCp, "12.5", 125, "6553.6" },
        // Whole numbers of the generic kind: checked exactly, shown as typed.
        { "BCoTypeInput00000700000", "formControllerInState", "SpinEditValue1",
            &controllerfile::InputStateCp, "99999999", 99999999, "100000001" },
        { "BCoTypeInput00000700000", "formControllerInState", "SpinEditValue2",
            &controllerfile::InputStateCp, "-100000000", -100000000, "-100000001" },
        { "BCoTypeOutput00000000000", "formControllerOutState", "SpinEditSetting",
            &controllerfile::OutputStateCp, "12.5", 25, "100.5" },
        { "BCoTypeOutput00000000000", "formControllerOutState", "SpinEditRotation",
            &controllerfile::OutputStateCp, "-12.34", -617, "360.02" },
    };
    // Status field 1 shows this resource text after each successful write.
    const QString sent = core::GetResString(933);
    for (const auto &c : cases) {
        // The entry refused on the page before is not sent: leaving it asks, and No drops it.
        if (&c != cases)
            platformwidgets::DialogScript::expectMsgBox(
                platformwidgets::vbNo, core::GetResString(1206));
        ui::Select(QLatin1String(c.node));
        EXPECT_EQ(platformwidgets::DialogScript::pendingCount(), 0);
        auto *page = Page<pages::PageSkeleton>(c.page);
        ASSERT_NE(page, nullptr) << c.page;
        auto *spin = page->findChild<datapoints::SpinEdit *>(QLatin1String(c.edit));
        ASSERT_NE(spin, nullptr) << c.edit;
        // The record before typing shows that the accepted Return actually wrote something.
        const QString before = All(1, *c.cp);

        ui::Type(Text(spin), QLatin1String(c.typed));
        EXPECT_EQ(spin->GetTextValue(), QLatin1String(c.typed)) << c.edit;
        // Return takes the typed text once. "12.5" gives 125 in tenths for the wind input, 25 for
        // the setting, and -617 (-12.34 × 50) for the rotation.
        QTest::keyClick(Text(spin), Qt::Key_Return);
        EXPECT_EQ(spin->GetTextValue(), QLatin1String(c.typed)) << c.edit;
        EXPECT_EQ(spin->GetSpinValue(), c.value) << c.edit;
        EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), sent) << c.edit;
        const QString written = All(1, *c.cp);
        EXPECT_NE(written, before) << c.edit;

        // The status is cleared so the check after the refusal cannot pass on the earlier success.
        mainwindow::MainWindow()->SetStatusBarText(QString(), 1);
        ui::Type(Text(spin), QLatin1String(c.refused));
        QTest::keyClick(Text(spin), Qt::Key_Return);
        EXPECT_EQ(spin->GetTextValue(), QLatin1String(c.refused)) << c.edit;
        EXPECT_TRUE(spin->IsRefused()) << c.edit;
        // A refused text keeps the last value taken, while the refused text stays shown.
        EXPECT_EQ(spin->GetSpinValue(), c.value) << c.edit;
        // Pressing Write with a refused entry leaves the record as it was and sets no success
        // status.
        page->btnWrite_Click();
        EXPECT_EQ(All(1, *c.cp), written) << c.edit;
        EXPECT_NE(mainwindow::MainWindow()->StatusText(1), sent) << c.edit;
    }
}

} // namespace
