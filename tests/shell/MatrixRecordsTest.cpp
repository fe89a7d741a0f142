/*
 * Tests the datapoints matrix readers against extension records on a temporary test network. The
 * fixture makes that network's system the global system. Each test adds "HELVOR_Matrix_<k>"
 * records holding an identity, a backslash-separated list of 5-field input entries and a list of
 * 7-field state entries. The tests then check the name, colour and kind readers, the controller's
 * extension-record lookup, and GetBitPair's decoding of hex text.
 */
#include "datapoints/MatrixRecords.h"

#include "ShellNetwork.h"
#include "core/PlugInState.h"
#include "platform/VbError.h"

namespace {

// The identity stored as a record's first value; the readers are given it to pick the record.
const QString kId = QStringLiteral("VDK\\1\\Facade\\");

// 24 entries of `width` fields, entry e named "<prefix><e>" with the other fields "0", except
// the entries given.
QString Entries(int width, const QString &prefix, const QMap<int, QString> &special = {})
{
    QString text;
    // Every field ends in a backslash, so Entries(2, "in") begins "in0\0\in1\0\". A special entry
    // is inserted as given, so it must carry its own fields and trailing backslashes.
    for (int e = 0; e < 24; ++e) {
        if (special.contains(e)) {
            text += special[e];
            continue;
        }
        text += prefix + QString::number(e) + QLatin1Char('\\');
        for (int f = 2; f <= width; ++f)
            text += QStringLiteral("0\\");
    }
    return text;
}

class MatrixRecords : public ShellNetwork
{
protected:
    // The readers work through the global system, so it is saved and replaced here. TearDown
    // restores it before the base class releases the network.
    void SetUp() override
    {
        ShellNetwork::SetUp();
        m_saved = core::gSystem();
        core::gSystem() = system;
    }
    void TearDown() override
    {
        core::gSystem() = m_saved;
        ShellNetwork::TearDown();
    }

