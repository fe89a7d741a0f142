/*
 * Tests DisplayedCpItems, the collection that maps page items onto configuration properties of a
 * LonMark object. Add checks the owner kind, and AttachNames gives each item the name of a
 * matching CP. ReadCpItems shows CP values on a page, and SendChangedCpItems writes changed items
 * to a list of target objects. The DataPointTest fixture supplies devices A, B and C with their
 * objects and CPs. It also supplies a TestPage that records what is shown, asked, progressed and
 * reported, and a channel whose call log each test clears before comparing. Items reach a CP
 * through the name that AttachNames or SetName gives them, so names are set before any read or
 * write.
 */
#include "DataPointFixture.h"
#include "support/FullDisk.h"

namespace {

using CpPtr = std::shared_ptr<lns::ConfigProperty>;

class CpItems : public DataPointTest
{
protected:
    // Returns the named CP of an object on a fixture device, so a test can preset or check the
    // value that a read or write touches.
    CpPtr ObjectCp(int device, const char *object, const char *cp) const
    {
        return Object(device, object)->ConfigProperties()->Item(QString::fromLatin1(cp));
    }
    // Same as ObjectCp, for a CP that belongs to an NV of the device.
    CpPtr NvCp(int device, const char *nv, const char *cp) const
    {
        return Nv(device, nv)->ConfigProperties()->Item(QString::fromLatin1(cp));
    }
    // Collects the Changed flag of each item in collection order, so one comparison checks every
    // item.
    QList<bool> ChangedFlags(const datapoints::DisplayedCpItems &items) const
    {
        QList<bool> flags;
        for (const auto &item : items)
            flags << item->Changed();
        return flags;
    }
    // Marks every item changed, so a test can see which flags a read or write clears and which it
    // leaves set.
    static void SetChanged(datapoints::DisplayedCpItems &items)
    {
        for (const auto &item : items)
            item->SetChanged(true);
    }
};

// A controller page: the facade direction (one element) and the heartbeat reactions (four).
class ControllerCps : public CpItems
{
protected:
    // Item 3 holds 24 records of 19 bytes. All three items are object-owned, so AttachNames on
    // BlindsController[0] names them from its CPs; 7FFF and FFFF are the raw values items 1 and 2
    // start with.
    void SetUp() override
    {
        CpItems::SetUp();
        items.Add("1", 2, 1, 17, {}, "7FFF", datapoints::DisplayedCpItem::OwnerObject);
        items.Add("2", 2, 4, 28, {}, "FFFF", datapoints::DisplayedCpItem::OwnerObject);
        items.Add("3", 19, 24, 23, {}, {}, datapoints::DisplayedCpItem::OwnerObject);
        items.AttachNames(Object(0, "BlindsController[0]"));
    }

    // SetUp rebuilds this for each test, so changes made in one test never reach another.
    datapoints::DisplayedCpItems items;
};

TEST_F(CpItems, NamesComeFromTheFirstCpOfTheOwnerWithTheSameTypeDimensionAndLength)
{
    // kind is the class id type passed to Add; nvPosition is -1 for object-owned CPs and the NV
    // position within the object otherwise.
    struct Case
    {
        const char *object;
        qint16 kind, length, dimension, type, nvPosition;
        const char *name;
    };
    // A name is found only when length, dimension and type all equal those of a CP of the owner;
    // each "differs" row changes one of the three by one and gets no name. Kind 28 is the class id
    // type an OwnerObject item reports, as AddChecksTheOwnerKind shows.
    const Case cases[] = {
        { "BlindsController[0]", 28, 19, 24, 23, -1, "InputStateRecord" },
        { "BlindsController[0]", 28, 2, 1, 17, -1, "FacadeDirection" },
        { "BlindsController[0]", 28, 18, 24, 23, -1, "" }, // length differs
        { "BlindsController[0]", 28, 19, 23, 23, -1, "" }, // dimension differs
        { "BlindsController[0]", 28, 19, 24, 24, -1, "" }, // type differs
        { "BlindsController[0]", 7, 2, 1, 17, -1, "" }, // the device has no CPs
        { "BlindsSwitch[0]", 22, 4, 3, 1, 5, "KeyFunctions" }, // of nvoSwitch_1
        { "BlindsSwitch[0]", 22, 1, 1, 11, 5, "SendHeartbeat" },
        { "BlindsSwitch[0]", 22, 1, 1, 11, 1, "" }, // nviRequest has no CPs
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.object << " kind " << c.kind << " type " << c.type);
        datapoints::DisplayedCpItems items;
        const auto item
            = items.Add("1", c.length, c.dimension, c.type, {}, {}, c.kind, c.nvPosition);
        // AttachNames returns true exactly when it named the item, here whenever the expected name
        // is not empty.
        EXPECT_EQ(items.AttachNames(Object(0, c.object)), *c.name != 0);
        EXPECT_EQ(item->Name(), c.name);
    }

