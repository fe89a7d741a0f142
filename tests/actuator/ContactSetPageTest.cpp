// The motor assignment page, opened from the device's node as the user does.
#include "TwoDeviceNetwork.h"
#include "actuator/MotorMatrix.h"
#include "actuator/formContactSet.h"
#include "core/BaseRes.h"
#include "core/ShellServices.h"
#include "datapoints/SmallTables.h"
#include "lns/SmiBus.h"
#include "platform/Settings.h"
#include "platform/Timing.h"
#include "platformwidgets/Dialogs.h"
#include "platformwidgets/InputState.h"
#include "shell/LNSPlugInAPI.h"
#include "support/FullDisk.h"
#include "support/Harness.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <optional>

using actuator::SmiMotorTable;
using platformwidgets::DialogScript;

namespace {

// Slots 1 to 3 on lines 1 to 3 with names; slot 4 holds only a name.
SmiMotorTable ThreeMotors()
{
    SmiMotorTable table;
    for (qint16 n = 1; n <= 3; ++n) {
        auto &slot = table.slot(n);
        slot.motorId = QStringLiteral("0012ABC%1").arg(n);
        slot.smiAddress = n;
        slot.smiLine = n;
        slot.manufacturerCode = 2;
        slot.motorName = QStringLiteral("Motor %1").arg(n);
    }
    table.slot(4).motorName = QStringLiteral("spare");
    return table;
}

} // namespace

// Both devices of the network opened as the host does.
class ContactSetTest : public TwoDeviceNetworkTest
{
protected:
    static QString LineMap(int device) { return ui::Packed(Cp(device, 13, "SmiLineMap")); }
    static QString Mask(int device, int channel)
    {
        return ui::Packed(Cp(device, 14 + channel, "MotorMask"));
    }
    static QString Reference(int device, int channel)
    {
        return ui::Packed(Cp(device, 14 + channel, "ReferenceMotor"));
    }
    static void SetChannel(int device, int channel, const QString &mask, const QString &reference)
    {
        ui::SetPacked(Cp(device, 14 + channel, "MotorMask"), mask);
        ui::SetPacked(Cp(device, 14 + channel, "ReferenceMotor"), reference);
    }
    static void SetRecord(int device, const QString &value1, const QString &value2)
    {
        const auto extensions = core::GetExtensions(Device(device));
        if (core::GetSmiExtension(Device(device), 1).isEmpty())
            extensions->Add(SmiMotorTable::ExtensionKey());
        extensions->Item(SmiMotorTable::ExtensionKey())->SetValue1(value1);
        extensions->Item(SmiMotorTable::ExtensionKey())->SetValue2(value2);
    }
    static lns::Channel &Channel() { return mainwindow::MainWindow()->LcaOS->Channel(); }

    static actuator::formContactSet *Open(int device)
    {
        ui::Select(QStringLiteral("DevContactSet0000%1").arg(device - 1));
        return ui::Page<actuator::formContactSet>("formContactSet");
    }

    // What the user does on the matrix.
    static void Click(actuator::formContactSet *page, int row, int channel,
        Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(page->matrix, button, {}, page->matrix->CellRect(row, channel).center());
    }
    static QList<int> Checked(actuator::formContactSet *page, int channel)
    {
        QList<int> rows;
        for (int r = 0; r < 12; ++r)
            if (page->Assignment().checked(r, channel))
                rows << r;
        return rows;
    }
    static QList<int> Marked(actuator::formContactSet *page, int channel)
    {
        QList<int> rows;
        for (int r = 0; r < 12; ++r)
            if (page->Assignment().isReference(r, channel))
                rows << r;
        return rows;
    }
    static bool Pending(actuator::formContactSet *page)
    {
        for (int item = 4; item <= 6; ++item)
            if (page->GetDisplayedCpItems()->Item(item)->Changed())
                return true;
        return page->MotorTableChanged();
    }
    // Right press on the cell, then the reference item of the menu that opened.
    static void ChooseReference(actuator::formContactSet *page, int row, int channel)
    {
        Click(page, row, channel, Qt::RightButton);
        ASSERT_TRUE(page->menpopup->isVisible());
        QTest::mouseClick(page->menpopup, Qt::LeftButton, {},
            page->menpopup->actionGeometry(page->menPopReference).center());
        ASSERT_FALSE(page->menpopup->isVisible());
    }
};

