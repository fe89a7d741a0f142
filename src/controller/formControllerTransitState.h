#pragma once

#include "controller/TransitionGraph.h"
#include "pages/PageSkeleton.h"

class QPushButton;
class QScrollBar;
class QFrame;

namespace controller {

class TransitGraphView;

// The automaton of a controller type as a graph: the states reachable from state 0 as boxes in
// the states' colours, growing to the right, an arrow into each box. A click on a box opens the
// matrix view marked for that state, a click on an arrow for that transition, cmdMatrix for the
// whole table. Reads the block's transition conditions and input states; writes nothing.
class formControllerTransitState : public pages::PageSkeleton
{
    Q_OBJECT

public:
    static formControllerTransitState *Load();

    // strMatrixKey: the identity of the controller type; iUnused is kept and not used further.
    void ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead,
        const QString &strMatrixKey, qint16 iUnused);

    void btnRead_Click() override;
    QString GetDisplayedValueAsHex(qint16, qint16) override { return QStringLiteral("0000"); }
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;
    void SyncDbToCurrentView() override { }

    const TransitGraphLayout &Layout() const { return m_layout; }
    // Where node k's box and arrow are on the screen, relative to fraPaint's view.
    QRect BoxOnScreen(int k) const;
    QRect ArrowOnScreen(int k) const;
    // The clicks of the graph: the matrix view for a state, a transition, everything.
    void lblState_Click(int k);
    void imTransit_Click(int k);
    void cmdMatrix_Click();

    QPushButton *cmdMatrix = nullptr;
    QFrame *fraPaint = nullptr; // the graph area (a TransitGraphView)
    QScrollBar *scrVert = nullptr;
    QScrollBar *scrHor = nullptr;

protected:
    void DefineItems() override;
    void Form_Load() override;

private:
    friend class pages::PageSkeleton;
    friend class TransitGraphView;
    formControllerTransitState();

    void DrawTransitionGraph(bool bRedraw);
    // The scroll bars' ranges for the graph area's size.
    void UpdateScrollRanges();
    void OpenMatrix(qint16 from, qint16 to, qint16 mode);

    QString m_matrixKey;
    qint16 m_unused = 8;
    TransitGraphLayout m_layout;
};

} // namespace controller
