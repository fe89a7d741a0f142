// The motor search and the turn-pulse assistant, opened from the Edit menu and the blind
// parameters page as the user does, with the results checked on the devices.
#include "TwoDeviceNetwork.h"
#include "actuator/ActuatorPages.h"
#include "actuator/fSearchMotors.h"
#include "actuator/fWendeAssi.h"
#include "actuator/formActrBlindConfig.h"
#include "actuator/formContactSet.h"
#include "core/BaseRes.h"
#include "lns/SmiBus.h"
#include "platform/Settings.h"
#include "platformwidgets/Dialogs.h"
#include "platformwidgets/InputState.h"
#include "shell/Features.h"
#include "shell/OpenedObjects.h"
#include "support/WindowSystemInput.h"
#include "support/Harness.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

using actuator::SmiMotorTable;
using platformwidgets::DialogScript;

namespace {

// Notes whether the widget was painted while `when` held.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *widget, std::function<bool()> when)
        : m_when(std::move(when))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_when())
            seen = true;
        return false;
    }
    bool seen = false;

private:
    std::function<bool()> m_when;
};

class MotorToolsTest : public TwoDeviceNetworkTest
{
protected:
    void SetUp() override
    {
        actuator::InstallActuatorPages(); // another test may have replaced an entry
        TwoDeviceNetworkTest::SetUp();
        for (int text : { 466, 454 })
            shell::gFeatures()
                ->Add(QString::number(text), core::GetResString(text), 0, 0, 0, {}, {})
                ->SetBerechtigung(shell::READ_AND_WRITE_PERMISSION);
        mainwindow::MainWindow()->Activate();
        platformwidgets::ResetInputState();
    }
    void TearDown() override
    {
        EXPECT_EQ(DialogScript::finish(), QStringList());
        TwoDeviceNetworkTest::TearDown();
        platformwidgets::ResetInputState();
    }
    // Runs `inside` in the modal window of type Window once it shows (its set-up lets events
    // run before it does), then closes it; `open` opens it.
    template <class Window>
    static void InModal(
        const std::function<void()> &open, const std::function<void(Window *)> &inside)
    {
        bool ran = false;
        QTimer poll; // gone with this frame, so it never fires after the test step
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
            if (!window || ran)
                return;
            poll.stop();
            ran = true;
            inside(window);
            window->close();
        });
        poll.start();
        open();
        EXPECT_TRUE(ran);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // Opens the Edit menu and chooses the item.
    template <class Window>
    static void FromEditMenu(const char *item, const std::function<void(Window *)> &inside)
    {
        mainwindow::MainWindow()->menEdit_Click();
        QAction *action = mainwindow::MainWindow()->findChild<QAction *>(QLatin1String(item));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << item;
        InModal<Window>([action] { action->trigger(); }, inside);
    }
    // Device 1's first channel can be driven: line 1, reference motor 2 of motors 1 and 2, both
    // at position 50; its turn pulses are 300.
    static void DrivableFirstChannel()
    {
        lns::SmiBus bus;
        bus.motors = { { 0x10, 2, 1, 1, 50 }, { 0x20, 2, 1, 2, 50 } };
        lns::SetSmiBus(*Device(1), bus);
        ui::SetPacked(Cp(1, 13, "SmiLineMap"), "11");
        ui::SetPacked(Cp(1, 14, "ReferenceMotor"), "02");
        ui::SetPacked(Cp(1, 14, "MotorMask"), "0006");
        ui::SetPacked(Cp(1, 14, "TurnPulses"), "012C");
    }
    static QStringList Stored(int n)
    {
        const auto table = actuator::ReadSmiMotorTable(Device(n));
        QStringList used;
        for (int s = 1; s <= SmiMotorTable::kSlots && table; ++s)
            if (!table->slot(s).isFree())
                used << QStringLiteral("%1: %2 %3 %4")
                            .arg(s)
                            .arg(table->slot(s).smiLine)
                            .arg(table->slot(s).manufacturerCode)
                            .arg(table->slot(s).motorId);
        return used;
    }
};

