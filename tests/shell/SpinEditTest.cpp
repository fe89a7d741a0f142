/*
 * Tests datapoints::SpinEdit, a labelled text box with an up-down control, by driving its children
 * "Text1", "Label1" and "UpDown1" with simulated keys, button clicks and focus events on a shown
 * page. Most tests first call Configure, which sets the range 0 to 100 with -1 as the invalid
 * value and attaches a converter that shows 0 as "Off". Typed text is only converted when it is
 * committed, by Return, by losing the focus, or by Commit or CommitAll. Each test then checks the
 * held value, the shown text, the red-and-white refusal palette and the signals emitted.
 */
#include "datapoints/SpinEdit.h"

#include "core/BaseRes.h"
#include "datapoints/IConvert.h"
#include "platform/VbError.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Shows 0 as "Off" and any other value as its number; reads those texts back and fails on
// anything else, as a page's converter does.
class Converter : public datapoints::IConvert
{
public:
    QString SpinValueToText(qint32 lSpinValue, qint16 iTag) override
    {
        // Keeps the tag the control passed so TheTagReachesTheConverter can check it after each
        // conversion.
        lastTag = iTag;
        return lSpinValue == 0 ? QStringLiteral("Off") : QString::number(lSpinValue);
    }
    qint32 TextToSpinValue(const QString &strText, qint16 iTag) override
    {
        lastTag = iTag;
        if (strText == QLatin1String("Off"))
            return 0;
        bool ok = false;
        const qint32 value = strText.toInt(&ok);
        // Throwing instead of returning 0 lets the tests check that a failed conversion keeps the
        // previous value and shows the text as invalid.
        if (!ok)
            throw platform::VbError::TypeMismatch();
        return value;
    }
    // Counts the Return and Enter presses that the control forwards to its converter.
    void ReturnPressed() override { ++returns; }

    qint16 lastTag = 0;
    int returns = 0;
};

class SpinEditTest : public ::testing::Test
{
protected:
    // The page is shown so that key, click and focus events reach the children; the language is
    // loaded before any control exists.
    void SetUp() override
    {
        core::SetLanguageFolder(QString());
        core::gLanguage() = 0;
        core::LoadLanguage();
        // The control is created with m_page as its parent, which Child() relies on, because
        // findChild searches only m_page's descendants.
        spin = new datapoints::SpinEdit(&m_page);
        spin->setObjectName(QStringLiteral("SpinEditValue"));
        m_page.show();
    }

    // As a page configures its control while it loads.
    void Configure(bool withInvalid = true)
    {
        spin->SetSpinRange(0, 100);
        if (withInvalid)
            spin->SetInvalid(-1);
        // In the layout test's units, 1500 is 100 pixels, so this is two thirds of that width.
        spin->SetEditWidth(1000);
        // Without this call the text limit comes from the range or is 0 (see TextLengthLimit),
        // which would cut the texts the tests set.
        spin->SetMaxTextLen(11);
        spin->SetLabel(QStringLiteral("&Value"));
        // The text is set before the converter is attached, so this first value is read without
        // it.
        spin->SetText(QStringLiteral("0"));
        spin->AlignLabel(0);
        spin->SetClientReference(&converter);
        // The tag is a string property that the control converts to a qint16 for the converter;
        // TheTagReachesTheConverter covers texts that do not convert.
        spin->setProperty("tag", QStringLiteral("7"));
    }

    template <class T = QWidget> T *Child(const char *name)
    {
        return m_page.findChild<T *>(QString::fromLatin1(name));
    }
    QLineEdit *Text1() { return Child<QLineEdit>("Text1"); }

