#pragma once

#include "pages/PageSkeleton.h"

#include <optional>

namespace pages {
class HoldToRun;
} // namespace pages
class QCheckBox;
namespace pages {
class SettingTrio;
} // namespace pages
namespace datapoints {
class SpinEdit;
} // namespace datapoints

namespace actuator {

// Operates one actuator channel: its setpoint (an SNVT_setting in three fields) is written to the
// ticked channels, its feedback shown; hold-to-run buttons drive the blind and turn the slats to
// the channel's own minimum and maximum angle (from its angle block).
class formActrInOut : public pages::PageSkeleton
{
    Q_OBJECT

public:
    static formActrInOut *Load();

    pages::SettingTrio *const trio;
    datapoints::SpinEdit *const SpinEditFunction;
    datapoints::SpinEdit *const SpinEditSetting;
    datapoints::SpinEdit *const SpinEditRotation;
    QLabel *const lblActrInOut0;
    QLabel *const lblActrInOut1;
    QLabel *const lblCtrlInOut;
    QPushButton *const cmdDown;
    QPushButton *const cmdUp;
    QPushButton *const cmdStop;
    QPushButton *const btnMinAngle;
    QPushButton *const btnMaxAngle;
    QCheckBox *const chkEnableSetOff;
    QCheckBox *const chkAllAutoPoll;

    void ShowActrInOut(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead);

    void btnRead_Click() override;
    void chkAllAutoPoll_Click();

    void OnNvUpdateOccurs(
        qint32 lMonitorTag, const QVariant &varValue, lns::UpdateInfo *oUpdateInfo) override;
    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;
    datapoints::DisplayedCpItems *GetDisplayedCpItems() override { return nullptr; }
    void SyncDbToCurrentView() override { }

    // The slat angles of the channel's angle block, whole degrees; none when it has none.
    std::optional<std::pair<qint16, qint16>> Angles() const { return m_angles; }

    using pages::PageSkeleton::NvItems;

protected:
    void DefineItems() override;
    void PrepareEntry() override;
    void FinishEntry() override;
    void SettleEntry() override;
    void Form_Load() override;

private:
    friend class pages::PageSkeleton;
    formActrInOut();
    void EnableOperation();
    void SendSetpoint();

    qint16 m_channel = 0;
    std::optional<std::pair<qint16, qint16>> m_angles; // maximum, minimum
    pages::HoldToRun *m_holdToRun = nullptr;
};

} // namespace actuator