TEST_F(MotorToolsTest, SearchFillsTheTablesOfTheTickedDevices)
{
    lns::SmiBus one, two;
    one.motors = { { 0x00001234, 2, 1 }, { 0x00000F00, 5, 2 } };
    two.motors = { { 0x00000042, 1, 3 } };
    lns::SetSmiBus(*Device(1), one);
    lns::SetSmiBus(*Device(2), two);
    // The rows of the channel node: the six channels of VARDEK 1, then those of VARDEK 2.
    ui::Select(QStringLiteral("BAcBehangparameter00000"));
    ui::Tick(1, true);
    ui::Tick(7, true);

    FromEditMenu<actuator::fSearchMotors>(
        "menSearchMotorsOfDevices", [&](actuator::fSearchMotors *w) {
            EXPECT_EQ(w->windowTitle(), core::GetResString(466));
            EXPECT_FALSE(w->lblAbort->isVisible());
            // Asks to close the window while the search runs: the window stays until the search
            // has ended, and says so beside the Esc hint.
            bool closedWhileSearching = true, endEnabled = true, hintShown = false;
            QString hint;
            QTimer::singleShot(0, [&] {
                endEnabled = w->cmdEnd->isEnabled();
                hintShown = w->lblAbort->isVisible();
                w->close();
                closedWhileSearching = !w->isVisible();
                hint = w->lblAbort->text();
            });
            ui::ClickOn(w->cmdSearch);
            EXPECT_FALSE(closedWhileSearching);
            EXPECT_FALSE(endEnabled);
            EXPECT_TRUE(hintShown);
            EXPECT_EQ(hint, core::GetResString(1414));
            EXPECT_FALSE(w->isVisible());
            EXPECT_TRUE(w->cmdEnd->isEnabled());
            const QString report = w->rtbSearchReport->toPlainText();
            EXPECT_TRUE(report.contains(core::GetResString(441, { "%1", "VARDEK 1" })));
            EXPECT_TRUE(report.contains(core::GetResString(441, { "%1", "VARDEK 2" })));
            EXPECT_TRUE(report.trimmed().endsWith(core::GetResString(452))) << report.toStdString();
        });
    EXPECT_EQ(Stored(1), QStringList({ "1: 1 2 00001234", "2: 2 5 00000F00" }));
    EXPECT_EQ(Stored(2), QStringList({ "1: 3 1 00000042" }));
    EXPECT_EQ(lns::SmiBusOf(*Device(2)).motors[0].address, 1);
}

// A report line longer than the report is wide wraps instead of running out of sight, and the
// status line says what the search does (not what a page's last write did).
TEST_F(MotorToolsTest, TheReportShowsWholeLinesAndTheStatusLineWhatRuns)
{
    lns::SmiBus silent, two;
    silent.silent = true; // its report line (texts 451 and 443) is longer than the report is wide
    two.motors = { { 0x00000042, 1, 3 } };
    lns::SetSmiBus(*Device(1), silent);
    lns::SetSmiBus(*Device(2), two);
    ui::Select(QStringLiteral("BAcBehangparameter00000"));
    ui::Tick(1, true);
    ui::Tick(7, true);
    mainwindow::MainWindow()->SetStatusBarText(core::GetResString(933), 1);
    FromEditMenu<actuator::fSearchMotors>(
        "menSearchMotorsOfDevices", [&](actuator::fSearchMotors *w) {
            // While it searches, the status line holds the report's latest line.
            QStringList wrong;
            int ticks = 0;
            QTimer during;
            QObject::connect(&during, &QTimer::timeout, [&] {
                if (!w->IsSearching())
                    return;
                const QStringList lines = w->rtbSearchReport->toPlainText().trimmed().split('\n');
                const QString status = mainwindow::MainWindow()->StatusText(1);
                ++ticks;
                if (!lines.last().endsWith(" : " + status))
                    wrong
                        << QStringLiteral("status \"%1\", report \"%2\"").arg(status, lines.last());
            });
            during.start(0);
            w->cmdSearch->click();
            during.stop();
            EXPECT_GT(ticks, 0);
            EXPECT_EQ(wrong.join('\n').toStdString(), "");
            EXPECT_EQ(mainwindow::MainWindow()->StatusText(1).toStdString(),
                core::GetResString(452).toStdString());
            const QString report = w->rtbSearchReport->toPlainText();
            ASSERT_TRUE(report.contains(core::GetResString(451))) << report.toStdString();
            EXPECT_EQ(w->rtbSearchReport->horizontalScrollBar()->maximum(), 0);
        });
}

