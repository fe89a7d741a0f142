#pragma once

#include "actuator/TurnPulseSteps.h"

#include <QDialog>
#include <array>

class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QTreeWidget;

namespace actuator {

// The turn-pulse assistant: measures, for SMI blind channels, the motor pulses the slats need
// from the maximum to the minimum angle and writes them into the channels' TurnPulses CP. Either
// every channel of every opened device in a checkable list, or one channel. Modal.
class fWendeAssi : public QDialog
{
    Q_OBJECT

public:
    // iChannel -1: all channels of the opened devices (lmobj unused); 0: the channel lmobj.
    static void startTurnAssi(qint16 iChannel, const datapoints::LonMarkObjectPtr &lmobj);

    explicit fWendeAssi(
        qint16 iChannel, const datapoints::LonMarkObjectPtr &lmobj, QWidget *parent = nullptr);

    void cmdAssi_Press(int index);
    void cmdReadPCurrentPos_Click();
    void cmdOK_Click();
    void SelectAll(bool value);
    const QList<actuator::TurnChannelRecord> &Records() const { return m_records; }
    bool IsStepping() const { return m_stepping; }

    QFrame *const fraSelect;
    QFrame *const fraProcess;
    QTreeWidget *const lstObjects;
    QPushButton *const cmdSelectAll;
    QPushButton *const Command1;
    std::array<QPushButton *, 2> cmdReadPCurrentPos;
    std::array<QPushButton *, 5> cmdAssi;
    std::array<QLabel *, 9> lblAssi;
    std::array<QLabel *, 6> lblNum;
    QSlider *const sldTurnStep;
    QLabel *const lblCurrentValue;
    QLabel *const lblNewValue;
    QLabel *const lblMotorValue;
    QPushButton *const cmdOK;
    QPushButton *const cmdAbort;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void InitAssistantView();
    void BuildObjectList(const datapoints::LonMarkObjectPtr &lmobj);
    void FillObjectList();
    void FitObjectList();
    void TakeTicks();
    // Runs an action with End, Write and the close locked; one at a time.
    void Act(const std::function<void(actuator::TurnPulseSteps &)> &action);
    bool AllChannels() const { return m_mode == -1; }

    qint16 m_mode;
    datapoints::LonMarkObjectPtr m_lmObj;
    QList<actuator::TurnChannelRecord> m_records;
    bool m_changed = false;
    bool m_stepping = false;
    bool m_filling = false;
};

} // namespace actuator
