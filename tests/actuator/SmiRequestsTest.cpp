#include "actuator/SmiRequests.h"

#include "core/BaseRes.h"
#include "datapoints/SmallTables.h"

#include <gtest/gtest.h>

using namespace actuator;

namespace {

QString Padded(const char *hex)
{
    return QString::fromLatin1(hex).leftJustified(kSmiRequestDigits, u'0');
}

TEST(SmiRequests, WorkedExamplesAndEdges)
{
    const struct
    {
        QString built;
        QString expected;
    } cases[] = {
        { MotorInformationRequest(2, 5), Padded("1022033500") },
        { MotorJogRequest(1, 1, JogDirection::Down), Padded("0211035102") },
        { MotorJogRequest(3, 10, JogDirection::Up),
            Padded("024403"
                   "5A"
                   "01") },
        { MotorJogRequest(2, 12, JogDirection::Stop),
            Padded("022203"
                   "5C"
                   "00") },
        { LineProbeRequest(QStringLiteral("01"), 3), Padded("014403400000") },
        { AddressAssignmentRequest(
              QStringLiteral("05"), CombinedLineMask(3), 2, QStringLiteral("0012ABCD"), 7),
            Padded("05330942FD0012ABCD3C07") },
        { ManufacturerProbeRequest(QStringLiteral("10"), QStringLiteral("77"), 15),
            Padded("107704"
                   "4F"
                   "3C00") },
        { IdComparisonRequest(
              QStringLiteral("11"), QStringLiteral("22"), 10, QStringLiteral("80000000")),
            Padded("112207"
                   "2A"
                   "7D80000000") },
        { UnknownMotorProbeRequest(QStringLiteral("12"), QStringLiteral("55"), 1),
            Padded("12550721"
                   "7D80000000") },
        { FrameSmiRequest(QString(45, u'A')), QString(40, u'A') },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.built, c.expected);
        EXPECT_EQ(c.built.size(), kSmiRequestDigits);
    }
    const struct
    {
        int lines;
        const char *mask;
    } masks[] = { { 0, "00" }, { 1, "11" }, { 3, "33" }, { 5, "55" }, { 6, "66" }, { 7, "77" } };
    for (const auto &m : masks)
        EXPECT_EQ(CombinedLineMask(m.lines), QLatin1String(m.mask));
    EXPECT_EQ(SmiLineMask(0), QString());
    EXPECT_EQ(SmiLineMask(4), QString());
}

TEST(SmiRequests, StatusAndFieldTests)
{
    const struct
    {
        const char *reply;
        bool ok, clean9, clean13, refused;
    } cases[] = {
        { "01110318E0FFE0FF", true, true, true, false },
        { "01110310E0FFFF", false, true, false, false }, // only bit 10h
        { "011103FF00FF08", true, true, false, false },
        { "0111FE00", false, false, false, true }, // fields missing
        { "", false, false, false, false }, // no reply
        { "011103G8ZZ", false, false, false, false }, // not hex
    };
    for (const auto &c : cases) {
        const QString reply = QString::fromLatin1(c.reply);
        EXPECT_EQ(SmiStatusOk(reply), c.ok) << c.reply;
        EXPECT_EQ(SmiFieldClean(reply, 9), c.clean9) << c.reply;
        EXPECT_EQ(SmiFieldClean(reply, 13), c.clean13) << c.reply;
        EXPECT_EQ(SmiReplyRefused(reply), c.refused) << c.reply;
    }
}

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

TEST(SmiRequests, MotorInformationFindings)
{
    LoadLanguage();
    const auto text = [](int n) { return GetResString(n); };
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
    for (const auto &c : cases)
        EXPECT_EQ(MotorInformationFindings(QString::fromLatin1(c.reply)), c.findings) << c.reply;
}

} // namespace
