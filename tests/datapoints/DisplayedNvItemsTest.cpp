/*
 * Tests DisplayedNvItems, the collection that ties page items to network variables of a LonMark
 * object by NV index. ReadNvItems shows device values on the page, and SendChangedNvItems writes
 * changed items to target objects and reads them back. EnablePoll on an item sets up monitoring,
 * and its updates reach the page through the event loop. Monitoring uses NvPollStates, a table
 * indexed by NV index whose UpdatesBlocked flag gates updates. Items hand back an NV's earlier
 * monitoring settings when polling is switched off, when the collection is emptied, and when it is
 * destroyed.
 */
#include "DataPointFixture.h"
#include "platform/Timing.h"
#include "support/FullDisk.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// This is the format used by the items here: in it, values are shown as two-digit hex bytes
// separated by tabs.
const QString RawHex = QStringLiteral("RAW_HEX");

// A controller page of device A: manual input, feedback and setpoint of channel 1.
class NvItems : public DataPointTest
{
protected:
    // NV indexes 10, 16 and 22 of BlindsController[0] are nviManSwitch_1, nviFeedback_1 and
    // nvoSetPoint_1. Their device values are set first and the log cleared, so each test sees only
    // its own calls.
    void SetUp() override
    {
        DataPointTest::SetUp();
        Nv(0, "nviManSwitch_1")->SetValue("1\t2\t3\t4");
        Nv(0, "nviFeedback_1")->SetValue("5\t6\t7\t8");
        Nv(0, "nvoSetPoint_1")->SetValue("9\ta\tb\tc");
        channel().ClearCallLog();
        items.SetLonmarkObject(Object(0, "BlindsController[0]"));
        items.Add("1", 10, 4, RawHex, {}, nullptr, false);
        items.Add("2", 16, 4, RawHex, {}, nullptr, false);
        items.Add("3", 22, 4, RawHex, {}, nullptr, false);
        page.nvItems = &items;
    }
    // RemoveAll runs before the base TearDown, so monitoring settings are handed back while the
    // NVs still exist.
    void TearDown() override
    {
        items.RemoveAll();
        DataPointTest::TearDown();
    }
    // Marks the items at the given 1-based positions changed.
    void SetChanged(std::initializer_list<qint32> positions)
    {
        for (qint32 i : positions)
            items.Item(i)->SetChanged(true);
    }
    QList<bool> ChangedFlags() const
    {
        QList<bool> flags;
        for (const auto &item : items)
            flags << item->Changed();
        return flags;
    }

    datapoints::DisplayedNvItems items;
};

TEST_F(NvItems, ReadShowsEveryItemOrTheOneWithTheKey)
{
    SetChanged({ 1, 2, 3 });
    EXPECT_TRUE(items.ReadNvItems(page));
    // Each byte is shown as upper-case two-digit hex, for example 9 to c becomes 09 to 0C, with
    // element 1 for every item.
    EXPECT_EQ(page.shown,
        (QList<TestPage::Shown> {
            { "01\t02\t03\t04", 1, 1 }, { "05\t06\t07\t08", 2, 1 }, { "09\t0A\t0B\t0C", 3, 1 } }));
    EXPECT_EQ(
        page.statusTexts, QStringList({ "Reading device data . . . ", "Data successfully read" }));
    // The range is six for three items, and progress returns to 0 at the end.
    EXPECT_EQ(page.rangeMax, 6);
    EXPECT_EQ(page.progress, (QList<qint16> { 0, 1, 2, 3, 4, 5, 6, 0 }));
    EXPECT_EQ(ChangedFlags(), (QList<bool> { false, false, false }));
    EXPECT_EQ(page.errorShown, 0);

    page.shown.clear();
    channel().ClearCallLog();
    // With a key only that item is read: one call and one shown entry.
    EXPECT_TRUE(items.ReadNvItems(page, 2));
    EXPECT_EQ(page.shown, (QList<TestPage::Shown> { { "05\t06\t07\t08", 2, 1 } }));
    EXPECT_EQ(Calls(), QStringList({ "NvRead Dev A nviFeedback_1 RAW_HEX 05\t06\t07\t08" }));
}

