#pragma once

#include "controller/AutomatonViewTables.h"

#include <QAbstractTableModel>
#include <QColor>
#include <array>

namespace controller {

// The transition matrix as a table model: row t is transition t; column 0 the state it leaves,
// columns 1 to 24 the conditions of inputs 0 to 23, column 25 the state it enters. Every cell
// carries its tooltip, so the view's own hit test finds it wherever the grid is scrolled.
class TransitionMatrixModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int Columns = 26;
    static constexpr QRgb MarkColour = 0xFFFFFFC0; // &HC0FFFF
    static constexpr QRgb PlainColour = 0xFFFFFFFF;

    struct Texts
    {
        std::array<QString, 4> Conditions; // texts 12, 9, 8 and 15
        QString FromTip; // text 5
        QString ToTip; // text 14
        QString NoName; // text 11: a state number that names no state
    };

    using QAbstractTableModel::QAbstractTableModel;

    // A copy of the table, the state names and colours (VB colour numbers) and the input names.
    void Build(const std::array<controllerfile::TransitionEntry, kTransitionRows> &table,
        const std::array<QString, 24> &names, const std::array<qint32, 24> &back,
        const std::array<qint32, 24> &fore, const std::array<QString, 24> &inputNames,
        const Texts &texts);
    // Mode 1: the transitions from -> to; mode 2: every transition leaving from or entering to;
    // any other mode clears the marks.
    void Mark(int from, int to, int mode);
    bool IsMarked(int row) const { return m_marks[row]; }
    // Rows that show no transition (a state 255 at either end).
    bool IsHidden(int row) const;
    // "" for 255, the state's name for 0 to 23, the no-name text for any other number.
    QString StateText(int state) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::array<controllerfile::TransitionEntry, kTransitionRows> m_rows;
    std::array<QString, 24> m_names;
    std::array<qint32, 24> m_back {};
    std::array<qint32, 24> m_fore {};
    std::array<QString, 24> m_inputs;
    std::array<bool, kTransitionRows> m_marks {};
    Texts m_texts;
};

} // namespace controller
