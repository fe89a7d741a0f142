// The automaton request and answer codecs.
#include "controller/AutomatonRequest.h"

#include <QList>
#include <gtest/gtest.h>

using namespace controller::automaton;

namespace {

// Seventeen zero bytes that pad a request to 20 bytes, or 40 digits, after the sequence,
// controller and code bytes.
const QString kZeros = QString(34, QLatin1Char('0'));

} // namespace

TEST(AutomatonRequest, RequestTextAndSequences)
{
    // The request layout is sequence, controller, then code (00 for the state, 04 for the inputs),
    // followed by the padding.
    EXPECT_EQ(RequestHex(127, 2, StateCode), "7F0200" + kZeros);
    EXPECT_EQ(RequestHex(0x81, 0, InputsCode), "810004" + kZeros);
    EXPECT_EQ(RequestHex(0xFD, 5, InputsCode).size(), 40);

    // A fresh window sends 81, 83, ... FD, then 7F, 81 again.
    qint16 seq = FirstSequence;
    QList<qint16> sent;
    // The odd values 0x81 to 0xFD number 63, and the wrap to 7F and back to 81 takes two more, so
    // 66 sends cover the whole cycle.
    for (int k = 0; k < 66; ++k)
        sent << (seq = NextSequence(seq));
    EXPECT_EQ(sent.first(), 0x81);
    EXPECT_EQ(sent[1], 0x83);
    const int fd = int(sent.indexOf(qint16(0xFD)));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(sent[fd + 1], 0x7F);
    EXPECT_EQ(sent[fd + 2], 0x81);
    for (qint16 s : sent)
        EXPECT_TRUE(s >= 0x7F && s <= 0xFD && s % 2 == 1) << s;
}

TEST(AutomatonRequest, AnswersAreTakenOnlyWhenTheyEchoAndDecode)
{
    // The state answer holds sequence 83, two zero bytes, state 05 and timer 0A (10). Only these
    // ten digits are needed, as 830000FFFF shows.
    const QString state = "8300000"
                          "50A"
        + QString(30, QLatin1Char('0'));
    EXPECT_TRUE(EchoesSequence(state, 0x83));
    EXPECT_FALSE(EchoesSequence(state, 0x85));
    EXPECT_FALSE(EchoesSequence("", 0x83));
    EXPECT_FALSE(EchoesSequence("-3", 0x83));
    ASSERT_TRUE(DecodeStateAnswer(state));
    EXPECT_EQ(DecodeStateAnswer(state)->State, 5);
    EXPECT_EQ(DecodeStateAnswer(state)->Timer, 10);
    const auto none = DecodeStateAnswer("830000FFFF");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->State, 255);
    EXPECT_EQ(none->Timer, 255);

    // Bytes 3 to 8 = 1B 00 00 00 00 FF: inputs 0-3 0,1,2,3; 4-19 0; 20-23 3.
    const auto inputs = DecodeInputsAnswer("810004"
                                           "1B00000000FF"
        + QString(22, QLatin1Char('0')));
    // Bytes 3 to 8 use the same two-bit packing as a transition row's condition bytes, with input
    // 0 in the top bits.
    ASSERT_TRUE(inputs);
    std::array<quint8, 24> expected {};
    expected[1] = 1;
    expected[2] = 2;
    expected[3] = 3;
    for (int i = 20; i < 24; ++i)
        expected[i] = 3;
    EXPECT_EQ(*inputs, expected);

    struct Broken
    {
        const char *hex;
    };
    // Too short, non-hex, space-separated and empty answers must all fail both decoders.
    for (const Broken &b : { Broken { "83000005" }, Broken { "8300000G0A" },
             Broken { "83 00 00 05 0A" }, Broken { "" } }) {
        EXPECT_FALSE(DecodeStateAnswer(b.hex)) << b.hex;
        EXPECT_FALSE(DecodeInputsAnswer(b.hex)) << b.hex;
    }
    EXPECT_FALSE(DecodeInputsAnswer("8100041B00000000F")); // one digit short
    EXPECT_FALSE(DecodeInputsAnswer("8100041B0000+000FF"));
}