TEST_F(NvItems, ReadSwitchesOnlyNvsWhoseFormatIsNotRawHex)
{
    // A packed NV counts as raw hex and is read as it is.
    Nv(0, "nviFeedback_1")->SetFormat("RAW_HEX_PACKED");
    EXPECT_TRUE(items.ReadNvItems(page, 2));
    EXPECT_EQ(page.shown.value(0).value, "05060708");
    EXPECT_EQ(Nv(0, "nviFeedback_1")->Format(), "RAW_HEX_PACKED");

    // The object request NV is switched to raw hex, stays so, and gets its second setting back.
    datapoints::DisplayedNvItems node;
    node.SetLonmarkObject(Object(0, "NodeObject"));
    node.Add("1", 0, 3, RawHex, {}, nullptr, false);
    const auto request = Nv(0, "nviRequest");
    ASSERT_EQ(request->Format(), "SNVT_obj_request");
    // The second setting is set here to check that switching the format to RAW_HEX does not lose
    // it.
    request->SetFormatOption(7);
    page.shown.clear();
    EXPECT_TRUE(node.ReadNvItems(page));
    EXPECT_EQ(page.shown, (QList<TestPage::Shown> { { "00\t00\t00", 1, 1 } }));
    EXPECT_EQ(request->Format(), RawHex);
    EXPECT_EQ(request->FormatOption(), 7);
    // The read does not leave Hold set on the NV.
    EXPECT_FALSE(request->Hold());
}

TEST_F(NvItems, ReadFromADeviceThatDoesNotAnswerFails)
{
    struct Case
    {
        const char *setting;
        int notices;
    };
    // A setting that is not a number does not hide the notice.
    for (const Case &c : { Case { "1", 1 }, Case { "0", 0 }, Case { "x", 1 } }) {
        SCOPED_TRACE(c.setting);
        // The notice setting decides whether a failed read brings the notice; only "0" hides it.
        SetNoticeSetting(c.setting);
        notices.shown = 0;
        page = TestPage();
        page.nvItems = &items;
        SetChanged({ 1 });
        channel().SetOffline(*devices[0], true);
        channel().ClearCallLog();

        // The read fails, nothing is shown and item 1 stays changed.
        EXPECT_FALSE(items.ReadNvItems(page));
        EXPECT_TRUE(page.shown.isEmpty());
        EXPECT_EQ(page.statusTexts.last(), "Error during read");
        EXPECT_GT(page.errorShown, 0);
        EXPECT_EQ(notices.shown, c.notices);
        EXPECT_TRUE(items.Item(1)->Changed());
        for (const QString &call : Calls())
            EXPECT_TRUE(call.startsWith("NvRead Dev A") && call.endsWith("FAILED"))
                << call.toStdString();
    }
}

TEST_F(NvItems, AnItemWithoutAnNvEndsTheRead)
{
    // Device A has no NV with index 70, so reading stops at item 2. Item 1 is shown and cleared,
    // items 2 and 3 keep their flags, and no notice is shown.
    items.Item(2)->SetNvIndex(70);
    SetChanged({ 1, 2, 3 });
    EXPECT_FALSE(items.ReadNvItems(page));
    EXPECT_EQ(page.shown.size(), 1);
    EXPECT_EQ(page.statusTexts.last(), "Error during read");
    EXPECT_GT(page.errorShown, 0);
    EXPECT_EQ(ChangedFlags(), (QList<bool> { false, true, true }));
    EXPECT_EQ(notices.shown, 0);
}

