/*
 * Tests how a page's matrix type is compared with its targets, how a written record is copied to
 * matching targets, and how a controller type description is stored as a numbered system record.
 * Controller(device, block) picks a block object, and SetType gives it a type record. Prompts
 * collects every message text shown. Each DialogScript::expectMsgBox queues the answer for a box,
 * so it must come before the call that shows that box. The two tests that copy a record share one
 * page and one item list, set up in MatchingWriteTest.
 */
#include "ControllerFixture.h"
#include "datapoints/DisplayedCpItems.h"

namespace {

using platformwidgets::DialogScript;
using platformwidgets::vbOK;

QString Text(int id)
{
    return core::GetResString(id);
}

// MakeMatrixIdentity appends the fifth field, 1.0, itself and ends every field, the last included,
// with a backslash, so four given fields come out ending in \1.0\.
TEST(MatrixIdentity, FiveFieldsEachFollowedByABackslash)
{
    EXPECT_EQ(controllerfile::MakeMatrixIdentity(QStringLiteral("9FFFB20C0A1B0401"),
                  QStringLiteral("22003"), QStringLiteral("Sun"), QStringLiteral("7")),
        QStringLiteral("9FFFB20C0A1B0401\\22003\\Sun\\7\\1.0\\"));
}

class MatrixTarget : public ControllerTest
{
};

TEST_F(MatrixTarget, RefusesTargetsWithoutOrWithAnotherType)
{
    // Controller(0, 0) is the page object; checking it against itself passes like any target of
    // its own type, and neither passing check shows a box.
    const auto page = Controller(0, 0);
    SetType(page, typeA);
    SetType(Controller(1, 0), typeA);
    SetType(Controller(2, 0), typeB);

    EXPECT_TRUE(controllerfile::CheckMatrixTarget(page, Controller(1, 0)));
    EXPECT_TRUE(controllerfile::CheckMatrixTarget(page, page));
    EXPECT_TRUE(Prompts().isEmpty());

    // A target of another type gives text 48 with %1 set to the target's device and block path; a
    // target with no type gives that path, a colon and text 32. Both boxes are critical and carry
    // no title.
    DialogScript::expectMsgBox(vbOK);
    EXPECT_FALSE(controllerfile::CheckMatrixTarget(page, Controller(2, 0)));
    DialogScript::expectMsgBox(vbOK);
    EXPECT_FALSE(controllerfile::CheckMatrixTarget(page, Controller(1, 3)));
    EXPECT_EQ(Prompts(),
        QStringList(
            { Text(48).replace(QStringLiteral("%1"), QStringLiteral("Dev C\\BlindsController[0]")),
                QStringLiteral("Dev B\\BlindsController[3] : ") + Text(32) }));
    EXPECT_EQ(DialogScript::shown().at(0).buttons, platformwidgets::vbCritical);
    EXPECT_TRUE(DialogScript::shown().at(0).title.isEmpty());
}

TEST_F(MatrixTarget, APageObjectWithoutTypeRefusesEveryTarget)
{
    // With no type on the page object the check fails before the target counts, and the message
    // names the page object with text 1271.
    SetType(Controller(1, 0), typeA);
    DialogScript::expectMsgBox(vbOK);
    EXPECT_FALSE(controllerfile::CheckMatrixTarget(Controller(0, 0), Controller(1, 0)));
    EXPECT_EQ(
        Prompts(), QStringList { QStringLiteral("Dev A\\BlindsController[0] : ") + Text(1271) });
}

// The heartbeat reaction record of a page written with the matching write.
class MatchingWriteTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        controllerfile::HeartbeatReactionCp.AddTo(items, QStringLiteral("1"));
        ASSERT_TRUE(items.AttachNames(Controller(0, 0)));
        // The page's hex table holds one value per element key {1, e}; e padded to two digits
        // makes F000 to F003, which the write joins in element order into written.
        for (qint16 e = 0; e < 4; ++e)
            page.hex.insert({ 1, e }, QStringLiteral("F0%1").arg(e, 2, 10, QLatin1Char('0')));
        // The changed flag is what the tests watch: a full write clears it, while a refused or
        // failed one leaves it set.
        items.Item(1)->SetChanged(true);
    }
    const QString written = QStringLiteral("F000F001F002F003");
    // fresh is what a block holds before any write, so a target that still reads fresh was not
    // written.
    const QString fresh = controllerfile::HeartbeatReactionCp.DefaultValue();
    datapoints::DisplayedCpItems items;
};

