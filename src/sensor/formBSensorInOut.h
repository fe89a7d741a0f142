#pragma once

#include "pages/PageSkeleton.h"

class QCheckBox;

namespace sensor {

// A sensor block's output (SNVT_setting): read on demand or kept up to date by monitoring;
// values that are no valid setting show on red. Writes nothing.
class formBSensorInOut : public pages::PageSkeleton
{
    Q_OBJECT

public:
    static formBSensorInOut *Load();

    QLabel *const lblSensorOut;
    QLabel *const lblSensorOutValue;
    QCheckBox *const chkAutoPoll;

    void ShowSensorInOut(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead);

    void btnRead_Click() override;
    void chkAutoPoll_Click();

    void OnNvUpdateOccurs(
        qint32 lMonitorTag, const QVariant &varValue, lns::UpdateInfo *oUpdateInfo) override;
    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;
    bool CustomQueryUnload(qint16 = 3) override { return true; }
    void SyncDbToCurrentView() override { }

    using pages::PageSkeleton::NvItems;

protected:
    void DefineItems() override;
    void PrepareEntry() override;
    void FinishEntry() override;
    // The monitored value stays in view while the page opens again.
    bool HiddenWhileOpening() const override { return false; }
    void Form_Load() override;
    bool WriteChanges() override { return true; }

private:
    friend class pages::PageSkeleton;
    formBSensorInOut();

    qint16 m_sensor = 0; // 0 to 5
};

} // namespace sensor