    // A name once given stays when a later owner has no match.
    datapoints::DisplayedCpItems items;
    const auto item = items.Add("1", 2, 1, 17, {}, {}, datapoints::DisplayedCpItem::OwnerObject);
    items.AttachNames(Object(0, "BlindsController[0]"));
    items.AttachNames(Object(0, "BlindsSwitch[0]"));
    EXPECT_EQ(item->Name(), "FacadeDirection");
}

TEST_F(CpItems, AddChecksTheOwnerKind)
{
    datapoints::DisplayedCpItems items;
    // The item itself rejects owner kind 5, while the collection rejects an NV owner that has no
    // NV position; each error carries its own number, source and text.
    try {
        items.Add("1", 2, 1, 17, {}, {}, 5);
        ADD_FAILURE() << "no error for owner kind 5";
    } catch (const datapoints::DisplayedItemError &e) {
        EXPECT_EQ(e.number(), qint32(0x800403E8));
        EXPECT_EQ(e.source(), "QTV52804.DisplayedCpItem");
        EXPECT_EQ(e.description(), "Unzulässiger Wert zugewiesen.");
    }
    try {
        items.Add("1", 4, 3, 1, {}, {}, datapoints::DisplayedCpItem::OwnerNv);
        ADD_FAILURE() << "no error for an NV owner without NV";
    } catch (const datapoints::DisplayedItemError &e) {
        EXPECT_EQ(e.number(), qint32(0x800403E9));
        EXPECT_EQ(e.source(), "QTV52804.DisplayedCpItems");
        EXPECT_EQ(e.description(), "Unzulässiger Prozeduraufruf.");
    }
    // Neither failed Add leaves an item behind in the collection.
    EXPECT_EQ(items.Count(), 0);

    // A valid item keeps the raw value passed in, has no NV index (-1) and starts unchanged.
    const auto item
        = items.Add("1", 2, 1, 17, {}, "FFFF", datapoints::DisplayedCpItem::OwnerObject);
    EXPECT_EQ(item->RawValue(), "FFFF");
    EXPECT_EQ(item->NvIndex(), -1);
    EXPECT_FALSE(item->Changed());
    // The owner kind fixes the class id type: setting another value throws and leaves 28 in place.
    EXPECT_THROW(item->SetClassIdType(8), datapoints::DisplayedItemError);
    EXPECT_EQ(item->ClassIdType(), 28);
}

