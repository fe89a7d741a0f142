/*
 * Runs the motor assignment page of a whole actuator device: a matrix of motor rows against
 * channels, and a table of the motors stored with the device. The matrix edits a MotorAssignment
 * whose line map, motor mask and reference motor are items 4, 5 and 6. The line map lives in one
 * shared block and is indexed by channel, while the other two live in each channel object and are
 * addressed through m_channelIndex during a read or a send. The motor table is read and stored on
 * its own, and its edits reach the matrix through MotorTableEdited. m_channelEdited records which
 * channels differ from what was read, so a write sends only those, and whatever fails stays
 * pending.
 */
#include "actuator/formContactSet.h"

#include "actuator/ActuatorItems.h"
#include "actuator/MotorMatrix.h"
#include "actuator/SettleLayouts.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/SmallTables.h"
#include "lns/Lns.h"
#include "platform/Geometry.h"
#include "platform/VbError.h"
#include "platformwidgets/Dialogs.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

namespace actuator {

using actuator::MotorAssignment;
using actuator::SmiMotorTable;
using actuator::SmiTableError;

namespace {

// Handed to LoadPage by Load; QPointer turns null once the page is destroyed.
QPointer<formContactSet> gContactSet;

constexpr int kRows = MotorAssignment::kRows;
constexpr int kChannels = MotorAssignment::kChannels;
// Items of the device's LonMark objects: the block of type 20016, then the six channels.
constexpr int kLineMapObject = datapoints::DeviceLayout::SharedInputs + 1;
constexpr int kFirstChannelObject = datapoints::DeviceLayout::FirstActuator + 1;
// Tag put on a row selector whose motor slot is incomplete, alongside disabling it.
const QString kDisabled = QStringLiteral("Disabled");

// The least height of a matrix row and of a motor table row; twips.
constexpr int kRowHeight = 300;

// The items are keyed by their number as text, so item 4 is looked up as "4".
QString ItemKey(int item)
{
    return QString::number(item);
}

// Why the motor table cannot be read or stored, for the user.
QString TableErrorText(const SmiTableError &error)
{
    // Number and range faults name the slot and the faulty detail as %1 and %2 of their message; a
    // fault without its own message shows its detail as it stands.
    switch (error.fault) {
    case SmiTableError::SlotTextLength:
        return core::GetResString(1353);
    case SmiTableError::NumberField:
        return core::GetResString(1354,
            { QStringLiteral("%1"), QString::number(error.slot), QStringLiteral("%2"),
                error.detail });
    case SmiTableError::MotorIdLength:
    case SmiTableError::NumberRange:
    case SmiTableError::NameDelimiter:
        return core::GetResString(1355,
            { QStringLiteral("%1"), QString::number(error.slot), QStringLiteral("%2"),
                error.detail });
    case SmiTableError::NotRead:
        return core::GetResString(1356);
    default:
        return error.detail;
    }
}

} // namespace

formContactSet::formContactSet()
    : pages::PageSkeleton(QStringLiteral("formContactSet"))
{
    cmdConfigureMotors = new QPushButton(this);
    cmdConfigureMotors->setObjectName(QStringLiteral("cmdConfigureMotors"));
    cmdManageMotors = new QPushButton(this);
    cmdManageMotors->setObjectName(QStringLiteral("cmdManageMotors"));
    connect(cmdConfigureMotors, &QPushButton::clicked, this, [this] { ShowView(true); });
    connect(cmdManageMotors, &QPushButton::clicked, this, [this] { ShowView(false); });

    fraConfigureMotors = new QFrame(this);
    fraConfigureMotors->setObjectName(QStringLiteral("fraConfigureMotors"));
    fraConfigureMotors->setFrameShape(QFrame::Box);
    // The matrix is given m_assignment; the page repaints it after each change it makes.
    matrix = new MotorMatrix(m_assignment, fraConfigureMotors);
    matrix->setObjectName(QStringLiteral("chkA"));
    connect(matrix, &MotorMatrix::CellClicked, this, &formContactSet::MatrixCell_Click);
    connect(
        matrix, &MotorMatrix::ReferenceMenuRequested, this, &formContactSet::ShowMatrixCellMenu);
    // The column selectors above the cells, the row selectors left of them; FitMatrix gives
    // the columns and rows their common sizes, so each selector stands at its cells.
    auto *cells = new QGridLayout(fraConfigureMotors);
    // With no spacing, the selectors' fixed sizes from FitMatrix add up exactly to the matrix's
    // size.
    cells->setHorizontalSpacing(0);
    cells->setVerticalSpacing(0);
    cells->addWidget(matrix, 1, 1, kRows, kChannels);
    for (int c = 0; c < kChannels; ++c) {
        Check3[c] = new QCheckBox(fraConfigureMotors);
        Check3[c]->setObjectName(QStringLiteral("Check3(%1)").arg(c));
        cells->addWidget(Check3[c], 0, 1 + c);
        // After the click, every selector is reset from m_selectors, not only the one clicked.
        connect(Check3[c], &QCheckBox::clicked, this, [this, c](bool on) {
            m_selectors.SetColumn(c, on);
            SyncSelectors();
        });
    }
    for (int r = 0; r < kRows; ++r) {
        Check1[r] = new QCheckBox(QString::number(r + 1), fraConfigureMotors);
        Check1[r]->setObjectName(QStringLiteral("Check1(%1)").arg(r));
        cells->addWidget(Check1[r], 1 + r, 0);
        connect(Check1[r], &QCheckBox::clicked, this, [this, r](bool on) {
            m_selectors.SetRow(r, on);
            SyncSelectors();
        });
    }
    // The empty column and row after the cells take the spare room, so the matrix stays at the top
    // left.
    cells->setColumnStretch(kChannels + 1, 1);
    cells->setRowStretch(kRows + 1, 1);
    FitMatrix();

    flgMotoManagement = new QTableWidget(kRows, 5, this);
    flgMotoManagement->setObjectName(QStringLiteral("flgMotoManagement"));
    flgMotoManagement->setEditTriggers(QAbstractItemView::NoEditTriggers);
    flgMotoManagement->verticalHeader()->hide();
    // Twelve rows of one line each fit without scrolling.
    flgMotoManagement->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    flgMotoManagement->verticalHeader()->setDefaultSectionSize(
        platform::TwipsToPixels(kRowHeight) + 1);
    flgMotoManagement->setWordWrap(false);
    flgMotoManagement->horizontalHeader()->setStretchLastSection(true);
    // The assignment view shows first; ShowView swaps the two views.
    flgMotoManagement->hide();

    lblTableState = new QLabel(this);
    lblTableState->setObjectName(QStringLiteral("lblTableState"));
    lblTableState->setWordWrap(true);
    lblTableState->setStyleSheet(QStringLiteral("color: #c00000"));
    lblTableState->hide();

    // Runs before the tool row below, which adds cmdDown, cmdUp, cmdStop and cmdVerifyData to the
    // layout.
    CreateMotorTools();

    // The view buttons, the motor tools, then one of the two views; what does not fit scrolls.
    QGridLayout *body = Body();
    auto *views = new QHBoxLayout;
    views->addWidget(cmdConfigureMotors);
    views->addWidget(cmdManageMotors);
    views->addStretch(1);
    body->addLayout(views, 0, 0);
    // The jog buttons first: the verification's long caption ("press Escape ...") then moves
    // none of them, and Stop stays where the user finds it.
    auto *tools = new QHBoxLayout;
    for (QPushButton *b : { cmdDown, cmdUp, cmdStop, cmdVerifyData })
        tools->addWidget(b);
    tools->addStretch(1);
    body->addLayout(tools, 1, 0);
    // Both views share one cell; ShowView keeps only one of them visible.
    body->addWidget(fraConfigureMotors, 2, 0, Qt::AlignLeft | Qt::AlignTop);
    body->addWidget(flgMotoManagement, 2, 0, Qt::AlignLeft | Qt::AlignTop);
    body->addWidget(lblTableState, 3, 0);

    menpopup = new QMenu(this);
    menpopup->setObjectName(QStringLiteral("menpopup"));
    menPopReference = menpopup->addAction(QString());
    menPopReference->setObjectName(QStringLiteral("menPopReference"));
    menPopReference->setCheckable(true);
    connect(menPopReference, &QAction::triggered, this, &formContactSet::menPopReference_Click);
}

formContactSet *formContactSet::Load()
{
    return LoadPage(gContactSet);
}

void formContactSet::Form_Load()
{
    pages::PageSkeleton::Form_Load();
    cmdConfigureMotors->setText(core::GetResString(440) + QStringLiteral("..."));
    cmdManageMotors->setText(core::GetResString(489) + QStringLiteral("..."));
    menPopReference->setText(core::GetResString(1352));
    cmdVerifyData->setText(core::GetResString(137));
    cmdDown->setText(core::GetResString(1336));
    cmdUp->setText(core::GetResString(1337));
    cmdStop->setText(core::GetResString(1338));
    // InitMotorGrid sizes the columns from the header captions and the filled manufacturer list,
    // so it has to follow the texts set here.
    InitMotorGrid();
}

datapoints::LonMarkObjectPtr formContactSet::DeviceObject(int item) const
{
    return lns::DeviceOfObject(m_lmObj)->Interface()->lonmarkObjects()->Item(item);
}

// ---- entry, read ----

void formContactSet::ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead)
{
    OpenPage(lmObj, bWrite, bRead, 440);
}

