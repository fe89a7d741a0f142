/*
 * Edits one slat-tracking table in a grid with two header rows above the data rows, through a
 * delegate that opens a SlatCellEditor per data cell and handles its keys itself. During a read,
 * DisplayValue decodes each element into m_read. btnRead_Click then copies m_read into the grid
 * texts. CommitEdit writes an editor's value into the selected rows of one column and marks CP
 * item 1 changed. On writing, GetDisplayedValueAsHex lays the grid texts over a copy of m_read.
 * m_busy keeps the selection handler out of changes the page makes itself.
 */
#include "sensor/formLNF1.h"

#include "core/BaseRes.h"
#include "core/IMainWindow.h"
#include "datapoints/SpinEdit.h"
#include "lns/Lns.h"
#include "sensor/SensorCodecs.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

namespace sensor {

namespace {

QPointer<formLNF1> gLnf;

constexpr int kBlockItem = 14; // the block of type 20016 in the device's LonMark objects
constexpr int kSpinWidth = 13; // pixels
const QColor kCellBack(255, 255, 200);

// Any object chosen maps to the same block: the object's device, then that device's LonMark object
// at kBlockItem.
datapoints::LonMarkObjectPtr BlockOfDevice(const datapoints::LonMarkObjectPtr &obj)
{
    return lns::DeviceOfObject(obj)->Interface()->lonmarkObjects()->Item(kBlockItem);
}

// The up-down's range also takes in the column's "no value" step when it lies outside low..high,
// so stepping can reach it.
qint32 SpinMin(int column)
{
    const auto r = SlatTrackingTable::ColumnRange(column);
    return std::min(r.low, r.invalidStep);
}

qint32 SpinMax(int column)
{
    const auto r = SlatTrackingTable::ColumnRange(column);
    return std::max(r.high, r.invalidStep);
}

} // namespace

// ---- the column editor ----

SlatCellEditor::SlatCellEditor(int column, QWidget *parent)
    : QLineEdit(parent)
    , spin(new datapoints::SpinUpDown(this))
    , m_column(column)
{
    // The up-down wraps, so stepping past either end of the range goes to the other end.
    spin->setObjectName(QStringLiteral("spin"));
    spin->SetMin(SpinMin(column));
    spin->SetMax(SpinMax(column));
    spin->SetIncrement(1);
    spin->SetWrap(true);
    // At least four characters, and never fewer than the "no value" text needs.
    setMaxLength(std::max<int>(int(core::gInvalidText().size()), 4));
    // The right margin keeps typed text from running under the up-down that resizeEvent places
    // there.
    setTextMargins(0, 0, kSpinWidth, 0);
    setAutoFillBackground(true);
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::textChanged, this, &SlatCellEditor::TextChanged);
    // The m_showing check keeps a value that ShowValue or TextChanged is setting from being shown
    // back into the text again.
    connect(spin, &datapoints::SpinUpDown::Change, this, [this] {
        if (!m_showing)
            ShowValue(spin->Value());
    });
}

void SlatCellEditor::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // Lays the up-down over the right margin kept free in the constructor, the full height of the
    // box.
    spin->setGeometry(width() - kSpinWidth, 0, kSpinWidth, height());
}

std::optional<qint32> SlatCellEditor::Value() const
{
    const auto r = SlatTrackingTable::ColumnRange(m_column);
    // A text outside low..high that is not the "no value" text gives nothing, which marks the text
    // as refused.
    return sensor::ReadEditorValue(text(), core::gInvalidText(), r.low, r.high, r.invalidStep);
}

void SlatCellEditor::Open(const QString &cellText)
{
    setText(cellText);
    // A cell whose text the column refuses opens showing the "no value" text, with the up-down at
    // that step.
    if (!Value())
        ShowValue(SlatTrackingTable::ColumnRange(m_column).invalidStep);
}

