#pragma once

#include "pages/PageSkeleton.h"

#include <QColor>
#include <QString>
#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QTableView;
class QTimer;

namespace controller {

class TransitionMatrixModel;

// The automaton of one controller block as a table: one row per transition with the state it
// leaves, the condition on each input and the state it enters; the rows of a chosen state or
// transition marked; the automaton's live state, state timer and input states, asked of the
// device on the service NV pair. Opened only by the transition graph page, from the shared
// automaton view tables. A window of its own beside the main window; it writes no configuration.
class fControllerMatrixView : public pages::PageSkeleton
{
    Q_OBJECT

public:
    // The loaded window, or null.
    static fControllerMatrixView *Loaded();
    static fControllerMatrixView *Load();

    // iMode 1 marks the transitions iFrom -> iTo, 2 every transition leaving iFrom or entering iTo
    // (255: no state); any other mode marks nothing. The table is built once per identity.
    void ShowMatrix(const datapoints::LonMarkObjectPtr &lmObj, const QString &strMatrixKey,
        qint16 iFrom, qint16 iTo, qint16 iMode);

    // Asks the device for the input states, then for the state, and shows them.
    void cmdReadInState_Click();

    QString GetDisplayedValueAsHex(qint16, qint16) override { return {}; }
    bool CustomQueryUnload(qint16 = 3) override { return true; }
    datapoints::DisplayedCpItems *GetDisplayedCpItems() override { return nullptr; }
    void SyncDbToCurrentView() override { }

    TransitionMatrixModel *Model() const { return m_model; }
    bool IsRowMarked(int transition) const;
    int TableBuilds() const { return m_builds; }
    // The live input boxes shown (text, input), left to right.
    QList<QLabel *> InStateLabels() const;
    int InStateInput(const QLabel *label) const;

    QTableView *flgMatrix = nullptr;
    QFrame *fraStateAndTimer = nullptr;
    QCheckBox *chkAutoPoll = nullptr;
    std::array<QLabel *, 2> lblTransitState {};
    QLabel *lblTransitState2 = nullptr;
    QLabel *lblTimer = nullptr;
    QLabel *lblAutoTimerUnit = nullptr;
    QFrame *fraSelected = nullptr;
    std::array<QLabel *, 4> lblMatrix {};
    QWidget *picStrip = nullptr; // holds the live input boxes above the grid
    QTimer *tmrAutoPoll = nullptr;
    QTimer *tmrUpdateInStates = nullptr;

protected:
    void DefineItems() override;
    void Form_Load() override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class pages::PageSkeleton;
    fControllerMatrixView();

    void BuildTable(const QString &strMatrixKey);
    void ShowStateLabel(QLabel *label, qint16 state);
    void SendAutomateRequest(int code);
    void DrawInStates();
    void ShowAutomateState();
    // The state's text colour, or the frame's where it would not show without its background.
    void ShowStateColours();
    void UpdateInStates_Timer();
    int TotalColumnWidth() const;

    TransitionMatrixModel *m_model = nullptr;
    int m_controller = 0;
    qint16 m_sequence = 127;
    bool m_replyAccepted = false;
    QString m_unanswered; // what the status line says of the last request, which got no answer
    QString m_stateAnswer;
    QColor m_stateText; // the colour of the state shown
    std::array<quint8, 25> m_inStates {};
    std::array<QString, 24> m_inputNames;
    QString m_tableKey;
    bool m_tableBuilt = false;
    int m_builds = 0;
    int m_lastTotalWidth = 0;
    QList<QLabel *> m_inStateBoxes;
};

} // namespace controller
