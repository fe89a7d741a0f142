/*
 * Serves the transition table as a read-only grid model. Build swaps in copies of the table,
 * names, colours, input names and texts under a model reset. Data then answers each role from
 * those copies alone. Mark recomputes one flag per row, and only the condition cells' background
 * reads that flag.
 */
#include "controller/TransitionMatrixModel.h"

#include "platformwidgets/Colors.h"

#include <QColor>

namespace controller {

void TransitionMatrixModel::Build(
    const std::array<controllerfile::TransitionEntry, kTransitionRows> &table,
    const std::array<QString, 24> &names, const std::array<qint32, 24> &back,
    const std::array<qint32, 24> &fore, const std::array<QString, 24> &inputNames,
    const Texts &texts)
{
    beginResetModel();
    m_rows = table;
    m_names = names;
    m_back = back;
    m_fore = fore;
    m_inputs = inputNames;
    m_texts = texts;
    // Marks from an earlier table are dropped with every build.
    m_marks.fill(false);
    endResetModel();
}

void TransitionMatrixModel::Mark(int from, int to, int mode)
{
    for (int t = 0; t < kTransitionRows; ++t) {
        const controllerfile::TransitionEntry &r = m_rows[t];
        // Example: mode 1 with from 2 and to 5 marks only rows from 2 to 5. Mode 2 with the same
        // numbers also marks rows from 2 to 7 and from 4 to 5.
        m_marks[t] = (mode == 1 && r.From == from && r.To == to)
            || (mode == 2 && (r.From == from || r.To == to));
    }
    // Only columns 1 to 24 are announced, because the state columns' background does not depend on
    // the marks.
    emit dataChanged(index(0, 1), index(kTransitionRows - 1, 24), { Qt::BackgroundRole });
}

bool TransitionMatrixModel::IsHidden(int row) const
{
    // Also true when a state in range has an empty name, or when the no-name text is empty.
    return StateText(m_rows[row].From).isEmpty() || StateText(m_rows[row].To).isEmpty();
}

QString TransitionMatrixModel::StateText(int state) const
{
    if (state == controllerfile::TransitionRow::EmptyFrom)
        return {};
    return state >= 0 && state < 24 ? m_names[state] : m_texts.NoName;
}

int TransitionMatrixModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kTransitionRows;
}

int TransitionMatrixModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant TransitionMatrixModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const controllerfile::TransitionEntry &r = m_rows[index.row()];
    const int c = index.column();
    const bool stateColumn = c == 0 || c == Columns - 1;
    // Only the two state columns use state. Named stays false everywhere else, so condition cells
    // keep the default foreground.
    const int state = c == 0 ? r.From : r.To;
    const bool named = stateColumn && state >= 0 && state < 24;
    switch (role) {
    case Qt::DisplayRole:
        return stateColumn ? StateText(state)
                           : m_texts.Conditions[controllerfile::ConditionOf(r, c - 1)];
    case Qt::BackgroundRole:
        if (stateColumn)
            return named ? QVariant(platformwidgets::VbColor(m_back[state])) : QVariant();
        return QColor::fromRgba(m_marks[index.row()] ? MarkColour : PlainColour);
    case Qt::ForegroundRole:
        return named ? QVariant(platformwidgets::VbColor(m_fore[state])) : QVariant();
    case Qt::ToolTipRole:
        return c == 0 ? m_texts.FromTip : c == Columns - 1 ? m_texts.ToTip : m_inputs[c - 1];
    case Qt::TextAlignmentRole:
        return stateColumn ? QVariant() : QVariant(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant TransitionMatrixModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (section == 0)
        return m_texts.FromTip;
    if (section == Columns - 1)
        return m_texts.ToTip;
    return m_inputs[section - 1];
}

} // namespace controller
