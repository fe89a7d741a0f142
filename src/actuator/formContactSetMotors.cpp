// The motor table view of the assignment page: the grid's cell editors, the row buttons, the
// jog buttons and the motor verification.
#include "actuator/MotorVerification.h"
#include "actuator/SmiRequests.h"
#include "actuator/formContactSet.h"
#include "core/BaseRes.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/HexText.h"
#include "datapoints/ServiceExchange.h"
#include "datapoints/SmallTables.h"
#include "lns/Lns.h"
#include "platform/Geometry.h"
#include "platform/Timing.h"
#include "platformwidgets/Dialogs.h"
#include "platformwidgets/InputState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>

namespace actuator {

using actuator::SmiMotorSlot;
using actuator::SmiMotorTable;

namespace {

constexpr int kRows = actuator::MotorAssignment::kRows;
constexpr int kChannels = actuator::MotorAssignment::kChannels;
// Column 4 keeps at most this many characters of a motor name; longer text is cut, not rejected.
constexpr int kMaxName = 30;

} // namespace

// The two cell editors and the row buttons are children of the grid's viewport, so visualRect and
// the viewport positions place them directly over cells. Both editors start hidden and only
// EnterCell shows them. The filter on txtIdInput routes its Enter and page keys through
// eventFilter, while the four tool buttons belong to the page itself.
void formContactSet::CreateMotorTools()
{
    txtIdInput = new QLineEdit(flgMotoManagement->viewport());
    txtIdInput->setObjectName(QStringLiteral("txtIdInput"));
    txtIdInput->hide();
    txtIdInput->installEventFilter(this);
    cboManufacturer = new QComboBox(flgMotoManagement->viewport());
    cboManufacturer->setObjectName(QStringLiteral("cboManufacturer"));
    cboManufacturer->hide();
    // Picking an entry commits at once: leaving and re-entering the same cell stores the
    // manufacturer through LeaveCell and reopens the combo on the stored code.
    connect(cboManufacturer, &QComboBox::activated, this, [this] {
        const int row = flgMotoManagement->currentRow(),
                  column = flgMotoManagement->currentColumn();
        flgMotoManagement_LeaveCell(row, column);
        flgMotoManagement_EnterCell(row, column);
    });
    // Each move commits the cell left before the new cell opens; the first selection, with a
    // previous row or column of -1, commits nothing.
    connect(flgMotoManagement, &QTableWidget::currentCellChanged, this,
        [this](int row, int column, int previousRow, int previousColumn) {
            if (previousRow >= 0 && previousColumn >= 0)
                flgMotoManagement_LeaveCell(previousRow, previousColumn);
            flgMotoManagement_EnterCell(row, column);
        });
    // Button i serves grid row i, which is table slot i + 1 because slots count from 1.
    for (int i = 0; i < kRows; ++i) {
        cmdMotorInfo[i] = new QPushButton(QStringLiteral("i"), flgMotoManagement->viewport());
        cmdMotorInfo[i]->setObjectName(QStringLiteral("cmdMotorInfo(%1)").arg(i));
        connect(cmdMotorInfo[i], &QPushButton::clicked, this, [this, i] { cmdMotorInfo_Click(i); });
        cmdMotorDelete[i] = new QPushButton(QStringLiteral("X"), flgMotoManagement->viewport());
        cmdMotorDelete[i]->setObjectName(QStringLiteral("cmdMotorDelete(%1)").arg(i));
        connect(
            cmdMotorDelete[i], &QPushButton::clicked, this, [this, i] { cmdMotorDelete_Click(i); });
    }
    const auto button = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    cmdVerifyData = button("cmdVerifyData");
    cmdDown = button("cmdDown");
    cmdUp = button("cmdUp");
    cmdStop = button("cmdStop");
    connect(cmdVerifyData, &QPushButton::clicked, this, &formContactSet::cmdVerifyData_Click);
    connect(cmdDown, &QPushButton::clicked, this, [this] { JogSelected(2); });
    connect(cmdUp, &QPushButton::clicked, this, [this] { JogSelected(3); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { JogSelected(4); });
}

// Over the right end of column 0 of each row, so the address stays readable.
void formContactSet::PlaceRowButtons()
{
    // Both buttons are squares as tall as row 0, so every row is taken to have that height. With
    // column 0 ending at viewport x 120 and rows 20 high, the info button covers x 80 to 100 and
    // the delete button 100 to 120. Positions come from the current scroll and column widths and
    // hold only until these change.
    const int size = flgMotoManagement->rowHeight(0);
    for (int i = 0; i < kRows; ++i) {
        const int right
            = flgMotoManagement->columnViewportPosition(0) + flgMotoManagement->columnWidth(0);
        const int top = flgMotoManagement->rowViewportPosition(i);
        cmdMotorInfo[i]->setGeometry(right - 2 * size, top, size, size);
        cmdMotorDelete[i]->setGeometry(right - size, top, size, size);
    }
}

// Info, jog and verification requests go to the device's object at position SharedInputs + 1 of
// its object list, looked up again from m_lmObj on every call.
datapoints::LonMarkObjectPtr formContactSet::ServiceObject() const
{
    return lns::DeviceOfObject(m_lmObj)->Interface()->lonmarkObjects()->Item(
        datapoints::DeviceLayout::SharedInputs + 1);
}

bool formContactSet::HideCellEditors()
{
    // Held across DoEvents, which may close and delete the page; a null pointer afterwards ends
    // the method with false.
    const QPointer<formContactSet> self(this);
    // Signals are blocked so the move to column 0 neither commits the open editor through
    // LeaveCell nor opens another one.
    flgMotoManagement->blockSignals(true);
    flgMotoManagement->setCurrentCell(flgMotoManagement->currentRow(), 0);
    flgMotoManagement->blockSignals(false);
    platform::DoEvents();
    if (!self)
        return false;
    GridTakesFocus();
    cboManufacturer->hide();
    txtIdInput->hide();
    platform::DoEvents();
    return bool(self);
}

void formContactSet::flgMotoManagement_EnterCell(int row, int column)
{
    // No editor opens while m_busy is set (a verification run), on row -1, or while the motor
    // table is unreadable.
    if (m_busy || row < 0 || !m_table)
        return;
    QTableWidgetItem *item = flgMotoManagement->item(row, column);
    const QRect cell
        = flgMotoManagement->visualRect(flgMotoManagement->model()->index(row, column));
    // Column 0 holds the address and gets no editor; columns 1, 3 and 4 share the one line edit,
    // and column 2 uses the combo.
    const bool text = column == 1 || column == 3 || column == 4;
    // The new editor takes the focus before the other hides: a focused editor that hides hands
    // the focus on, and the grid takes that as Tab and moves to the next cell.
    if (text) {
        txtIdInput->setGeometry(cell);
        txtIdInput->setEnabled(true);
        txtIdInput->setText(item ? item->text() : QString());
        txtIdInput->show();
        txtIdInput->setFocus();
        txtIdInput->selectAll();
    } else if (column == 2) {
        cboManufacturer->setGeometry(cell.adjusted(0, 0, 0, 4));
        cboManufacturer->setEnabled(true);
        // The combo index is the slot's manufacturer code; a code of -1 leaves the combo with no
        // selection.
        cboManufacturer->setCurrentIndex(m_table->slot(row + 1).manufacturerCode);
        cboManufacturer->show();
        cboManufacturer->setFocus();
    } else {
        GridTakesFocus();
    }
    // These lines hide whichever editor the cell does not use, only after the new one holds the
    // focus; for column 0 both go.
    txtIdInput->setVisible(text);
    cboManufacturer->setVisible(column == 2);
}

void formContactSet::GridTakesFocus()
{
    if (txtIdInput->hasFocus() || cboManufacturer->hasFocus())
        flgMotoManagement->setFocus();
}

void formContactSet::flgMotoManagement_LeaveCell(int row, int column)
{
    // Column 0, rows outside 0 to kRows - 1 and an unreadable table commit nothing. Every rejected
    // or unchanged value returns before MotorTableEdited.
    if (row < 0 || row >= kRows || !m_table || column == 0)
        return;
    // A copy is edited and only MotorTableEdited takes it over, so an early return leaves m_table
    // untouched.
    SmiMotorTable table = *m_table;
    SmiMotorSlot &slot = table.slot(row + 1);
    const bool newSlot = slot.isFree();
    // The upper-cased text is written back into the editor, so the hex check and the cell shown
    // after Enter use the same form.
    if (column == 3)
        txtIdInput->setText(txtIdInput->text().toUpper());
    const QString t = txtIdInput->text();
    if (column == 1) {
        bool numeric = false;
        const double value = QLocale::system().toDouble(t, &numeric);
        const qint16 line = numeric ? qint16(std::nearbyint(value)) : qint16(0);
        if (line < 1 || line > 3 || line == slot.smiLine)
            return;
        slot.smiLine = line;
        // Giving a line also gives the slot its address, the row counted from 1, and fills a
        // missing manufacturer (-1 becomes 0) and an empty ID with eight zeros.
        slot.smiAddress = qint16(row + 1);
        if (slot.manufacturerCode == -1)
            slot.manufacturerCode = 0;
        if (slot.motorId.isEmpty())
            slot.motorId = QStringLiteral("00000000");
        MotorTableEdited(table, true);
        return;
    }
    if (column == 3) {
        bool ok = false;
        // Column 3 holds ten hex digits: two for the manufacturer code and eight for the motor ID.
        // "0A1234ABCD" gives code 10 and ID 1234ABCD; a leading "1F" (31) is above 15 and
        // rejected, as is the unchanged pair.
        const int code = t.left(2).toInt(&ok, 16);
        if (t.size() != 10 || !datapoints::IsHexString(t) || !ok || code > 15
            || (code == slot.manufacturerCode && t.mid(2) == slot.motorId))
            return;
        slot.manufacturerCode = qint16(code);
        slot.motorId = t.mid(2);
    } else if (column == 2) {
        const int code = cboManufacturer->currentIndex();
        if (code < 0 || code > 15 || code == slot.manufacturerCode)
            return;
        slot.manufacturerCode = qint16(code);
    } else if (column == 4) {
        // A name holding "//" is rejected. The comparison uses the cut text, so typing past
        // kMaxName characters is no change.
        if (t.contains(QStringLiteral("//")) || t.left(kMaxName) == slot.motorName)
            return;
        slot.motorName = t.left(kMaxName);
    }
    if (newSlot) {
        slot.smiAddress = qint16(row + 1);
        slot.smiLine = 1;
        if (column != 3)
            slot.motorId = QStringLiteral("00000000");
    }
    // Only a new slot changes what the channels drive; other edits keep the pending marks.
    MotorTableEdited(table, newSlot);
}

bool formContactSet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != txtIdInput || event->type() != QEvent::KeyPress)
        return pages::PageSkeleton::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const int row = flgMotoManagement->currentRow(), column = flgMotoManagement->currentColumn();
    // Enter commits the cell and reopens it, so the editor shows the stored form, such as the
    // upper-cased ID or the cut name.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        flgMotoManagement_LeaveCell(row, column);
        flgMotoManagement_EnterCell(row, column);
        return true;
    }
    if (key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
        // Page keys move one row in the same column, kept within the grid; the resulting
        // currentCellChanged commits the cell left.
        flgMotoManagement->setCurrentCell(
            std::clamp(row + (key == Qt::Key_PageDown ? 1 : -1), 0, kRows - 1), column);
        return true;
    }
    return false;
}

