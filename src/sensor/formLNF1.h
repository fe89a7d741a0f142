#pragma once

#include "pages/PageSkeleton.h"
#include "sensor/ShadingCodecs.h"

#include <QLineEdit>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

class QTableWidget;

namespace sensor {

// The editor of one grid column: a text box with an up-down at its right edge. The text is
// checked as it is typed; a text the column refuses shows white on red and is never committed.
class SlatCellEditor : public QLineEdit
{
    Q_OBJECT

public:
    SlatCellEditor(int column, QWidget *parent);

    datapoints::SpinUpDown *const spin;
    // The column's value of the text, or nothing when it refuses the text.
    std::optional<qint32> Value() const;
    // Steps the up-down by one, wrapping at the ends, and shows the new value.
    void Step(int direction);
    // Shows a cell's text; a cell without a value opens at the column's "no value" position.
    void Open(const QString &cellText);
    bool ShowsError() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowValue(qint32 value);
    void TextChanged();

    int m_column;
    bool m_showing = false;
};

// Opens a SlatCellEditor for the data cells and owns its keys: Up and Down step, Enter and Tab
// commit to every selected row of the column and move on, Esc drops the edit. The cells change
// only on a commit.
class SlatGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using CommitFn = std::function<void(SlatCellEditor *editor)>;
    // Moves the current cell on after a commit, by the key that committed.
    using MoveFn = std::function<void(int key, Qt::KeyboardModifiers modifiers)>;
    SlatGridDelegate(CommitFn commit, MoveFn move, QObject *parent);

    QWidget *createEditor(
        QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override { }
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override;
    // Closes the editor without a commit.
    void Cancel(QWidget *editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CommitFn m_commit;
    MoveFn m_move;
};

// One of the device's four slat-tracking tables: ten rows of sun angle begin and end and the
// length and slat angle taken in that range, edited in a grid with two header rows.
class formLNF1 : public pages::PageSkeleton
{
    Q_OBJECT

public:
    static constexpr int FixedRowCount = 2;

    static formLNF1 *Load();

    // iLnfIndex: the table number 1 to 4.
    void ShowForm(
        const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead, qint16 iLnfIndex);

    QTableWidget *const flgSun;
    QPushButton *const cmdLNFEinlesen;

    void btnRead_Click() override;
    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;

    // The open editor, or null.
    SlatCellEditor *Editor() const;
    // Writes the editor's value into every selected row of its column. A text the column
    // refuses is not taken: the value last typed or stepped that it took is.
    void CommitEdit(SlatCellEditor *editor);
    // Drops an edit not committed.
    void CancelEdit();

protected:
    void DefineItems() override;
    void ShowHeader(int headerTextId) override;
    void FinishEntry() override;
    datapoints::LonMarkObjectPtr CpTarget(
        const datapoints::LonMarkObjectPtr &target) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class pages::PageSkeleton;
    formLNF1();

    void InitGrid();
    void UpdateTable();
    void KeepSelectionInColumn();
    // Enter: down the column, then on to the next column. Tab (Shift+Tab back): along the row,
    // then on to the next row. Both wrap round the data cells.
    void MoveToNextCell();
    void MoveAlongRow(int direction);
    void MoveOn(int key, Qt::KeyboardModifiers modifiers);

    SlatGridDelegate *m_delegate = nullptr;
    qint16 m_lnfIndex = 1;
    bool m_valuesArrived = false;
    // The table as read; the cells' texts are applied to it when writing, so a cell the user
    // did not change keeps the bytes it had.
    sensor::SlatTrackingTable m_read;
};

} // namespace sensor
