// The actuator timing, blind parameters and SMI settings pages, opened from the tree of a network
// of three devices as the host opens them.
#include "actuator/formActrBlindConfig.h"
#include "actuator/formActrSMI.h"
#include "actuator/formActrTiming.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "datapoints/SpinEdit.h"
#include "platform/Settings.h"
#include "platformwidgets/Dialogs.h"
#include "shell/CommandProcessing.h"
#include "shell/LNSPlugInAPI.h"
#include "shell/OpenedObjects.h"
#include "shell/PageDispatch.h"
#include "support/Harness.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <optional>

namespace {

// Fixture for all three devices of one suite network, opened as the host opens them.
// SetUpTestSuite builds the network once. Each SetUp restores it and opens the devices in order,
// so every test starts from the restored network, and Cp can find VARDEK n at opened index n - 1.
class ActuatorPagesTest : public ::testing::Test
{
protected:
    static QString NetName() { return QStringLiteral("ActuatorNet"); }

    static void SetUpTestSuite()
    {
        // The language is loaded before any resource string is read. The invalid text is set from
        // resource 992 because the timing and blind pages show it for invalid bytes, and the tests
        // compare against it.
        core::LoadLanguage();
        core::gInvalidText() = core::GetResString(992);
        BuildSuiteNetwork(NetName(), { { "Subsystem 1", { "VARDEK 1", "VARDEK 2", "VARDEK 3" } } });
    }
    // Runs once after the last test of the suite, so each test sees only what RestoreSuiteNetwork
    // put back.
    static void TearDownTestSuite() { RemoveSuiteNetwork(NetName()); }

    void SetUp() override
    {
        RestoreSuiteNetwork(NetName());
        // The C locale gives the pages "." as the decimal separator, matching entries such as
        // "2.4" and "0.45" in the tests.
        QLocale::setDefault(QLocale::c());
        // The hook returned here is the one being replaced. It is kept so that TearDown can put it
        // back after the test has run with a no-op.
        m_previousEnd = shell::SetEndProcessHook([] {});
        platform::SaveSetting(
            QStringLiteral("Optionen"), QStringLiteral("MsgIfCommFailure"), QStringLiteral("0"));
        api = std::make_unique<shell::LNSPlugInAPI>();
        api->SetnetworkName(NetName());
        // The devices open in the order 1, 2, 3. Cp, SetAll and OnDevices depend on that order.
        for (int n = 1; n <= 3; ++n)
            api->SendCommand(13, 7, NetName() + "/System/Subsystem 1/VARDEK " + QString::number(n));
    }

    void TearDown() override
    {
        // The main window may not be loaded, so it is checked before its forms are reset.
        if (mainwindow::LoadedMainWindow())
            mainwindow::LoadedMainWindow()->InitForms();
        // Teardown goes in this order: the API goes first, then the plug-in state, then the hook
        // and the locale that SetUp changed.
        api.reset();
        ResetPlugInState();
        shell::SetEndProcessHook(m_previousEnd);
        QLocale::setDefault(QLocale::system());
    }

    // Object `index` (0-based LonMark index) of opened device `device` (1-based).
    static std::shared_ptr<lns::ConfigProperty> Cp(int device, int index, const char *name)
    {
        // LonMark objects are 1-based, so the 0-based index is shifted. For example, Cp(2, 14,
        // "TimingHold") reads item 15 of opened device at(1).
        return shell::gOpenedDevices()
            .at(device - 1)
            ->Interface()
            ->lonmarkObjects()
            ->Item(index + 1)
            ->ConfigProperties()
            ->Item(QLatin1String(name));
    }
    // The same CP on every device.
    static void SetAll(int index, const char *name, const QString &hex)
    {
        // Writes the same packed hex to devices 1 to 3. Tests then overwrite device 1 to make it
        // differ from the destinations.
        for (int device = 1; device <= 3; ++device)
            ui::SetPacked(Cp(device, index, name), hex);
    }
    // The values come back in device order. For example, {"10", "00", "00"} means only device 1
    // holds 10.
    static QStringList OnDevices(int index, const char *name)
    {
        QStringList values;
        for (int device = 1; device <= 3; ++device)
            values << ui::Packed(Cp(device, index, name));
        return values;
    }