void formContactSet::ShowHeader(int headerTextId)
{
    // The page is the device's: its name, not the object's.
    QFont bold = lblAll->font();
    bold.setBold(true);
    lblAll->setFont(bold);
    lblAll->setText(
        lns::DeviceOfObject(m_lmObj)->Name() + u'\\' + core::GetResString(headerTextId));
}

void formContactSet::PrepareEntry()
{
    // Each channel selector shows its channel object's name in full as its tool tip, and as
    // ChannelSelectorCaption makes it as its text; the new captions change the widths, so
    // FitMatrix runs after.
    for (int c = 0; c < kChannels; ++c) {
        const QString name = DeviceObject(kFirstChannelObject + c)->Name();
        Check3[c]->setToolTip(name);
        Check3[c]->setText(actuator::ChannelSelectorCaption(name));
    }
    FitMatrix();
    // The flag is cleared again here because FinishEntry's reset does not cover a change made
    // between the two.
    m_motorTableChanged = false; // what an earlier opening left is not this one's
}

void formContactSet::FinishEntry()
{
    m_motorTableChanged = false;
}

void formContactSet::SettleEntry()
{
    SettleLayouts(); // the sizes set while it opened, before the user sees it
}

void formContactSet::DefineItems()
{
    // Starts empty, so defining the items again does not add them twice.
    CpItems().RemoveAll();
    for (const actuator::CpItemDef &def : actuator::kMotorAssignmentItems)
        CpItems().Add(QLatin1String(def.key), def.byteLength, def.dimension, def.typeIndex,
            QString(), QLatin1String(def.defaultRaw), datapoints::DisplayedCpItem::OwnerObject, -1,
            QLatin1String(def.key));
}

