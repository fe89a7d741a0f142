#pragma once

#include "actuator/ActuatorPage.h"

class QLabel;

// Blind parameters of an actuator channel: the three slat angles, turn and no-turn pulses, the
// send-on-delta thresholds, and the button that starts the turn-pulse assistant for the channel.
class formActrBlindConfig : public ActuatorPage
{
    Q_OBJECT

public:
    static formActrBlindConfig *Load();

    SpinEdit *const SpinEditMaxDown;
    SpinEdit *const SpinEditMaxUp;
    SpinEdit *const SpinEditPrefAngle;
    SpinEdit *const SpinEditTurnPulse;
    SpinEdit *const SpinEditNoTurn;
    SpinEdit *const SpinEditSndOnDeltaLength;
    SpinEdit *const SpinEditSndOnDeltaAngle;
    QPushButton *const cmdTurnAssi;
    QLabel *const txtNoTurnComment;

    void ShowForm(const LonMarkObjectPtr &lmObj, bool bWrite, bool bRead);

    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;

    void cmdTurnAssi_Click();

protected:
    void DefineItems() override;
    void Form_Load() override;

private:
    friend class PageSkeleton;
    formActrBlindConfig();
};