// The whole way: the device's values shown, slots assigned, a reference motor chosen, written,
// and the three CPs and the extension record checked on the device (the other device untouched).
TEST_F(ContactSetTest, AssignsMotorsAndWritesTheDevice)
{
    ASSERT_FALSE(actuator::WriteSmiMotorTable(Device(1), ThreeMotors()));
    const QString value1 = core::GetSmiExtension(Device(1), 1);
    Cp(1, 13, "SmiLineMap")->SetFormat(QStringLiteral("RAW_HEX_PACKED"));
    Cp(1, 13, "SmiLineMap")->SetRawValues(0, 6, QByteArray::fromHex("330000000000"));
    SetChannel(1, 0, "0006", "02"); // slots 1 and 2, reference slot 2

    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lblAll->text(), "VARDEK 1\\" + core::GetResString(440));
    EXPECT_EQ(page->Check3[0]->text(), "Blinds...SMI[0]");
    EXPECT_EQ(page->Check3[5]->text(), "Blinds...SMI[5]");
    EXPECT_EQ(page->Check3[5]->toolTip(), "BlindsActrSMI[5]");
    EXPECT_EQ(Checked(page, 0), (QList<int> { 0, 1 }));
    EXPECT_EQ(Marked(page, 0), QList<int> { 1 });
    EXPECT_EQ(page->GetDisplayedValueAsHex(4, 0), "33");
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_TRUE(page->btnRead->isEnabled());

    // The motor table, read-only; row selectors only for complete slots.
    EXPECT_TRUE(page->lblTableState->isHidden());
    EXPECT_EQ(page->flgMotoManagement->horizontalHeaderItem(4)->text(), core::GetResString(487));
    EXPECT_EQ(page->flgMotoManagement->item(2, 0)->text(), "3");
    EXPECT_EQ(page->flgMotoManagement->item(2, 2)->text(), datapoints::GetMotorManufacturerName(2));
    EXPECT_EQ(page->flgMotoManagement->item(2, 3)->text(), "020012ABC3");
    EXPECT_EQ(page->flgMotoManagement->item(3, 4)->text(), "spare");
    EXPECT_TRUE(page->Check1[2]->isEnabled());
    EXPECT_TRUE(page->Check1[2]->toolTip().endsWith(core::GetResString(487) + ": Motor 3"));
    EXPECT_FALSE(page->Check1[3]->isEnabled());
    EXPECT_EQ(page->Check1[3]->property("tag").toString(), "Disabled");
    page->cmdManageMotors->click();
    EXPECT_FALSE(page->flgMotoManagement->isHidden());
    EXPECT_TRUE(page->fraConfigureMotors->isHidden());
    page->cmdConfigureMotors->click();
    EXPECT_FALSE(page->fraConfigureMotors->isHidden());

    Click(page, 2, 1); // slot 3 to channel 2, its reference by default
    EXPECT_TRUE(page->btnWrite->isEnabled());
    Click(page, 1, 1); // slot 2 leaves channel 1 for channel 2
    EXPECT_EQ(Checked(page, 0), QList<int> { 0 });
    EXPECT_EQ(Marked(page, 0), QList<int> { 0 }); // its mark went to the remaining slot
    EXPECT_EQ(Checked(page, 1), (QList<int> { 1, 2 }));
    EXPECT_EQ(Marked(page, 1), QList<int> { 2 });
    ChooseReference(page, 1, 1);
    EXPECT_TRUE(page->menPopReference->isChecked());
    EXPECT_EQ(Marked(page, 1), QList<int> { 1 });

    page->btnWrite->click();
    EXPECT_EQ(LineMap(1), "112600000000");
    // The channels this window did not change keep what the device holds.
    const char *masks[] = { "0002", "000C", "0000", "0000", "0000", "0000" };
    const char *references[] = { "01", "02", "00", "00", "00", "00" };
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(Mask(1, c), masks[c]) << c;
        EXPECT_EQ(Reference(1, c), references[c]) << c;
        EXPECT_EQ(Mask(2, c), "0000") << c;
        EXPECT_EQ(Reference(2, c), "00") << c;
    }
    EXPECT_EQ(LineMap(2), "000000000000");
    EXPECT_EQ(core::GetSmiExtension(Device(1), 1), value1); // the table was not changed
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_FALSE(Pending(page));

    // A table edit is stored by the next Write, beside pending matrix changes.
    Click(page, 0, 5);
    SmiMotorTable renamed = ThreeMotors();
    renamed.slot(1).motorName = QStringLiteral("Kitchen");
    page->MotorTableEdited(renamed, false);
    EXPECT_TRUE(page->GetDisplayedCpItems()->Item(5)->Changed());
    page->btnWrite->click();
    EXPECT_EQ(Mask(1, 0), "0000");
    EXPECT_EQ(Mask(1, 5), "0002");
    EXPECT_TRUE(core::GetSmiExtension(Device(1), 2).startsWith("Kitchen//Motor 2//"));
    EXPECT_EQ(core::GetSmiExtension(Device(1), 1), value1);
    EXPECT_EQ(core::GetSmiExtension(Device(2), 1), "");
    EXPECT_FALSE(Pending(page));

    // Read again: what the device now holds.
    page->btnRead->click();
    EXPECT_EQ(Checked(page, 5), QList<int> { 0 });
    EXPECT_EQ(page->flgMotoManagement->item(0, 4)->text(), "Kitchen");
}