void formContactSet::ClearCpItemNames()
{
    // Clears every name, so AttachNames for the next object starts from nothing and no item keeps
    // a name from the object handled before.
    for (const auto &item : CpItems())
        item->SetName(QString());
}

void formContactSet::SetAssignmentItemsChanged(bool changed)
{
    // Items 4 to 6 are the line map, the motor mask and the reference motor; all three are flagged
    // together.
    for (int item = 4; item <= 6; ++item)
        CpItems().Item(ItemKey(item))->SetChanged(changed);
}

void formContactSet::btnRead_Click()
{
    // A grid editor that cannot be closed stops the read before anything changes.
    if (!HideCellEditors())
        return;
    SetWriteEnabled(false);
    btnRead->setEnabled(false);
    btnReset->setEnabled(false);
    // The collection reports failed reads; the page shows what it has.
    Guard("read", [&] {
        // One question for the whole read, not one per block. A Yes whose write failed keeps
        // the changes and reads nothing; a No drops them.
        if (CustomQueryUnload(4)) {
            SetAssignmentItemsChanged(false);
            m_motorTableChanged = false;
            m_channelEdited = {};
            // The shared block is read first, then each channel object. m_channelIndex is the
            // object's channel index, clamped to 0 for an object before the first channel, and
            // DisplayValue files items 5 and 6 under it.
            for (int k = kLineMapObject; k < kFirstChannelObject + kChannels; ++k) {
                const datapoints::LonMarkObjectPtr object = DeviceObject(k);
                m_channelIndex = qint16(qMax(0, k - kFirstChannelObject));
                ClearCpItemNames();
                CpItems().AttachNames(object);
                CpItems().ReadCpItems(*this, object);
            }
            m_channelIndex = 0;
            ReadMotorTable();
        }
    });
    // Reset after the guard as well, since a throw inside it skips the reset above.
    m_channelIndex = 0;
    FillMotorGrid();
    matrix->update();
    // Write stays on only for what a failed write left pending.
    SetWriteEnabled(m_write && HasChangedItems());
    btnRead->setEnabled(m_read);
    btnReset->setEnabled(m_write);
}