// A search in which a ticked device failed (no answer, or replies that do not echo) ends as a
// failure: the report's last line says it is finished, and the status line ends with it beside
// the error picture. The next search without the fault ends without it.
TEST_F(MotorToolsTest, ASearchInWhichADeviceFailedEndsWithTheErrorPicture)
{
    struct Case
    {
        int failing;
        bool wrongByte;
    };
    for (const Case c : { Case { 2, false }, Case { 1, true } }) {
        SCOPED_TRACE(testing::Message() << "VARDEK " << c.failing);
        const int good = 3 - c.failing;
        lns::SmiBus fault, fine;
        fault.silent = !c.wrongByte;
        fault.wrongByte = c.wrongByte;
        fine.motors = { { 0x00000042, 1, 3 } };
        lns::SetSmiBus(*Device(c.failing), fault);
        lns::SetSmiBus(*Device(good), fine);
        ui::Select(QStringLiteral("BAcBehangparameter00000"));
        ui::Tick(1, true);
        ui::Tick(7, true);
        FromEditMenu<actuator::fSearchMotors>(
            "menSearchMotorsOfDevices", [&](actuator::fSearchMotors *w) {
                w->cmdSearch->click();
                const QString report = w->rtbSearchReport->toPlainText();
                EXPECT_TRUE(report.contains(core::GetResString(451))) << report.toStdString();
                EXPECT_TRUE(report.trimmed().endsWith(core::GetResString(452)));
                EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(452));
                EXPECT_EQ(mainwindow::MainWindow()->StatusPicture(), 3);

                lns::SetSmiBus(*Device(c.failing), fine);
                w->cmdSearch->click();
                EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(452));
                EXPECT_NE(mainwindow::MainWindow()->StatusPicture(), 3);
            });
        EXPECT_EQ(Stored(good), QStringList({ "1: 3 1 00000042" }));
    }
}

// Esc stops the search and does not close the window, and the device is not stored; the next
// search stores it and the open contact-set page shows the table.
TEST_F(MotorToolsTest, EscStopsTheSearchAndTheContactSetPageShowsTheNextResult)
{
    lns::SmiBus one;
    one.motors = { { 0x00001234, 2, 1 } };
    lns::SetSmiBus(*Device(1), one);
    ui::Select(QStringLiteral("DevContactSet00000"));
    auto *contactSet = ui::Page<actuator::formContactSet>("formContactSet");
    ASSERT_NE(contactSet, nullptr);
    ui::Tick(1, true);
    FromEditMenu<actuator::fSearchMotors>(
        "menSearchMotorsOfDevices", [&](actuator::fSearchMotors *w) {
            QTimer::singleShot(0, [&] { QTest::keyClick(w, Qt::Key_Escape); });
            w->cmdSearch->click();
            EXPECT_TRUE(w->isVisible());
            const QStringList lines = w->rtbSearchReport->toPlainText().trimmed().split('\n');
            EXPECT_TRUE(lines.last().endsWith(core::GetResString(453)));
            EXPECT_EQ(Device(1)->Extensions()->Count(), 0);
            // The status line says so, beside the error picture.
            EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(453));
            EXPECT_EQ(mainwindow::MainWindow()->StatusPicture(), 3);

            // The next search is drawn with an empty report and the hint before it asks the bus.
            mainwindow::MainWindow()->LcaOS->Channel().ClearCallLog();
            PaintWatch watch(w->rtbSearchReport->viewport(), [&] {
                return w->IsSearching() && w->rtbSearchReport->toPlainText().isEmpty()
                    && w->lblAbort->isVisible()
                    && mainwindow::MainWindow()->LcaOS->Channel().CallLog().isEmpty();
            });
            w->cmdSearch->click();
            EXPECT_TRUE(watch.seen);
            EXPECT_EQ(Stored(1), QStringList({ "1: 1 2 00001234" }));
            EXPECT_NE(mainwindow::MainWindow()->StatusPicture(), 3);
            EXPECT_EQ(contactSet->flgMotoManagement->item(0, 3)->text(), "0200001234");
        });
}