    static QLineEdit *Box(datapoints::SpinEdit *spin)
    {
        // The line edit inside the spin edit. Enter, ShowsError and the key clicks all act on it.
        return spin->findChild<QLineEdit *>("Text1");
    }
    // A whole entry at once, as a paste: the editor turns each keystroke into its value.
    static void Enter(datapoints::SpinEdit *spin, const QString &text)
    {
        // Select-all followed by one insert replaces the whole text in a single change. The editor
        // therefore never sees the partial values that typing key by key would give.
        QLineEdit *edit = Box(spin);
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
    }
    static bool ShowsError(datapoints::SpinEdit *spin)
    {
        // An entry counts as refused only when the base colour is exactly pure red.
        return Box(spin)->palette().color(QPalette::Base) == QColor(255, 0, 0);
    }
    // Ticks channel `channel` of devices 2 and 3 in the destination list.
    static void TickOthers(int channel)
    {
        // Works by plain arithmetic on the destination list: channel 0 ticks entries 7 and 13, and
        // channel 5 ticks 12 and 18.
        ui::Tick(7 + channel, true);
        ui::Tick(13 + channel, true);
    }

    std::unique_ptr<shell::LNSPlugInAPI> api;

private:
    // The end-process hook that was in place before SetUp.
    std::function<void()> m_previousEnd;
};

// kChannel0 is the LonMark index of channel 0. Its page label reads BlindsActrSMI[0], and channel
// n is at 14 + n, so kChannel5 is 19.
constexpr int kChannel0 = 14;
constexpr int kChannel5 = 19;
// The block holding SmiLineMap, which is shared by all channels.
constexpr int kSharedBlock = 13;

TEST_F(ActuatorPagesTest, TimingReadsEditsAndWritesTheShownValuesToTickedChannels)
{
    // Devices 2 and 3 hold delay 00, so a write of the delay would show up on them.
    SetAll(kChannel0, "TimingDelay", "00");
    ui::SetPacked(Cp(1, kChannel0, "TimingDelay"), "FF");
    ui::SetPacked(Cp(1, kChannel0, "TimingHold"), "10");
    ui::SetPacked(Cp(1, kChannel0, "TimingBreak"), "03");
    ui::SetPacked(Cp(1, kChannel0, "AmericanMode"), "00");
    ui::SetPacked(Cp(1, kChannel0, "ShortPulseCount"), "FF");
    ui::Select("BAcTiming00000");
    auto *page = ui::Page<actuator::formActrTiming>("formActrTiming");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lblAll->text(), "VARDEK 1\\BlindsActrSMI[0]\\" + core::GetResString(991));
    // FF is shown as the invalid text and not as a number. Hold 10 is 16 steps of 0.15 s, which
    // gives 2.4.
    EXPECT_EQ(page->SpinEditTimingDelay->GetTextValue(), core::gInvalidText());
    EXPECT_EQ(page->SpinEditTimingHold->GetTextValue(), "2.4");
    EXPECT_EQ(page->SpinEditTimingBreak->GetTextValue(), "0.45");
    // For the short pulse count, FF is an ordinary value shown as 255, not as invalid.
    EXPECT_EQ(page->SpinEditShortPulse->GetTextValue(), "255");
    EXPECT_FALSE(page->chkAmerican->isChecked());
    EXPECT_FALSE(page->SpinEditTimingBreak->isHidden());
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_EQ(page->chkAmerican->text(), core::GetResString(509));