// Only a left release over the cell that was pressed acts on it; a press that changes nothing
// marks nothing. The keyboard reaches the same actions.
TEST_F(ContactSetTest, OnlyALeftClickOnACellChangesIt)
{
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    Click(page, 0, 0, Qt::MiddleButton);
    Click(page, 0, 0, Qt::RightButton); // unchecked: no menu
    EXPECT_FALSE(page->menpopup->isVisible());
    QTest::mousePress(page->matrix, Qt::LeftButton, {}, page->matrix->CellRect(0, 0).center());
    QTest::mouseRelease(page->matrix, Qt::LeftButton, {}, page->matrix->CellRect(1, 0).center());
    EXPECT_TRUE(Checked(page, 0).isEmpty());
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_FALSE(Pending(page));

    // Choosing the reference again on the only checked cell of a column changes nothing.
    Click(page, 3, 2);
    ASSERT_TRUE(page->btnWrite->isEnabled());
    page->btnWrite->click();
    ASSERT_FALSE(Pending(page));
    ChooseReference(page, 3, 2);
    EXPECT_EQ(Marked(page, 2), QList<int> { 3 });
    EXPECT_FALSE(Pending(page));
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // Keyboard: arrows move from the cell last pressed, Space clicks, Shift+F10 opens the
    // reference menu.
    page->matrix->setFocus();
    QTest::keyClick(page->matrix, Qt::Key_Down);
    QTest::keyClick(page->matrix, Qt::Key_Right);
    QTest::keyClick(page->matrix, Qt::Key_Space);
    EXPECT_EQ(Checked(page, 3), QList<int> { 4 });
    EXPECT_TRUE(Pending(page));
    QTest::keyClick(page->matrix, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(page->menpopup->isVisible());
    page->menpopup->close();

    // Leaving with pending changes asks; No drops them.
    DialogScript::expectMsgBox(platformwidgets::vbNo, core::GetResString(1206));
    Open(2);
    EXPECT_EQ(Mask(1, 3), "0000");
}

// Row and column selectors exclude each other; several of one kind may be checked.
TEST_F(ContactSetTest, SelectorsExcludeEachOther)
{
    ASSERT_FALSE(actuator::WriteSmiMotorTable(Device(1), ThreeMotors()));
    ShowMainWindow(); // the selectors are clicked where the user sees them
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    ui::ClickOn(page->Check3[0]);
    ui::ClickOn(page->Check3[4]);
    EXPECT_TRUE(page->Check3[0]->isChecked() && page->Check3[4]->isChecked());
    ui::ClickOn(page->Check1[0]);
    ui::ClickOn(page->Check1[2]);
    EXPECT_TRUE(page->Check1[0]->isChecked() && page->Check1[2]->isChecked());
    EXPECT_FALSE(page->Check3[0]->isChecked() || page->Check3[4]->isChecked());
    ui::ClickOn(page->Check3[1]);
    EXPECT_TRUE(page->Check3[1]->isChecked());
    EXPECT_FALSE(page->Check1[0]->isChecked() || page->Check1[2]->isChecked());
    EXPECT_FALSE(Pending(page));
}

// A record that does not decode is not shown, not mixed with the device shown before, and not
// overwritten; the page says why.
TEST_F(ContactSetTest, UnreadableMotorTableIsShownAsSuchAndKept)
{
    ASSERT_FALSE(actuator::WriteSmiMotorTable(Device(1), ThreeMotors()));
    const QString good = ThreeMotors().SlotText();
    const struct
    {
        QString value1;
        QString reason;
    } cases[] = {
        { good.left(215), core::GetResString(1353) },
        { QString(good).replace(27, 2, "0G"), core::GetResString(1354, { "%1", "2", "%2", "0G" }) },
    };
    for (const auto &c : cases) {
        SetRecord(2, c.value1, "a//b//");
        actuator::formContactSet *page = Open(1);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->flgMotoManagement->item(0, 4)->text(), "Motor 1");
        page = Open(2);
        EXPECT_FALSE(page->MotorTable().has_value());
        EXPECT_FALSE(page->lblTableState->isHidden());
        EXPECT_TRUE(page->lblTableState->text().contains(c.reason)) << c.reason.toStdString();
        for (int r = 0; r < 12; ++r) {
            EXPECT_EQ(page->flgMotoManagement->item(r, 4)->text(), "") << r;
            EXPECT_FALSE(page->Check1[r]->isEnabled()) << r;
        }
        // The channels are still assigned; a motor of unknown line counts on all three.
        Click(page, 0, 0);
        page->btnWrite->click();
        EXPECT_EQ(LineMap(2), "770000000000");
        EXPECT_EQ(Mask(2, 0), "0002");
        EXPECT_EQ(core::GetSmiExtension(Device(2), 1), c.value1);
        EXPECT_EQ(core::GetSmiExtension(Device(2), 2), "a//b//");
        EXPECT_FALSE(Pending(page));
        Click(page, 0, 0);
        page->btnWrite->click();
    }
}