TEST_F(ControllerCps, ReadShowsOneElementAsAWholeAndSeveralElementByElement)
{
    // These are the device values for the two CPs; the heartbeat array gets four 2-byte elements,
    // 0001 to 0004.
    ObjectCp(0, "BlindsController[0]", "FacadeDirection")->SetRawValues(0, 1, "\x01\x02");
    ObjectCp(0, "BlindsController[0]", "HeartbeatReactionRecord")
        ->SetRawValues(0, 4, QByteArray::fromHex("0001000200030004"));
    // The CP is given its own format here so the test can check below that a read in
    // RAW_HEX_PACKED leaves that format as it was.
    ObjectCp(0, "BlindsController[0]", "FacadeDirection")->SetFormat("RAW");
    // Item 3 is replaced by one whose type matches no CP, and item 4 has length 0 but is named
    // FacadeDirection directly.
    items.Remove(3);
    items.Add("3", 1, 1, 99, {}, {}, datapoints::DisplayedCpItem::OwnerObject); // no CP: never read
    items.Add("4", 0, 1, 17, {}, {}, datapoints::DisplayedCpItem::OwnerObject)
        ->SetName("FacadeDirection");
    SetChanged(items);
    channel().ClearCallLog();

    EXPECT_TRUE(items.ReadCpItems(page, Object(0, "BlindsController[0]")));
    EXPECT_EQ(page.unloadButtons, QList<qint16> { 4 });
    // Each shown entry is value, item position and element. The single-element CP is shown whole
    // as element 1, the array element by element from 0, and items 3 and 4 show nothing.
    EXPECT_EQ(page.shown,
        (QList<TestPage::Shown> { { "0102", 1, 1 }, { "0001", 2, 0 }, { "0002", 2, 1 },
            { "0003", 2, 2 }, { "0004", 2, 3 } }));
    EXPECT_EQ(Calls(),
        QStringList({ "CpRead Dev A FacadeDirection RAW_HEX_PACKED 0102",
            "CpRead Dev A HeartbeatReactionRecord[0] RAW_HEX_PACKED 0001",
            "CpRead Dev A HeartbeatReactionRecord[1] RAW_HEX_PACKED 0002",
            "CpRead Dev A HeartbeatReactionRecord[2] RAW_HEX_PACKED 0003",
            "CpRead Dev A HeartbeatReactionRecord[3] RAW_HEX_PACKED 0004" }));
    // Item 1 takes the value read as its raw value, while item 2, read element by element, keeps
    // its start value FFFF.
    EXPECT_EQ(items.Item(1)->RawValue(), "0102");
    EXPECT_EQ(items.Item(2)->RawValue(), "FFFF");
    EXPECT_EQ(ObjectCp(0, "BlindsController[0]", "FacadeDirection")->Format(), "RAW");
    // A successful read clears every flag, including those of the two items that read nothing.
    EXPECT_EQ(ChangedFlags(items), (QList<bool> { false, false, false, false }));
    EXPECT_EQ(
        page.statusTexts, QStringList({ "Reading device data . . . ", "Data successfully read" }));
    // The range is four, one per item, and progress ends on it.
    EXPECT_EQ(page.rangeMax, 4);
    EXPECT_EQ(page.progress, (QList<qint16> { 1, 2, 3, 4, 4 }));

    // Whole reads: the same elements from one read of the array.
    const QList<TestPage::Shown> shown = page.shown;
    page.shown.clear();
    channel().ClearCallLog();
    // With whole reads the array is fetched in one call and split into the same elements, so the
    // page sees identical entries.
    items.SetWholeValueReads(true);
    EXPECT_TRUE(items.ReadCpItems(page, Object(0, "BlindsController[0]")));
    EXPECT_EQ(page.shown, shown);
    EXPECT_EQ(Calls(),
        QStringList({ "CpRead Dev A FacadeDirection RAW_HEX_PACKED 0102",
            "CpRead Dev A HeartbeatReactionRecord RAW_HEX_PACKED 0001000200030004" }));
}

TEST_F(ControllerCps, ReadStopsWhenThePageKeepsItsValuesOrTheDeviceFails)
{
    SetChanged(items);
    // A page that refuses to unload its values makes the read return false before any status text
    // or device call, and every flag stays set.
    page.mayUnload = false;
    EXPECT_FALSE(items.ReadCpItems(page, Object(0, "BlindsController[0]")));
    EXPECT_TRUE(page.statusTexts.isEmpty());
    EXPECT_TRUE(Calls().isEmpty());
    EXPECT_EQ(ChangedFlags(items), (QList<bool> { true, true, true }));

    page = TestPage();
    // With device A offline the read fails: nothing is shown, progress falls back to 0 and the
    // flags stay set.
    channel().SetOffline(*devices[0], true);
    EXPECT_FALSE(items.ReadCpItems(page, Object(0, "BlindsController[0]")));
    EXPECT_TRUE(page.shown.isEmpty());
    EXPECT_EQ(page.statusTexts.last(), "Error during read");
    EXPECT_EQ(page.progress.last(), 0);
    EXPECT_GT(page.errorShown, 0);
    EXPECT_EQ(ChangedFlags(items), (QList<bool> { true, true, true }));
    EXPECT_EQ(notices.shown, 0); // only failed writes bring the notice
}