    // Typed entries: the boundaries of the 0.15 s steps.
    const struct
    {
        // An empty hex means the entry is refused. The loop tests this with *e.hex.
        const char *text;
        const char *hex; // "" = refused
    } entries[] = { { "38.1", "FE" }, { "0.07", "00" }, { "0.08", "01" }, { "38.2", "" },
        { "40", "" }, { "-1", "" }, { "x", "" } };
    for (const auto &e : entries) {
        Enter(page->SpinEditTimingHold, QLatin1String(e.text));
        // Item 2 of the displayed items is the hold time. A refused entry gives an empty hex.
        EXPECT_EQ(page->GetDisplayedValueAsHex(2, 0), QLatin1String(e.hex)) << e.text;
        EXPECT_EQ(ShowsError(page->SpinEditTimingHold), !*e.hex) << e.text;
        EXPECT_EQ(page->btnWrite->isEnabled(), *e.hex != 0) << e.text;
    }
    // A refused entry keeps Write refused, whatever way it is asked for.
    TickOthers(0);
    // The last entry in the loop was "x", so this sync must write nothing, even to the ticked
    // devices. The status names the item (t2) and the entry.
    page->SyncDbToCurrentView();
    EXPECT_EQ(OnDevices(kChannel0, "TimingHold"), QStringList({ "10", "00", "00" }));
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1),
        "t2: " + core::GetResString(478)
            + ": x is not a value from 0 to 38.1 (or Invalid); nothing was written.");

    Enter(page->SpinEditTimingHold, "38.1");
    // A valid hold is entered first, so that Write is enabled only once the short pulse count also
    // holds a value.
    QTest::keyClick(Box(page->SpinEditShortPulse), Qt::Key_Up); // 255 wraps to 0
    EXPECT_EQ(page->SpinEditShortPulse->GetTextValue(), "0");
    ASSERT_TRUE(page->btnWrite->isEnabled());
    page->btnWrite->click();
    EXPECT_EQ(OnDevices(kChannel0, "TimingHold"), QStringList({ "FE", "FE", "FE" }));
    EXPECT_EQ(OnDevices(kChannel0, "ShortPulseCount"), QStringList({ "00", "00", "00" }));
    // Untouched items go nowhere; the invalid delay stays as read.
    EXPECT_EQ(OnDevices(kChannel0, "TimingDelay"), QStringList({ "FF", "00", "00" }));
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // The invalid delay written back unchanged is again FF.
    page->GetDisplayedCpItems()->Item(1)->SetChanged(true);
    page->SyncDbToCurrentView();
    EXPECT_EQ(OnDevices(kChannel0, "TimingDelay"), QStringList({ "FF", "FF", "FF" }));
}

TEST_F(ActuatorPagesTest, TimingFactoryPresetsAndTheAmericanMode)
{
    // Everything is zeroed except the delay (02) and the American mode of device 1 (02). Only a
    // nonzero mode byte can check the box.
    for (const char *name : { "TimingHold", "TimingBreak", "ShortPulseCount", "AmericanMode" })
        SetAll(kChannel0, name, "00");
    SetAll(kChannel0, "TimingDelay", "02");
    ui::SetPacked(Cp(1, kChannel0, "AmericanMode"), "02");
    ui::Select("BAcTiming00000");
    auto *page = ui::Page<actuator::formActrTiming>("formActrTiming");
    ASSERT_NE(page, nullptr);
    // Any byte but 00 is the American mode, which has no break time and no short pulses.
    EXPECT_TRUE(page->chkAmerican->isChecked());
    EXPECT_TRUE(page->SpinEditTimingBreak->isHidden());
    EXPECT_TRUE(page->SpinEditShortPulse->isHidden());
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // A click on the box itself (the wide control takes clicks only there).
    QTest::mouseClick(
        page->chkAmerican, Qt::LeftButton, {}, QPoint(6, page->chkAmerican->height() / 2));
    EXPECT_FALSE(page->SpinEditTimingBreak->isHidden());
    ui::ClickOn(page->btnFactoryPresets);
    // The presets are delay 02 = 0.3, hold 10 = 2.4, break 03 = 0.45 and 10 short pulses. They
    // also check American again, which hides the short pulses.
    EXPECT_EQ(page->SpinEditTimingDelay->GetTextValue(), "0.3");
    EXPECT_EQ(page->SpinEditTimingHold->GetTextValue(), "2.4");
    EXPECT_EQ(page->SpinEditTimingBreak->GetTextValue(), "0.45");
    EXPECT_EQ(page->SpinEditShortPulse->GetTextValue(), "10");
    EXPECT_TRUE(page->chkAmerican->isChecked());
    EXPECT_TRUE(page->SpinEditShortPulse->isHidden());

    TickOthers(0);
    ui::ClickOn(page->btnWrite);
    // t1 goes out although it showed the preset already; the mode is written as 01.
    EXPECT_EQ(OnDevices(kChannel0, "TimingDelay"), QStringList({ "02", "02", "02" }));
    EXPECT_EQ(OnDevices(kChannel0, "TimingHold"), QStringList({ "10", "10", "10" }));
    EXPECT_EQ(OnDevices(kChannel0, "TimingBreak"), QStringList({ "03", "03", "03" }));
    // The count of 10 is still written as 0A, although its edit is hidden in American mode.
    EXPECT_EQ(OnDevices(kChannel0, "ShortPulseCount"), QStringList({ "0A", "0A", "0A" }));
    EXPECT_EQ(OnDevices(kChannel0, "AmericanMode"), QStringList({ "01", "01", "01" }));
}