void SlatCellEditor::ShowValue(qint32 value)
{
    // The guard is set, so the textChanged raised by setText leaves the up-down alone. The last
    // call then recolours with the guard cleared.
    m_showing = true;
    spin->SetValue(value);
    setText(value == SlatTrackingTable::ColumnRange(m_column).invalidStep ? core::gInvalidText()
                                                                          : QString::number(value));
    m_showing = false;
    TextChanged();
}

void SlatCellEditor::TextChanged()
{
    const std::optional<qint32> v = Value();
    // Only a text the column takes moves the up-down, so after a refused text the up-down still
    // holds the last value taken. CommitEdit relies on this.
    if (v && !m_showing) {
        m_showing = true;
        spin->SetValue(*v);
        m_showing = false;
    }
    QPalette p = palette();
    // The normal colours come from the parent, because this editor's own palette may still hold
    // the error colours.
    const QPalette normal = parentWidget() ? parentWidget()->palette() : QPalette();
    p.setColor(QPalette::Base, v ? normal.color(QPalette::Base) : QColor(255, 0, 0));
    p.setColor(QPalette::Text, v ? normal.color(QPalette::Text) : QColor(255, 255, 255));
    setPalette(p);
}

bool SlatCellEditor::ShowsError() const
{
    return !Value();
}

void SlatCellEditor::Step(int direction)
{
    const qint32 v = spin->Value();
    if (direction > 0)
        spin->SetValue(v < spin->Max() ? v + 1 : spin->Min());
    else
        spin->SetValue(v > spin->Min() ? v - 1 : spin->Max());
}

// ---- the delegate ----

SlatGridDelegate::SlatGridDelegate(CommitFn commit, MoveFn move, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_commit(std::move(commit))
    , m_move(std::move(move))
{
}

QWidget *SlatGridDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *editor = new SlatCellEditor(index.column(), parent);
    editor->setObjectName(QStringLiteral("txtCell%1").arg(index.column()));
    return editor;
}

void SlatGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Every cell opens through Open, so an editor never starts on a text it cannot show as a
    // value.
    static_cast<SlatCellEditor *>(editor)->Open(index.data().toString());
}

void SlatGridDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The editor covers the cell exactly.
    editor->setGeometry(option.rect);
}