    // The record key carries the number k; the identity, inputs and states become its first,
    // second and third values.
    void AddMatrix(int k, const QString &identity, const QString &inputs, const QString &states)
    {
        AddRecord(system->Extensions(), QStringLiteral("HELVOR_Matrix_%1").arg(k), identity, inputs,
            states);
    }

private:
    std::shared_ptr<lns::System> m_saved;
};

// One record exists, but with another identity; the loop then repeats with no system at all. Both
// cases give an empty identity, "255" names, back 2039583, text 0 and kind 255.
TEST_F(MatrixRecords, WithoutARecordEveryReaderGivesItsDefault)
{
    AddMatrix(1, QStringLiteral("other"), Entries(5, "in"), Entries(7, "st"));
    for (const std::shared_ptr<lns::System> &sys : { system, std::shared_ptr<lns::System>() }) {
        core::gSystem() = sys;
        EXPECT_EQ(datapoints::GetMatrixRecordData(kId), QString());
        EXPECT_EQ(datapoints::GetMatrixField5(0, kId), QStringLiteral("255"));
        EXPECT_EQ(datapoints::GetMatrixField7(0, kId), QStringLiteral("255"));
        EXPECT_EQ(datapoints::GetMatrixFieldValue(0, kId), 2039583);
        EXPECT_EQ(datapoints::GetMatrixFieldText(0, kId), 0);
        EXPECT_EQ(datapoints::GetMatrixInputKind(0, kId), 255);
        EXPECT_EQ(datapoints::GetMatrixOutputKind(0, kId), 255);
    }
    core::gSystem() = system;
    // After the server is closed, even the identity that does have a record gives the default.
    network->Close(); // the object server fails
    EXPECT_EQ(datapoints::GetMatrixField7(0, QStringLiteral("other")), QStringLiteral("255"));
}

// Records 7 and 3 both carry kId, and 3 is read. The identity match is case-sensitive, so the
// lower-cased identity finds record 5. A record numbered 101 is not found at all.
TEST_F(MatrixRecords, TheLowestNumberedRecordWithTheIdentityWins)
{
    AddMatrix(7, kId, Entries(5, "seven"), Entries(7, "seven"));
    AddMatrix(3, kId, Entries(5, "three"), Entries(7, "three"));
    AddMatrix(101, QStringLiteral("beyond"), Entries(5, "x"), Entries(7, "x"));
    AddMatrix(5, kId.toLower(), Entries(5, "lower"), Entries(7, "lower"));
    EXPECT_EQ(datapoints::GetMatrixRecordData(kId), kId);
    EXPECT_EQ(datapoints::GetMatrixField5(4, kId), QStringLiteral("three4"));
    EXPECT_EQ(datapoints::GetMatrixField7(23, kId), QStringLiteral("three23"));
    EXPECT_EQ(datapoints::GetMatrixField7(1, kId.toLower()), QStringLiteral("lower1"));
    EXPECT_EQ(datapoints::GetMatrixRecordData(QStringLiteral("beyond")), QString());
}

// Entries 2 and 5 show the fifth field turning into the back value (255, 12), while entry 4's "x"
// leaves the defaults.
TEST_F(MatrixRecords, StateEntries)
{
    const QMap<int, QString> states = {
        { 2, "Up\\3\\4\\1\\255\\1\\1\\" },
        { 3, "Dark\\0\\0\\2\\0\\0\\0\\" },
        { 4, "Odd\\0\\0\\3\\x\\x\\255\\" },
        { 5, "Num\\0\\0\\2\\12.0\\00\\255\\" },
    };
    AddMatrix(1, kId, Entries(5, "in"), Entries(7, "st", states));
    const struct
    {
        qint16 e;
        QString name;
        qint32 back;
        qint32 text;
        qint16 kind;
    } cases[] = {
        { 0, "st0", 2039583, 0, 0 }, { 2, "Up", 255, 16777215, 1 },
        { 3, "Dark", 2039583, 0, 2 }, // used flag 0 keeps the kind
        { 4, "Odd", 2039583, 0, 255 }, { 5, "Num", 12, 16777215, 255 },
        { 24, "", 2039583, 0, 255 }, // past the last entry
    };
    // Entry 24 is one past the 24 built (0 to 23), so it gives an empty name with the default
    // colours and kind.
    for (const auto &c : cases) {
        EXPECT_EQ(datapoints::GetMatrixField7(c.e, kId), c.name) << c.e;
        EXPECT_EQ(datapoints::GetMatrixFieldValue(c.e, kId), c.back) << c.e;
        EXPECT_EQ(datapoints::GetMatrixFieldText(c.e, kId), c.text) << c.e;
        EXPECT_EQ(datapoints::GetMatrixOutputKind(c.e, kId), c.kind) << c.e;
    }
}

// The kind comes from the fourth field only when the fifth is "1": Sun gives 13 and Zero gives 0.
// Wind (flag 0) and Yes (flag "01") give 255, as do Big's 17 and Word's "x". Entry 6 keeps the
// generated flag 0.
TEST_F(MatrixRecords, InputEntries)
{
    const QMap<int, QString> inputs = {
        { 0, "Wind\\0\\0\\13\\0\\" },
        { 1, "Sun\\0\\0\\13\\1\\" },
        { 2, "Big\\0\\0\\17\\1\\" },
        { 3, "Word\\0\\0\\x\\1\\" },
        { 4, "Zero\\0\\0\\0\\1\\" },
        { 5, "Yes\\0\\0\\16\\01\\" },
    };
    AddMatrix(1, kId, Entries(5, "in", inputs), Entries(7, "st"));
    const struct
    {
        qint16 e;
        QString name;
        qint16 kind;
    } cases[] = {
        { 0, "Wind", 255 },
        { 1, "Sun", 13 },
        { 2, "Big", 255 },
        { 3, "Word", 255 },
        { 4, "Zero", 0 },
        { 5, "Yes", 255 }, // the used flag must be exactly "1"
        { 6, "in6", 255 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(datapoints::GetMatrixField5(c.e, kId), c.name) << c.e;
        EXPECT_EQ(datapoints::GetMatrixInputKind(c.e, kId), c.kind) << c.e;
    }
}

// The doubled backslash leaves an empty field after a's fifth, which ends the list before b is
// reached. An existing record with empty states gives an empty name rather than the "255" default.
TEST_F(MatrixRecords, AnEmptyFieldEndsTheList)
{
    AddMatrix(1, kId, QStringLiteral("a\\0\\0\\1\\1\\\\b\\0\\0\\1\\1\\"), QString());
    EXPECT_EQ(datapoints::GetMatrixField5(0, kId), QStringLiteral("a"));
    EXPECT_EQ(datapoints::GetMatrixField5(1, kId), QString());
    EXPECT_EQ(datapoints::GetMatrixInputKind(1, kId), 255);
    EXPECT_EQ(datapoints::GetMatrixField7(0, kId), QString());
}

// The controller's own record uses the unnumbered key. It is found only after being added and
// while the network is open.
TEST_F(MatrixRecords, ExtensionRecordOfAController)
{
    EXPECT_EQ(datapoints::GetMatrixExtensionRecord(controller), nullptr);
    AddRecord(controller->Extensions(), QStringLiteral("HELVOR_Matrix"), kId);
    const auto record = datapoints::GetMatrixExtensionRecord(controller);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Value1(), kId);
    network->Close();
    EXPECT_EQ(datapoints::GetMatrixExtensionRecord(controller), nullptr);
}

// Pairs are counted from the top bits of each byte. "1B" is 00 01 10 11, so pairs 0 to 3 give 0,
// 1, 2, 3. In "1BC0", C0 is 11 000000, so pair 4 gives 3 and pair 7 gives 0. Lower-case hex is
// accepted.
TEST(BitPair, TwoBitsFromTheTopOfEachByte)
{
    const struct
    {
        QString hex;
        qint16 pair;
        qint16 value;
    } cases[] = {
        { "1B", 0, 0 },
        { "1B", 1, 1 },
        { "1B", 2, 2 },
        { "1B", 3, 3 },
        { "1BC0", 4, 3 },
        { "1BC0", 7, 0 },
        { "1bff", 5, 3 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::GetBitPair(c.hex, c.pair), c.value)
            << c.hex.toStdString() << " " << c.pair;

    const struct
    {
        QString hex;
        qint16 pair;
    } failures[] = { { "", 0 }, { "1", 0 }, { "1G", 1 }, { "1B", 4 }, { "1B", -1 } };
    // Empty text, an odd digit count, a non-hex digit, a pair past the last byte and a negative
    // pair all throw VbError.
    for (const auto &c : failures)
        EXPECT_THROW(datapoints::GetBitPair(c.hex, c.pair), platform::VbError)
            << c.hex.toStdString();
}

} // namespace