// The no-turn comment stands as a caption on the page's ground, not as a filled, framed box.
TEST_F(ActuatorPagesTest, NoTurnCommentIsDrawnAsACaption)
{
    // The label has a size to grab only once the page is shown.
    api->SetVisible(true); // a page is laid out when shown
    ui::Select("BAcBehangparameter00000");
    auto *page = ui::Page<actuator::formActrBlindConfig>("formActrBlindConfig");
    ASSERT_NE(page, nullptr);
    QLabel *comment = page->txtNoTurnComment;
    ASSERT_TRUE(comment->isVisible());
    const QImage shot = comment->grab().toImage();
    const QColor ground = page->palette().color(QPalette::Window);
    // Two pixels at the corners and one a pixel further in. Each must match the window colour, so
    // neither a fill nor a frame line along the edge may show.
    for (const QPoint corner : { QPoint(shot.width() - 1, shot.height() - 1),
             QPoint(shot.width() - 2, shot.height() - 2), QPoint(shot.width() - 1, 0) })
        EXPECT_EQ(shot.pixelColor(corner), ground) << corner.x() << "," << corner.y();
}

TEST_F(ActuatorPagesTest, BlindParametersShowOutOfRangeValuesAndWriteThemBackUnchanged)
{
    SetAll(kChannel0, "PreferredAngle", "0000");
    SetAll(kChannel0, "TurnPulses", "0000");
    // The angles use 0.02 steps. 0FA1 is 4001, so 4001 × 0.02 = 80.02. 7FFF is the invalid angle.
    ui::SetPacked(Cp(1, kChannel0, "MaxDownAngle"), "7FFF");
    ui::SetPacked(Cp(1, kChannel0, "MaxUpAngle"), "0FA1");
    ui::SetPacked(Cp(1, kChannel0, "PreferredAngle"), "5000");
    ui::SetPacked(Cp(1, kChannel0, "TurnPulses"), "FFFF");
    ui::SetPacked(Cp(1, kChannel0, "NoTurnPulses"), "0005");
    // Send-on-delta packs two bytes. C8 is a length of 200. FF in the angle byte shows as invalid.
    ui::SetPacked(Cp(1, kChannel0, "SendOnDelta"), "C8FF");
    ui::Select("BAcBehangparameter00000");
    auto *page = ui::Page<actuator::formActrBlindConfig>("formActrBlindConfig");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->SpinEditMaxDown->GetTextValue(), core::gInvalidText());
    EXPECT_EQ(page->SpinEditMaxUp->GetTextValue(), "80.02");
    EXPECT_EQ(page->SpinEditPrefAngle->GetTextValue(), "20480"); // as it is
    EXPECT_EQ(page->SpinEditTurnPulse->GetTextValue(), "65535");
    EXPECT_EQ(page->SpinEditNoTurn->GetTextValue(), "5");
    EXPECT_EQ(page->SpinEditSndOnDeltaLength->GetTextValue(), "200");
    EXPECT_EQ(page->SpinEditSndOnDeltaAngle->GetTextValue(), core::gInvalidText());
    EXPECT_EQ(page->txtNoTurnComment->text(), core::GetResString(469));
    EXPECT_FALSE(page->cmdTurnAssi->isEnabled()); // no assistant to start
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // The shown out-of-range values are written back as read.
    EXPECT_EQ(page->GetDisplayedValueAsHex(3, 0), "5000");
    EXPECT_EQ(page->GetDisplayedValueAsHex(6, 0), "C8FF");

    const struct
    {
        const char *text;
        const char *hex;
    } angles[] = { { "360", "4650" }, { "-359.98", "B9B1" }, { "90.02", "1195" }, { "360.01", "" },
        { "-360", "" }, { "Invalid", "7FFF" } };
    for (const auto &a : angles) {
        // The "Invalid" marker in the table stands for whatever invalid text the page shows.
        Enter(page->SpinEditMaxDown,
            a.text == QLatin1String("Invalid") ? core::gInvalidText() : a.text);
        EXPECT_EQ(page->GetDisplayedValueAsHex(1, 0), QLatin1String(a.hex)) << a.text;
        EXPECT_EQ(page->btnWrite->isEnabled(), *a.hex != 0) << a.text;
    }
    Enter(page->SpinEditMaxUp, "360");
    // One step up from 360 leaves the range and shows the invalid text, which writes 7FFF.
    QTest::keyClick(Box(page->SpinEditMaxUp), Qt::Key_Up); // past the top: invalid
    EXPECT_EQ(page->SpinEditMaxUp->GetTextValue(), core::gInvalidText());
    Enter(page->SpinEditMaxDown, "-359.98");
    // 70000 does not fit the 16-bit pulse count, so Write turns off until 7 is entered.
    Enter(page->SpinEditNoTurn, "70000");
    EXPECT_FALSE(page->btnWrite->isEnabled());
    Enter(page->SpinEditNoTurn, "7");
    // 126 is 7E, which takes the low byte of send-on-delta.
    Enter(page->SpinEditSndOnDeltaAngle, "126");

    TickOthers(0);
    ASSERT_TRUE(page->btnWrite->isEnabled());
    ui::ClickOn(page->btnWrite);
    EXPECT_EQ(OnDevices(kChannel0, "MaxDownAngle"), QStringList({ "B9B1", "B9B1", "B9B1" }));
    EXPECT_EQ(OnDevices(kChannel0, "MaxUpAngle"), QStringList({ "7FFF", "7FFF", "7FFF" }));
    EXPECT_EQ(OnDevices(kChannel0, "NoTurnPulses"), QStringList({ "0007", "0007", "0007" }));
    // Only the edited half of send-on-delta changes; the length stays as read.
    EXPECT_EQ(OnDevices(kChannel0, "SendOnDelta"), QStringList({ "C87E", "C87E", "C87E" }));
    EXPECT_EQ(OnDevices(kChannel0, "PreferredAngle"), QStringList({ "5000", "0000", "0000" }));
    EXPECT_EQ(OnDevices(kChannel0, "TurnPulses"), QStringList({ "FFFF", "0000", "0000" }));
}