void SlatGridDelegate::Cancel(QWidget *editor)
{
    // With setModelData empty, closing alone leaves the cell as it was.
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool SlatGridDelegate::eventFilter(QObject *watched, QEvent *event)
{
    auto *editor = qobject_cast<SlatCellEditor *>(watched);
    if (!editor || event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(watched, event);
    // By key code, so a typed "&" or "(" is text, and each key is handled here once.
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        editor->Step(key->key() == Qt::Key_Up ? 1 : -1);
        // Returning true keeps the line edit and the view from handling the key as well.
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // A refused text is never committed; the cell takes the editor's last valid value.
        m_commit(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        m_move(key->key(), key->modifiers());
        return true;
    case Qt::Key_Escape:
        // Esc closes without calling m_commit, so the cell keeps its old text.
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
    default:
        return QStyledItemDelegate::eventFilter(watched, event);
    }
}

// ---- the page ----

formLNF1::formLNF1()
    : pages::PageSkeleton(QStringLiteral("formLNF1"))
    , flgSun(new QTableWidget(
          SlatTrackingTable::kRows + FixedRowCount, SlatTrackingTable::kColumns, this))
    , cmdLNFEinlesen(new QPushButton(this))
{
    flgSun->setObjectName(QStringLiteral("flgSun"));
    cmdLNFEinlesen->setObjectName(QStringLiteral("cmdLNFEinlesen"));
    cmdLNFEinlesen->setProperty("tag", QStringLiteral("1165"));
    Body()->addWidget(flgSun, 0, 0);
    // The read-file button goes in at position 3 of the page's button row.
    ButtonRow()->insertWidget(3, cmdLNFEinlesen);
    // The grid shows all its cells; the page scrolls when it has less room.
    flgSun->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    flgSun->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    flgSun->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_delegate = new SlatGridDelegate([this](SlatCellEditor *e) { CommitEdit(e); },
        [this](int key, Qt::KeyboardModifiers modifiers) { MoveOn(key, modifiers); }, this);
    flgSun->setItemDelegate(m_delegate);
    flgSun->horizontalHeader()->hide();
    flgSun->verticalHeader()->hide();
    flgSun->setSelectionMode(QAbstractItemView::ExtendedSelection);
    flgSun->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    // Enter and Tab reach this page's eventFilter while no editor is open; with an editor open,
    // the delegate takes them.
    flgSun->installEventFilter(this);
    // Keeps a selection in one column, the only column CommitEdit writes to.
    connect(flgSun->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { KeepSelectionInColumn(); });
    // Scrolling drops an edit not committed.
    for (QScrollBar *bar : { flgSun->verticalScrollBar(), flgSun->horizontalScrollBar() })
        connect(bar, &QScrollBar::valueChanged, this, [this] { CancelEdit(); });
    InitGrid();
}

formLNF1 *formLNF1::Load()
{
    return LoadPage(gLnf);
}

void formLNF1::InitGrid()
{
    // Setting texts and the current cell changes the selection, and m_busy keeps
    // KeepSelectionInColumn from acting on that.
    m_busy = true;
    QPalette p = flgSun->palette();
    p.setColor(QPalette::Base, kCellBack);
    p.setColor(QPalette::Text, Qt::black);
    flgSun->setPalette(p);
    // Resource string ids: row 0 holds the two-column headers, row 1 the single-column headers.
    static const int kHeaders[2][SlatTrackingTable::kColumns]
        = { { 947, 947, 1145, 1145 }, { 1151, 1152, 954, 955 } };
    // Rows and columns as wide as their texts need: a header, half of a two-column header, a
    // value with the editor's up-down beside it.
    const QFontMetrics fm(flgSun->font());
    const int padding = 2 * (flgSun->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 2;
    const int rowHeight = std::max(fm.height() + 6, QLineEdit().sizeHint().height());
    for (int row = 0; row < flgSun->rowCount(); ++row)
        flgSun->setRowHeight(row, rowHeight);
    int columnWidth = std::max(fm.horizontalAdvance(core::gInvalidText()),
                          fm.horizontalAdvance(QStringLiteral("-128")))
        + kSpinWidth;
    for (int col = 0; col < flgSun->columnCount(); ++col)
        columnWidth
            = std::max({ columnWidth, fm.horizontalAdvance(core::GetResString(kHeaders[1][col])),
                (fm.horizontalAdvance(core::GetResString(kHeaders[0][col])) + 1) / 2 });
    // Every column gets the same width: the widest need found over all columns, plus padding.
    columnWidth += padding;
    for (int col = 0; col < flgSun->columnCount(); ++col) {
        flgSun->setColumnWidth(col, columnWidth);
        for (int row = 0; row < flgSun->rowCount(); ++row) {
            auto *item = new QTableWidgetItem;
            if (row < FixedRowCount) {
                item->setText(core::GetResString(kHeaders[row][col]));
                // Header cells can be neither selected nor edited.
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(flgSun->palette().color(QPalette::Button));
                item->setTextAlignment(Qt::AlignCenter);
            } else {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            flgSun->setItem(row, col, item);
        }
    }
    flgSun->setSpan(0, 0, 1, 2);
    flgSun->setSpan(0, 2, 1, 2);
    // Starts on the first data cell, below the headers.
    flgSun->setCurrentCell(FixedRowCount, 0);
    m_busy = false;
}

void formLNF1::ShowForm(
    const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead, qint16 iLnfIndex)
{
    m_lnfIndex = iLnfIndex;
    // The tables are CPs of the device's block of type 20016, whatever object was chosen.
    Guard("page entry", [&] { OpenPage(BlockOfDevice(lmObj), bWrite, bRead, 983); });
}

void formLNF1::ShowHeader(int headerTextId)
{
    QFont bold = lblAll->font();
    bold.setBold(true);
    lblAll->setFont(bold);
    // The title reads as the device name, a backslash, the header text, and the table number.
    lblAll->setText(lns::DeviceOfObject(m_lmObj)->Name() + '\\' + core::GetResString(headerTextId)
        + ' ' + QString::number(m_lnfIndex));
    lblAll->setToolTip(QString());
}

void formLNF1::FinishEntry()
{
    // Reading a file needs both the window's import permission and read permission.
    cmdLNFEinlesen->setEnabled(core::Window().AllowLnfImport() && ReadPermission());
    flgSun->setCurrentCell(FixedRowCount, 0);
}

void formLNF1::DefineItems()
{
    // Table n is read from CP index 17 + n, so tables 1 to 4 use 18 to 21. There is one element
    // per data row.
    CpItems().Add(QStringLiteral("1"), 4, SlatTrackingTable::kRows, qint16(17 + m_lnfIndex),
        QString(), QStringLiteral("7F7F7F7F"), datapoints::DisplayedCpItem::OwnerObject);
    CpItems().AttachNames(m_lmObj);
}

datapoints::LonMarkObjectPtr formLNF1::CpTarget(const datapoints::LonMarkObjectPtr &target) const
{
    return BlockOfDevice(target);
}

void formLNF1::btnRead_Click()
{
    CancelEdit();
    // DisplayValue sets this flag when an element is taken, so a read that brought nothing leaves
    // the grid untouched.
    m_valuesArrived = false;
    pages::PageSkeleton::btnRead_Click();
    if (!m_valuesArrived)
        return; // nothing read: the grid keeps what it shows
    UpdateTable();
    // The grid now matches the device, so no item counts as changed.
    if (GetDisplayedCpItems())
        for (const auto &item : *GetDisplayedCpItems())
            item->SetChanged(false);
}

void formLNF1::DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement)
{
    if (iItem == 1 && m_read.setElementHex(iElement, strValue))
        m_valuesArrived = true;
}

QString formLNF1::GetDisplayedValueAsHex(qint16 iItem, qint16 iElement)
{
    // Any other item, or an element outside the data rows, has no displayed value.
    if (iItem != 1 || iElement < 0 || iElement >= SlatTrackingTable::kRows)
        return {};
    // Working on a copy leaves m_read as the last value read, even when a cell's text is refused
    // part way through the row.
    SlatTrackingTable table = m_read;
    for (int col = 0; col < SlatTrackingTable::kColumns; ++col)
        if (!table.setCellText(iElement, col, flgSun->item(FixedRowCount + iElement, col)->text(),
                core::gInvalidText()))
            return {};
    return table.elementHex(iElement);
}

void formLNF1::UpdateTable()
{
    m_busy = true;
    for (int row = 0; row < SlatTrackingTable::kRows; ++row)
        for (int col = 0; col < SlatTrackingTable::kColumns; ++col)
            flgSun->item(FixedRowCount + row, col)
                ->setText(m_read.cellText(row, col, core::gInvalidText()));
    m_busy = false;
}

SlatCellEditor *formLNF1::Editor() const
{
    // A closed editor is hidden at once and deleted later.
    for (SlatCellEditor *editor : flgSun->findChildren<SlatCellEditor *>())
        if (!editor->isHidden())
            return editor;
    return nullptr;
}

void formLNF1::CancelEdit()
{
    if (SlatCellEditor *editor = Editor())
        m_delegate->Cancel(editor);
}

void formLNF1::CommitEdit(SlatCellEditor *editor)
{
    const int col = flgSun->currentColumn();
    if (col < 0)
        return;
    // The up-down follows every text the column takes and ignores the others.
    const qint32 v = editor->spin->Value();
    const auto range = SlatTrackingTable::ColumnRange(col);
    // A spin value outside low..high, like the "no value" step, is written as the "no value" text.
    const QString text = v == range.invalidStep || v < range.low || v > range.high
        ? core::gInvalidText()
        : QString::number(v);
    // The current row comes first. A row listed twice does no harm, because the second pass finds
    // the text already set.
    QList<int> rows { flgSun->currentRow() };
    for (const QModelIndex &index : flgSun->selectionModel()->selectedIndexes())
        if (index.column() == col)
            rows << index.row();
    bool changed = false;
    for (int row : rows) {
        QTableWidgetItem *item = flgSun->item(row, col);
        // Header rows are skipped even if they are current.
        if (row >= FixedRowCount && item->text() != text) {
            item->setText(text);
            changed = true;
        }
    }
    if (changed) {
        CpItems().Item(1)->SetChanged(true);
        // Write is enabled only if the page was opened for writing.
        SetWriteEnabled(m_write);
    }
}

void formLNF1::KeepSelectionInColumn()
{
    if (m_busy)
        return;
    const int col = flgSun->currentColumn();
    QItemSelection keep;
    bool other = false;
    for (const QModelIndex &index : flgSun->selectionModel()->selectedIndexes()) {
        if (index.column() == col)
            keep.select(index, index);
        else
            other = true;
    }
    if (!other)
        return;
    m_busy = true;
    // This select raises selectionChanged again, and m_busy stops the call from running a second
    // time.
    flgSun->selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect);
    m_busy = false;
}

void formLNF1::MoveToNextCell()
{
    int row = flgSun->currentRow();
    int col = flgSun->currentColumn();
    // Moves down the column. From the last row it goes to the first data row of the next column,
    // and from the last column to column 0. With 12 rows, row 11 in column 3 goes to row 2, column
    // 0.
    if (row < flgSun->rowCount() - 1) {
        ++row;
    } else {
        row = FixedRowCount;
        col = col < flgSun->columnCount() - 1 ? col + 1 : 0;
    }
    flgSun->setCurrentCell(row, col);
}

void formLNF1::MoveAlongRow(int direction)
{
    int row = flgSun->currentRow();
    int col = flgSun->currentColumn() + direction;
    const int lastRow = flgSun->rowCount() - 1;
    // Past the last column it goes to column 0 of the next row, and from the last row back to the
    // first data row. Before column 0 it goes to the last column of the row above, wrapping to the
    // last row.
    if (col >= flgSun->columnCount()) {
        col = 0;
        row = row < lastRow ? row + 1 : FixedRowCount;
    } else if (col < 0) {
        col = flgSun->columnCount() - 1;
        row = row > FixedRowCount ? row - 1 : lastRow;
    }
    // When the current cell was a header row or none, max puts it on the first data row.
    flgSun->setCurrentCell(std::max(row, int(FixedRowCount)), col);
}

void formLNF1::MoveOn(int key, Qt::KeyboardModifiers modifiers)
{
    // Backtab and Shift+Tab both go back, since some platforms report Shift+Tab as Tab with Shift
    // held.
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier)))
        MoveAlongRow(-1);
    else if (key == Qt::Key_Tab)
        MoveAlongRow(1);
    else
        MoveToNextCell();
}

bool formLNF1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == flgSun && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // With no editor open, Shift+Enter opens one on the current cell and plain Enter moves
            // down. Both are taken here, so the view does not act on them.
            if (key->modifiers() & Qt::ShiftModifier)
                flgSun->editItem(flgSun->currentItem());
            else
                MoveToNextCell();
            return true;
        }
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            MoveOn(key->key(), key->modifiers());
            return true;
        }
    }
    return pages::PageSkeleton::eventFilter(watched, event);
}

} // namespace sensor