// A failed write keeps what failed pending; the table is stored only after the CPs were written.
TEST_F(ContactSetTest, FailedWriteKeepsWhatFailed)
{
    ASSERT_FALSE(actuator::WriteSmiMotorTable(Device(1), ThreeMotors()));
    const QString value2 = core::GetSmiExtension(Device(1), 2);
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    Click(page, 0, 0);
    SmiMotorTable renamed = ThreeMotors();
    renamed.slot(2).motorName = QStringLiteral("Hall");
    page->MotorTableEdited(renamed, false);

    Channel().SetOffline(*Device(1), true);
    page->btnWrite->click();
    EXPECT_TRUE(page->btnWrite->isEnabled());
    EXPECT_TRUE(page->btnRead->isEnabled());
    for (int item = 4; item <= 6; ++item)
        EXPECT_TRUE(page->GetDisplayedCpItems()->Item(item)->Changed()) << item;
    EXPECT_TRUE(page->MotorTableChanged());
    EXPECT_EQ(core::GetSmiExtension(Device(1), 2), value2);

    // Read asks once: Yes whose write fails keeps everything and reads nothing.
    DialogScript::expectMsgBox(platformwidgets::vbYes, core::GetResString(1206));
    page->btnRead->click();
    EXPECT_EQ(DialogScript::shown().size(), 1);
    EXPECT_TRUE(page->btnWrite->isEnabled());
    EXPECT_TRUE(Pending(page));
    EXPECT_EQ(Checked(page, 0), QList<int> { 0 });

    // Only the first send fails: the line map stays pending, and so does the table.
    Channel().SetOffline(*Device(1), false);
    Channel().FailNext(1);
    page->btnWrite->click();
    EXPECT_TRUE(page->GetDisplayedCpItems()->Item(4)->Changed());
    EXPECT_FALSE(page->GetDisplayedCpItems()->Item(5)->Changed());
    EXPECT_FALSE(page->GetDisplayedCpItems()->Item(6)->Changed());
    EXPECT_TRUE(page->MotorTableChanged());
    EXPECT_EQ(Mask(1, 0), "0002");
    EXPECT_EQ(LineMap(1), "000000000000");
    EXPECT_EQ(core::GetSmiExtension(Device(1), 2), value2);
    EXPECT_TRUE(page->btnWrite->isEnabled());

    // Closing still asks; Yes writes what is left.
    DialogScript::expectMsgBox(platformwidgets::vbYes, core::GetResString(1206));
    Open(2);
    EXPECT_EQ(LineMap(1), "110000000000");
    EXPECT_TRUE(core::GetSmiExtension(Device(1), 2).startsWith("Motor 1//Hall//"));

    // A No drops the changes, even when the device does not answer the read.
    page = Open(1);
    Click(page, 5, 5);
    Channel().SetOffline(*Device(1), true);
    DialogScript::expectMsgBox(platformwidgets::vbNo, core::GetResString(1206));
    page->btnRead->click();
    EXPECT_FALSE(Pending(page));
    EXPECT_FALSE(page->btnWrite->isEnabled());
}

// A table that cannot be stored is reported; the page's buttons come back and the edit stays
// pending. Write points out a destination list that is not the page's device, and writes it.
TEST_F(ContactSetTest, StoreFailureIsReportedAndSelectionChecked)
{
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    SmiMotorTable bad = ThreeMotors();
    bad.slot(1).motorName = QStringLiteral("a//b");
    page->MotorTableEdited(bad, false);
    const QString reason = core::GetResString(1355, { "%1", "1", "%2", "a//b" });
    DialogScript::expectMsgBox(platformwidgets::vbOK, core::GetResString(1351, { "%1", reason }));
    page->btnWrite->click();
    EXPECT_EQ(DialogScript::shown().last().buttons, platformwidgets::vbCritical);
    EXPECT_TRUE(page->btnWrite->isEnabled());
    EXPECT_TRUE(page->btnRead->isEnabled());
    EXPECT_TRUE(page->btnReset->isEnabled());
    EXPECT_TRUE(page->MotorTableChanged());
    EXPECT_FALSE(page->lblTableState->isHidden());
    EXPECT_EQ(core::GetSmiExtension(Device(1), 1), "");

    page->MotorTableEdited(ThreeMotors(), false);
    Click(page, 4, 3);
    ui::Tick(1, false);
    DialogScript::expectMsgBox(
        platformwidgets::vbOK, core::GetResString(545, { "%1", "VARDEK 1" }));
    page->btnWrite->click();
    EXPECT_EQ(Mask(1, 3), "0020");
    EXPECT_EQ(core::GetSmiExtension(Device(1), 1), ThreeMotors().SlotText());
    EXPECT_FALSE(Pending(page));
}