TEST_F(ActuatorPagesTest, BlindParametersReadAgainAfterTheTurnPulseAssistant)
{
    ui::SetPacked(Cp(1, kChannel0, "TurnPulses"), "000A");
    int calls = 0;
    // Held in an optional so the registered tool entry can be dropped before the second half of
    // the test.
    std::optional<ScopedPageEntry> assistant;
    // The entry counts its calls and checks Number 0 for channel 0. It then writes 100 (0064) to
    // the object's TurnPulses, which the page must read back.
    assistant.emplace(shell::kTurnPulseTool, [&](shell::PageArgs &a) {
        ++calls;
        EXPECT_EQ(a.Number, 0);
        ui::SetPacked(a.obj->ConfigProperties()->Item(QStringLiteral("TurnPulses")), "0064");
    });
    api->SetVisible(true); // the button is clicked where the user sees it
    core::gAllowTurnAssistant() = true;
    ui::Select("BAcBehangparameter00000");
    auto *page = ui::Page<actuator::formActrBlindConfig>("formActrBlindConfig");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->SpinEditTurnPulse->GetTextValue(), "10");
    ASSERT_TRUE(page->cmdTurnAssi->isEnabled());
    ui::ClickOn(page->cmdTurnAssi);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(page->SpinEditTurnPulse->GetTextValue(), "100");
    // The value read back after the assistant is not a pending edit, so Write stays off.
    EXPECT_FALSE(page->btnWrite->isEnabled());
    assistant.reset();

    // Without the permission the button stays off.
    core::gAllowTurnAssistant() = false;
    // Another node rebuilds the page while permission is off.
    ui::Select("BAcBehangparameter01000");
    page = ui::Page<actuator::formActrBlindConfig>("formActrBlindConfig");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->cmdTurnAssi->isEnabled());
}

