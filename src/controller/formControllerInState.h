#pragma once

#include "controller/ControllerTypePage.h"
#include "controller/StatePageCodecs.h"
#include "controllerfile/InputStateRecord.h"
#include "pages/BytesAsRead.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTimeEdit;
namespace datapoints {
class SpinEdit;
} // namespace datapoints

namespace controller {

// One input state of a controller block: element e of its InputStateRecord, shown with the
// controls of the element's input kind (from the controller type); the other 23 elements are
// written back as read.
class formControllerInState : public ControllerTypePage
{
    Q_OBJECT

public:
    static formControllerInState *Load();

    void ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead,
        qint16 iElement, const QString &strMatrixKey);

    void btnRead_Click() override;
    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;
    QString SpinValueToText(qint32 lSpinValue, qint16 iTag) override;
    qint32 TextToSpinValue(const QString &strText, qint16 iTag) override;

    datapoints::SpinEdit *SpinEditNvSel;
    datapoints::SpinEdit *SpinEditLength;
    datapoints::SpinEdit *SpinEditIndex;
    QCheckBox *chkSigned;
    std::array<datapoints::SpinEdit *, 3> SpinEditValue;
    std::array<QLabel *, 2> lblUnit;
    std::array<QTimeEdit *, 3> dtpTime;
    std::array<QRadioButton *, 3> optTimer;
    std::array<QRadioButton *, 2> optWindow;
    QGroupBox *fraDelay;
    datapoints::SpinEdit *SpinEditDelay;
    QRadioButton *optDelaySec;
    QRadioButton *optDelayMin;
    QGroupBox *fraFade;
    datapoints::SpinEdit *SpinEditFade;
    QRadioButton *optFadeSec;
    QRadioButton *optFadeMin;
    datapoints::SpinEdit *SpinEditRecHeartbeat;
    datapoints::SpinEdit *SpinEditMode;

protected:
    void DefineItems() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class pages::PageSkeleton;
    formControllerInState();

    datapoints::SpinEdit *AddSpinEdit(
        const char *name, int tag, int labelText, int width, int maxLen);
    QRadioButton *AddOption(QWidget *parent, const char *name, int textId);
    void HideInputs();
    void ShowKind(const instate::Shown &shown);
    void SetUnitOptions(QRadioButton *sec, QRadioButton *min, int unit);
    void SetTimePickerEnables();
    void SelectorChanged();
    instate::Controls ReadControls() const;
    // The fields of the kind shown, each with the bits of the element it is written into.
    QList<pages::BytesAsRead::Field> KindFields() const;

    qint16 m_element = 0;
    controllerfile::InputKind m_kind
        = controllerfile::InputKind::None; // the kind the controls show
    bool m_altNames = false;
    qint32 m_lastSelector = 0;
    std::array<QString, 24> m_elementTexts;
    controllerfile::InputStateElement m_asRead;
    pages::BytesAsRead m_bytesAsRead;
};

} // namespace controller
