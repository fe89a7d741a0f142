#pragma once

#include "pages/BytesAsRead.h"
#include "pages/PageSkeleton.h"

#include <QColor>
#include <array>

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

namespace controller {

// Operates and watches one controller block: its manual input, setpoint output and feedback input,
// the shared inputs all six controllers listen to (on the device's block of type 20016), and
// hold-to-run buttons. Writes go to the ticked controller blocks, the shared inputs to the block
// of type 20016 of each ticked block's device. Rows the controller's input states use are bold;
// the automaton's state is asked for on every read and, on request, every 3 seconds.
class formControllerInOut : public pages::PageSkeleton
{
    Q_OBJECT

public:
    static formControllerInOut *Load();

    pages::SettingTrio *const trio;
    pages::SettingTrio *const trioFB;
    datapoints::SpinEdit *const SpinEditWind0;
    datapoints::SpinEdit *const SpinEditWind1;
    datapoints::SpinEdit *const SpinEditLux0;
    datapoints::SpinEdit *const SpinEditElev0;
    datapoints::SpinEdit *const SpinEditAzi0;
    datapoints::SpinEdit *const SpinEditLux1;
    datapoints::SpinEdit *const SpinEditElev1;
    datapoints::SpinEdit *const SpinEditAzi1;
    datapoints::SpinEdit *const SpinEditOcc0;
    datapoints::SpinEdit *const SpinEditOcc1;
    datapoints::SpinEdit *const SpinEditTermLoad0;
    datapoints::SpinEdit *const SpinEditTermLoad1;
    QLineEdit *const txtScene0;
    QLineEdit *const txtScene1;
    datapoints::SpinUpDown *const spinScene0;
    datapoints::SpinUpDown *const spinScene1;
    QLabel *const lblSetpointPos;
    QLabel *const lblTransitState2;
    QLabel *const lblTimer;
    QPushButton *const cmdDown;
    QPushButton *const cmdUp;
    QPushButton *const cmdStop;
    QCheckBox *const chkEnableSetOff;
    QCheckBox *const chkAllAutoPoll;
    QCheckBox *const chkPollState;
    // Row captions by their index: 0 manual, 1 and 10 scenes, 2 and 3 brightness, 15 feedback,
    // 16 setpoint.
    QLabel *Caption(int index) const { return m_captions.at(index); }

    void ShowControllerInOut(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead,
        bool bShowInputs = true);

    void btnRead_Click() override;
    void chkAllAutoPoll_Click();
    void chkPollState_Click();
    // Asks the device for the automaton's state and shows the answer.
    void PollTransitState();
    // Every 3 seconds while the page is loaded: polls the state when chkPollState is ticked.
    void PollTimer_Timer() override;
    void SetUsedTextBold();

    void OnNvUpdateOccurs(
        qint32 lMonitorTag, const QVariant &varValue, lns::UpdateInfo *oUpdateInfo) override;
    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;
    datapoints::DisplayedCpItems *GetDisplayedCpItems() override { return nullptr; }
    void SyncDbToCurrentView() override { }
    QString SpinValueToText(qint32 lSpinValue, qint16 iTag) override;
    qint32 TextToSpinValue(const QString &strText, qint16 iTag) override;

    using pages::PageSkeleton::NvItems;

protected:
    void DefineItems() override;
    void PrepareEntry() override;
    void FinishEntry() override;
    void Form_Load() override;
    bool WriteChanges() override;

private:
    friend class pages::PageSkeleton;
    formControllerInOut();
    datapoints::SpinEdit *AddSpin(const char *name, int tag, qint16 item, int left, int top);
    void MarkChanged(qint16 item);
    void EnableControls(bool bEnable);
    void ClearDisplay();
    void ShowState(int state, int timer);
    void ShowStateColours();
    // No answer: state and timer are not known until the device answers again.
    void ShowStateUnknown();
    void ShowScene(int box, const QString &hex);
    void SceneEdited(int box);
    void SceneStepped(int box);
    bool ValidateScene(QLineEdit *box);
    // Brightness and sun position n (0 or 1) as 12 hex digits; "" when a changed field does not
    // convert.
    QString LuxAstroHex(int n) const;

    qint16 m_channel = 0;
    bool m_showInputs = true; // the shared inputs shown (the entry's choice)
    bool m_showing = false; // values shown by the page mark nothing
    bool m_sceneGuard = false;
    bool m_stateLost = false; // the last state request got no answer
    QString m_lostText; // what the status line says of it
    std::array<QString, 2> m_sceneMemory;
    std::array<qint32, 2> m_sceneLast = { 0, 0 };
    QString m_windHex[2]; // the wind speeds as read, tenths kept
    std::array<pages::BytesAsRead, 2> m_luxAstroRead;
    std::array<QLabel *, 17> m_captions {};
    pages::HoldToRun *m_holdToRun = nullptr;
    QColor m_stateText; // the shown state's text colour
};

} // namespace controller
