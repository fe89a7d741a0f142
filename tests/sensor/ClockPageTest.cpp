// The clock page with its daylight-saving section, opened from the node of the first device.
#include "SensorFixture.h"
#include "datapoints/HexText.h"
#include "datapoints/SpinEdit.h"
#include "sensor/formTime.h"
#include "support/LocaleScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QTimeEdit>

using platformwidgets::DialogScript;

namespace {

const char *const kPreset = "00000E10020200003A00020000AA00";

std::shared_ptr<lns::NetworkVariable> ClockNv(int device)
{
    return shell::gOpenedDevices().at(device - 1)->Interface()->NetworkVariables()->Item(2);
}

QLineEdit *Field(datapoints::SpinEdit *edit)
{
    return edit->findChild<QLineEdit *>(QStringLiteral("Text1"));
}

} // namespace

class ClockPageTest : public SensorTest
{
protected:
    static std::shared_ptr<lns::ConfigProperty> Rule(int device)
    {
        return ObjectCp(device, 13, "DaylightSavingRule");
    }

    sensor::formTime *Open(const char *clockTabs, const char *rule)
    {
        OpenDevices(3);
        for (int device = 1; device <= 3; ++device) {
            const auto nv = ClockNv(device);
            nv->SetFormat(QStringLiteral("RAW_HEX"));
            nv->SetValue(QLatin1String(clockTabs));
            SetPacked(Rule(device), QLatin1String(rule));
        }
        ui::Select(QStringLiteral("NodUhrzeit00000"));
        return Page<sensor::formTime>("formTime");
    }
};

TEST_F(ClockPageTest, ReadsEditsAndWritesClockAndRuleToEveryTickedDevice)
{
    auto *page = Open("07\tDA\t03\t1C\t02\t00\t00", kPreset);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(
        page->lblAll->text(), "VARDEK 1\\" + Object(1, 0)->Name() + "\\" + core::GetResString(972));
    EXPECT_EQ(page->dtpDate->date(), QDate(2010, 3, 28));
    EXPECT_EQ(page->dtpTime->time(), QTime(2, 0, 0));
    EXPECT_EQ(page->dtpDate->minimumDate(), QDate(1997, 1, 1));
    EXPECT_EQ(page->dtpDate->maximumDate(), QDate(2099, 12, 31));
    EXPECT_EQ(page->fraBegin->title(), core::GetResString(1151) + ' ' + core::GetResString(166));

    // The preset as read: 60 minutes, last Sunday of March and of October at 02:00.
    EXPECT_EQ(page->SpinEditDeltaTime->GetTextValue(), "60");
    EXPECT_EQ(page->SpinEditBeginMonth->GetTextValue(), "3");
    EXPECT_EQ(page->SpinEditEndMonth->GetTextValue(), "10");
    for (datapoints::SpinEdit *week : { page->SpinEditBeginWeek, page->SpinEditEndWeek })
        EXPECT_EQ(week->GetTextValue(), core::GetResString(169));
    for (datapoints::SpinEdit *day : { page->SpinEditBeginDay, page->SpinEditEndDay })
        EXPECT_EQ(day->GetTextValue(), core::GetResString(70));
    EXPECT_EQ(page->dtpEnd->time(), QTime(2, 0, 0));
    EXPECT_FALSE(page->IsDayNumberMode());
    EXPECT_EQ(page->GetDisplayedValueAsHex(2, 0), kPreset);
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_FALSE(page->NvItems().Item(1)->Changed());
    EXPECT_FALSE(page->CpItems().Item(2)->Changed());

    // The section opens collapsed; expanding and collapsing changes no data.
    EXPECT_FALSE(page->IsSectionExpanded());
    EXPECT_FALSE(page->fraBegin->isVisibleTo(page));
    ui::ClickOn(page->cmdSummerWinter);
    EXPECT_TRUE(page->IsSectionExpanded());
    EXPECT_TRUE(page->fraEnd->isVisibleTo(page));
    EXPECT_TRUE(page->SpinEditBeginMonth->isVisibleTo(page));
    EXPECT_FALSE(page->SpinEditBeginDays->isVisibleTo(page));
    ui::ClickOn(page->cmdSummerWinter);
    EXPECT_FALSE(page->btnFactoryPresets->isVisibleTo(page));
    ui::ClickOn(page->cmdSummerWinter);
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_FALSE(page->CpItems().Item(2)->Changed());

    page->dtpDate->setDate(QDate(2024, 6, 30));
    page->dtpTime->setTime(QTime(12, 34, 56));
    EXPECT_TRUE(page->btnWrite->isEnabled());
    Type(Field(page->SpinEditDeltaTime), "30");
    Type(Field(page->SpinEditEndMonth), "11");
    Tick(2, true);
    Tick(3, true);
    ui::ClickOn(page->btnWrite);
    for (int device = 1; device <= 3; ++device) {
        EXPECT_EQ(ui::Packed(ClockNv(device)), "07E8061E0C2238") << device;
        EXPECT_EQ(Packed(Rule(device)), "00000708020200003A00020000BA00") << device;
    }
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // Day numbers: the dates must be entered for the new type before the rule is written.
    ui::ClickOn(page->cmdChangeType);
    EXPECT_TRUE(page->IsDayNumberMode());
    EXPECT_TRUE(page->SpinEditEndDays->isVisibleTo(page));
    EXPECT_FALSE(page->SpinEditEndWeek->isVisibleTo(page));
    EXPECT_TRUE(page->btnWrite->isEnabled());
    EXPECT_EQ(page->GetDisplayedValueAsHex(2, 0), "");
    Type(Field(page->SpinEditBeginDays), "90");
    Type(Field(page->SpinEditEndDays), "366");
    page->dtpBegin->setTime(QTime(3, 0, 0));
    ui::ClickOn(page->btnWrite);
    for (int device = 1; device <= 3; ++device)
        EXPECT_EQ(Packed(Rule(device)), "0000070800030000005A020000016E") << device;

    // Read back: the page shows the rule in day-number mode.
    page->btnRead->click();
    EXPECT_TRUE(page->IsDayNumberMode());
    EXPECT_EQ(page->SpinEditBeginDays->GetTextValue(), "90");
    EXPECT_EQ(page->SpinEditEndDays->GetTextValue(), "366");
    EXPECT_EQ(page->SpinEditDeltaTime->GetTextValue(), "30");
    EXPECT_FALSE(page->btnWrite->isEnabled());
}