    void Type(const QString &text)
    {
        // Selecting first makes the typed text replace the box's contents; each character is a
        // separate edit, so "42" emits Edited twice.
        Text1()->selectAll();
        QTest::keyClicks(Text1(), text);
    }
    void Key(Qt::Key key) { QTest::keyClick(Text1(), key); }
    void Click(const char *arrow)
    {
        // The arrow name is "Up" or "Down", the object name of a QToolButton inside the up-down
        // control.
        QTest::mouseClick(
            Child<QWidget>("UpDown1")->findChild<QToolButton *>(arrow), Qt::LeftButton);
    }
    bool ShownInvalid()
    {
        const QPalette palette = Text1()->palette();
        // A red base with white text is how the control marks a text it refused or could not
        // convert.
        return palette.color(QPalette::Base) == QColor(255, 0, 0)
            && palette.color(QPalette::Text) == QColor(255, 255, 255);
    }

    QWidget m_page;
    datapoints::SpinEdit *spin = nullptr;
    Converter converter;
};

TEST_F(SpinEditTest, ATypedTextIsTakenOnceWhenItIsCommitted)
{
    Configure();
    spin->SetText(QStringLiteral("20"));
    QSignalSpy spinChanged(spin, &datapoints::SpinEdit::SpinChanged);
    QSignalSpy edited(spin, &datapoints::SpinEdit::Edited);
    Type(QStringLiteral("42"));
    // Nothing is converted on the way: "4" is not taken and the text stays as typed.
    EXPECT_EQ(spin->GetSpinValue(), 20);
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("42"));
    EXPECT_EQ(spinChanged.count(), 0);
    // Two keystrokes give two Edited signals, but SpinChanged waits for the commit.
    EXPECT_EQ(edited.count(), 2);
    EXPECT_FALSE(ShownInvalid());

    Key(Qt::Key_Return);
    EXPECT_EQ(spin->GetSpinValue(), 42);
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("42"));
    EXPECT_EQ(spinChanged.count(), 1);
    // Return both commits the entry and is forwarded to the converter's ReturnPressed.
    EXPECT_EQ(converter.returns, 1);

    // Once committed the text is the converter's text for its value.
    Type(QStringLiteral("0"));
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(Text1(), &focusOut);
    EXPECT_EQ(spin->GetSpinValue(), 0);
    // The focus-out commit takes the typed "0" as 0 and replaces the text with the converter's
    // "Off".
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("Off"));

    // The value held, typed again, is an entry of the user's too: shown as its text.
    Type(QStringLiteral("42"));
    EXPECT_TRUE(spin->Commit());
    spinChanged.clear();
    Type(QStringLiteral("Off"));
    Type(QStringLiteral("42"));
    EXPECT_TRUE(spin->HasPendingEntry());
    // "42" is typed again over the held 42, after "Off", and still counts as a pending entry, so
    // CommitAll takes it and emits SpinChanged once.
    EXPECT_TRUE(datapoints::SpinEdit::CommitAll(&m_page));
    EXPECT_EQ(spinChanged.count(), 1);
    EXPECT_EQ(spin->GetSpinValue(), 42);
    // Nothing typed: a commit changes nothing.
    EXPECT_TRUE(datapoints::SpinEdit::CommitAll(&m_page));
    EXPECT_EQ(spinChanged.count(), 1);
}

