#pragma once

#include "controller/ControllerTypePage.h"
#include "controller/HeartbeatReactionModel.h"
#include "pages/BytesAsRead.h"

#include <array>

class QComboBox;
class QLabel;
namespace datapoints {
class SpinEdit;
} // namespace datapoints

namespace controller {

// The heartbeat reaction page of a controller type: for each of the four monitored shared inputs
// (wind speed 0 and 1, scene 0 and 1) the minutes without an update after which the automaton goes
// to a state, and that state. Writes only to blocks that run the same controller type.
class formControllerRecHb : public ControllerTypePage
{
    Q_OBJECT

public:
    static formControllerRecHb *Load();

    // strMatrixKey: the identity of the controller type whose node was chosen; iExtra is kept
    // and not used further.
    void ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead,
        const QString &strMatrixKey, qint16 iExtra);

    void btnRead_Click() override;
    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;
    QString SpinValueToText(qint32 lSpinValue, qint16 iTag) override;
    qint32 TextToSpinValue(const QString &strText, qint16 iTag) override;

    QString TypeKey() const { return m_matrixKey; }

    // Wind speed 0 and 1, scene 0 and 1.
    std::array<datapoints::SpinEdit *, HeartbeatReactionModel::Elements> SpinEdits {};
    std::array<QComboBox *, HeartbeatReactionModel::Elements> Combos {};
    QLabel *lblNextState = nullptr;

protected:
    void DefineItems() override;
    void PrepareEntry() override;
    void Form_Load() override;
    bool WriteChanges() override;
    void EntryTyped() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class pages::PageSkeleton;
    formControllerRecHb();

    void FillCombo(int element);
    void ItemEdited();

    HeartbeatReactionModel m_model;
    std::array<pages::BytesAsRead, HeartbeatReactionModel::Elements> m_asRead;
    qint16 m_extra = 8;
    bool m_showing = false; // controls set from a read are no edits
};

} // namespace controller