TEST_F(ClockPageTest, FactoryPresetAndUnknownTypeKeepWhatWasNotEdited)
{
    // Type 7 is unknown; a shift of 90 seconds shows 2 minutes.
    auto *page = Open("00\t00\t00\t00\t00\t00\t00", "0000005A0702000012340300005678");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->dtpDate->date(), QDate(1997, 1, 1)); // the clock is not set
    ui::ClickOn(page->cmdSummerWinter);
    EXPECT_EQ(page->SpinEditDeltaTime->GetTextValue(), "2");
    EXPECT_TRUE(page->lblRuleType->isVisibleTo(page));
    EXPECT_EQ(page->lblRuleType->text(), core::GetResString(1370, { "%1", "7" }));

    // Time edited only: the unknown type and the shift in seconds go back as they came.
    page->dtpEnd->setTime(QTime(4, 5, 6));
    EXPECT_TRUE(page->CpItems().Item(2)->Changed());
    EXPECT_EQ(page->GetDisplayedValueAsHex(2, 0),
        "0000005A070200001234040506"
        "5678");

    ui::ClickOn(page->btnFactoryPresets);
    EXPECT_FALSE(page->lblRuleType->isVisibleTo(page));
    EXPECT_EQ(page->SpinEditBeginWeek->GetTextValue(), core::GetResString(169));
    EXPECT_TRUE(page->btnWrite->isEnabled());
    Type(Field(page->SpinEditBeginWeek), "x");
    EXPECT_EQ(page->GetDisplayedValueAsHex(2, 0), ""); // a typo is never written
    Type(Field(page->SpinEditBeginWeek), core::GetResString(165) + " 2");
    EXPECT_EQ(page->GetDisplayedValueAsHex(2, 0), "00000E10020200003400020000AA00");
    Type(Field(page->SpinEditBeginDay), core::GetResString(64));
    EXPECT_EQ(page->GetDisplayedValueAsHex(2, 0), "00000E10020200003401020000AA00");
    ui::ClickOn(page->btnWrite);
    EXPECT_EQ(Packed(Rule(1)), "00000E10020200003401020000AA00");
    EXPECT_EQ(Packed(Rule(2)), "0000005A0702000012340300005678"); // not ticked
}