void formContactSet::cmdMotorDelete_Click(int index)
{
    if (!m_table
        || platformwidgets::MsgBox(
               core::GetResString(381), platformwidgets::vbYesNo | platformwidgets::vbQuestion)
            != platformwidgets::vbYes)
        return;
    const SmiMotorTable tableBefore = *m_table;
    SmiMotorTable table = tableBefore;
    table.slot(index + 1) = SmiMotorSlot();
    const actuator::MotorAssignment before = m_assignment;
    m_assignment.ClearRow(index, table);
    MotorTableEdited(table, true);
    // Runs last, comparing against the copies taken before ClearRow and before the table changed.
    MarkEditedChannels(before, tableBefore);
}

void formContactSet::cmdMotorInfo_Click(int index)
{
    if (!m_table)
        return;
    const SmiMotorSlot &slot = m_table->slot(index + 1);
    const actuator::MotorInformation request { 0x10, actuator::SmiLineMask(slot.smiLine),
        slot.smiAddress };
    const datapoints::ServiceReply reply = datapoints::ExchangeServiceRequest(
        ServiceObject(), actuator::Encode(request), { 400, 100 });
    // A failed exchange is shown on the status line and still ends in the message box below, with
    // a fallback text as its findings.
    if (!reply.ok()) {
        DisplayStatusText(reply.text);
        ShowStatusError(true);
    }
    const QString findings = reply.ok() ? actuator::MotorInformationFindings(
                                 actuator::SmiReply::Decode(reply.bytes, request.transaction))
                                        : core::GetResString(458);
    platformwidgets::MsgBox(
        core::GetResString(465, { QStringLiteral("%1"), QString::number(index + 1) })
            + QStringLiteral(": ") + findings,
        platformwidgets::vbInformation);
}