TEST_F(MatchingWriteTest, WritesEachMatchingTargetAndRefusesTheOthers)
{
    const auto page0 = Controller(0, 0);
    SetType(page0, typeA);
    SetType(Controller(1, 0), typeA);
    SetType(Controller(2, 0), typeB);
    // The boxes come in target order: Controller(2, 0) of typeB, then Controller(1, 1) with no
    // type. The null entry is skipped without a box, and the page object is written like any other
    // target.
    DialogScript::expectMsgBox(vbOK, QStringLiteral("Dev C"));
    DialogScript::expectMsgBox(vbOK, Text(32));

    const controllerfile::MatchingWriteResult r = controllerfile::MatchingWrite(page, items, page0,
        { page0, nullptr, Controller(2, 0), Controller(1, 0), Controller(1, 1) });

    // Refused targets do not fail the run: Ok stays true because every target that passed its
    // check was written.
    EXPECT_TRUE(r.Ran);
    EXPECT_TRUE(r.Ok);
    EXPECT_TRUE(r.WriteDone());
    EXPECT_EQ(CpHex(page0, controllerfile::HeartbeatReactionCp), written);
    EXPECT_EQ(CpHex(Controller(1, 0), controllerfile::HeartbeatReactionCp), written);
    EXPECT_EQ(CpHex(Controller(2, 0), controllerfile::HeartbeatReactionCp), fresh);
    EXPECT_EQ(CpHex(Controller(1, 1), controllerfile::HeartbeatReactionCp), fresh);
    EXPECT_FALSE(items.Item(1)->Changed());
}

TEST_F(MatchingWriteTest, APageObjectWithoutTypeWritesNothingAndKeepsTheChanges)
{
    SetType(Controller(1, 0), typeA);
    DialogScript::expectMsgBox(vbOK, Text(1271));
    const controllerfile::MatchingWriteResult r = controllerfile::MatchingWrite(
        page, items, Controller(0, 0), { Controller(0, 0), Controller(1, 0) });
    // Ran false means the run stopped at the page object's check, so the page was asked nothing
    // and no target was touched.
    EXPECT_FALSE(r.Ran);
    EXPECT_FALSE(r.WriteDone());
    EXPECT_EQ(Prompts().size(), 1);
    EXPECT_EQ(CpHex(Controller(1, 0), controllerfile::HeartbeatReactionCp), fresh);
    EXPECT_TRUE(page.asked.isEmpty());
    EXPECT_TRUE(items.Item(1)->Changed());
}

TEST_F(MatchingWriteTest, AFailedTargetKeepsTheItemsChangedForTheNextWrite)
{
    const auto page0 = Controller(0, 0);
    SetType(page0, typeA);
    SetType(Controller(1, 0), typeA);
    SetType(Controller(2, 0), typeA);
    // Device 1 going offline makes the write to Controller(1, 0) fail while Controller(2, 0) on
    // another device still answers.
    channel().SetOffline(*devices[1], true);

    const controllerfile::MatchingWriteResult r
        = controllerfile::MatchingWrite(page, items, page0, { Controller(1, 0), Controller(2, 0) });

    EXPECT_TRUE(r.Ran);
    EXPECT_FALSE(r.Ok);
    // The target after the failed one still got the value; the change stays for a retry.
    EXPECT_EQ(CpHex(Controller(2, 0), controllerfile::HeartbeatReactionCp), written);
    EXPECT_TRUE(items.Item(1)->Changed());
}

class StoreDescription : public ControllerTest
{
protected:
    controllerfile::ControllerTypeDescription Description(const QString &identity) const
    {
        return { identity, QStringLiteral("x\\"), QStringLiteral("y\\") };
    }
};