TEST_F(ClockPageTest, ConverterFollowsTheFieldTags)
{
    auto *page = Open("07\tDA\t03\t1C\t02\t00\t00", kPreset);
    ASSERT_NE(page, nullptr);
    const struct
    {
        qint16 tag;
        QString text;
        qint32 value;
    } cases[] = { { 1, "6000", 6000 }, { 1, "6001", -1 }, { 1, "x", -1 }, { 2, "12", 12 },
        { 5, "13", -1 }, { 3, core::GetResString(165) + " 4", 4 },
        { 6, core::GetResString(169), 5 }, { 3, core::GetResString(165) + " 5", 0 },
        { 4, core::GetResString(70), 0 }, { 7, core::GetResString(69), 6 }, { 4, "Sun", 255 },
        { 14, "366", 366 }, { 14, "0", -1 }, { 99, "1", 0 } };
    for (const auto &c : cases)
        EXPECT_EQ(page->TextToSpinValue(c.text, c.tag), c.value) << c.tag << c.text.toStdString();
    EXPECT_EQ(page->SpinValueToText(5, 3), core::GetResString(169));
    EXPECT_EQ(page->SpinValueToText(9, 6), core::GetResString(165) + " 1");
    EXPECT_EQ(page->SpinValueToText(1, 4), core::GetResString(64));
    EXPECT_EQ(page->SpinValueToText(1, 99), "");
}

TEST_F(ClockPageTest, ChangeQuestionComesEveryTimeChangesAreUnsent)
{
    auto *page = Open("07\tDA\t03\t1C\t02\t00\t00", kPreset);
    ASSERT_NE(page, nullptr);
    page->dtpTime->setTime(QTime(8, 0, 0));
    DialogScript::expectMsgBox(platformwidgets::vbCancel, core::GetResString(1269));
    ui::Press(QStringLiteral("NodVersion00000"));
    ASSERT_EQ(Page<sensor::formTime>("formTime"), page);
    DialogScript::expectMsgBox(platformwidgets::vbCancel, core::GetResString(1269));
    ui::Press(QStringLiteral("NodVersion00000"));
    ASSERT_EQ(Page<sensor::formTime>("formTime"), page);

    // A read asks once, not again for the rule.
    DialogScript::expectMsgBox(platformwidgets::vbNo);
    page->btnRead->click();
    EXPECT_EQ(page->dtpTime->time(), QTime(2, 0, 0));
    EXPECT_EQ(DialogScript::shown().size(), 3);
    ui::Press(QStringLiteral("NodVersion00000")); // nothing changed: no question
    EXPECT_EQ(tree::gSelectedNode(), "NodVersion00000");
}

TEST_F(ClockPageTest, WorkdayMonitoringAndPermissions)
{
    auto *page = Open("07\tDA\t03\t1C\t02\t00\t00", kPreset);
    ASSERT_NE(page, nullptr);
    // The workday box cycles unchecked, checked, grayed and marks no data point; with nothing to
    // send, Write stays as it was.
    ASSERT_FALSE(page->IsBusy());
    const Qt::CheckState order[]
        = { Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked, Qt::Checked };
    for (Qt::CheckState state : order) {
        ui::ClickOn(page->chkIsWorkday);
        EXPECT_EQ(page->chkIsWorkday->checkState(), state);
        EXPECT_FALSE(page->btnWrite->isEnabled());
    }
    EXPECT_FALSE(page->NvItems().Item(1)->Changed());
    EXPECT_FALSE(page->CpItems().Item(2)->Changed());
    // A change to send keeps Write offered through a click on the box.
    page->dtpTime->setTime(QTime(3, 0, 0));
    ASSERT_TRUE(page->btnWrite->isEnabled());
    ui::ClickOn(page->chkIsWorkday);
    EXPECT_TRUE(page->btnWrite->isEnabled());
    DialogScript::expectMsgBox(platformwidgets::vbNo); // the unsent time is dropped
    page->btnRead->click();
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // Monitoring shows the device clock as it runs, only while switched on.
    const auto nv = ClockNv(1);
    nv->SetFormat(QStringLiteral("RAW_HEX"));
    nv->SetValue(QStringLiteral("07\tE8\t01\t02\t03\t04\t05"));
    platform::AdvanceVirtualTime(2000);
    Server().RunDuePolls();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->dtpDate->date(), QDate(2010, 3, 28));
    ui::ClickOn(page->chkAutoPoll);
    platform::AdvanceVirtualTime(2000);
    Server().RunDuePolls();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->dtpDate->date(), QDate(2024, 1, 2));
    EXPECT_EQ(page->dtpTime->time(), QTime(3, 4, 5));
    ui::ClickOn(page->chkAutoPoll);
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(903));

    ui::Press(QStringLiteral("NodVersion00000"));
    page = sensor::formTime::Load();
    page->ShowUhrzeit(Object(1, 0), false, false);
    EXPECT_FALSE(page->dtpDate->isEnabled());
    EXPECT_FALSE(page->chkIsWorkday->isEnabled());
    EXPECT_FALSE(page->btnReset->isEnabled());
    EXPECT_FALSE(page->btnRead->isEnabled());
    EXPECT_FALSE(page->chkAutoPoll->isEnabled());
}