// All channels: a ticked channel measured at slider size 8 and written; a Tab on a step button
// does nothing; closing with a measurement not written asks first.
TEST_F(MotorToolsTest, TurnPulsesOfATickedChannelAreMeasuredAndWritten)
{
    DrivableFirstChannel();
    ui::SetPacked(Cp(2, 14, "TurnPulses"), "0007");
    const auto position = [] { return lns::SmiBusOf(*Device(1)).motors[1].position; };

    FromEditMenu<actuator::fWendeAssi>("menTurnPulses", [&](actuator::fWendeAssi *w) {
        EXPECT_EQ(w->windowTitle(), core::GetResString(454));
        ASSERT_EQ(w->lstObjects->topLevelItemCount(), 12);
        // The five columns side by side, without scrolling sideways.
        EXPECT_LE(w->lstObjects->header()->length(), w->lstObjects->viewport()->width());
        const QTreeWidgetItem *first = w->lstObjects->topLevelItem(0);
        EXPECT_EQ(first->text(0), "VARDEK 1");
        EXPECT_EQ(first->text(1), Device(1)->Interface()->lonmarkObjects()->Item(15)->Name());
        EXPECT_EQ(first->text(2), "300");
        EXPECT_EQ(first->text(3), "");
        EXPECT_EQ(w->lstObjects->topLevelItem(6)->text(0), "VARDEK 2");
        EXPECT_EQ(w->lstObjects->topLevelItem(6)->text(2), "7");
        w->lstObjects->topLevelItem(0)->setCheckState(0, Qt::Checked);
        w->sldTurnStep->setValue(2);

        QTest::mouseClick(w->cmdAssi[0], Qt::LeftButton);
        EXPECT_EQ(position(), 100);
        EXPECT_EQ(lns::SmiBusOf(*Device(1)).motors[0].position, 0);
        QTest::keyClick(w->cmdAssi[1], Qt::Key_Space);
        EXPECT_EQ(w->Records()[0].LowerEndPosition, 100);
        QTest::mouseClick(w->cmdAssi[3], Qt::LeftButton);
        QTest::keyClick(w->cmdAssi[3], Qt::Key_Return);
        for (auto key : { Qt::Key_Tab, Qt::Key_Shift, Qt::Key_Alt })
            QTest::keyClick(w->cmdAssi[3], key);
        EXPECT_EQ(position(), 84);
        EXPECT_FALSE(w->cmdOK->isEnabled());
        QTest::mouseClick(w->cmdAssi[4], Qt::LeftButton);
        EXPECT_EQ(w->lstObjects->topLevelItem(0)->text(3), "16");
        EXPECT_EQ(w->lstObjects->topLevelItem(1)->text(3), "");
        ASSERT_TRUE(w->cmdOK->isEnabled());

        // Cancel keeps the window; Yes writes and closes.
        DialogScript::expectMsgBox(platformwidgets::vbCancel, core::GetResString(1206));
        w->cmdAbort->click();
        EXPECT_TRUE(w->isVisible());
        DialogScript::expectMsgBox(platformwidgets::vbYes, core::GetResString(1206));
        w->cmdAbort->click();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(ui::Packed(Cp(1, 14, "TurnPulses")), "0010");
    EXPECT_EQ(ui::Packed(Cp(1, 15, "TurnPulses")), "0000");
    EXPECT_EQ(ui::Packed(Cp(2, 14, "TurnPulses")), "0007");
}

// Esc is the End button's key: it closes at once with nothing measured, asks with a measurement
// not written (Cancel keeps the window, Yes writes and closes), and while a step runs it only
// ends the position reading.
TEST_F(MotorToolsTest, EscClosesTheTurnPulseAssistantAsItsEndButtonDoes)
{
    FromEditMenu<actuator::fWendeAssi>("menTurnPulses", [&](actuator::fWendeAssi *w) {
        QTest::keyClick(w->lstObjects, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    });

    DrivableFirstChannel();
    FromEditMenu<actuator::fWendeAssi>("menTurnPulses", [&](actuator::fWendeAssi *w) {
        w->lstObjects->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QTimer::singleShot(0, [&] { QTest::keyClick(w->lstObjects, Qt::Key_Escape); });
        QTest::mouseClick(w->cmdAssi[1], Qt::LeftButton);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->Records()[0].LowerEndPosition, -1);
        QTest::mouseClick(w->cmdAssi[1], Qt::LeftButton);
        EXPECT_EQ(w->Records()[0].LowerEndPosition, 50);
        QTest::mouseClick(w->cmdAssi[4], Qt::LeftButton);
        ASSERT_TRUE(w->cmdOK->isEnabled());

        DialogScript::expectMsgBox(platformwidgets::vbCancel, core::GetResString(1206));
        QTest::keyClick(w->lstObjects, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        DialogScript::expectMsgBox(platformwidgets::vbYes, core::GetResString(1206));
        QTest::keyClick(w->lstObjects, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(ui::Packed(Cp(1, 14, "TurnPulses")), "0000");
}

// One channel from the blind parameters page: a device that stops answering leaves the channel
// not measured, and nothing is written.
TEST_F(MotorToolsTest, OneChannelFromTheBlindParametersPage)
{
    lns::SmiBus bus;
    bus.motors = { { 0x10, 2, 2, 3, 20 } };
    lns::SetSmiBus(*Device(1), bus);
    ui::SetPacked(Cp(1, 13, "SmiLineMap"), "22");
    ui::SetPacked(Cp(1, 14, "ReferenceMotor"), "03");
    ui::SetPacked(Cp(1, 14, "MotorMask"), "0008");
    ui::SetPacked(Cp(1, 14, "TurnPulses"), "0040");
    core::gAllowTurnAssistant() = true;
    ui::Select("BAcBehangparameter00000");
    auto *page = ui::Page<actuator::formActrBlindConfig>("formActrBlindConfig");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->cmdTurnAssi->isEnabled());
    InModal<actuator::fWendeAssi>([page] { ui::ClickOn(page->cmdTurnAssi); },
        [&](actuator::fWendeAssi *w) {
            EXPECT_TRUE(w->windowTitle().endsWith(
                " [" + Device(1)->Interface()->lonmarkObjects()->Item(15)->Name() + "]"));
            EXPECT_FALSE(w->lstObjects->isVisible());
            EXPECT_EQ(w->lblCurrentValue->text(), "64");
            EXPECT_EQ(w->lblNewValue->text(), "");
            w->cmdReadPCurrentPos[0]->click();
            EXPECT_EQ(w->lblMotorValue->text(), "20");
            QTest::mouseClick(w->cmdAssi[0], Qt::LeftButton);
            QTest::mouseClick(w->cmdAssi[1], Qt::LeftButton);
            EXPECT_EQ(w->Records()[0].LowerEndPosition, 100);
            lns::SmiBus silent = lns::SmiBusOf(*Device(1));
            silent.silent = true;
            lns::SetSmiBus(*Device(1), silent);
            DialogScript::expectMsgBox(platformwidgets::vbOK, "VARDEK 1");
            QTest::mouseClick(w->cmdAssi[4], Qt::LeftButton);
            EXPECT_EQ(w->lblNewValue->text(), "");
            w->cmdOK->click();
            EXPECT_FALSE(w->cmdOK->isEnabled());
            w->cmdAbort->click();
            EXPECT_FALSE(w->isVisible());
        });
    EXPECT_EQ(ui::Packed(Cp(1, 14, "TurnPulses")), "0040");
}

// A press on another node right behind the press that opens the turn-pulse assistant waits while
// the assistant reads its channels: it reaches the main window only once the assistant is up,
// which blocks it, so the page the assistant was opened from stays.
TEST_F(MotorToolsTest, ATreePressRightBehindTheAssistantsButtonLeavesItsPage)
{
    DrivableFirstChannel();
    core::gAllowTurnAssistant() = true;
    ShowMainWindow();
    ui::Select("BAcBehangparameter00000");
    const QPointer<actuator::formActrBlindConfig> page
        = ui::Page<actuator::formActrBlindConfig>("formActrBlindConfig");
    ASSERT_NE(page, nullptr);
    QTreeWidget *nodes = ui::Tree()->trvObjects;
    QTreeWidgetItem *other = ui::Tree()->Node(QStringLiteral("BAcBehangparameter00001"));
    ASSERT_NE(other, nullptr);
    nodes->scrollToItem(other);
    InModal<actuator::fWendeAssi>(
        [&] {
            QueueClick(page->cmdTurnAssi);
            QueueClick(nodes->viewport(), nodes->visualItemRect(other).center());
            QCoreApplication::processEvents();
        },
        [](actuator::fWendeAssi *) { QCoreApplication::processEvents(); }); // the user's turn
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.isNull());
    EXPECT_EQ(tree::gSelectedNode(), "BAcBehangparameter00000");
    EXPECT_EQ(endCount, 0);
}

} // namespace