TEST_F(NvItems, MonitoredUpdatesReachThePageThroughTheEventLoop)
{
    const auto nv = Nv(0, "nvoSetPoint_1");
    // Polling uses NV index 22 as the monitor tag, an interval of 10 and the item's format, and
    // unblocks slot 22 of the poll table.
    items.Item(3)->EnablePoll();
    EXPECT_EQ(nv->DsMonitorTag(), 22);
    EXPECT_EQ(nv->DsPollInterval(), 10);
    EXPECT_EQ(nv->DsFormatType(), RawHex);
    EXPECT_FALSE(nv->DsPause());
    EXPECT_FALSE(datapoints::NvPollStates::Item(22).UpdatesBlocked);

    // After one interval of virtual time one poll runs, but its update is queued: the page sees it
    // only once the event loop runs.
    platform::AdvanceVirtualTime(1000);
    ASSERT_EQ(server->RunDuePolls(), 1);
    EXPECT_TRUE(page.shown.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(page.shown, (QList<TestPage::Shown> { { "09\t0A\t0B\t0C", 3, 1 } }));

    // Blocked updates of the NV index are dropped.
    datapoints::NvPollStates::Item(22).UpdatesBlocked = true;
    platform::AdvanceVirtualTime(1000);
    ASSERT_EQ(server->RunDuePolls(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.shown.size(), 1);
    datapoints::NvPollStates::Item(22).UpdatesBlocked = false;

    // Updates without a record or with a tag outside the table are ignored.
    lns::UpdateInfo outside(nv, 70, "01", RawHex, 0);
    items.ProcessNvUpdateEvent(3, page, &outside, "01");
    items.ProcessNvUpdateEvent(3, page, nullptr, "01");
    EXPECT_EQ(page.shown.size(), 1);

    // Switching polling off blocks the slot and clears tag and interval, so no later poll is due.
    items.Item(3)->EnablePoll(false);
    EXPECT_TRUE(datapoints::NvPollStates::Item(22).UpdatesBlocked);
    EXPECT_EQ(nv->DsMonitorTag(), 0);
    EXPECT_EQ(nv->DsPollInterval(), 0);
    platform::AdvanceVirtualTime(5000);
    EXPECT_EQ(server->RunDuePolls(), 0);
}

TEST_F(NvItems, MonitoringSettingsComeBackWhenThePageLetsGo)
{
    enum class LetGo { EnablePollOff, RemoveAll, Destruction };
    struct Nv0
    {
        const char *object;
        qint16 index;
        const char *name;
        qint32 interval;
        const char *format;
        qint32 tag;
    };
    // NV 0 is monitored with tag 0, the tag of an unmonitored NV.
    for (const Nv0 &n : { Nv0 { "NodeObject", 0, "nviRequest", 0, "", 0 },
             Nv0 { "BlindsController[0]", 22, "nvoSetPoint_1", 50, "RAW_HEX_PACKED", 5 } }) {
        // Each case presets earlier settings, enables polling twice, then lets go in one of three
        // ways; Destruction just leaves the scope.
        for (LetGo way : { LetGo::EnablePollOff, LetGo::RemoveAll, LetGo::Destruction }) {
            SCOPED_TRACE(testing::Message() << n.name << " way " << int(way));
            const auto nv = Nv(0, n.name);
            nv->SetDsPollInterval(n.interval);
            nv->SetDsFormatType(QString::fromLatin1(n.format));
            nv->SetDsMonitorTag(n.tag);
            {
                datapoints::DisplayedNvItems page2;
                page2.SetLonmarkObject(Object(0, n.object));
                const auto item = page2.Add("1", n.index, 4, RawHex, {}, nullptr, false);
                item->EnablePoll();
                // The second call changes the format but does not replace the saved settings:
                // after letting go, the values from before the first call return.
                item->EnablePoll(true, "RAW_HEX_PACKED"); // again, in another format
                EXPECT_EQ(nv->DsPollInterval(), 10);
                EXPECT_EQ(nv->DsFormatType(), "RAW_HEX_PACKED");
                EXPECT_EQ(nv->DsMonitorTag(), n.index);
                if (way == LetGo::EnablePollOff)
                    item->EnablePoll(false);
                else if (way == LetGo::RemoveAll)
                    page2.RemoveAll();
            }
            // Whichever way was used, the NV has its earlier interval, format and tag again, is
            // not paused, and its slot is blocked.
            EXPECT_EQ(nv->DsPollInterval(), n.interval);
            EXPECT_EQ(nv->DsFormatType(), n.format);
            EXPECT_EQ(nv->DsMonitorTag(), n.tag);
            EXPECT_FALSE(nv->DsPause());
            EXPECT_TRUE(datapoints::NvPollStates::Item(n.index).UpdatesBlocked);
            // Clearing the interval keeps the restored NV from being polled at the final check.
            nv->SetDsPollInterval(0);
        }
    }
    platform::AdvanceVirtualTime(5000);
    EXPECT_EQ(server->RunDuePolls(), 0);
}

TEST_F(NvItems, PollStatesHaveIndexesZeroTo62)
{
    // Item accepts indexes 0 to 62 and raises error 9 outside them.
    EXPECT_EQ(VbErrorNumber([] { datapoints::NvPollStates::Item(63); }), 9);
    EXPECT_EQ(VbErrorNumber([] { datapoints::NvPollStates::Item(-1); }), 9);
    EXPECT_EQ(VbErrorNumber([] { datapoints::NvPollStates::Item(62); }), 0);
    // The poll helper takes an index beyond the table without an error.
    EXPECT_NO_THROW(datapoints::DisplayedNvItem::EnablePollHelper(Object(0, "NodeObject"), 63));
}

TEST_F(NvItems, WritesChangedItemsToTickedTargetsThenReadsThemBack)
{
    SetChanged({ 1, 3 });
    // Page values are keyed by item position and element 1.
    page.hex = { { { 1, 1 }, "01C80000" }, { { 3, 1 }, "02640000" } };
    const quint32 start = platform::GetTickCount();
    // Controller 1 of device B takes the values of its NVs with the same member indexes.
    EXPECT_TRUE(items.SendChangedNvItems(
        page, { Object(0, "BlindsController[0]"), nullptr, Object(1, "BlindsController[1]") }));

    // Each NV is written as unpadded lower-case hex bytes and then read back, target by target.
    // The null target is skipped, and on BlindsController[1] of device B the same member indexes
    // belong to nviManSwitch_2 and nvoSetPoint_2.
    EXPECT_EQ(Calls(),
        QStringList({
            "NvWrite Dev A nviManSwitch_1 RAW_HEX 1\tc8\t0\t0",
            "NvRead Dev A nviManSwitch_1 RAW_HEX 01\tC8\t00\t00",
            "NvWrite Dev A nvoSetPoint_1 RAW_HEX 2\t64\t0\t0",
            "NvRead Dev A nvoSetPoint_1 RAW_HEX 02\t64\t00\t00",
            "NvWrite Dev B nviManSwitch_2 RAW_HEX 1\tc8\t0\t0",
            "NvRead Dev B nviManSwitch_2 RAW_HEX 01\tC8\t00\t00",
            "NvWrite Dev B nvoSetPoint_2 RAW_HEX 2\t64\t0\t0",
            "NvRead Dev B nvoSetPoint_2 RAW_HEX 02\t64\t00\t00",
        }));
    // Virtual time advances 200 ticks for each of the four writes, 800 in all.
    EXPECT_EQ(platform::GetTickCount() - start, 4u * 200u);
    // Each read-back value is shown on the page, once per target.
    EXPECT_EQ(page.shown,
        (QList<TestPage::Shown> { { "01\tC8\t00\t00", 1, 1 }, { "02\t64\t00\t00", 3, 1 },
            { "01\tC8\t00\t00", 1, 1 }, { "02\t64\t00\t00", 3, 1 } }));
    EXPECT_EQ(page.statusTexts,
        QStringList({ "Send data . . .", "Data sent successfully", "", "Data sent successfully" }));
    EXPECT_EQ(page.rangeMax, 12);
    EXPECT_EQ(page.progress, (QList<qint16> { 1, 2, 3, 7, 8, 9, 12 }));
    EXPECT_EQ(ChangedFlags(), (QList<bool> { false, false, false }));
    EXPECT_EQ(page.errorShown, 0);
    EXPECT_EQ(notices.shown, 0);
}

TEST_F(NvItems, ATargetThatDoesNotAnswerKeepsItsItemsChanged)
{
    for (const char *setting : { "1", "0" }) {
        SCOPED_TRACE(setting);
        SetNoticeSetting(setting);
        notices.shown = 0;
        page = TestPage();
        page.hex = { { { 1, 1 }, "01C80000" }, { { 3, 1 }, "02640000" } };
        SetChanged({ 1, 3 });
        // Device B is offline, while device A answers.
        channel().SetOffline(*devices[1], true);
        channel().ClearCallLog();

        EXPECT_FALSE(items.SendChangedNvItems(
            page, { Object(0, "BlindsController[0]"), Object(1, "BlindsController[0]") }));
        QStringList deviceB = Calls().filter("Dev B");
        // Both writes to B fail, so items 1 and 3 stay changed even though A took them, and the
        // notice follows the setting.
        EXPECT_EQ(deviceB,
            QStringList({ "NvWrite Dev B nviManSwitch_1 RAW_HEX 1\tc8\t0\t0 FAILED",
                "NvWrite Dev B nvoSetPoint_1 RAW_HEX 2\t64\t0\t0 FAILED" }));
        EXPECT_EQ(Calls().filter("NvWrite Dev A").size(), 2);
        EXPECT_EQ(ChangedFlags(), (QList<bool> { true, false, true }));
        EXPECT_EQ(page.statusTexts.last(), "Error during send");
        EXPECT_GT(page.errorShown, 0);
        EXPECT_EQ(notices.shown, setting == QLatin1String("1") ? 1 : 0);
    }
}

// A write the network database cannot store (its disk is full) names that cause, not the device;
// the item stays changed and the notice shows, as after every failed write.
TEST_F(NvItems, AFullDiskIsNamedAsTheCauseOfAFailedWrite)
{
    // Only item 1 is changed, with a value for element 1.
    page.hex = { { { 1, 1 }, "01C80000" } };
    SetChanged({ 1 });
    const QString before = Nv(0, "nviManSwitch_1")->Value();
    {
        const FullDisk full;
        EXPECT_FALSE(items.SendChangedNvItems(page, { Object(0, "BlindsController[0]") }));
    }
    EXPECT_EQ(page.statusTexts.last(), "Network database error: disk full");
    EXPECT_GT(page.errorShown, 0);
    EXPECT_EQ(notices.shown, 1);
    EXPECT_TRUE(items.Item(1)->Changed());
    // The NV value in the database stays as it was before the send.
    EXPECT_EQ(Nv(0, "nviManSwitch_1")->Value(), before);
}

TEST_F(NvItems, AValueThatDoesNotConvertIsNotWritten)
{
    // The bad texts are empty, a single digit, non-hex digits, an odd count of digits and a
    // non-hex second digit.
    for (const char *bad : { "", "1", "ZZ000000", "01C8000", "0G" }) {
        SCOPED_TRACE(bad);
        page = TestPage();
        page.hex = { { { 1, 1 }, QString::fromLatin1(bad) }, { { 3, 1 }, "02640000" } };
        SetChanged({ 1, 3 });
        channel().ClearCallLog();

        // The send fails, but item 3 is still written and cleared; only item 1 stays changed.
        EXPECT_FALSE(items.SendChangedNvItems(page, { Object(0, "BlindsController[0]") }));
        EXPECT_EQ(Calls().filter("NvWrite"),
            QStringList({ "NvWrite Dev A nvoSetPoint_1 RAW_HEX 2\t64\t0\t0" }));
        EXPECT_EQ(ChangedFlags(), (QList<bool> { true, false, false }));
        EXPECT_TRUE(page.statusTexts.contains("Convert error"));
        EXPECT_GT(page.errorShown, 0);
        // Conversion errors show the error picture but no notice.
        EXPECT_EQ(notices.shown, 0);
    }
}

TEST_F(NvItems, TheWholeHexTextIsWrittenWhateverTheDeclaredLength)
{
    // The service NV is declared with 5 bytes but takes 20; 21 bytes it refuses.
    datapoints::DisplayedNvItems service;
    service.SetLonmarkObject(Object(0, "SharedInputs"));
    // The service item is NV index 38 of SharedInputs, declared with length 5.
    const auto item = service.Add("1", 38, 5, RawHex, {}, nullptr, false);
    for (int bytes : { 20, 21 }) {
        SCOPED_TRACE(bytes);
        page = TestPage();
        // The value is the byte 0A repeated 20 or 21 times.
        page.hex = { { { 1, 1 }, QString("0A").repeated(bytes) } };
        notices.shown = 0;
        item->SetChanged(true);
        channel().ClearCallLog();
        const bool ok = service.SendChangedNvItems(page, { Object(1, "SharedInputs") });
        // The server refuses the longer value before it reaches the device.
        const QStringList writes = Calls().filter("NvWrite Dev B nviService");
        ASSERT_EQ(writes.size(), bytes == 20 ? 1 : 0);
        if (!writes.isEmpty()) {
            // 20 bytes give 19 tabs, so all 20 are written despite the declared 5.
            EXPECT_EQ(writes[0].count('\t'), bytes - 1);
        }
        EXPECT_EQ(ok, bytes == 20);
        EXPECT_EQ(item->Changed(), bytes != 20);
        EXPECT_EQ(
            page.statusTexts.last(), bytes == 20 ? "Data sent successfully" : "Error during send");
        EXPECT_EQ(notices.shown, bytes == 20 ? 0 : 1);
    }
}

TEST_F(NvItems, SendsThatCannotWriteLeaveTheFlags)
{
    // Only empty entries: nothing to write, the flags are cleared.
    SetChanged({ 1 });
    // Null targets are skipped; with no real target the send succeeds, writes nothing and clears
    // the flag.
    EXPECT_TRUE(items.SendChangedNvItems(page, { nullptr, nullptr }));
    EXPECT_EQ(page.statusTexts, QStringList({ "Send data . . .", "", "" }));
    EXPECT_FALSE(items.Item(1)->Changed());
    EXPECT_TRUE(Calls().isEmpty());

    // An item beyond the device's NVs ends the send before anything is written.
    page = TestPage();
    // The device has no NV with index 70, so the send ends before any write. Item 3 is not written
    // either, and items 2 and 3 stay changed.
    items.Item(2)->SetNvIndex(70);
    SetChanged({ 2, 3 });
    page.hex = { { { 2, 1 }, "01" }, { { 3, 1 }, "02640000" } };
    EXPECT_FALSE(items.SendChangedNvItems(page, { Object(0, "BlindsController[0]") }));
    EXPECT_TRUE(Calls().filter("NvWrite").isEmpty());
    EXPECT_EQ(page.statusTexts.last(), "Error during send");
    EXPECT_EQ(ChangedFlags(), (QList<bool> { false, true, true }));
}

TEST_F(NvItems, ItemsByPositionAndKeyAndTheirControls)
{
    datapoints::DisplayedNvItems keyed;
    // Item finds an entry by the last argument of Add, ignoring case, or by 1-based position.
    const auto first = keyed.Add("1", 4, 4, RawHex, "v", nullptr, false, "Up");
    keyed.Add("2", 5, 4, RawHex, {}, nullptr, false);
    EXPECT_EQ(keyed.Item("up"), first);
    EXPECT_EQ(keyed.Item(1), first);
    // Position 3 of two items gives error 9 and an unknown key gives error 5. A key that differs
    // from one in use only by case gives error 457, and that Add adds nothing.
    EXPECT_EQ(VbErrorNumber([&] { keyed.Item(3); }), 9);
    EXPECT_EQ(VbErrorNumber([&] { keyed.Item("Down"); }), 5);
    EXPECT_EQ(VbErrorNumber([&] { keyed.Add("3", 6, 4, RawHex, {}, nullptr, false, "UP"); }), 457);
    EXPECT_EQ(keyed.Count(), 2);
    // Removing the first item moves the second to position 1.
    keyed.Remove("Up");
    EXPECT_EQ(keyed.Item(1)->key, "2");

    QLineEdit edit;
    QLabel label;
    QComboBox combo;
    combo.setEditable(true);
    // DisplayValue writes the text alike to a line edit, a label or an editable combo box.
    for (QWidget *control : { static_cast<QWidget *>(&edit), static_cast<QWidget *>(&label),
             static_cast<QWidget *>(&combo) }) {
        first->SetCtrlDisplay(control);
        first->DisplayValue("12.5");
    }
    EXPECT_EQ(edit.text(), "12.5");
    EXPECT_EQ(label.text(), "12.5");
    EXPECT_EQ(combo.currentText(), "12.5");
    {
        // The item forgets a control once that control is destroyed, so CtrlDisplay gives nullptr
        // and DisplayValue has nothing to write to.
        QLineEdit gone;
        first->SetCtrlDisplay(&gone);
    }
    EXPECT_EQ(first->CtrlDisplay(), nullptr);
    first->DisplayValue("ignored");
}

} // namespace