TEST_F(StoreDescription, TakesTheFirstFreeNumberAndNamesTheTargets)
{
    // Numbers 1 and 3 are taken, so the new type must take 2, the lowest free one; the key list
    // shows it appended after the existing keys, not sorted in.
    AddTypeRecord(1, typeB);
    AddTypeRecord(3, typeB + QStringLiteral("other"));
    SetType(Controller(1, 0), typeB);

    // The null target is skipped; Controller(1, 0), which had typeB, is moved to the new typeA
    // record, while Controller(2, 0), not listed, gets no record.
    EXPECT_TRUE(controllerfile::StoreControllerDescription(
        System(), Description(typeA), { Controller(0, 0), nullptr, Controller(1, 0) }));

    EXPECT_EQ(SystemKeys(),
        QStringList({ QStringLiteral("HELVOR_Matrix_1"), QStringLiteral("HELVOR_Matrix_3"),
            QStringLiteral("HELVOR_Matrix_2") }));
    const auto added = System()->Extensions()->Item(QStringLiteral("HELVOR_Matrix_2"));
    EXPECT_EQ(added->Value1(), typeA);
    EXPECT_EQ(added->Value2(), QStringLiteral("x\\"));
    EXPECT_EQ(added->Value3(), QStringLiteral("y\\"));
    EXPECT_EQ(datapoints::GetMatrixExtensionRecord(Controller(0, 0))->Value1(), typeA);
    EXPECT_EQ(datapoints::GetMatrixExtensionRecord(Controller(1, 0))->Value1(), typeA);
    EXPECT_FALSE(datapoints::GetMatrixExtensionRecord(Controller(2, 0)));
}

TEST_F(StoreDescription, AnEqualTypeRecordIsNotAddedAgain)
{
    AddTypeRecord(4, typeA);
    // A stored record with the same identity, inputs and states compares Equal, so storing reuses
    // record 4 for the target instead of adding a key.
    EXPECT_EQ(controllerfile::CompareWithStoredTypes(
                  System(), typeA, QStringLiteral("x\\"), QStringLiteral("y\\")),
        controllerfile::StoredType::Equal);
    EXPECT_TRUE(controllerfile::StoreControllerDescription(
        System(), Description(typeA), { Controller(0, 0) }));
    EXPECT_EQ(SystemKeys(), QStringList { QStringLiteral("HELVOR_Matrix_4") });
    EXPECT_EQ(datapoints::GetMatrixExtensionRecord(Controller(0, 0))->Value1(), typeA);
}

TEST_F(StoreDescription, RefusesAndChangesNothingWhenTheTypeDiffersOrAllNumbersAreTaken)
{
    SetType(Controller(0, 0), typeB);
    // Record 1 carries typeA's identity with other inputs, which compares Different and makes the
    // store refuse with text 40.
    AddTypeRecord(1, typeA, QStringLiteral("other\\"));
    EXPECT_EQ(controllerfile::CompareWithStoredTypes(
                  System(), typeA, QStringLiteral("x\\"), QStringLiteral("y\\")),
        controllerfile::StoredType::Different);
    DialogScript::expectMsgBox(vbOK, Text(40));
    EXPECT_FALSE(controllerfile::StoreControllerDescription(
        System(), Description(typeA), { Controller(0, 0) }));

    // Filling numbers 2 to kMaxTypeRecords with other identities leaves no free number, so a new
    // identity is refused with text 41.
    for (int k = 2; k <= controllerfile::kMaxTypeRecords; ++k)
        AddTypeRecord(k, typeB + QString::number(k));
    const QStringList keys = SystemKeys();
    const QString identity = typeA + QStringLiteral("new");
    DialogScript::expectMsgBox(vbOK, Text(41));
    EXPECT_FALSE(controllerfile::StoreControllerDescription(
        System(), Description(identity), { Controller(0, 0) }));

    // Neither refusal adds a key or moves the page object off its typeB record.
    EXPECT_EQ(SystemKeys(), keys);
    EXPECT_EQ(datapoints::GetMatrixExtensionRecord(Controller(0, 0))->Value1(), typeB);
}

} // namespace

namespace {

class ControllerBlocks : public ControllerTest
{
};

TEST_F(ControllerBlocks, EveryBlockCarriesTheFourAutomatonCpsAtTheirDefaults)
{
    // Six blocks of device 2 are checked, and each must hold the default of all four automaton cps
    // before anything is written.
    for (int block = 0; block < 6; ++block)
        for (const controllerfile::AutomatonCp &cp :
            { controllerfile::InputStateCp, controllerfile::TransitConditionCp,
                controllerfile::OutputStateCp, controllerfile::HeartbeatReactionCp })
            EXPECT_EQ(CpHex(Controller(2, block), cp), cp.DefaultValue())
                << "block " << block << " type " << cp.TypeIndex;
}

} // namespace