TEST_F(SpinEditTest, ARefusedEntryStaysAsTypedAndKeepsTheValue)
{
    Configure();
    // "150" is above the maximum and "-2" is below the minimum without being the invalid value;
    // the other three texts fail in the converter.
    const QString refused[] = { "150", "-2", "12,", ",5", "abc" };
    for (const QString &text : refused) {
        // The page's SetText at the start of each pass ends the refusal left by the previous pass.
        spin->SetText(QStringLiteral("20"));
        QSignalSpy spinChanged(spin, &datapoints::SpinEdit::SpinChanged);
        Type(text);
        Key(Qt::Key_Return);
        EXPECT_EQ(spin->GetSpinValue(), 20) << text.toStdString();
        EXPECT_EQ(spin->GetTextValue(), text) << text.toStdString();
        EXPECT_TRUE(ShownInvalid()) << text.toStdString();
        EXPECT_TRUE(spin->IsRefused()) << text.toStdString();
        // CommitAll over the page reports false while any of its controls holds a refused entry.
        EXPECT_FALSE(datapoints::SpinEdit::CommitAll(&m_page)) << text.toStdString();
        EXPECT_EQ(spinChanged.count(), 0) << text.toStdString();
    }
    // Typing again starts a new entry; a value the page sets ends the refusal.
    Type(QStringLiteral("7"));
    EXPECT_FALSE(spin->IsRefused());
    EXPECT_FALSE(ShownInvalid());
    Type(QStringLiteral("150"));
    EXPECT_FALSE(spin->Commit());
    // A value set by the page ends the refusal without any typing.
    spin->SetText(QStringLiteral("30"));
    EXPECT_FALSE(spin->IsRefused());
    EXPECT_TRUE(datapoints::SpinEdit::CommitAll(&m_page));
}

TEST_F(SpinEditTest, AnArrowStepsFromTheTypedValue)
{
    Configure();
    spin->SetText(QStringLiteral("20"));
    Type(QStringLiteral("50"));
    Key(Qt::Key_Up);
    // The step starts from the typed 50, not from the held 20, so the result is 51.
    EXPECT_EQ(spin->GetSpinValue(), 51);
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("51"));
    Type(QStringLiteral("60"));
    Click("Down");
    EXPECT_EQ(spin->GetSpinValue(), 59);
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("59"));
}

TEST_F(SpinEditTest, ArrowKeysPassFromOneEndToTheOther)
{
    Configure();
    const struct
    {
        QString start;
        Qt::Key key;
        qint32 value;
        QString text;
    } cases[] = {
        { "0", Qt::Key_Down, -1, "Invalid" },
        { "Invalid", Qt::Key_Down, 100, "100" },
        { "100", Qt::Key_Up, -1, "Invalid" },
        { "Invalid", Qt::Key_Up, 0, "Off" },
        { "50", Qt::Key_Up, 51, "51" },
        { "50", Qt::Key_Down, 49, "49" },
    };
    for (const auto &c : cases) {
        // Setting "Invalid" puts the invalid value -1 into the control
        // (TheInvalidTextSetsTheInvalidValue).
        spin->SetText(c.start);
        QSignalSpy spinChanged(spin, &datapoints::SpinEdit::SpinChanged);
        Key(c.key);
        EXPECT_EQ(spin->GetSpinValue(), c.value) << c.start.toStdString();
        EXPECT_EQ(spin->GetTextValue(), c.text) << c.start.toStdString();
        // With the keys, the invalid value sits between the two ends, 0 and 100, and each step
        // emits SpinChanged once.
        EXPECT_EQ(spinChanged.count(), 1) << c.start.toStdString();
    }
}

TEST_F(SpinEditTest, ArrowButtonsWrapOnlyWhenAsked)
{
    Configure();
    spin->SetText(QStringLiteral("100"));
    Click("Up");
    // Without wrapping, the Up button at the maximum leaves 100 unchanged, unlike the Up key.
    EXPECT_EQ(spin->GetSpinValue(), 100);
    spin->SetWrap(true);
    Click("Up");
    EXPECT_EQ(spin->GetSpinValue(), -1);
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("Invalid"));
    Click("Up");
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("Off"));
    // With wrapping, going down passes from Off to Invalid and then to 100.
    Click("Down");
    Click("Down");
    EXPECT_EQ(spin->GetSpinValue(), 100);

    spin->SetWrap(false);
    // The third argument is the step: from 99, a step of 5 is limited to the maximum of 100
    // instead of reaching 104.
    spin->SetSpinRange(0, 100, 5);
    spin->SetText(QStringLiteral("99"));
    Key(Qt::Key_Up); // the up-down limits a step past its end
    EXPECT_EQ(spin->GetSpinValue(), 100);
}