void formContactSet::ReadMotorTable()
{
    SmiTableError error;
    // A failed read leaves m_table empty, so the grid and the matrix then work from an empty
    // table.
    m_table = actuator::ReadSmiMotorTable(m_lmObj, &error);
    if (m_table) {
        ShowTableState(QString());
        return;
    }
    // Nothing of a broken record is shown, nor kept from the device shown before.
    ShowTableState(core::GetResString(1350,
        { QStringLiteral("%1"), lns::DeviceOfObject(m_lmObj)->Name(), QStringLiteral("%2"),
            TableErrorText(error) }));
}

void formContactSet::ShowTableState(const QString &text)
{
    lblTableState->setText(text);
    // Empty text hides the label but leaves the status line as it was.
    lblTableState->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        DisplayStatusText(text);
        ShowStatusError(true);
    }
}

void formContactSet::DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement)
{
    bool ok = true;
    switch (iItem) {
    case 4:
        // For the line map the element is the channel; an element outside 0 to kChannels - 1
        // counts as a mismatch.
        ok = iElement >= 0 && iElement < kChannels && m_assignment.ShowLineMap(iElement, strValue);
        break;
    case 5:
        ok = m_assignment.ShowMotorMask(m_channelIndex, strValue);
        break;
    case 6:
        ok = m_assignment.ShowReferenceMotor(m_channelIndex, strValue);
        break;
    default:
        return;
    }
    // A value the assignment cannot take is raised as a type mismatch, error 13.
    if (!ok)
        throw platform::VbError(13, QStringLiteral("Type mismatch: \"%1\"").arg(strValue));
    // A value shown from the device replaces what was edited, so nothing counts as changed
    // afterwards.
    SetAssignmentItemsChanged(false);
    m_motorTableChanged = false;
}

QString formContactSet::GetDisplayedValueAsHex(qint16 iItem, qint16 iElement)
{
    switch (iItem) {
    case 4:
        // An element out of range gives an empty string, as do items this page does not handle.
        return iElement >= 0 && iElement < kChannels ? m_assignment.LineMapHex(iElement)
                                                     : QString();
    case 5:
        return m_assignment.MotorMaskHex(m_channelIndex);
    case 6:
        return m_assignment.ReferenceMotorHex(m_channelIndex);
    default:
        return {};
    }
}

// ---- the matrix and the selectors ----

void formContactSet::MarkEditedChannels(MotorAssignment before, const SmiMotorTable &tableBefore)
{
    // The copy's item values are first rebuilt from the table it was paired with, then each
    // channel is compared by the hex of its three items. For example, a toggle that changes only
    // channel 2's motor mask marks channel 2 alone. Earlier marks stay until a read or a write
    // resets them.
    before.MatrixToCpValues(tableBefore);
    for (int c = 0; c < kChannels; ++c)
        m_channelEdited[c] = m_channelEdited[c]
            || before.LineMapHex(c) != m_assignment.LineMapHex(c)
            || before.MotorMaskHex(c) != m_assignment.MotorMaskHex(c)
            || before.ReferenceMotorHex(c) != m_assignment.ReferenceMotorHex(c);
}

void formContactSet::MatrixCell_Click(int row, int channel)
{
    const MotorAssignment before = m_assignment;
    // Without a read table, an empty table is used.
    m_assignment.ToggleCell(row, channel, m_table.value_or(SmiMotorTable()));
    MarkEditedChannels(before, m_table.value_or(SmiMotorTable()));
    SetWriteEnabled(m_write);
    // All three items are flagged, but WriteChanges sends them only to the channels marked in
    // m_channelEdited.
    SetAssignmentItemsChanged(true);
    matrix->update();
}

void formContactSet::ShowMatrixCellMenu(int row, int channel, const QPoint &globalPos)
{
    // An unchecked cell has no reference to choose; nothing changes, so nothing is marked.
    if (!m_assignment.checked(row, channel))
        return;
    // Kept for menPopReference_Click, because popup returns before the user chooses.
    m_menuRow = row;
    m_menuChannel = channel;
    menPopReference->setChecked(m_assignment.isReference(row, channel));
    menpopup->popup(globalPos);
}

