#pragma once

#include "controller/ControllerTypePage.h"
#include "controller/StatePageCodecs.h"
#include "controllerfile/OutputStateRecord.h"
#include "pages/BytesAsRead.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
namespace datapoints {
class SpinEdit;
class SpinUpDown;
} // namespace datapoints

namespace controller {

// What a controller block's output does in one state: element iState of its OutputStateRecord,
// shown by source and by the state's output kind (from the controller type); the other 23
// elements are written back as read. The delay's unit comes from element 23 of the
// InputStateRecord.
class formControllerOutState : public ControllerTypePage
{
    Q_OBJECT

public:
    static formControllerOutState *Load();

    // iUnused is kept and not used.
    void ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead,
        const QString &strMatrixKey, qint16 iState, qint16 iUnused);

    void btnRead_Click() override;
    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;
    QString SpinValueToText(qint32 lSpinValue, qint16 iTag) override;
    qint32 TextToSpinValue(const QString &strText, qint16 iTag) override;

    std::array<QRadioButton *, 7> optSource;
    QLabel *lblStateName;
    QLineEdit *txtStateEdit;
    datapoints::SpinUpDown *spinStateEdit;
    datapoints::SpinEdit *SpinEditFunction;
    datapoints::SpinEdit *SpinEditSetting;
    datapoints::SpinEdit *SpinEditRotation;
    datapoints::SpinEdit *SpinEditValue;
    datapoints::SpinEdit *SpinEditState;
    QLineEdit *txtOutValue;
    QCheckBox *chkHand;
    datapoints::SpinEdit *SpinEditDelay;
    QLabel *lblUnit;

protected:
    void DefineItems() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class pages::PageSkeleton;
    formControllerOutState();

    datapoints::SpinEdit *AddSpinEdit(
        const char *name, int tag, const QString &label, int labelAlign);
    int SelectedOption() const;
    void ShowSourceControls();
    void StatePickerChanged();
    void RawEntryChanged();
    void SetRawEntryBack(bool valid);
    QString StateName(int state) const;

    qint16 m_state = 0;
    qint16 m_unused = 8;
    controllerfile::OutputKind m_kind = controllerfile::OutputKind::None;
    int m_lastPicked = 0;
    std::array<QString, 24> m_elementTexts;
    pages::BytesAsRead m_asRead; // the page's element
    int m_optionRead = outstate::OptNoAction; // the source option the element was read with
};

} // namespace controller