TEST_F(SpinEditTest, AnOutOfRangeTextIsShownInvalidUntilAnArrowMoves)
{
    Configure();
    spin->SetText(QStringLiteral("20"));
    QSignalSpy textChanged(spin, &datapoints::SpinEdit::TextChanged);
    Type(QStringLiteral("150"));
    Key(Qt::Key_Return);
    EXPECT_EQ(spin->GetSpinValue(), 20);
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("150"));
    EXPECT_TRUE(ShownInvalid());
    // At least one TextChanged is emitted for the typed entry.
    EXPECT_GE(textChanged.count(), 1);

    Click("Up");
    // Up from the refused 150 behaves like Up from the maximum: it goes to the invalid value and
    // clears the refusal and its palette.
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("Invalid"));
    EXPECT_EQ(spin->GetSpinValue(), -1);
    EXPECT_FALSE(ShownInvalid());
    EXPECT_FALSE(spin->IsRefused());
}

TEST_F(SpinEditTest, TextsThatDoNotConvertKeepTheValue)
{
    Configure();
    const QString texts[] = { "12,", ",5", ".5", "abc", "1x" };
    for (const QString &text : texts) {
        // 42 is set before each text so the test can see that the value is kept.
        spin->SetText(QStringLiteral("42"));
        spin->SetText(text);
        EXPECT_EQ(spin->GetSpinValue(), 42) << text.toStdString(); // never a silent 0
        EXPECT_EQ(spin->GetTextValue(), text);
        EXPECT_TRUE(ShownInvalid()) << text.toStdString();
    }

    // Without a converter a typed text is read as a whole number.
    datapoints::SpinEdit plain(&m_page);
    // SetSpinRange also sets the text limit from the range, here three characters, so "42" and "7"
    // fit.
    plain.SetSpinRange(0, 100);
    plain.SetText(QStringLiteral("42"));
    plain.SetText(QStringLiteral("abc"));
    EXPECT_EQ(plain.GetSpinValue(), 42);
    plain.SetText(QStringLiteral("7"));
    EXPECT_EQ(plain.GetSpinValue(), 7);
}

TEST_F(SpinEditTest, TheInvalidTextSetsTheInvalidValue)
{
    Configure();
    spin->SetText(QStringLiteral("42"));
    spin->SetText(QStringLiteral("Invalid"));
    EXPECT_EQ(spin->GetSpinValue(), -1);
    // The invalid text is a proper value, so it is not painted as refused.
    EXPECT_FALSE(ShownInvalid());
}

TEST_F(SpinEditTest, TheMinimumIsTheInvalidValueUntilTheControlHasNone)
{
    // Neither Configure nor SetInvalid is called, so the minimum 0 serves as the invalid value.
    spin->SetSpinRange(0, 12);
    spin->SetMaxTextLen(11);
    spin->SetClientReference(&converter);
    spin->SetText(QStringLiteral("5"));
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(spin->GetSpinValue(), 0);
    // Five steps down from 5 reach 0, which is shown as "0" and not as the converter's "Off".
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("0"));
    spin->HasInvalid(false);
    Key(Qt::Key_Up);
    Key(Qt::Key_Down);
    // Once the control has no invalid value, 0 is an ordinary value and is shown through the
    // converter.
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("Off"));
}

TEST_F(SpinEditTest, TextLengthLimit)
{
    // Before any configuration the limit is 0: one character per change is cut.
    spin->SetText(QStringLiteral("12"));
    // Traced: "12" has two characters and one is cut, which leaves "1".
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("1"));

    datapoints::SpinEdit ranged(&m_page);
    ranged.SetSpinRange(-50, 5); // three characters
    ranged.SetText(QStringLiteral("-123"));
    // Three characters, as for "-50", so "-123" is cut to "-12".
    EXPECT_EQ(ranged.GetTextValue(), QStringLiteral("-12"));
    ranged.SetMaxTextLen(11);
    ranged.SetText(QStringLiteral("-123"));
    EXPECT_EQ(ranged.GetTextValue(), QStringLiteral("-123"));
}

