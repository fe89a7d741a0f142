#pragma once

#include "pages/BytesAsRead.h"
#include "pages/PageSkeleton.h"
#include "sensor/ClockCodecs.h"

#include <QSet>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QTimeEdit;
namespace datapoints {
class SpinEdit;
} // namespace datapoints

namespace sensor {

// The device clock (nviTimeSet, read, written and monitored on the node object) and the device's
// daylight-saving rule (a CP of the shared-inputs block), in a section that expands and collapses.
class formTime : public pages::PageSkeleton
{
    Q_OBJECT

public:
    static formTime *Load();

    QLabel *const lblNviTimeSet;
    QLabel *const lblDate;
    QDateEdit *const dtpDate;
    QLabel *const lblTime;
    QTimeEdit *const dtpTime;
    QCheckBox *const chkIsWorkday;
    QCheckBox *const chkAutoPoll;

    // The daylight-saving section.
    QPushButton *const cmdSummerWinter;
    QPushButton *const btnFactoryPresets;
    QPushButton *const cmdChangeType;
    datapoints::SpinEdit *const SpinEditDeltaTime;
    QLabel *const lblUnit;
    QLabel *const lblRuleType; // shown for a rule type the page does not know
    QGroupBox *const fraBegin;
    QGroupBox *const fraEnd;
    QLabel *lblBegin, *lblEnd;
    QTimeEdit *dtpBegin, *dtpEnd;
    datapoints::SpinEdit *SpinEditBeginMonth, *SpinEditBeginWeek, *SpinEditBeginDay,
        *SpinEditBeginDays;
    datapoints::SpinEdit *SpinEditEndMonth, *SpinEditEndWeek, *SpinEditEndDay, *SpinEditEndDays;

    void ShowUhrzeit(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead);

    void btnRead_Click() override;
    void chkIsWorkday_Click();
    void chkAutoPoll_Click();
    void cmdChangeType_Click();
    void cmdSummerWinter_Click();
    void btnFactoryPresets_Click();
    bool IsDayNumberMode() const { return m_dayNumbers; }
    bool IsSectionExpanded() const;

    void OnNvUpdateOccurs(
        qint32 lMonitorTag, const QVariant &varValue, lns::UpdateInfo *oUpdateInfo) override;
    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;
    bool CustomQueryUnload(qint16 iButtons = 3) override;
    datapoints::DisplayedCpItems *GetDisplayedCpItems() override { return nullptr; }
    void SyncDbToCurrentView() override { }

    QString SpinValueToText(qint32 lSpinValue, qint16 iTag) override;
    qint32 TextToSpinValue(const QString &strText, qint16 iTag) override;

    using pages::PageSkeleton::CpItems;
    using pages::PageSkeleton::NvItems;

protected:
    void DefineItems() override;
    void PrepareEntry() override;
    void FinishEntry() override;
    // The clock stays in view while the page opens again.
    bool HiddenWhileOpening() const override { return false; }
    void Form_Load() override;
    datapoints::LonMarkObjectPtr CpTarget(
        const datapoints::LonMarkObjectPtr &target) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A rule the device would not take writes nothing: the status line names its field.
    bool WriteChanges() override;
    QString RefusalText(datapoints::SpinEdit *edit) override;
    // Only the rule fields the user edited go into the rule; an emptied entry that got its last
    // text back leaves its field as the entry found it.
    QSet<const QObject *> EditedFields() const override { return m_edited; }
    void ForgetEdit(const QObject *field) override { m_edited.remove(field); }

private:
    friend class pages::PageSkeleton;
    formTime();

    void EnableControls(bool bEnable);
    void ClearDisplay();
    void ShowClock(const QString &strValue);
    // A picker's section typed and not yet taken becomes its value, as leaving the picker does.
    void CommitPickerEntries();
    void ShowRule(const QString &strValue);
    void ShowModeFields();
    void ApplyMode();
    void Clock_Change();
    void Rule_Change(QWidget *field);
    QString RuleHex() const;
    // The rule as read with the user's changes; nothing when a changed field's value is refused.
    std::optional<sensor::DaylightSavingRule> EditedRule() const;
    // Names the date field that keeps the rule from being written, and the values it takes.
    void ShowRuleRefusal(const sensor::DaylightSavingRule::DateFault &fault);
    QList<datapoints::SpinEdit *> DateFields(sensor::RuleEdge edge) const;

    // The clock's bytes as last shown: a field the user did not change is written as read.
    pages::BytesAsRead m_clockAsRead;
    sensor::DaylightSavingRule m_rule;
    bool m_ruleShown = false; // the rule came from the device or the preset
    QSet<const QObject *> m_edited; // rule fields the user changed since the rule was shown
    bool m_dayNumbers = false;
    bool m_expanded = true; // the daylight-saving section shows
    bool m_showing = false; // the page fills its own controls
    bool m_readAsked = false; // the read has asked its question already
    qint16 m_workday = 0;
};

} // namespace sensor