TEST_F(ControllerCps, WritesAllElementsToEveryTickedTarget)
{
    // Element values come from page.hex, keyed by item position and element.
    items.Item(1)->SetChanged(true);
    items.Item(2)->SetChanged(true);
    // Bytes beyond the element are not written.
    page.hex = { { { 1, 0 }, "0102FF" }, { { 2, 0 }, "0001" }, { { 2, 1 }, "0002" },
        { { 2, 2 }, "0003" }, { { 2, 3 }, "0004" } };
    channel().ClearCallLog();

    // The null target is skipped, so the page is asked for each element once for each of the two
    // real targets. Each CP goes out as one raw write of all its elements; 4 × 2 bytes give
    // 0001000200030004.
    EXPECT_TRUE(items.SendChangedCpItems(page, Object(0, "BlindsController[0]"),
        { Object(0, "BlindsController[0]"), nullptr, Object(1, "BlindsController[3]") }));
    const QList<QPair<qint16, qint16>> perTarget
        = { { 1, 0 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 2, 3 } };
    EXPECT_EQ(page.asked, perTarget + perTarget);
    EXPECT_EQ(Calls(),
        QStringList({ "CpRawWrite Dev A FacadeDirection RAW_HEX_PACKED 0102",
            "CpRawWrite Dev A HeartbeatReactionRecord RAW_HEX_PACKED 0001000200030004",
            "CpRawWrite Dev B FacadeDirection RAW_HEX_PACKED 0102",
            "CpRawWrite Dev B HeartbeatReactionRecord RAW_HEX_PACKED 0001000200030004" }));
    EXPECT_EQ(page.statusTexts, QStringList({ "Send data . . .", "Data sent successfully" }));
    EXPECT_EQ(page.rangeMax, 12);
    EXPECT_EQ(page.progress, (QList<qint16> { 0, 1, 2, 3, 4, 5, 6, 12 }));
    EXPECT_EQ(ChangedFlags(items), (QList<bool> { false, false, false }));
    EXPECT_EQ(page.errorShown, 0);
    // The write also stores the value in the target's CP in the database.
    EXPECT_EQ(ObjectCp(1, "BlindsController[3]", "FacadeDirection")->RawValue(), "\x01\x02");
}

// A write with no item changed sends nothing and says so; it never claims a send.
TEST_F(ControllerCps, NothingChangedWritesNothingAndSaysSo)
{
    channel().ClearCallLog();
    EXPECT_TRUE(items.SendChangedCpItems(
        page, Object(0, "BlindsController[0]"), { Object(0, "BlindsController[0]") }));
    EXPECT_EQ(Calls(), QStringList());
    EXPECT_EQ(page.statusTexts,
        QStringList({ "Send data . . .", "Nothing was written: no value was changed." }));
    EXPECT_EQ(page.errorShown, 0);
}

// A change that none of the ticked targets has a value for is not written: it is named as such
// beside the error picture and stays changed, so a later Write can still take it. One target
// that has the value is enough.
TEST_F(ControllerCps, AChangeNoTargetHasAValueForIsNamedAndStaysChanged)
{
    const QString notWritten = QStringLiteral(
        "The change was not written: the selected devices have no matching value for it.");
    struct Case
    {
        QStringList targets;
        bool written;
    };
    // Among these targets only BlindsController[0] of device B has a FacadeDirection CP, so only
    // the last case writes.
    const Case cases[] = {
        { { "BlindsSwitch[0]" }, false }, // a switch has no facade direction
        { { "BlindsSwitch[0]", "BlindsSwitch[1]" }, false },
        { { "BlindsSwitch[0]", "BlindsController[0]" }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.targets.join(", ").toStdString());
        datapoints::LonMarkObjectList targets;
        for (const QString &name : c.targets)
            targets.push_back(Object(1, name.toLatin1().constData()));
        // Each case resets the target CP to 7FFF, the item's flag, the page state and the log, so
        // no case sees another's results.
        ObjectCp(1, "BlindsController[0]", "FacadeDirection")->SetRawValues(0, 1, "\x7F\xFF");
        items.Item(1)->SetChanged(true);
        page.hex = { { { 1, 0 }, "0102" } };
        page.statusTexts.clear();
        page.errorShown = 0;
        channel().ClearCallLog();

        // The send returns whether the change was written; when it is not written, the target CP
        // keeps 7FFF.
        EXPECT_EQ(
            items.SendChangedCpItems(page, Object(0, "BlindsController[0]"), targets), c.written);
        EXPECT_EQ(page.statusTexts.last(), c.written ? "Data sent successfully" : notWritten);
        EXPECT_EQ(page.errorShown > 0, !c.written);
        EXPECT_EQ(items.Item(1)->Changed(), !c.written);
        EXPECT_EQ(Calls().size(), c.written ? 1 : 0);
        EXPECT_EQ(ObjectCp(1, "BlindsController[0]", "FacadeDirection")->RawValue(),
            c.written ? QByteArray("\x01\x02") : QByteArray("\x7F\xFF"));
    }
}