// The whole way with motors on the device's SMI lines: verify, answer the report's question,
// see the found motors in the table and the grid, assign one, write, and find the table in the
// device's extension record and the motors with their new addresses on the bus.
TEST_F(ContactSetTest, VerificationFillsTheTableFromTheMotorsOnTheLines)
{
    lns::SmiBus bus;
    bus.motors = { { 0x00001234, 2, 1 }, { 0x00ABCDEF, 2, 2 }, { 0x00000F00, 5, 1 } };
    lns::SetSmiBus(*Device(1), bus);
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    page->cmdManageMotors->click();
    EXPECT_EQ(page->cmdVerifyData->text(), core::GetResString(137));

    DialogScript::expectMsgBox(platformwidgets::vbYes, core::GetResString(449));
    page->cmdVerifyData->click();
    EXPECT_EQ(DialogScript::finish(), QStringList());
    EXPECT_EQ(page->cmdVerifyData->text(), core::GetResString(137));
    EXPECT_TRUE(page->MotorTableChanged());
    EXPECT_TRUE(page->btnWrite->isEnabled());
    const char *ids[] = { "0200001234", "0200ABCDEF", "0500000F00" };
    const char *lines[] = { "1", "2", "1" };
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(page->flgMotoManagement->item(r, 0)->text(), QString::number(r + 1));
        EXPECT_EQ(page->flgMotoManagement->item(r, 1)->text(), lines[r]);
        EXPECT_EQ(page->flgMotoManagement->item(r, 3)->text(), ids[r]);
        EXPECT_TRUE(page->Check1[r]->isEnabled());
        EXPECT_TRUE(page->cmdMotorInfo[r]->isEnabled());
    }
    EXPECT_FALSE(page->cmdMotorInfo[3]->isEnabled());

    // The view switch offers the pending table first: sent, it is in the record.
    DialogScript::expectMsgBox(platformwidgets::vbYes);
    page->cmdConfigureMotors->click();
    EXPECT_FALSE(Pending(page));
    Click(page, 1, 0);
    page->btnWrite->click();
    EXPECT_FALSE(Pending(page));
    const auto stored = actuator::ReadSmiMotorTable(Device(1));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->slot(2).motorId, "00ABCDEF");
    EXPECT_EQ(stored->slot(2).smiLine, 2);
    EXPECT_EQ(stored->slot(3).manufacturerCode, 5);
    EXPECT_EQ(Mask(1, 0), "0004");
    EXPECT_EQ(LineMap(1), "220000000000");
    const lns::SmiBus after = lns::SmiBusOf(*Device(1));
    EXPECT_EQ(after.motors[1].address, 2);
    EXPECT_EQ(lns::SmiBusOf(*Device(2)).motors.size(), 0);
}

// The grid's editors: a line creates a slot, the ID column takes ten hex digits, names are cut
// and may not hold "//"; a name edit keeps pending matrix changes; a delete asks and clears the
// slot's matrix cells; motor information and jog reach the motor on the bus.
// A click on another node waits in the events the verification lets run as it starts: the page
// closes there, and nothing more runs on it.
TEST_F(ContactSetTest, AClickOnAnotherNodeAsTheVerificationStartsClosesThePage)
{
    QPointer<actuator::formContactSet> page = Open(1);
    ASSERT_NE(page, nullptr);
    page->cmdManageMotors->click();
    QMetaObject::invokeMethod(
        qApp, [] { ui::Press(QStringLiteral("DevContactSet00001")); }, Qt::QueuedConnection);
    page->cmdVerifyData->click();
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(tree::gSelectedNode(), "DevContactSet00001");
    EXPECT_EQ(DialogScript::finish(), QStringList());
}