TEST_F(ClockPageTest, AWriteThatFailsToConvertLeavesTheFocusOnThePage)
{
    auto *page = Open("00\t00\t00\t00\t00\t00\t00", "0000005A0702000012340300005678");
    ASSERT_NE(page, nullptr);
    api->SetVisible(true);
    QApplication::setActiveWindow(mainwindow::MainWindow());
    ui::ClickOn(page->cmdSummerWinter);
    ui::ClickOn(page->btnFactoryPresets);
    Type(Field(page->SpinEditBeginWeek), "x");
    ui::ClickOn(page->btnWrite);
    QCoreApplication::processEvents();
    EXPECT_EQ(Packed(Rule(1)), "0000005A0702000012340300005678"); // nothing written
    EXPECT_TRUE(page->btnWrite->isEnabled());
    const QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(page->isAncestorOf(focus)) << focus->objectName().toStdString();
}

// A rule the device would not take (a side invalid as read, and a change that makes it count)
// writes nothing; the status line names the field and the values it takes, beside the error
// picture, which the full bar's tick does not take away.
TEST_F(ClockPageTest, ARuleThatCannotBeWrittenNamesItsFieldBesideTheErrorPicture)
{
    // The end's date word is 0: no month, week or weekday, and day 0 of the year.
    const char *const rule = "00000E10020200003A000200000000";
    auto *page = Open("07\tDA\t03\t1C\t02\t00\t00", rule);
    ASSERT_NE(page, nullptr);
    ui::ClickOn(page->cmdSummerWinter);
    const QString end = page->fraEnd->title() + ", ";
    const struct
    {
        const char *name;
        std::function<void()> edit;
        datapoints::SpinEdit *field;
        QString caption, low, high;
    } cases[] = {
        { "month, week and day", [&] { Type(Field(page->SpinEditEndMonth), "11"); },
            page->SpinEditEndWeek, end + core::GetResString(165), core::GetResString(165) + " 1",
            core::GetResString(169) },
        { "day of the year",
            [&] {
                ui::ClickOn(page->cmdChangeType);
                Type(Field(page->SpinEditBeginDays), "90");
            },
            page->SpinEditEndDays, end + core::GetResString(168), "1", "366" },
    };
    mainwindow::fMain *window = mainwindow::MainWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.edit();
        page->dtpTime->setTime(QTime(8, 0, 0)); // a changed clock stays unsent as well
        ui::ClickOn(page->btnWrite);
        EXPECT_EQ(Packed(Rule(1)), rule);
        EXPECT_EQ(ui::Packed(ClockNv(1)), "07DA031C020000");
        EXPECT_EQ(window->StatusText(1).toStdString(),
            datapoints::RefusalText(c.caption, c.field->GetTextValue(), c.low, c.high)
                .toStdString());
        EXPECT_EQ(window->StatusPicture(), 3);
        window->SetProgressbarValue(32000);
        window->Timer1_Timer();
        EXPECT_EQ(window->StatusPicture(), 3);
        EXPECT_TRUE(page->btnWrite->isEnabled());
        DialogScript::expectMsgBox(platformwidgets::vbNo);
        page->btnRead->click();
        EXPECT_EQ(DialogScript::finish(), QStringList());
    }
}