TEST_F(ActuatorPagesTest, SmiSettingsShowEveryItemFromItsCarrierAndWriteOnlyTheReadTime)
{
    // Element 5 of the line map, 73, is what channel 5 shows as read channels 1,2,3 and write
    // channels 1,2.
    const auto lineMap = Cp(1, kSharedBlock, "SmiLineMap");
    lineMap->SetFormat(QStringLiteral("RAW_HEX_PACKED"));
    lineMap->SetElementValue(0, QStringLiteral("8F"));
    lineMap->SetElementValue(5, QStringLiteral("73"));
    ui::SetPacked(Cp(1, kChannel5, "ReferenceMotor"), "0C");
    ui::SetPacked(Cp(1, kChannel5, "SmiReadTime"), "04");
    // 8001 sets bits 0 and 15, which are shown as write addresses "0,15". The reference motor 0C
    // is read address 12.
    ui::SetPacked(Cp(1, kChannel5, "MotorMask"), "8001");
    ui::Select("BAcDelta05000");
    auto *page = ui::Page<actuator::formActrSMI>("formActrSMI");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->txtReadChannel->text(), "1,2,3");
    EXPECT_EQ(page->txtWriteChannel->text(), "1,2");
    EXPECT_EQ(page->txtReadAdr->text(), "12");
    EXPECT_EQ(page->txtWriteAdr->text(), "0,15");
    // 04 is 4 × 0.15 = 0.6.
    EXPECT_EQ(page->SpinEditReadTime->GetTextValue(), "0.6");
    EXPECT_EQ(page->lblReadAdr->text(), core::GetResString(473));
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // This page uses resource 85 as its invalid text, not the text the timing page compares with.
    const QString invalid = core::GetResString(85);
    Enter(page->SpinEditReadTime, invalid);
    // Item 3 is the read time. The invalid text writes FF, 38.2 is refused, and 1.2 is 8 steps,
    // giving 08.
    EXPECT_EQ(page->GetDisplayedValueAsHex(3, 0), "FF");
    Enter(page->SpinEditReadTime, "38.2");
    EXPECT_EQ(page->GetDisplayedValueAsHex(3, 0), "");
    EXPECT_FALSE(page->btnWrite->isEnabled());
    Enter(page->SpinEditReadTime, "1.2");
    EXPECT_EQ(page->GetDisplayedValueAsHex(3, 0), "08");

    TickOthers(5);
    ui::ClickOn(page->btnWrite);
    EXPECT_EQ(OnDevices(kChannel5, "SmiReadTime"), QStringList({ "08", "08", "08" }));
    // Line map, reference motor and mask are never written from here.
    EXPECT_EQ(OnDevices(kChannel5, "ReferenceMotor"), QStringList({ "0C", "00", "00" }));
    EXPECT_EQ(OnDevices(kChannel5, "MotorMask"), QStringList({ "8001", "0000", "0000" }));

    // Channel 0 shows element 0 of the line map.
    ui::SetPacked(Cp(1, kChannel0, "ReferenceMotor"), "FF");
    // Both FF values: an FF reference shows no read address, and an FF read time shows the invalid
    // text.
    ui::SetPacked(Cp(1, kChannel0, "SmiReadTime"), "FF");
    ui::Select("BAcDelta00000");
    page = ui::Page<actuator::formActrSMI>("formActrSMI");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->txtReadChannel->text(), "8");
    EXPECT_EQ(page->txtWriteChannel->text(), "F");
    EXPECT_EQ(page->txtReadAdr->text(), "");
    EXPECT_EQ(page->SpinEditReadTime->GetTextValue(), invalid);
}

