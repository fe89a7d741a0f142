/*
 * Tests the heartbeat reaction model built from 24 state names and an invalid text. Each element
 * gets a choice list, and a hex element shown through ShowElement becomes a spin text and a choice
 * index. ElementHex turns a spin position and a choice back into the same hex, but only once all
 * four elements were read, and ReadStarted resets that. Spin values convert to and from text, with
 * 256 as the invalid text.
 */
#include "controller/HeartbeatReactionModel.h"

#include <gtest/gtest.h>

namespace {

const QString kInvalid = QStringLiteral("Invalid");

// States 0 to 5 named, state 2 unused, states 3 and 4 of one name; states 6 to 23 unused.
controller::HeartbeatReactionModel Model()
{
    std::array<QString, 24> names;
    // Every state not set below keeps the name "255", and the expected choices show such states
    // left out of the list.
    names.fill(QStringLiteral("255"));
    names[0] = QStringLiteral("Rest");
    names[1] = QStringLiteral("Up");
    names[3] = QStringLiteral("Wind");
    names[4] = QStringLiteral("Wind");
    // A nameless state is still offered, labelled by its number, as "5" in the expected choices.
    names[5] = QString(); // a state without a name
    controller::HeartbeatReactionModel m;
    m.SetStateNames(names, kInvalid);
    return m;
}

// Keeps the choices' order, so the comparisons below also check where each entry sits.
QStringList Texts(const QList<controller::HeartbeatReactionModel::Choice> &choices)
{
    QStringList texts;
    for (const auto &c : choices)
        texts << c.text;
    return texts;
}

TEST(HeartbeatReactionModel, ChoicesAreTheNamedStatesThenInvalid)
{
    const controller::HeartbeatReactionModel m = Model();
    EXPECT_EQ(Texts(m.Choices(0)), QStringList({ "Rest", "Up", "Wind", "Wind", "5", "Invalid" }));
    // The invalid entry, last in the list, carries state 0xFF.
    EXPECT_EQ(m.Choices(3).last().state, 0xFF);
}

TEST(HeartbeatReactionModel, ElementsAreShownAndWrittenBackAsRead)
{
    controller::HeartbeatReactionModel m = Model();
    struct Case
    {
        const char *hex;
        const char *spinText;
        int choice;
        qint32 spin; // the position the page's spin edit then holds
    };
    const Case cases[] = {
        { "00FF", "255", 5, 255 }, // no next state: the invalid text
        { "FE03", "1", 2, 1 }, // the first "Wind"
        { "FF04", "Invalid", 3, 256 }, // the second "Wind" keeps its number
        { "F002", "15", 2, 15 }, // state 2 is unused: a choice of its own
    };
    for (int e = 0; e < 4; ++e) {
        QString spinText;
        int choice = -1;
        ASSERT_TRUE(m.ShowElement(e, QString::fromLatin1(cases[e].hex), &spinText, &choice));
        EXPECT_EQ(spinText, QString::fromLatin1(cases[e].spinText)) << cases[e].hex;
        EXPECT_EQ(choice, cases[e].choice) << cases[e].hex;
    }
    // Element 3 referred to unused state 2, so its own list now holds "2" in state order, while
    // Choices(0) above lacked it.
    EXPECT_EQ(
        Texts(m.Choices(3)), QStringList({ "Rest", "Up", "2", "Wind", "Wind", "5", "Invalid" }));
    EXPECT_TRUE(m.ReadComplete());
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ(
            m.ElementHex(e, cases[e].spin, cases[e].choice), QString::fromLatin1(cases[e].hex))
            << cases[e].hex;
    EXPECT_EQ(m.ElementHex(0, 0, 0), QStringLiteral("FF00")); // an unfilled time is no time
    // A choice index past the list's end gives no hex.
    EXPECT_EQ(m.ElementHex(0, 1, 99), QString());
}

TEST(HeartbeatReactionModel, WriteIsRefusedUntilEveryElementWasRead)
{
    controller::HeartbeatReactionModel m = Model();
    // Nothing was read yet, so the write is refused.
    EXPECT_EQ(m.ElementHex(0, 1, 0), QString());
    QString text;
    int choice = 0;
    for (int e = 0; e < 3; ++e)
        ASSERT_TRUE(m.ShowElement(e, QStringLiteral("FE00"), &text, &choice));
    // A three-digit element is rejected and does not count as read.
    EXPECT_FALSE(m.ShowElement(3, QStringLiteral("FE0"), &text, &choice));
    EXPECT_FALSE(m.ReadComplete());
    EXPECT_EQ(m.ElementHex(0, 1, 0), QString());
    ASSERT_TRUE(m.ShowElement(3, QStringLiteral("FE00"), &text, &choice));
    EXPECT_EQ(m.ElementHex(0, 1, 0), QStringLiteral("FE00"));
    // Starting a new read forgets the earlier ones, so writing is refused again.
    m.ReadStarted();
    EXPECT_EQ(m.ElementHex(0, 1, 0), QString());
}

TEST(HeartbeatReactionModel, SpinTexts)
{
    const controller::HeartbeatReactionModel m = Model();
    EXPECT_EQ(m.SpinValueToText(256), kInvalid);
    EXPECT_EQ(m.SpinValueToText(12), QStringLiteral("12"));
    EXPECT_EQ(m.TextToSpinValue(kInvalid), 256);
    EXPECT_EQ(m.TextToSpinValue(QStringLiteral("255")), 255);
    // Texts out of range, non-numeric or empty all give 257, unlike "255" and the invalid text.
    for (const char *text : { "300", "0", "-1", "abc", "" })
        EXPECT_EQ(m.TextToSpinValue(QString::fromLatin1(text)), 257) << text;
}

} // namespace
