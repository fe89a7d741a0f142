#pragma once

#include <QString>

namespace datapoints {

// The converter a page hands to its spin-edit controls. iTag is the control's numeric tag, or -1
// when the tag is empty or not a number. TextToSpinValue must give back the value for which
// SpinValueToText produced the text, so that typed texts and arrow steps meet.
class IConvert
{
public:
    virtual ~IConvert() = default;

    virtual QString SpinValueToText(qint32 lSpinValue, qint16 iTag) = 0;
    virtual qint32 TextToSpinValue(const QString &strText, qint16 iTag) = 0;
    virtual void ReturnPressed() = 0;
};

} // namespace datapoints