void formContactSet::menPopReference_Click()
{
    const MotorAssignment before = m_assignment;
    // ToggleReference reports whether anything changed, and only then are channels and items
    // marked; the matrix is repainted either way.
    if (m_assignment.ToggleReference(m_menuRow, m_menuChannel, m_table.value_or(SmiMotorTable()))) {
        MarkEditedChannels(before, m_table.value_or(SmiMotorTable()));
        SetWriteEnabled(m_write);
        SetAssignmentItemsChanged(true);
    }
    matrix->update();
}

void formContactSet::SyncSelectors()
{
    for (int r = 0; r < kRows; ++r)
        Check1[r]->setChecked(m_selectors.row(r));
    for (int c = 0; c < kChannels; ++c)
        Check3[c]->setChecked(m_selectors.column(c));
}

// Every column as wide as the widest channel caption, every row as high as a selector, so the
// cells keep their selectors' places.
void formContactSet::FitMatrix()
{
    // Each column is at least 600 twips wide and at least 4 px wider than the widest caption. For
    // example, if 600 twips come to 40 px and the widest caption is 70 px, each column gets 74 px
    // and the matrix gets kChannels times that.
    int columnWidth = platform::TwipsToPixels(600);
    for (QCheckBox *selector : Check3)
        columnWidth = qMax(columnWidth, selector->sizeHint().width() + 4);
    int rowHeight = platform::TwipsToPixels(kRowHeight);
    for (QCheckBox *selector : Check1)
        rowHeight = qMax(rowHeight, selector->sizeHint().height());
    for (QCheckBox *selector : Check3)
        selector->setFixedWidth(columnWidth);
    for (QCheckBox *selector : Check1)
        selector->setFixedHeight(rowHeight);
    matrix->setFixedSize(kChannels * columnWidth, kRows * rowHeight);
}

// ---- the motor table ----

void formContactSet::InitMotorGrid()
{
    // Least column widths in twips for address, line, manufacturer, ID and name, the order of the
    // cells FillMotorGrid writes.
    static const int widths[] = { 1100, 900, 2150, 1500, 4000 };
    cboManufacturer->clear();
    // Codes 0 to 15 are added in order, so each code's entry sits at its own index.
    for (int code = 0; code <= 15; ++code)
        cboManufacturer->addItem(datapoints::GetMotorManufacturerName(code));
    flgMotoManagement->clearContents();
    for (int c = 0; c < 5; ++c) {
        flgMotoManagement->setHorizontalHeaderItem(
            c, new QTableWidgetItem(core::GetResString(483 + c)));
        int width = qMax(platform::TwipsToPixels(widths[c]),
            flgMotoManagement->horizontalHeader()->sectionSizeHint(c));
        if (c == 2) // every maker's whole name, in the cell and in its editor
            width = qMax(width, cboManufacturer->sizeHint().width());
        flgMotoManagement->setColumnWidth(c, width);
    }
    // The whole table at once; the page scrolls when it does not fit.
    int tableWidth = 2 * flgMotoManagement->frameWidth();
    for (int c = 0; c < 5; ++c)
        tableWidth += flgMotoManagement->columnWidth(c);
    flgMotoManagement->setFixedSize(tableWidth,
        flgMotoManagement->horizontalHeader()->sizeHint().height()
            + flgMotoManagement->verticalHeader()->length() + 2 * flgMotoManagement->frameWidth());
    PlaceRowButtons();
}