TEST_F(CpItems, NvOwnedCpsAreWrittenToTheTargetsNvWithTheSameMemberIndex)
{
    datapoints::DisplayedCpItems items;
    // The last argument is the NV position within the switch object; AttachNames must find
    // KeyFunctions there, which is asserted before writing.
    items.Add("1", 4, 3, 1, {}, {}, datapoints::DisplayedCpItem::OwnerNv,
        5); // KeyFunctions of nvoSwitch_1
    ASSERT_TRUE(items.AttachNames(Object(0, "BlindsSwitch[0]")));
    SetChanged(items);
    // There are three 4-byte elements, as dimension 3 and length 4 give.
    page.hex = { { { 1, 0 }, "00C80100" }, { { 1, 1 }, "01000000" }, { { 1, 2 }, "00C8FF00" } };

    // On the target switch the same NV position belongs to nvoSwitch_3, which takes all 12 bytes,
    // while the target's nvoSwitch_1 keeps its old value.
    EXPECT_TRUE(items.SendChangedCpItems(
        page, Object(0, "BlindsSwitch[0]"), { Object(1, "BlindsSwitch[2]") }));
    EXPECT_EQ(NvCp(1, "nvoSwitch_3", "KeyFunctions")->RawValue(),
        QByteArray::fromHex("00C8010001000000"
                            "00C8FF00"));
    EXPECT_EQ(NvCp(1, "nvoSwitch_1", "KeyFunctions")->RawValue(),
        QByteArray::fromHex("FFFF7FFFFFFF7FFFFFFF7FFF"));
}

TEST_F(ControllerCps, WritesOneElementInRaw)
{
    // The trailing argument of SendChangedCpItems picks one element, and only that element is
    // asked for and written.
    const auto item = items.Item(3); // 24 input state records of 19 bytes
    QString record;
    // Builds the hex text 01 02 … 13, one upper-case pair for each of bytes 1 to 19.
    for (int b = 1; b <= 19; ++b)
        record += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    page.hex = { { { 3, 3 }, record } };
    item->SetChanged(true);
    channel().ClearCallLog();

    EXPECT_TRUE(items.SendChangedCpItems(
        page, Object(0, "BlindsController[0]"), { Object(0, "BlindsController[0]") }, 3));
    EXPECT_EQ(page.asked, (QList<QPair<qint16, qint16>> { { 3, 3 } }));
    // A single element goes out as an element write in RAW format, its bytes as decimal numbers
    // separated by tabs, and the CP's format is RAW afterwards.
    EXPECT_EQ(Calls(),
        QStringList({ "CpElementWrite Dev A InputStateRecord[3] RAW "
                      "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\t16\t17\t18\t19" }));
    EXPECT_EQ(ObjectCp(0, "BlindsController[0]", "InputStateRecord")->Format(), "RAW");

    // An element the CP does not have writes nothing.
    page = TestPage();
    item->SetChanged(true);
    channel().ClearCallLog();
    // Element 24 is past the last of the 24 elements (0 to 23): nothing is asked or written, yet
    // the send returns true.
    EXPECT_TRUE(items.SendChangedCpItems(
        page, Object(0, "BlindsController[0]"), { Object(0, "BlindsController[0]") }, 24));
    EXPECT_TRUE(page.asked.isEmpty());
    EXPECT_TRUE(Calls().isEmpty());
}

