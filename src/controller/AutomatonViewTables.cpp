/*
 * Keeps the automaton view's transition, state name and colour tables in a part of the current
 * session. Accessors hand out references to them, and the state tables are filled from a
 * controller type's matrix records. Callers write through the references, so each table holds
 * whatever its last writer left. MarkDuplicateTransitions recomputes every row's duplicate flag
 * from scratch.
 */
#include "controller/AutomatonViewTables.h"

#include "core/BaseRes.h"
#include "core/Session.h"
#include "datapoints/MatrixRecords.h"

#include <QSet>

namespace controller {

namespace {

struct AutomatonViewState : core::SessionPart
{
    std::array<controllerfile::TransitionEntry, kTransitionRows> transitions {};
    std::array<QString, 24> stateNames;
    std::array<qint32, 24> stateBackColours {};
    std::array<qint32, 24> stateForeColours {};
};

AutomatonViewState &State()
{
    // Each accessor goes through the session that is current at the call, so the tables belong to
    // that session.
    return core::CurrentSession().part<AutomatonViewState>();
}

} // namespace

std::array<controllerfile::TransitionEntry, kTransitionRows> &TransitionTable()
{
    return State().transitions;
}

std::array<QString, 24> &StateNames()
{
    return State().stateNames;
}

std::array<qint32, 24> &StateBackColours()
{
    return State().stateBackColours;
}

std::array<qint32, 24> &StateForeColours()
{
    return State().stateForeColours;
}

void RefreshStateNames(const QString &identity)
{
    for (qint16 s = 0; s < 24; ++s)
        StateNames()[s] = datapoints::GetMatrixField7(s, identity);
}

void BuildStateTables(const QString &identity)
{
    RefreshStateNames(identity);
    for (qint16 s = 0; s < 24; ++s) {
        StateBackColours()[s] = datapoints::GetMatrixFieldValue(s, identity);
        StateForeColours()[s] = datapoints::GetMatrixFieldText(s, identity);
    }
}

void MarkDuplicateTransitions()
{
    QSet<QPair<qint16, qint16>> seen;
    // Every flag is cleared first, so a row that no longer repeats loses its mark. Rows with
    // EmptyFrom are skipped. Example: rows (1,2), (3,4), (1,2) mark only the third row.
    for (controllerfile::TransitionEntry &row : TransitionTable()) {
        row.Duplicate = false;
        if (row.From == controllerfile::TransitionRow::EmptyFrom)
            continue;
        const QPair<qint16, qint16> edge { row.From, row.To };
        row.Duplicate = seen.contains(edge);
        seen.insert(edge);
    }
}

QString UnnamedStateCaption(int state)
{
    // A text of its own: the number is a state's, whatever a page's field label says.
    return core::GetResString(11) + QStringLiteral(",  ") + core::GetResString(1410)
        + QStringLiteral(": ") + QString::number(state);
}

} // namespace controller