TEST_F(ContactSetTest, TheMotorTableIsEditedInTheGrid)
{
    ASSERT_FALSE(actuator::WriteSmiMotorTable(Device(1), ThreeMotors()));
    ShowMainWindow(); // the editors pass the focus on as in a shown window
    lns::SmiBus bus;
    bus.motors = { { 0x0012ABC1, 2, 1, 1, 100 } };
    lns::SetSmiBus(*Device(1), bus);
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    page->cmdManageMotors->click();
    QTableWidget *grid = page->flgMotoManagement;
    const auto enter = [&](int row, int column, const QString &text) {
        grid->setCurrentCell(row, column);
        EXPECT_FALSE(page->txtIdInput->isHidden());
        page->txtIdInput->selectAll();
        QTest::keyClicks(page->txtIdInput, text);
        QTest::keyClick(page->txtIdInput, Qt::Key_Return);
        return page->MotorTable()->slot(row + 1);
    };
    auto slot = enter(4, 1, "2");
    EXPECT_EQ(slot.smiAddress, 5);
    EXPECT_EQ(slot.smiLine, 2);
    EXPECT_EQ(slot.manufacturerCode, 0);
    EXPECT_EQ(grid->item(4, 3)->text(), "0000000000");
    EXPECT_TRUE(page->Check1[4]->isEnabled());
    EXPECT_TRUE(page->GetDisplayedCpItems()->Item(4)->Changed());
    EXPECT_EQ(enter(4, 3, "0a1234abcd").motorId, "1234ABCD");
    EXPECT_EQ(page->MotorTable()->slot(5).manufacturerCode, 10);
    for (const char *bad : { "1A1234ABCD", "0A1234ABC", "0A1234ABCG" })
        EXPECT_EQ(enter(4, 3, bad).motorId, "1234ABCD") << bad;
    EXPECT_EQ(enter(4, 4, "a//b").motorName, "");
    EXPECT_EQ(enter(4, 4, QString(40, u'n')).motorName, QString(30, u'n'));
    grid->setCurrentCell(4, 2);
    EXPECT_FALSE(page->cboManufacturer->isHidden());
    EXPECT_EQ(page->cboManufacturer->currentIndex(), 10);
    EXPECT_EQ(page->cboManufacturer->count(), 16);
    grid->setCurrentCell(4, 0);
    EXPECT_TRUE(page->txtIdInput->isHidden());
    EXPECT_TRUE(page->cboManufacturer->isHidden());
    page->btnWrite->click();
    EXPECT_FALSE(Pending(page));

    // A name edit keeps the channel change pending; a delete clears the slot's cells.
    page->cmdConfigureMotors->click();
    Click(page, 0, 2);
    Click(page, 4, 3);
    DialogScript::expectMsgBox(platformwidgets::vbYes); // the view switch offers the change first
    page->cmdManageMotors->click();
    EXPECT_FALSE(Pending(page));
    Click(page, 4, 3);
    EXPECT_EQ(enter(0, 4, "Kitchen").motorName, "Kitchen");
    EXPECT_TRUE(page->GetDisplayedCpItems()->Item(5)->Changed());
    DialogScript::expectMsgBox(platformwidgets::vbNo, core::GetResString(381));
    page->cmdMotorDelete[4]->click();
    EXPECT_FALSE(page->MotorTable()->slot(5).isFree());
    DialogScript::expectMsgBox(platformwidgets::vbYes, core::GetResString(381));
    page->cmdMotorDelete[4]->click();
    EXPECT_TRUE(page->MotorTable()->slot(5).isFree());
    EXPECT_EQ(Checked(page, 3), QList<int>());
    EXPECT_FALSE(page->cmdMotorInfo[4]->isEnabled());
    page->btnWrite->click();
    EXPECT_EQ(Mask(1, 3), "0000");
    EXPECT_EQ(Mask(1, 2), "0002");
    EXPECT_TRUE(core::GetSmiExtension(Device(1), 2).startsWith("Kitchen//"));

    // Motor information of slot 1 (line 1, address 1) and a jog up of its motor.
    DialogScript::expectMsgBox(platformwidgets::vbOK,
        core::GetResString(465, { "%1", "1" }) + ": " + core::GetResString(460) + ", "
            + core::GetResString(463) + ".");
    page->cmdMotorInfo[0]->click();
    page->cmdConfigureMotors->click();
    page->Check1[0]->click();
    page->cmdUp->click();
    EXPECT_EQ(lns::SmiBusOf(*Device(1)).motors[0].position, 0);
    // A checked channel selector drives the channel instead.
    page->Check3[1]->click();
    page->cmdDown->click();
    const auto setpoint = Device(1)->Interface()->NetworkVariables()->Item("nviSetpointPos_2");
    EXPECT_EQ(setpoint->Value(), "02\tFF\t7F\tFF");
    EXPECT_EQ(lns::SmiBusOf(*Device(1)).motors[0].position, 0);
    page->cmdManageMotors->click();
    // Page Down takes the entry and moves the editor one row down.
    grid->setCurrentCell(2, 4);
    page->txtIdInput->setText("Attic");
    QTest::keyClick(page->txtIdInput, Qt::Key_PageDown);
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_EQ(page->MotorTable()->slot(3).motorName, "Attic");
    EXPECT_EQ(page->txtIdInput->text(), "spare");
    // A name typed and not yet taken with Return is taken by Write.
    page->flgMotoManagement->setCurrentCell(1, 4);
    page->txtIdInput->setText("Hall");
    page->btnWrite->click();
    EXPECT_TRUE(core::GetSmiExtension(Device(1), 2).startsWith("Kitchen//Hall//Attic//"));
    DialogScript::expectMsgBox(platformwidgets::vbOK,
        core::GetResString(465, { "%1", "1" }) + ": " + core::GetResString(459) + ", "
            + core::GetResString(463) + ".");
    page->cmdMotorInfo[0]->click();
    EXPECT_EQ(DialogScript::finish(), QStringList());
}

// Every maker's whole name fits the maker column of the motor table, as a cell shows it.
TEST_F(ContactSetTest, EveryMakerNameFitsTheMakerColumn)
{
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    page->cmdManageMotors->click();
    QTableWidget *grid = page->flgMotoManagement;
    // The room a cell's text has: the column less the item's text margins.
    const int margins
        = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    for (int code = 0; code <= 15; ++code) {
        const QString name = datapoints::GetMotorManufacturerName(code);
        EXPECT_LE(grid->fontMetrics().horizontalAdvance(name) + margins, grid->columnWidth(2))
            << name.toStdString();
    }
}

// The page stays where the user works: a Write leaves the view of the matrix where it was, and
// a verification leaves the jog buttons in place (Stop within reach) while its button says how
// to abort, with the status line saying what runs instead of what the last write did.
TEST_F(ContactSetTest, WriteAndVerificationKeepThePageInPlace)
{
    ShowMainWindow();
    lns::SmiBus bus;
    bus.motors = { { 0x00001234, 2, 1 } };
    lns::SetSmiBus(*Device(1), bus);
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    auto *area = page->findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    const auto inView = [&](QWidget *w) {
        const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        return area->viewport()->rect().contains(r);
    };
    ASSERT_TRUE(inView(page->cmdStop));

    ui::ClickOn(page->matrix); // a cell of the first channels, in view
    ASSERT_TRUE(page->btnWrite->isEnabled());
    const int scrolled = area->horizontalScrollBar()->value();
    QApplication::setActiveWindow(mainwindow::MainWindow());
    page->btnWrite->setFocus(Qt::MouseFocusReason);
    ui::ClickOn(page->btnWrite);
    EXPECT_FALSE(Pending(page));
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(933));
    EXPECT_EQ(area->horizontalScrollBar()->value(), scrolled);

    area->horizontalScrollBar()->setValue(0); // back to the buttons at the page's left
    ASSERT_TRUE(inView(page->cmdStop));
    bool seen = false, stopInView = false;
    QString status;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (seen || page->cmdVerifyData->text() != core::GetResString(455))
            return;
        seen = true;
        stopInView = inView(page->cmdStop) && page->cmdStop->isEnabled();
        status = mainwindow::MainWindow()->StatusText(1);
    });
    during.start(0);
    DialogScript::expectMsgBox(platformwidgets::vbNo);
    page->cmdVerifyData->click();
    during.stop();
    EXPECT_EQ(DialogScript::finish(), QStringList());
    ASSERT_TRUE(seen);
    EXPECT_TRUE(stopInView);
    EXPECT_EQ(status.toStdString(), core::GetResString(1436, { "%1", "VARDEK 1" }).toStdString());
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1).toStdString(),
        core::GetResString(903).toStdString());
}