TEST_F(SpinEditTest, AnEmptiedBoxGetsItsTextBackWhenItLosesTheFocus)
{
    Configure();
    spin->SetText(QStringLiteral("42"));
    QSignalSpy textChanged(spin, &datapoints::SpinEdit::TextChanged);
    QSignalSpy spinChanged(spin, &datapoints::SpinEdit::SpinChanged);
    Text1()->selectAll();
    Key(Qt::Key_Backspace);
    EXPECT_EQ(spin->GetTextValue(), QString());
    EXPECT_EQ(spin->GetSpinValue(), 42);
    // Emptying the box emits neither TextChanged nor SpinChanged, and the value stays 42.
    EXPECT_EQ(textChanged.count(), 0);
    EXPECT_EQ(spinChanged.count(), 0);

    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(Text1(), &focusOut);
    // Losing the focus restores the text of the held value rather than committing the empty text.
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("42"));
    EXPECT_FALSE(ShownInvalid());
}

// The text an emptied box gets back is the last one committed, never an older one: the page's
// value (20) must not come back after the user's entry (17) was taken.
TEST_F(SpinEditTest, AnEmptiedBoxGetsTheLastCommittedTextBack)
{
    Configure();
    spin->SetText(QStringLiteral("20"));
    // Empties the box and checks that it is empty, so each case starts its second commit from an
    // empty text.
    const auto empty = [&] {
        Text1()->selectAll();
        Key(Qt::Key_Backspace);
        EXPECT_EQ(spin->GetTextValue(), QString());
    };
    const struct
    {
        const char *how;
        std::function<void()> commit;
    } commits[] = {
        { "Return", [&] { Key(Qt::Key_Return); } },
        { "leaving the box",
            [&] {
                QFocusEvent focusOut(QEvent::FocusOut);
                QApplication::sendEvent(Text1(), &focusOut);
            } },
        { "the page's Write", [&] { EXPECT_TRUE(datapoints::SpinEdit::CommitAll(&m_page)); } },
    };
    for (const auto &c : commits) {
        // The page's 20 is set again before every case, so a wrong restore would show 20 instead
        // of 17.
        spin->SetText(QStringLiteral("20"));
        Type(QStringLiteral("17"));
        c.commit();
        EXPECT_EQ(spin->GetSpinValue(), 17) << c.how;
        QSignalSpy spinChanged(spin, &datapoints::SpinEdit::SpinChanged);
        empty();
        c.commit();
        EXPECT_EQ(spin->GetSpinValue(), 17) << c.how;
        EXPECT_EQ(spin->GetTextValue(), QStringLiteral("17")) << c.how;
        // Committing an emptied box only restores the text, so no SpinChanged is emitted.
        EXPECT_EQ(spinChanged.count(), 0) << c.how;
        EXPECT_FALSE(ShownInvalid()) << c.how;
    }
    // A refused entry is not committed: the last taken text comes back.
    Type(QStringLiteral("150"));
    Key(Qt::Key_Return);
    EXPECT_TRUE(spin->IsRefused());
    empty();
    Key(Qt::Key_Return);
    // The refused "150" is not restored; the last text that was taken, "17", comes back and the
    // refusal ends.
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("17"));
    EXPECT_EQ(spin->GetSpinValue(), 17);
    EXPECT_FALSE(spin->IsRefused());
    // The page's text set over a typed one that reads the same is taken as the page's value.
    Type(QStringLiteral("33"));
    spin->SetText(QStringLiteral("33"));
    // The page's SetText("33") over a typed "33" makes 33 the held value.
    EXPECT_EQ(spin->GetSpinValue(), 33);
    empty();
    Key(Qt::Key_Return);
    EXPECT_EQ(spin->GetTextValue(), QStringLiteral("33"));
}