void formContactSet::FillMotorGrid()
{
    // A slot field of -1 is empty and shows as a blank cell.
    const SmiMotorTable table = m_table.value_or(SmiMotorTable());
    for (int i = 0; i < kRows; ++i) {
        const actuator::SmiMotorSlot &slot = table.slot(i + 1);
        const auto number
            = [](qint16 value) { return value == -1 ? QString() : QString::number(value); };
        QString idText = slot.motorId;
        // The ID cell starts with the manufacturer's low byte as two upper-case hex digits; for
        // example, code 10 with motor ID "123" gives "0A123".
        if (slot.manufacturerCode != -1)
            idText.prepend(QStringLiteral("%1")
                               .arg(slot.manufacturerCode & 0xFF, 2, 16, QLatin1Char('0'))
                               .toUpper());
        const QString cells[] = { number(slot.smiAddress), number(slot.smiLine),
            slot.manufacturerCode == -1
                ? QString()
                : datapoints::GetMotorManufacturerName(slot.manufacturerCode),
            idText, slot.motorName };
        for (int c = 0; c < 5; ++c)
            flgMotoManagement->setItem(i, c, new QTableWidgetItem(cells[c]));

        // A row selector drives a motor, so it needs a complete slot.
        QString tip;
        // A slot is complete only with an address, a line, a manufacturer and an ID, and only then
        // can its row selector be ticked; the tip lists the fields in that order.
        bool complete = true;
        if (slot.smiAddress == -1)
            complete = false;
        else
            tip = core::GetResString(483) + u' ' + cells[0] + QStringLiteral(", ");
        if (slot.smiLine == -1) {
            complete = false;
            tip.clear();
        } else {
            tip += core::GetResString(484) + u' ' + cells[1] + QStringLiteral(", ");
        }
        if (slot.manufacturerCode == -1) {
            complete = false;
            tip.clear();
        } else {
            tip += core::GetResString(485) + u' ' + cells[2] + QStringLiteral(", ");
        }
        if (idText.isEmpty()) {
            complete = false;
            tip.clear();
        } else {
            tip += QStringLiteral("ID ") + idText;
        }
        if (!slot.motorName.isEmpty())
            tip += QStringLiteral(" ,") + core::GetResString(487) + QStringLiteral(": ")
                + slot.motorName;
        // Info and delete need only an address, and only while the address column is shown.
        const bool rowButtons = slot.smiAddress != -1 && !flgMotoManagement->isColumnHidden(0);
        cmdMotorInfo[i]->setEnabled(rowButtons);
        cmdMotorDelete[i]->setEnabled(rowButtons);
        Check1[i]->setEnabled(complete);
        Check1[i]->setProperty("tag", complete ? QString() : kDisabled);
        Check1[i]->setToolTip(tip);
    }
}

void formContactSet::MotorTableEdited(const SmiMotorTable &table, bool assignmentChanged)
{
    // The table before the edit is kept so the channels can be compared against it.
    const SmiMotorTable tableBefore = m_table.value_or(SmiMotorTable());
    m_table = table;
    ShowTableState(QString());
    FillMotorGrid();
    if (assignmentChanged) {
        const MotorAssignment before = m_assignment;
        // The assignment's item values are rebuilt from the new table only when the edit touched
        // the assignment, and the channels are then compared.
        m_assignment.MatrixToCpValues(table);
        MarkEditedChannels(before, tableBefore);
        SetAssignmentItemsChanged(true);
        matrix->update();
    }
    // The table counts as changed even when the assignment did not.
    m_motorTableChanged = true;
    SetWriteEnabled(m_write);
}

void formContactSet::ShowView(bool assignment)
{
    // Pending changes go through the read, whose close question saves or drops them before the
    // view changes.
    if (HasChangedItems())
        btnRead_Click();
    // Only the switch to the matrix needs the grid's editors closed.
    if (assignment && !HideCellEditors())
        return;
    fraConfigureMotors->setVisible(assignment);
    flgMotoManagement->setVisible(!assignment);
    PlaceRowButtons();
    (assignment ? static_cast<QWidget *>(fraConfigureMotors) : flgMotoManagement)->raise();
}

// ---- write and the close question ----

bool formContactSet::HasChangedItems() const
{
    // The motor table's edits count as well, so Write, the read's question and ShowView all see
    // them.
    return m_motorTableChanged || pages::PageSkeleton::HasChangedItems();
}

bool formContactSet::CustomQueryUnload(qint16 iButtons)
{
    // While WriteChanges runs, the question is skipped and answered as a go-ahead.
    if (m_writeInProgress)
        return true;
    return pages::PageSkeleton::CustomQueryUnload(iButtons);
}

bool formContactSet::SendItem(
    int item, int channelIndex, const datapoints::LonMarkObjectPtr &target)
{
    ClearCpItemNames();
    CpItems().AttachNames(target);
    // Only this item is flagged, since WriteChanges cleared the others, so the send carries one
    // item to one target; the line map passes the channel as its element and the others pass -1.
    CpItems().Item(ItemKey(item))->SetChanged(true);
    m_channelIndex = qint16(channelIndex);
    return CpItems().SendChangedCpItems(
        *this, m_lmObj, { target }, item == 4 ? qint16(channelIndex) : qint16(-1), true);
}

