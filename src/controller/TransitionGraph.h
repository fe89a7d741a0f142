#pragma once

#include "controller/AutomatonViewTables.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

namespace controller {

// One box of the transition graph: a state reached by a transition, placed in the column of its
// depth and in the rows of its subtree.
struct TransitGraphNode
{
    qint16 Index = 0;
    qint16 State = 0;
    QString Name;
    qint16 ColSpan = 1;
    qint16 RowSpan = 1; // 1 plus one for every further child placed in its subtree
    qint16 Col = 0; // equals Level
    qint16 Row = 0;
    qint16 ParentIndex = -1;
    qint16 Level = 0;
    qint32 BackColour = 0;
    qint32 ForeColour = 0;
    bool operator==(const TransitGraphNode &) const = default;
};

struct TransitGraphLayout
{
    QList<TransitGraphNode> Nodes; // the root (state 0) first
    QList<int> SkippedRows; // rows that would be placed but lead to no state 0 to 23
};

// The states reachable from state 0 as a tree growing to the right: each transition (duplicates
// of an earlier row once) placed under the first box of its From state at the smallest depth
// where that state occurs; a state reached again gets a box without children. Sets the table's
// Duplicate flags as the layout uses them (placed rows and repeats).
TransitGraphLayout LayoutTransitionGraph(
    std::array<controllerfile::TransitionEntry, kTransitionRows> &table,
    const std::array<QString, 24> &names, const std::array<qint32, 24> &back,
    const std::array<qint32, 24> &fore);

// Geometry of a drawing scrolled by whole columns and rows (twips).
namespace graphgeometry {
inline constexpr int ColWidth = 1500;
inline constexpr int RowHeight = 280;
inline constexpr int ArrowWidth = 18 * 15;
inline constexpr int ArrowHeight = 19 * 15;

QRect BoxRect(const TransitGraphNode &node, int firstCol, int firstRow);
// The arrow into a box, straddling its left border.
QRect ArrowRect(const TransitGraphNode &node, int firstCol, int firstRow);
// Last column and row a scroll bar must reach to show the whole graph (0: no scrolling needed).
int MaxColumn(const TransitGraphLayout &layout, int visibleWidth);
int MaxRow(const TransitGraphLayout &layout, int visibleHeight);

// What a point hits: an arrow (checked first, it lies on top) or a box; -1 for nothing.
struct Hit
{
    int Node = -1;
    bool Arrow = false;
};
Hit HitAt(const TransitGraphLayout &layout, int firstCol, int firstRow, QPoint twips);

// Paints the boxes (in their states' colours, with their names) and the arrows, scrolled to
// firstCol and firstRow, into the painter's device at origin (pixels); the chosen box gets a
// wider frame of the painter's highlight colour.
void Paint(QPainter &painter, const TransitGraphLayout &layout, int firstCol, int firstRow,
    QPoint origin, int chosen = -1, const QColor &highlight = {});
// A box and an arrow on screen: pixels from origin.
QRect BoxPixels(const TransitGraphNode &node, int firstCol, int firstRow, QPoint origin);
QRect ArrowPixels(const TransitGraphNode &node, int firstCol, int firstRow, QPoint origin);
} // namespace graphgeometry

} // namespace controller
