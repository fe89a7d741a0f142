#pragma once

#include "actuator/ActuatorPage.h"

class QLabel;
class QLineEdit;

namespace actuator {

// SMI settings of an actuator channel: the lines it reads from and writes to, its reference
// motor and motor mask (shown only), and its SMI read time (edited).
class formActrSMI : public ActuatorPage
{
    Q_OBJECT

public:
    static formActrSMI *Load();

    QLabel *const lblReadAdr;
    QLineEdit *const txtReadAdr;
    QLabel *const lblReadChannel;
    QLineEdit *const txtReadChannel;
    QLabel *const lblWriteAdr;
    QLineEdit *const txtWriteAdr;
    QLabel *const lblWriteChannel;
    QLineEdit *const txtWriteChannel;
    datapoints::SpinEdit *const SpinEditReadTime;

    void ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead);

    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;
    void btnRead_Click() override;

protected:
    void DefineItems() override;

private:
    friend class pages::PageSkeleton;
    formActrSMI();
};

} // namespace actuator