void formContactSet::JogSelected(int direction)
{
    // With unsaved changes the page is read again and nothing moves; the user has to click once
    // more.
    if (HasChangedItems()) {
        btnRead_Click();
        return;
    }
    try {
        const auto device = lns::DeviceOfObject(m_lmObj);
        // The channels take an SNVT_setting: function 2 down, 3 up, 4 stop.
        const QString setting = QStringLiteral("0%1FF7FFF").arg(direction);
        datapoints::DisplayedNvItems io;
        // Each checked column selector c gets the setting on nviSetpointPos_<c + 1>, so column 0
        // writes nviSetpointPos_1.
        for (int c = 0; c < kChannels; ++c)
            if (Check3[c]->isChecked())
                io.WriteNvAsRawHex(device->Interface()->NetworkVariables()->Item(
                                       QStringLiteral("nviSetpointPos_%1").arg(c + 1)),
                    datapoints::HexToTabList(setting));
        const auto motorDirection = direction == 2 ? actuator::JogDirection::Down
            : direction == 3                       ? actuator::JogDirection::Up
                                                   : actuator::JogDirection::Stop;
        // Each checked row selector sends one motor jog on the line of slot i + 1 with address i +
        // 1; without a table none is sent. A failed request is reported and the loop goes on,
        // while an exception from a channel write above skips every motor jog.
        for (int i = 0; i < kRows && m_table; ++i)
            if (Check1[i]->isChecked()) {
                const datapoints::ServiceReply sent
                    = datapoints::SendServiceRequest(ServiceObject(),
                        actuator::Encode(actuator::MotorJog { 0x02,
                            actuator::SmiLineMask(m_table->slot(i + 1).smiLine), i + 1,
                            motorDirection }));
                if (!sent.ok()) {
                    DisplayStatusText(sent.text);
                    ShowStatusError(true);
                }
            }
    } catch (const std::exception &) {
        // The NV layer has told the user about a failed write.
    }
}

