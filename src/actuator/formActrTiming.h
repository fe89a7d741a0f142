#pragma once

#include "actuator/ActuatorPage.h"

class QCheckBox;

namespace actuator {

// Timing of an actuator channel: delay, hold and break times in 0.15 s steps, the American drive
// mode and the short pulse count, with the factory presets.
class formActrTiming : public ActuatorPage
{
    Q_OBJECT

public:
    static formActrTiming *Load();

    datapoints::SpinEdit *const SpinEditTimingDelay;
    datapoints::SpinEdit *const SpinEditTimingHold;
    datapoints::SpinEdit *const SpinEditTimingBreak;
    datapoints::SpinEdit *const SpinEditShortPulse;
    QCheckBox *const chkAmerican;
    QPushButton *const btnFactoryPresets;

    void ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead);

    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;

    void btnFactoryPresets_Click();

protected:
    void DefineItems() override;

private:
    friend class pages::PageSkeleton;
    formActrTiming();
    void chkAmerican_Click();
};

} // namespace actuator
