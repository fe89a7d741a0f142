/*
 * Checks the motor-bus request layer from both ends. Each request kind is encoded into
 * fixed-length wire bytes and compared with hand-built hex. Motor ID text and line masks are
 * converted to numbers. Replies are decoded only against the transaction byte of their request.
 * The search candidate walks the ID space one bit at a time, and a motor information reply is
 * turned into resource texts. Only the findings test compares resource strings, so only it loads
 * the language first.
 */
#include "actuator/SmiRequests.h"

#include "core/BaseRes.h"
#include "datapoints/SmallTables.h"

#include <gtest/gtest.h>

using namespace actuator;

namespace {

// Builds an expected request from hex and pads it with NUL bytes up to the request length, so a
// case lists only its meaningful leading bytes.
QByteArray Padded(const char *hex)
{
    return QByteArray::fromHex(hex).leftJustified(kSmiRequestLength, '\0');
}

// The wire bytes of each request kind, field by field.
TEST(SmiRequests, WorkedExamplesAndEdges)
{
    // Each case pairs an encoder's output with its expected bytes, so a single loop can compare
    // them all.
    const struct
    {
        QByteArray built;
        QByteArray expected;
    } cases[] = {
        { Encode(MotorInformation { 0x10, SmiLineMask(2), 5 }), Padded("1022033500") },
        // the search's address query: the same request with its own transaction byte
        { Encode(MotorInformation { 0x1F, SmiLineMask(3), 12 }), Padded("1F44033C00") },
        { Encode(MotorJog { 0x02, SmiLineMask(1), 1, JogDirection::Down }), Padded("0211035102") },
        { Encode(MotorJog { 0x02, SmiLineMask(3), 10, JogDirection::Up }),
            Padded("024403"
                   "5A"
                   "01") },
        { Encode(MotorJog { 0x02, SmiLineMask(2), 12, JogDirection::Stop }),
            Padded("022203"
                   "5C"
                   "00") },
        { Encode(LineProbe { 0x01, SmiLineMask(3) }), Padded("014403400000") },
        { Encode(AddressAssignment { 0x05, CombinedLineMask(3), 2, 0x0012ABCD, 7 }),
            Padded("05330942FD0012ABCD3C07") },
        { Encode(ManufacturerProbe { 0x10, 0x77, 15 }),
            Padded("107704"
                   "4F"
                   "3C00") },
        { Encode(IdComparison { 0x11, 0x22, 10, 0x80000000 }),
            Padded("112207"
                   "2A"
                   "7D80000000") },
        // the unknown-motor probe; an ID's bytes go high byte first
        { Encode(IdComparison { 0x12, 0x55, 1, kUnknownMotorId }),
            Padded("12550721"
                   "7D80000000") },
        { Encode(IdComparison { 0x13, 0x11, 2, 0x01020304 }), Padded("131107227D01020304") },
    };
    // Both sides are compared as upper-case hex so a failure prints readable bytes. The size check
    // catches an encoder that pads short or runs long, which the padded expectation alone would
    // not reveal.
    for (const auto &c : cases) {
        EXPECT_EQ(c.built.toHex().toUpper(), c.expected.toHex().toUpper());
        EXPECT_EQ(c.built.size(), kSmiRequestLength);
    }
    // Combined masks are checked for line counts from 0 to 7.
    const struct
    {
        int lines;
        quint8 mask;
    } masks[] = { { 0, 0x00 }, { 1, 0x11 }, { 3, 0x33 }, { 5, 0x55 }, { 6, 0x66 }, { 7, 0x77 } };
    for (const auto &m : masks)
        EXPECT_EQ(CombinedLineMask(m.lines), m.mask) << m.lines;
    // A line number outside the range, 0 or 4 here, yields an empty mask rather than a stray bit.
    EXPECT_EQ(SmiLineMask(0), 0);
    EXPECT_EQ(SmiLineMask(4), 0);
}

// A motor ID is accepted only as exactly eight hex digits, in either case. Short or long text, a
// prefix, a leading blank and a non-hex digit each yield no ID.
TEST(SmiRequests, MotorIdsOfTheTable)
{
    EXPECT_EQ(ParseMotorId(QStringLiteral("0012ABCD")), 0x0012ABCDu);
    EXPECT_EQ(ParseMotorId(QStringLiteral("0012abcd")), 0x0012ABCDu);
    EXPECT_EQ(ParseMotorId(QStringLiteral("FFFFFFFF")), 0xFFFFFFFFu);
    for (const char *bad : { "", "12ABCD", "0012ABCDE", "0x12ABCD", " 012ABCD", "0012ABCG" })
        EXPECT_FALSE(ParseMotorId(QString::fromLatin1(bad))) << bad;
}

// A reply is read against its request's transaction byte; a field the reply does not hold fails
// every test, and a reply echoing another transaction byte is no reply at all.
TEST(SmiRequests, StatusAndFieldTests)
{
    // Each row gives a reply, the transaction byte it is read against, and the expected result of
    // every status and field test.
    const struct
    {
        const char *reply;
        quint8 transaction;
        bool ok, cleanLower, cleanSame, refused;
    } cases[] = {
        { "01110318E0FFE0FF", 0x01, true, true, true, false },
        { "01110310E0FFFF", 0x01, false, true, false, false }, // only bit 10h
        { "011103FF00FF08", 0x01, true, true, false, false },
        { "0111FE00", 0x01, false, false, false, true }, // fields missing
        { "011103", 0x01, false, false, false, false }, // no status
        { "", 0x01, false, false, false, false }, // no reply
        { "02110318E0FFE0FF", 0x01, false, false, false, false }, // another transaction
        { "0211FE00", 0x01, false, false, false, false },
    };
    // A reply that echoes another transaction byte must fail every test, including Refused, just
    // like an empty reply.
    for (const auto &c : cases) {
        const SmiReply reply = SmiReply::Decode(QByteArray::fromHex(c.reply), c.transaction);
        EXPECT_EQ(reply.StatusOk(), c.ok) << c.reply;
        EXPECT_EQ(reply.Clean(SmiReply::Lower), c.cleanLower) << c.reply;
        EXPECT_EQ(reply.Clean(SmiReply::SameId), c.cleanSame) << c.reply;
        EXPECT_EQ(reply.Refused(), c.refused) << c.reply;
    }
    // A full reply is decoded field by field, to show where transaction, lines, service, status
    // and the four fields are taken from.
    const SmiReply read = SmiReply::Decode(QByteArray::fromHex("0733071845E0FF2A000000"), 0x07);
    EXPECT_EQ(read.transaction, 0x07);
    EXPECT_EQ(read.lines, 0x33);
    EXPECT_EQ(read.service, 0x07);
    EXPECT_EQ(read.status, 0x18);
    EXPECT_EQ(read.fields, (std::array<int, 4> { 0x45, 0xE0, 0xFF, 0x2A }));
    EXPECT_TRUE(read.Is(SmiReply::Higher, SmiReply::kYes));
    EXPECT_TRUE(read.Is(SmiReply::SameId, SmiReply::kNo));
}

// Traced from the root 80000000: Lower gives 40000000, and Higher then gives 60000000. Repeated
// Lower stops at position 31 with 40000001, where Higher also fails. Reset returns the candidate
// to the root.
TEST(SmiRequests, SearchCandidateWalksOneBitAtATime)
{
    SearchCandidate c;
    EXPECT_EQ(c.Text(), "80000000");
    EXPECT_TRUE(c.AtRoot());
    EXPECT_TRUE(c.Lower());
    EXPECT_EQ(c.Text(), "40000000");
    EXPECT_TRUE(c.Higher());
    EXPECT_EQ(c.Text(), "60000000");
    while (c.Lower()) { }
    EXPECT_EQ(c.Position(), 31);
    EXPECT_EQ(c.Text(), "40000001");
    EXPECT_FALSE(c.Higher());
    c.Reset();
    EXPECT_EQ(c.Text(), "80000000");
}

// Expected findings are built from the same resource strings that the code under test joins, with
// ", " between them and a closing period.
TEST(SmiRequests, MotorInformationFindings)
{
    core::LoadLanguage();
    const auto text = [](int n) { return core::GetResString(n); };
    const struct
    {
        const char *reply;
        QString findings;
    } cases[] = {
        { "10110318E0FFFFFF", text(459) + ", " + text(462) + "." },
        { "10110318FFE0FFE0", text(460) + ", " + text(463) + "." },
        { "10110318FFFFFF00", text(464) + "." },
        { "10110318FFFFE0E0", text(461) + ", " + text(463) + "." },
        { "1011FE00E0E0E0E0", text(458) },
        { "1011031800000000", text(458) },
    };
    // A refused reply and a reply with all-zero fields both yield only text 458. So does a reply
    // with another transaction byte.
    for (const auto &c : cases)
        EXPECT_EQ(MotorInformationFindings(SmiReply::Decode(QByteArray::fromHex(c.reply), 0x10)),
            c.findings)
            << c.reply;
    // A reply to another request tells nothing.
    EXPECT_EQ(
        MotorInformationFindings(SmiReply::Decode(QByteArray::fromHex("11110318E0FFFFFF"), 0x10)),
        text(458));
}

} // namespace