bool formContactSet::StoreMotorTable()
{
    const SmiTableError error = actuator::WriteSmiMotorTable(m_lmObj, m_table);
    // An error value that tests false means the table was stored.
    if (!error)
        return true;
    const QString text = core::GetResString(1351, { QStringLiteral("%1"), TableErrorText(error) });
    ShowTableState(text);
    platformwidgets::MsgBox(
        text, platformwidgets::vbCritical | platformwidgets::vbOKOnly, core::PlugInName());
    return false;
}

bool formContactSet::WriteChanges()
{
    if (!m_write)
        return false;
    // An entry still open in the grid is taken first, so Write loses nothing typed.
    if (!txtIdInput->isHidden() || !cboManufacturer->isHidden())
        flgMotoManagement_LeaveCell(
            flgMotoManagement->currentRow(), flgMotoManagement->currentColumn());
    if (!HideCellEditors())
        return false;
    m_writeInProgress = true;
    SetWriteEnabled(false);
    btnRead->setEnabled(false);
    btnReset->setEnabled(false);
    const QList<datapoints::LonMarkObjectPtr> targets = TickedTargets();
    // Indexed by item number; slots 0 to 3 stay unused.
    bool pending[7] = {};
    // The pending flags are taken and then cleared, so each send below sees only the item it
    // flags.
    for (int item = 4; item <= 6; ++item)
        pending[item] = CpItems().Item(ItemKey(item))->Changed();
    const bool tablePending = m_motorTableChanged;
    SetAssignmentItemsChanged(false);
    m_motorTableChanged = false;
    bool failed[7] = {};
    bool tableFailed = false;
    std::array<bool, kChannels> channelFailed {};
    const auto send = [&](int item, int c, const datapoints::LonMarkObjectPtr &target) {
        // Channels the user did not alter are skipped. After a toggle on channel 2 only, just
        // channel 2's line map element, motor mask and reference motor are sent.
        if (!m_channelEdited[c])
            return;
        const bool sent = SendItem(item, c, target);
        failed[item] = failed[item] || !sent;
        channelFailed[c] = channelFailed[c] || !sent;
    };
    const bool ran = Guard("write", [&] {
        const auto device = lns::DeviceOfObject(m_lmObj);
        // The target is always the page's own device; a list that says otherwise is pointed out.
        int ticked = 0;
        bool own = false;
        for (const datapoints::LonMarkObjectPtr &target : targets) {
            if (!target)
                continue;
            ++ticked;
            own = own || lns::DeviceOfObject(target)->Handle() == device->Handle();
        }
        // The message is shown, but the write still goes to the page's own device.
        if (ticked != 1 || !own)
            platformwidgets::MsgBox(
                core::GetResString(545, { QStringLiteral("%1"), device->Name() }),
                platformwidgets::vbCritical | platformwidgets::vbOKOnly);
        for (int item = 4; item <= 6; ++item)
            if (pending[item])
                for (int i = 0; i < kChannels; ++i)
                    send(item, i,
                        DeviceObject(item == 4 ? kLineMapObject : kFirstChannelObject + i));
        // The table names the motors the channels were just given: stored only when they were.
        if (tablePending)
            tableFailed = failed[4] || failed[5] || failed[6] || !StoreMotorTable();
        // A channel stays marked only if one of its sends failed.
        for (int c = 0; c < kChannels; ++c)
            m_channelEdited[c] = channelFailed[c];
    });
    // A throw in the guard counts as every pending part having failed, and m_channelEdited then
    // keeps its marks.
    if (!ran) {
        for (int item = 4; item <= 6; ++item)
            failed[item] = pending[item];
        tableFailed = tablePending;
    }
    // What failed stays pending, so Write and the close question still offer it.
    for (int item = 4; item <= 6; ++item)
        CpItems().Item(ItemKey(item))->SetChanged(failed[item]);
    m_motorTableChanged = tableFailed;
    // True only when nothing is left pending; Write stays on while something is.
    const bool ok = !HasChangedItems();
    SetWriteEnabled(ok ? false : m_write);
    btnRead->setEnabled(m_read);
    btnReset->setEnabled(m_write);
    m_writeInProgress = false;
    return ok;
}

} // namespace actuator
