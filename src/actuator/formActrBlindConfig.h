#pragma once

#include "actuator/ActuatorPage.h"

class QLabel;

namespace actuator {

// Blind parameters of an actuator channel: the three slat angles, turn and no-turn pulses, the
// send-on-delta thresholds, and the button that starts the turn-pulse assistant for the channel.
class formActrBlindConfig : public ActuatorPage
{
    Q_OBJECT

public:
    static formActrBlindConfig *Load();

    datapoints::SpinEdit *const SpinEditMaxDown;
    datapoints::SpinEdit *const SpinEditMaxUp;
    datapoints::SpinEdit *const SpinEditPrefAngle;
    datapoints::SpinEdit *const SpinEditTurnPulse;
    datapoints::SpinEdit *const SpinEditNoTurn;
    datapoints::SpinEdit *const SpinEditSndOnDeltaLength;
    datapoints::SpinEdit *const SpinEditSndOnDeltaAngle;
    QPushButton *const cmdTurnAssi;
    QLabel *const txtNoTurnComment;

    void ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead);

    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;

    void cmdTurnAssi_Click();

protected:
    void DefineItems() override;
    void Form_Load() override;

private:
    friend class pages::PageSkeleton;
    formActrBlindConfig();
};

} // namespace actuator