class MonitoredClockTest : public ClockPageTest
{
protected:
    // The clock page of device 1, monitored, in the active window, as the user has it.
    sensor::formTime *OpenMonitored(const char *clockTabs)
    {
        auto *page = Open(clockTabs, kPreset);
        if (!page)
            return nullptr;
        api->SetVisible(true);
        QApplication::setActiveWindow(mainwindow::MainWindow());
        ui::ClickOn(page->chkAutoPoll);
        return page;
    }
    static void SetClock(const QString &hex)
    {
        const auto nv = ClockNv(1);
        nv->SetFormat(QStringLiteral("RAW_HEX"));
        nv->SetValue(datapoints::HexToTabList(hex));
    }
    // The device's clock changes, and the next poll reports it.
    static void DeviceClockIs(const QString &hex)
    {
        SetClock(hex);
        platform::AdvanceVirtualTime(2000);
        Server().RunDuePolls();
        QCoreApplication::processEvents();
    }
    // What the picker shows and where its cursor stands.
    static QString Entry(QDateTimeEdit *picker)
    {
        const auto *field = picker->findChild<QLineEdit *>();
        return field->text() + " @" + QString::number(field->cursorPosition()) + " section "
            + QString::number(picker->currentSectionIndex());
    }
    // A quick tap on `button`: its release waits in the queue when the press comes, as a
    // synthetic click or a touchpad's tap puts it.
    static void Tap(QPushButton *button)
    {
        const QPoint centre = button->rect().center();
        QCoreApplication::postEvent(button,
            new QMouseEvent(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre),
                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QTest::mousePress(button, Qt::LeftButton, {}, centre);
        QCoreApplication::processEvents();
    }
    // Starts typing into `section` of `picker`, as a click into that section does.
    static void Select(QDateTimeEdit *picker, QDateTimeEdit::Section section)
    {
        picker->setFocus();
        picker->setSelectedSection(section);
    }
};

// Typed slowly into a picker while the device's clock runs on: every key lands where the user
// put it, whatever update came before it, and Write sends the time or date typed; what the user
// did not change goes as the device's bytes read (a date beyond the picker's range included).
TEST_F(MonitoredClockTest, AClockTypedSlowlyWhileMonitoredIsWrittenAsTyped)
{
    const struct
    {
        const char *name;
        const char *read;
        bool date; // the date picker, else the time picker
        QDateTimeEdit::Section section;
        const char *keys;
        bool withReturn; // else a tap on Write, which takes the section typed
        const char *written;
    } cases[] = {
        { "hour, partly", "07DA031C020000", false, QDateTimeEdit::HourSection, "1", true,
            "07DA031C010000" },
        { "hour, partly, Write tapped", "07DA031C020000", false, QDateTimeEdit::HourSection, "1",
            false, "07DA031C010000" },
        { "the whole time", "07DA031C020000", false, QDateTimeEdit::HourSection, "150709", true,
            "07DA031C0F0709" },
        { "minutes, Write tapped", "07DA031C020000", false, QDateTimeEdit::MinuteSection, "07",
            false, "07DA031C020700" },
        { "month", "07DA031C020000", true, QDateTimeEdit::MonthSection, "May", true,
            "07DA051C020000" },
        { "hour of a date beyond the picker", "0866031C020000", false, QDateTimeEdit::HourSection,
            "15", false, "0866031C0F0000" },
    };
    const LocaleScope names(QLocale::c()); // the month typed by its name
    auto *page = OpenMonitored("07\tDA\t03\t1C\t02\t00\t00");
    ASSERT_NE(page, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetClock(QLatin1String(c.read));
        page->btnRead->click();
        QDateTimeEdit *picker = c.date ? static_cast<QDateTimeEdit *>(page->dtpDate)
                                       : static_cast<QDateTimeEdit *>(page->dtpTime);
        Select(picker, c.section);
        // Each key, then an update of the same NV with other bytes (date and time).
        int second = 0;
        for (const char key : QByteArray(c.keys)) {
            QTest::keyClick(picker, key);
            const QString typed = Entry(picker);
            DeviceClockIs(QStringLiteral("07E8010203040%1").arg(++second % 10));
            EXPECT_EQ(Entry(picker), typed) << "after the key " << key;
        }
        EXPECT_TRUE(page->btnWrite->isEnabled());
        if (c.withReturn)
            QTest::keyClick(picker, Qt::Key_Return);
        else
            Tap(page->btnWrite);
        EXPECT_EQ(ui::Packed(ClockNv(1)), c.written);
        EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(933));
        EXPECT_FALSE(page->btnWrite->isEnabled());
        // Written, the clock shows the device's again.
        DeviceClockIs(QStringLiteral("07E9050607080A"));
        EXPECT_EQ(page->dtpDate->date(), QDate(2025, 5, 6));
        EXPECT_EQ(page->dtpTime->time(), QTime(7, 8, 10));
    }
}