// Motor information and a jog that the device does not answer say so beside the error picture.
TEST_F(ContactSetTest, AMotorRequestWithoutAnswerShowsTheErrorPicture)
{
    ASSERT_FALSE(actuator::WriteSmiMotorTable(Device(1), ThreeMotors()));
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    mainwindow::fMain *window = mainwindow::MainWindow();
    page->cmdManageMotors->click();
    Channel().SetOffline(*Device(1), true);
    const std::function<void()> requests[] = {
        [&] {
            DialogScript::expectMsgBox(platformwidgets::vbOK, core::GetResString(458));
            page->cmdMotorInfo[0]->click();
        },
        [&] {
            page->cmdConfigureMotors->click();
            page->Check1[0]->click();
            page->cmdUp->click();
        },
    };
    for (const auto &request : requests) {
        window->SetStatusBarText(QString(), 1, 0);
        window->ShowStatusError(false);
        request();
        EXPECT_EQ(DialogScript::finish(), QStringList());
        EXPECT_FALSE(window->StatusText(1).isEmpty());
        EXPECT_EQ(window->StatusPicture(), 3);
    }
    Channel().SetOffline(*Device(1), false);
}

// The verification moves the progress bar by the motors done, and fills it when it ends.
TEST_F(ContactSetTest, VerificationMovesTheProgressBar)
{
    lns::SmiBus bus;
    bus.motors = { { 0x00001234, 2, 1 } };
    lns::SetSmiBus(*Device(1), bus);
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    mainwindow::fMain *window = mainwindow::MainWindow();
    QSet<int> seen;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] { seen << window->ProgressValue(); });
    during.start(0);
    DialogScript::expectMsgBox(platformwidgets::vbNo, core::GetResString(449));
    page->cmdVerifyData->click();
    during.stop();
    EXPECT_EQ(DialogScript::finish(), QStringList());
    EXPECT_TRUE(seen.contains(1));
    EXPECT_TRUE(seen.contains(actuator::SmiMotorTable::kSlots));
    EXPECT_EQ(window->ProgressValue(), window->ProgressMaximum());
}

// A device that never answers is told to the user, and Esc during the run stops it; either way
// the table stays as it was and the button is back.
TEST_F(ContactSetTest, VerificationTellsNoAnswerAndStopsOnEscape)
{
    ASSERT_FALSE(actuator::WriteSmiMotorTable(Device(1), ThreeMotors()));
    lns::SmiBus bus;
    bus.motors = { { 0x0012ABC1, 2, 1 }, { 0x00777777, 3, 2 } };
    bus.silent = true;
    lns::SetSmiBus(*Device(1), bus);
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    const SmiMotorTable before = *page->MotorTable();
    DialogScript::expectMsgBox(platformwidgets::vbOK, "VARDEK 1");
    page->cmdVerifyData->click();
    EXPECT_EQ(DialogScript::finish(), QStringList());
    EXPECT_EQ(*page->MotorTable(), before);
    EXPECT_FALSE(page->IsBusy());
    EXPECT_EQ(page->cmdVerifyData->text(), core::GetResString(137));

    bus.silent = false;
    lns::SetSmiBus(*Device(1), bus);
    // The run discards a press from before it; Esc comes with its later event pumps.
    int pumps = 0;
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [&] {
        if (++pumps >= 2)
            platformwidgets::LatchKeyPress(platformwidgets::VK_ESCAPE);
    });
    escape.start(0);
    DialogScript::expectMsgBox(platformwidgets::vbOK, core::GetResString(453));
    page->cmdVerifyData->click();
    escape.stop();
    EXPECT_EQ(DialogScript::finish(), QStringList());
    EXPECT_EQ(*page->MotorTable(), before);
    EXPECT_FALSE(page->MotorTableChanged());
    EXPECT_EQ(lns::SmiBusOf(*Device(1)).motors[1].address, -1);
    EXPECT_EQ(page->cmdVerifyData->text(), core::GetResString(137));
}