TEST_F(ControllerCps, AValueThatDoesNotConvertIsNotWrittenAtAll)
{
    // The three bad texts are empty, too short for a 2-byte element, and made of non-hex digits;
    // none of them converts.
    for (const char *bad : { "", "00", "00ZZ" }) {
        SCOPED_TRACE(bad);
        page = TestPage();
        page.hex = { { { 1, 0 }, "0102" }, { { 2, 0 }, "0001" }, { { 2, 1 }, "0002" },
            { { 2, 2 }, QString::fromLatin1(bad) }, { { 2, 3 }, "0004" } };
        items.Item(1)->SetChanged(true);
        items.Item(2)->SetChanged(true);
        channel().ClearCallLog();

        EXPECT_FALSE(items.SendChangedCpItems(
            page, Object(0, "BlindsController[0]"), { Object(0, "BlindsController[0]") }));
        // Item 1 is written before item 2 fails, but none of item 2's elements reach the device;
        // item 1's flag clears while item 2's stays set.
        EXPECT_EQ(Calls(), QStringList({ "CpRawWrite Dev A FacadeDirection RAW_HEX_PACKED 0102" }));
        EXPECT_EQ(ChangedFlags(items), (QList<bool> { false, true, false }));
        EXPECT_EQ(page.statusTexts.last(), "Convert error");
        EXPECT_GT(page.errorShown, 0);
        // A conversion error shows the error picture but not the notice.
        EXPECT_EQ(notices.shown, 0);
    }
}

TEST_F(ControllerCps, ATargetThatDoesNotAnswerKeepsTheValueInTheDatabase)
{
    items.Item(2)->SetChanged(true);
    page.hex = { { { 2, 0 }, "0001" }, { { 2, 1 }, "0002" }, { { 2, 2 }, "0003" },
        { { 2, 3 }, "0004" } };
    // Device B is offline, while device C still answers.
    channel().SetOffline(*devices[1], true);
    channel().ClearCallLog();

    EXPECT_FALSE(items.SendChangedCpItems(page, Object(0, "BlindsController[0]"),
        { Object(1, "BlindsController[0]"), Object(2, "BlindsController[0]") }));
    // The failed write to B is followed by a store of the same value into the database, and C is
    // still written. The item stays changed because one target failed, and the notice shows once.
    EXPECT_EQ(Calls(),
        QStringList({ "CpRawWrite Dev B HeartbeatReactionRecord RAW_HEX_PACKED "
                      "0001000200030004 FAILED",
            "CpRawStore Dev B HeartbeatReactionRecord RAW_HEX_PACKED 0001000200030004",
            "CpRawWrite Dev C HeartbeatReactionRecord RAW_HEX_PACKED 0001000200030004" }));
    EXPECT_TRUE(items.Item(2)->Changed());
    EXPECT_EQ(page.statusTexts.last(), "Error during send");
    EXPECT_GT(page.errorShown, 0);
    EXPECT_EQ(notices.shown, 1);
    EXPECT_EQ(devices[1]->State(), 4); // no device was taken offline for the writes
}

// A write the network database cannot store (its disk is full) names that cause, not the device.
TEST_F(ControllerCps, AFullDiskIsNamedAsTheCauseOfAFailedWrite)
{
    items.Item(1)->SetChanged(true);
    page.hex = { { { 1, 0 }, "0102" } };
    {
        // FullDisk makes database stores fail while it is in scope; the closing brace ends that
        // before the checks run.
        const FullDisk full;
        EXPECT_FALSE(items.SendChangedCpItems(
            page, Object(0, "BlindsController[0]"), { Object(1, "BlindsController[0]") }));
    }
    EXPECT_EQ(page.statusTexts.last(), "Network database error: disk full");
    EXPECT_GT(page.errorShown, 0);
    EXPECT_TRUE(items.Item(1)->Changed());
    // The target CP does not take the new value.
    EXPECT_NE(ObjectCp(1, "BlindsController[0]", "FacadeDirection")->RawValue(), "\x01\x02");
}

} // namespace
