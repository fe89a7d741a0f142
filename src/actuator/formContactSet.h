#pragma once

#include "actuator/MotorAssignment.h"
#include "actuator/SmiMotorTable.h"
#include "pages/PageSkeleton.h"

#include <array>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QTableWidget;

namespace actuator {

class MotorMatrix;

// The device page that assigns the device's twelve SMI motor slots to its six actuator
// channels. It reads and writes SmiLineMap on the block of type 20016 and MotorMask and
// ReferenceMotor on each actuator block, and keeps the motor table in the device's extension
// record "HELVOR_SMI" (shown read-only in the motor table view).
class formContactSet : public pages::PageSkeleton
{
    Q_OBJECT

public:
    static formContactSet *Load();

    QFrame *fraConfigureMotors;
    MotorMatrix *matrix; // the cells chkA1 to chkA6
    QCheckBox *Check1[actuator::MotorAssignment::kRows]; // row selectors
    QCheckBox *Check3[actuator::MotorAssignment::kChannels]; // column selectors
    QTableWidget *flgMotoManagement;
    QPushButton *cmdConfigureMotors;
    QPushButton *cmdManageMotors;
    QLabel *lblTableState; // says when the motor table cannot be read or stored
    // The motor table editor and the motor tools.
    QLineEdit *txtIdInput; // edits grid columns 1, 3 and 4
    QComboBox *cboManufacturer; // edits grid column 2
    QPushButton *cmdMotorInfo[actuator::MotorAssignment::kRows];
    QPushButton *cmdMotorDelete[actuator::MotorAssignment::kRows];
    QPushButton *cmdVerifyData;
    QPushButton *cmdDown;
    QPushButton *cmdUp;
    QPushButton *cmdStop;
    QMenu *menpopup;
    QAction *menPopReference;

    // lmObj is the device's first actuator block.
    void ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead);
    void btnRead_Click() override;

    const actuator::MotorAssignment &Assignment() const { return m_assignment; }
    const std::optional<actuator::SmiMotorTable> &MotorTable() const { return m_table; }
    bool MotorTableChanged() const { return m_motorTableChanged; }
    // The motor table editors hand their result here; the table is stored at the next Write.
    // With assignmentChanged the channel values are recomputed from the new motor lines and
    // sent too.
    void MotorTableEdited(const actuator::SmiMotorTable &table, bool assignmentChanged);

    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;
    bool CustomQueryUnload(qint16 iButtons = 3) override;

protected:
    void DefineItems() override;
    void ShowHeader(int headerTextId) override;
    void PrepareEntry() override;
    void FinishEntry() override;
    void SettleEntry() override;
    void Form_Load() override;
    bool WriteChanges() override;
    bool HasChangedItems() const override;

private:
    friend class pages::PageSkeleton;
    formContactSet();

    datapoints::LonMarkObjectPtr DeviceObject(
        int item) const; // item 14 to 20 of the device's objects
    void ClearCpItemNames();
    void SetAssignmentItemsChanged(bool changed);
    // Item 4 (the line map) goes one element, the channel's.
    bool SendItem(int item, int channelIndex, const datapoints::LonMarkObjectPtr &target);
    // Marks the channels whose values an edit changed. Both sides are recomputed with the table
    // the edit started from, so a value only brought to its computed form (an empty channel's
    // reference 00 read, FF computed) is no change of this window.
    void MarkEditedChannels(
        actuator::MotorAssignment before, const actuator::SmiMotorTable &tableBefore);
    bool StoreMotorTable();
    void ReadMotorTable();
    void InitMotorGrid();
    void FillMotorGrid();
    void ShowView(bool assignment);
    void MatrixCell_Click(int row, int channel);
    void ShowMatrixCellMenu(int row, int channel, const QPoint &globalPos);
    void menPopReference_Click();
    void SyncSelectors();
    void FitMatrix();
    void ShowTableState(const QString &text);
    // The motor table editor, the jog and the verification (formContactSetMotors.cpp).
    void CreateMotorTools();
    void PlaceRowButtons();
    // False when the page went in the events it lets run (a click on another node): the caller
    // must not touch it then.
    [[nodiscard]] bool HideCellEditors();
    void GridTakesFocus();
    void flgMotoManagement_EnterCell(int row, int column);
    void flgMotoManagement_LeaveCell(int row, int column);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void cmdMotorInfo_Click(int index);
    void cmdMotorDelete_Click(int index);
    void JogSelected(int direction);
    void cmdVerifyData_Click();
    datapoints::LonMarkObjectPtr ServiceObject() const;

    actuator::MotorAssignment m_assignment;
    actuator::MotorSelectors m_selectors;
    std::optional<actuator::SmiMotorTable> m_table; // none while the record is unreadable
    // The channels this window changed since the read: Write sends only these, so what another
    // window wrote to the others stays.
    std::array<bool, actuator::MotorAssignment::kChannels> m_channelEdited {};
    bool m_motorTableChanged = false;
    bool m_writeInProgress = false;
    bool m_verifying = false;
    qint16 m_channelIndex = 0;
    int m_menuRow = 0;
    int m_menuChannel = 0;
};

} // namespace actuator