TEST_F(SpinEditTest, ReturnCallsTheConverter)
{
    Configure();
    Key(Qt::Key_Return);
    Key(Qt::Key_Enter);
    // Return and Enter each reach ReturnPressed once, so the count is 2.
    EXPECT_EQ(converter.returns, 2);
}

TEST_F(SpinEditTest, TheTagReachesTheConverter)
{
    Configure();
    const struct
    {
        QString tag;
        qint16 expected;
    } cases[] = { { "7", 7 }, { "", -1 }, { "x", -1 }, { "abc", -1 }, { "40000", -1 } };
    for (const auto &c : cases) {
        spin->setProperty("tag", c.tag);
        // lastTag is reset to 0 before each call, so a stale tag cannot pass the check.
        converter.lastTag = 0;
        spin->SetText(QStringLiteral("33"));
        EXPECT_EQ(converter.lastTag, c.expected) << c.tag.toStdString();
        converter.lastTag = 0;
        // The tag is passed both when SetText converts a text and when an arrow key steps the
        // value.
        Key(Qt::Key_Up);
        EXPECT_EQ(converter.lastTag, c.expected) << c.tag.toStdString();
    }
}

TEST_F(SpinEditTest, LabelAccessKeyAndLayout)
{
    const struct
    {
        QString caption;
        QString key;
    } cases[] = { { "Ma&x", "x" }, { "Max", "" }, { "Max&", "" } };
    for (const auto &c : cases) {
        spin->SetLabel(c.caption);
        EXPECT_EQ(spin->AccessKey(), c.key) << c.caption.toStdString();
        EXPECT_EQ(Child<QLabel>("Label1")->text(), c.caption);
    }

    spin->SetEditWidth(1500); // 100 pixels
    // With the label to the left at 1500 (100 pixels), the label is 100 wide, the text box starts
    // at 100 and the up-down at 200.
    spin->AlignLabel(0, 1500);
    QWidget *upDown = Child("UpDown1");
    EXPECT_EQ(Child("Label1")->width(), 100);
    EXPECT_EQ(Text1()->x(), 100);
    EXPECT_EQ(upDown->x(), 200);
    // The control is as wide as the label, the text box and the up-down together, and as high as
    // the text box.
    EXPECT_EQ(spin->size(), QSize(100 + 100 + upDown->width(), Text1()->height()));

    spin->AlignLabel(1);
    // Layout 1 puts the label above, so the text box starts at x 0 below it and the up-down
    // follows at x 100.
    EXPECT_EQ(Text1()->pos(), QPoint(0, Child("Label1")->height()));
    EXPECT_EQ(upDown->pos(), QPoint(100, Text1()->y()));

    // A resize keeps the text box up to 600 twips (40 pixels) of width.
    spin->resize(40, spin->height());
    EXPECT_EQ(Text1()->width(), 100);
    spin->resize(41, spin->height());
    // Traced: 41 pixels minus 40 leaves 1 pixel for the text box, while at 40 pixels the box keeps
    // its width of 100.
    EXPECT_EQ(Text1()->width(), 1);
    EXPECT_EQ(upDown->x(), Text1()->x() + 1);
}

TEST_F(SpinEditTest, EnableAndBold)
{
    Configure();
    spin->Enable(false);
    for (const char *name : { "Label1", "Text1", "UpDown1" })
        EXPECT_FALSE(Child(name)->isEnabled()) << name;
    spin->Enable();
    for (const char *name : { "Label1", "Text1", "UpDown1" })
        EXPECT_TRUE(Child(name)->isEnabled()) << name;
    spin->SetTextBold();
    EXPECT_TRUE(Child("Label1")->font().bold());
    // SetTextBold bolds only the label, never the text box.
    EXPECT_FALSE(Text1()->font().bold());
    spin->SetTextBold(false);
    EXPECT_FALSE(Child("Label1")->font().bold());
}

} // namespace