// A verification that did not finish says what ended it beside the error picture, behind its
// report and after it, with the bar at 0: no motor answering, and a disk too full to take the
// request. Motor information on the same bus does the same.
TEST_F(ContactSetTest, AVerificationThatFailedEndsWithItsFailure)
{
    ASSERT_FALSE(actuator::WriteSmiMotorTable(Device(1), ThreeMotors()));
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    mainwindow::fMain *window = mainwindow::MainWindow();
    const struct
    {
        const char *name;
        bool silent, diskFull;
    } cases[] = { { "no motor answers", true, false }, { "the disk is full", false, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lns::SmiBus bus;
        bus.motors = { { 0x0012ABC1, 2, 1 } };
        bus.silent = c.silent;
        lns::SetSmiBus(*Device(1), bus);
        window->SetStatusBarText(QString(), 1, 0);
        window->ShowStatusError(false);
        QString behind;
        int pictureBehind = 0;
        DialogScript::expectMsgBox(platformwidgets::vbOK, core::GetResString(1339), [&] {
            behind = window->StatusText(1);
            pictureBehind = window->StatusPicture();
        });
        {
            std::optional<FullDisk> full;
            if (c.diskFull)
                full.emplace();
            page->cmdVerifyData->click();
        }
        EXPECT_EQ(DialogScript::finish(), QStringList());
        EXPECT_FALSE(behind.isEmpty());
        EXPECT_NE(behind, core::GetResString(1436).arg("VARDEK 1"));
        EXPECT_EQ(pictureBehind, 3);
        EXPECT_EQ(window->StatusText(1), behind);
        EXPECT_EQ(window->StatusPicture(), 3);
        EXPECT_EQ(window->ProgressValue(), 0);
        if (c.diskFull) {
            EXPECT_TRUE(behind.contains(core::GetResString(1426))) << behind.toStdString();
        }
    }
}

// The main window's close box while a verification runs: the run stops as Esc stops it, with
// its texts, and the window closes once the run has returned to the event loop; the session is
// never ended under the run.
TEST_F(ContactSetTest, ClosingTheWindowDuringAVerificationStopsTheRunFirst)
{
    ShowMainWindow();
    ASSERT_FALSE(actuator::WriteSmiMotorTable(Device(1), ThreeMotors()));
    lns::SmiBus bus;
    bus.motors = { { 0x0012ABC1, 2, 1 }, { 0x00777777, 3, 2 } };
    lns::SetSmiBus(*Device(1), bus);
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    const QPointer<mainwindow::fMain> window = mainwindow::MainWindow();
    bool closed = false, refused = false, endedUnderTheRun = false;
    int pumps = 0;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!window || mainwindow::LoadedMainWindow() != window || shell::gOpenedDevices().isEmpty())
            endedUnderTheRun = true;
        // The run discards a press from before it: the close comes with its later pumps.
        if (closed || page->cmdVerifyData->text() != core::GetResString(455) || ++pumps < 2)
            return;
        closed = true;
        refused = !window->close();
        endedUnderTheRun = endedUnderTheRun || endCount != 0 || !core::gNetwork();
    });
    during.start(0);
    DialogScript::expectMsgBox(platformwidgets::vbOK, core::GetResString(453));
    page->cmdVerifyData->click();
    during.stop();
    EXPECT_EQ(DialogScript::finish(), QStringList());
    ASSERT_TRUE(closed);
    EXPECT_TRUE(refused) << "the close waits for the run";
    EXPECT_FALSE(endedUnderTheRun);
    EXPECT_EQ(endCount, 0);
    EXPECT_EQ(page->cmdVerifyData->text(), core::GetResString(137));

    QCoreApplication::processEvents(); // back in the event loop
    EXPECT_EQ(endCount, 1);
    EXPECT_EQ(mainwindow::LoadedMainWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Another window wrote a channel this one shows unchanged: Write sends only the channel this
// window changed, so the other window's assignment stays.
TEST_F(ContactSetTest, WriteSendsOnlyTheChannelsThisWindowChanged)
{
    ASSERT_FALSE(actuator::WriteSmiMotorTable(Device(1), ThreeMotors()));
    actuator::formContactSet *page = Open(1);
    ASSERT_NE(page, nullptr);
    // Behind the page: slot 2 (line 2) to channel 4, its reference.
    Cp(1, 13, "SmiLineMap")->SetFormat(QStringLiteral("RAW_HEX_PACKED"));
    Cp(1, 13, "SmiLineMap")->SetRawValues(0, 6, QByteArray::fromHex("000000220000"));
    SetChannel(1, 3, "0004", "02");

    Click(page, 0, 0); // slot 1 to channel 1 in this window
    page->btnWrite->click();
    EXPECT_FALSE(Pending(page));
    EXPECT_EQ(Mask(1, 0), "0002");
    EXPECT_EQ(Reference(1, 0), "01");
    EXPECT_EQ(Mask(1, 3), "0004");
    EXPECT_EQ(Reference(1, 3), "02");
    EXPECT_EQ(LineMap(1), "110000220000");

    // Taken back in this window: sent again, the other channel still left alone.
    Click(page, 0, 0);
    page->btnWrite->click();
    EXPECT_EQ(Mask(1, 0), "0000");
    EXPECT_EQ(LineMap(1), "000000220000");
    EXPECT_EQ(Mask(1, 3), "0004");
    page->btnRead->click();
    EXPECT_EQ(Checked(page, 3), QList<int> { 1 });
}