// An edit of the clock, still typed or already taken (also a step while an update waits), is the
// user's until it is written or read: updates leave it, a Read asks about it and, without it, shows
// the device's clock, which updates then follow again. An edit of the rule leaves the clock to its
// updates, and its Write sends only the rule, the fields not edited as read.
TEST_F(MonitoredClockTest, AClockEditStaysUntilWrittenOrReadAndARuleEditLeavesTheClockRunning)
{
    auto *page = OpenMonitored("07\tDA\t03\t1C\t02\t00\t00");
    ASSERT_NE(page, nullptr);
    const struct
    {
        const char *name;
        Qt::Key key;
        bool updateWaits; // an update is queued when the key comes
        bool leave; // the picker is left, which takes what it shows
        const char *shown;
    } cases[] = {
        { "typed", Qt::Key_1, false, false, "1:00:00" },
        { "taken", Qt::Key_7, false, true, "07:00:00" },
        { "a step while an update waits", Qt::Key_Up, true, false, "03:00:00" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Select(page->dtpTime, QDateTimeEdit::HourSection);
        if (c.updateWaits) {
            ClockNv(1)->SetValue(QStringLiteral("07\tE8\t01\t02\t03\t04\t05"));
            platform::AdvanceVirtualTime(2000);
            Server().RunDuePolls();
        }
        QTest::keyClick(page->dtpTime, c.key);
        if (c.leave)
            ui::ClickOn(page->chkIsWorkday);
        QCoreApplication::processEvents();
        const QString typed = Entry(page->dtpTime);
        EXPECT_TRUE(typed.startsWith(QLatin1String(c.shown))) << typed.toStdString();
        DeviceClockIs(QStringLiteral("07E80102030405"));
        EXPECT_EQ(Entry(page->dtpTime), typed);
        EXPECT_EQ(page->dtpDate->date(), QDate(2010, 3, 28));
        DialogScript::expectMsgBox(platformwidgets::vbNo, core::GetResString(1268));
        page->btnRead->click();
        EXPECT_EQ(DialogScript::finish(), QStringList());
        EXPECT_EQ(page->dtpDate->date(), QDate(2024, 1, 2));
        EXPECT_EQ(page->dtpTime->time(), QTime(3, 4, 5));
        EXPECT_FALSE(page->btnWrite->isEnabled());
        DeviceClockIs(QStringLiteral("07DA031C020000"));
        EXPECT_EQ(page->dtpDate->date(), QDate(2010, 3, 28));
        EXPECT_EQ(page->dtpTime->time(), QTime(2, 0, 0));
    }

    ui::ClickOn(page->cmdSummerWinter);
    QLineEdit *shift = Field(page->SpinEditDeltaTime);
    shift->setFocus();
    shift->selectAll();
    QTest::keyClicks(shift, "30");
    DeviceClockIs(QStringLiteral("07E80102030405"));
    EXPECT_EQ(page->dtpTime->time(), QTime(3, 4, 5));
    EXPECT_EQ(shift->text(), "30");
    ui::ClickOn(page->btnWrite);
    EXPECT_EQ(Packed(Rule(1)), "00000708020200003A00020000AA00");
    EXPECT_EQ(ui::Packed(ClockNv(1)), "07E80102030405");
    EXPECT_FALSE(page->NvItems().Item(1)->Changed());
    DeviceClockIs(QStringLiteral("07DA031C020000"));
    EXPECT_EQ(page->dtpTime->time(), QTime(2, 0, 0));
}