// Every spin edit of the channel pages follows one rule: the text typed key by key stays as typed
// until Return; then it is written exactly as typed, or refused: still shown as typed, in red,
// nothing written and no success reported.
TEST_F(ActuatorPagesTest, TypedEntriesAreWrittenAsTypedOrRefusedWithoutSuccess)
{
    // Each case gives the tree node, page, edit and CP; an entry with its expected hex; and an
    // entry that must be refused.
    const struct
    {
        const char *node, *page, *edit, *cp;
        const char *typed, *hex, *refused;
    } cases[] = {
        { "BAcTiming00000", "formActrTiming", "SpinEditTimingDelay", "TimingDelay", "2.4", "10",
            "40" },
        { "BAcTiming00000", "formActrTiming", "SpinEditTimingBreak", "TimingBreak", "38.1", "FE",
            "40" },
        { "BAcTiming00000", "formActrTiming", "SpinEditShortPulse", "ShortPulseCount", "25", "19",
            "256" },
        { "BAcBehangparameter00000", "formActrBlindConfig", "SpinEditMaxUp", "MaxUpAngle", "12.34",
            "0269", "360.01" },
        { "BAcBehangparameter00000", "formActrBlindConfig", "SpinEditTurnPulse", "TurnPulses",
            "1234", "04D2", "65536" },
        { "BAcDelta00000", "formActrSMI", "SpinEditReadTime", "SmiReadTime", "2.4", "10", "40" },
    };
    const QString sent = core::GetResString(933);
    for (const auto &c : cases) {
        // As many zero digits as the expected hex has. For example, "0269" resets the CP to
        // "0000".
        SetAll(kChannel0, c.cp, QString(QLatin1String(c.hex).size(), u'0'));
        // The entry refused on the page before is not sent: leaving it asks, and No drops it.
        if (&c != cases)
            platformwidgets::DialogScript::expectMsgBox(
                platformwidgets::vbNo, core::GetResString(1206));
        ui::Select(QLatin1String(c.node));
        // No scripted box is left over, so the prompt really was shown.
        EXPECT_EQ(platformwidgets::DialogScript::pendingCount(), 0);
        // Opened through the base type, because the case table names the page and the edit only as
        // strings.
        auto *page = ui::Page<pages::PageSkeleton>(c.page);
        ASSERT_NE(page, nullptr) << c.page;
        auto *spin = page->findChild<datapoints::SpinEdit *>(QLatin1String(c.edit));
        ASSERT_NE(spin, nullptr) << c.edit;

        // Typed key by key. The shown text must stay exactly as typed, and the CP must stay zero
        // until Return.
        ui::Type(Box(spin), QLatin1String(c.typed));
        EXPECT_EQ(spin->GetTextValue(), QLatin1String(c.typed)) << c.edit;
        EXPECT_EQ(ui::Packed(Cp(1, kChannel0, c.cp)), QString(QLatin1String(c.hex).size(), u'0'))
            << c.edit; // nothing before the entry is committed
        QTest::keyClick(Box(spin), Qt::Key_Return);
        EXPECT_EQ(spin->GetTextValue(), QLatin1String(c.typed)) << c.edit;
        EXPECT_EQ(ui::Packed(Cp(1, kChannel0, c.cp)), QLatin1String(c.hex)) << c.edit;
        EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), sent) << c.edit;

        // The status is cleared so that the success text from the accepted entry cannot satisfy
        // the check after the refusal.
        mainwindow::MainWindow()->SetStatusBarText(QString(), 1);
        ui::Type(Box(spin), QLatin1String(c.refused));
        QTest::keyClick(Box(spin), Qt::Key_Return);
        EXPECT_EQ(spin->GetTextValue(), QLatin1String(c.refused)) << c.edit;
        EXPECT_TRUE(spin->IsRefused()) << c.edit;
        EXPECT_TRUE(ShowsError(spin)) << c.edit;
        EXPECT_EQ(ui::Packed(Cp(1, kChannel0, c.cp)), QLatin1String(c.hex)) << c.edit;
        EXPECT_NE(mainwindow::MainWindow()->StatusText(1), sent) << c.edit;
        // Write itself refuses too, and the arrows step from the value last taken.
        page->btnWrite_Click();
        EXPECT_EQ(ui::Packed(Cp(1, kChannel0, c.cp)), QLatin1String(c.hex)) << c.edit;
        // The refusal names the entry.
        EXPECT_TRUE(mainwindow::MainWindow()->StatusText(1).contains(
            QLatin1String(c.refused) + QLatin1String(" is not a value from ")))
            << c.edit;
    }
}

} // namespace