void formContactSet::cmdVerifyData_Click()
{
    // m_verifying keeps a second click, let in by the events the run pumps, from starting another
    // run on the same page.
    if (m_verifying || !m_table)
        return;
    QPointer<formContactSet> self(this);
    // Asked before the run starts, so a device that cannot be found leaves the page as it was.
    const QString device = lns::DeviceOfObject(m_lmObj)->Name();
    m_verifying = true;
    cmdVerifyData->setText(core::GetResString(455));
    // The run takes seconds: the status line says what runs (not what the last write did).
    DisplayStatusText(core::GetResString(1436, { QStringLiteral("%1"), device }));
    // A false result means the page is gone and nothing of it may be touched.
    if (!HideCellEditors())
        return;
    m_busy = true;
    actuator::SmiLink link;
    const datapoints::LonMarkObjectPtr service = ServiceObject();
    // The service object is captured once, so each request of the run goes to the same object.
    link.exchange = [service](const QByteArray &request) {
        return datapoints::ExchangeServiceRequest(service, request);
    };
    link.pumpEvents = [] { platform::DoEvents(); };
    // A closed page ends the run as Esc does.
    link.aborted = [self] {
        platform::DoEvents();
        return !self || platformwidgets::GetAsyncKeyState(platformwidgets::VK_ESCAPE) != 0;
    };
    // A motor is stored before it gets an address: no interruption leaves it unknown.
    link.storeSlot = [service](int slot, const SmiMotorSlot &content) {
        // An empty text means the slot was stored; any other text is the failure to report.
        return actuator::StoreSmiMotorSlot(service, slot, content) ? core::GetResString(451)
                                                                   : QString();
    };
    // The bar moves by the motors done; it fills when the run ends.
    SetStatusProgressRange(0, qint16(SmiMotorTable::kSlots + 1));
    DisplayStatusProgress(0);
    link.progress = [self](int done) {
        if (self)
            self->DisplayStatusProgress(qint16(done));
    };
    // The run works on a copy; the tables it finds reach the page only through tableChanged, as
    // edits that change the assignment.
    SmiMotorTable table = *m_table;
    actuator::VerificationHooks hooks;
    hooks.tableChanged = [self](const SmiMotorTable &found) {
        if (self)
            self->MotorTableEdited(found, true);
    };
    // Behind the report and after it, the status line says what ended the run.
    hooks.failed = [self](const QString &text) {
        if (!self)
            return;
        self->DisplayStatusText(text);
        self->ShowStatusError(true);
    };
    const actuator::SmiRunEnd end = actuator::VerifyMotors(link, device, table, hooks);
    // A page closed during the run is left alone, m_busy and m_verifying included.
    if (!self)
        return;
    cmdVerifyData->setText(core::GetResString(137));
    if (end == actuator::SmiRunEnd::Done) {
        DisplayStatusProgress(qint16(SmiMotorTable::kSlots + 1));
        // The run tells its findings in its messages; the line no longer says it runs.
        DisplayStatusText(core::GetResString(903));
    }
    m_busy = false;
    m_verifying = false;
}

} // namespace actuator
