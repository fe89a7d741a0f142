/*
 * Lays out the transitions reachable from state 0 as a tree of boxes, then turns that layout into
 * twip and pixel rectangles, hit tests and painting. LayoutTransitionGraph first flags repeated
 * rows. It then works depth by depth, hanging each unconsumed row under a box of its From state
 * and pushing boxes down when a cell is taken. Every graphgeometry function reads only the
 * resulting Nodes list and takes the same firstCol and firstRow, so scrolling shifts boxes, arrows
 * and hits alike.
 */
#include "controller/TransitionGraph.h"

#include "platform/Geometry.h"
#include "platformwidgets/Colors.h"

#include <QPainter>
#include <QPainterPath>

namespace controller {

namespace {

constexpr int kMaxLevels = 25;

TransitGraphNode NodeOf(qint16 state, const std::array<QString, 24> &names,
    const std::array<qint32, 24> &back, const std::array<qint32, 24> &fore)
{
    TransitGraphNode n;
    n.State = state;
    n.Name = names[state];
    n.BackColour = back[state];
    n.ForeColour = fore[state];
    return n;
}

// A box that takes one more row: its ancestors grow with it and the boxes of each ancestor's
// level below it move down.
void WidenAncestors(QList<TransitGraphNode> &nodes, int x)
{
    // Ancestors grow from the nearest one up to the root, where level 0 stops the recursion. Only
    // after all of them have grown is each ancestor's column shifted. Example: a second child of
    // the root gives the root RowSpan 2, and since level 0 holds only the root, nothing moves.
    const TransitGraphNode &child = nodes[x];
    if (child.Level == 0 || child.ParentIndex < 0)
        return;
    TransitGraphNode &parent = nodes[child.ParentIndex];
    ++parent.RowSpan;
    WidenAncestors(nodes, parent.Index);
    const TransitGraphNode &p = nodes[child.ParentIndex];
    for (TransitGraphNode &n : nodes)
        if (n.Index != p.Index && n.Level == p.Level && n.Row >= p.Row)
            ++n.Row;
}

} // namespace

TransitGraphLayout LayoutTransitionGraph(
    std::array<controllerfile::TransitionEntry, kTransitionRows> &table,
    const std::array<QString, 24> &names, const std::array<qint32, 24> &back,
    const std::array<qint32, 24> &fore)
{
    TransitGraphLayout layout;
    QList<TransitGraphNode> &nodes = layout.Nodes;
    nodes << NodeOf(0, names, back, fore);

    // Duplicate also serves as a consumed flag. It is cleared here, then set below for repeats of
    // an earlier From/To pair and for each row once its From state's level is reached, so no row
    // is placed twice.
    for (controllerfile::TransitionEntry &row : table)
        row.Duplicate = false;
    for (int i = 0; i < kTransitionRows; ++i) {
        const controllerfile::TransitionEntry &row = table[i];
        // Only the first row of each pair flags the later ones. Example: rows 3, 7 and 9 all going
        // from 1 to 2 leave only row 3 unflagged.
        if (row.From == controllerfile::TransitionRow::EmptyFrom
            || row.To == controllerfile::TransitionRow::EmptyFrom || row.Duplicate)
            continue;
        for (int j = i + 1; j < kTransitionRows; ++j)
            if (table[j].From == row.From && table[j].To == row.To)
                table[j].Duplicate = true;
    }

    bool placed = true;
    for (qint16 level = 0; placed && level < kMaxLevels; ++level) {
        placed = false;
        for (int i = 0; i < kTransitionRows; ++i) {
            controllerfile::TransitionEntry &row = table[i];
            if (row.Duplicate)
                continue;
            // The parent is the first box in list order with this level and this state.
            const auto parent = std::find_if(nodes.cbegin(), nodes.cend(),
                [&](const TransitGraphNode &n) { return n.Level == level && n.State == row.From; });
            if (parent == nodes.cend())
                continue;
            // The row is consumed even when To is out of range, so it is listed in SkippedRows
            // only once.
            row.Duplicate = true;
            if (row.To < 0 || row.To > 23) {
                layout.SkippedRows << i; // names no state: the rest is still drawn
                continue;
            }
            // The parent is copied rather than used through the iterator, which appending below
            // can invalidate.
            const TransitGraphNode p = *parent;
            TransitGraphNode n = NodeOf(row.To, names, back, fore);
            n.Index = qint16(nodes.size());
            n.Level = n.Col = qint16(level + 1);
            n.Row = p.Row;
            n.ParentIndex = p.Index;
            const bool taken = std::any_of(nodes.cbegin(), nodes.cend(),
                [&](const TransitGraphNode &o) { return o.Col == n.Col && o.Row == n.Row; });
            if (taken) {
                // Example: the root's second child finds column 1 row 0 taken, so it goes to row 0
                // + RowSpan 1 = 1, right under the parent's subtree. The root then spans 2 rows.
                n.Row = qint16(p.Row + p.RowSpan);
                nodes << n;
                WidenAncestors(nodes, n.Index);
                // Every other box at this depth or deeper, from the new row down, moves one row
                // further.
                for (TransitGraphNode &o : nodes)
                    if (o.Index != n.Index && o.Level >= n.Level && o.Row >= n.Row)
                        ++o.Row;
            } else {
                nodes << n;
            }
            placed = true;
        }
    }
    return layout;
}

namespace graphgeometry {

QRect BoxRect(const TransitGraphNode &node, int firstCol, int firstRow)
{
    return QRect((node.Col - firstCol) * ColWidth, (node.Row - firstRow) * RowHeight,
        node.ColSpan * ColWidth, node.RowSpan * RowHeight);
}

QRect ArrowRect(const TransitGraphNode &node, int firstCol, int firstRow)
{
    return QRect((node.Col - firstCol) * ColWidth - 120, (node.Row - firstRow) * RowHeight,
        ArrowWidth, ArrowHeight);
}

int MaxColumn(const TransitGraphLayout &layout, int visibleWidth)
{
    int right = 0;
    for (const TransitGraphNode &n : layout.Nodes)
        right = std::max(right, (n.Col + n.ColSpan) * ColWidth);
    return right > visibleWidth ? right / ColWidth : 0;
}

int MaxRow(const TransitGraphLayout &layout, int visibleHeight)
{
    // The root's RowSpan counts all rows, because every extra row widens each ancestor up to the
    // root. Example: RowSpan 10 is 2800 twips, so against 2000 visible twips the result is 10.
    const int total = layout.Nodes.isEmpty() ? 0 : layout.Nodes[0].RowSpan * RowHeight;
    return total > visibleHeight ? total / RowHeight : 0;
}

Hit HitAt(const TransitGraphLayout &layout, int firstCol, int firstRow, QPoint twips)
{
    // Starts at 1 because the root has no incoming arrow. Arrows are tested before boxes because
    // they overlap box borders.
    for (int k = 1; k < layout.Nodes.size(); ++k)
        if (ArrowRect(layout.Nodes[k], firstCol, firstRow).contains(twips))
            return { k, true };
    for (int k = 0; k < layout.Nodes.size(); ++k)
        if (BoxRect(layout.Nodes[k], firstCol, firstRow).contains(twips))
            return { k, false };
    return {};
}

namespace {

QRect Pixels(const QRect &twips, QPoint origin)
{
    using platform::TwipsToPixels;
    return QRect(TwipsToPixels(twips.x()), TwipsToPixels(twips.y()), TwipsToPixels(twips.width()),
        TwipsToPixels(twips.height()))
        .translated(origin);
}

} // namespace

QRect BoxPixels(const TransitGraphNode &node, int firstCol, int firstRow, QPoint origin)
{
    return Pixels(BoxRect(node, firstCol, firstRow), origin);
}

QRect ArrowPixels(const TransitGraphNode &node, int firstCol, int firstRow, QPoint origin)
{
    return Pixels(ArrowRect(node, firstCol, firstRow), origin);
}

void Paint(QPainter &p, const TransitGraphLayout &layout, int firstCol, int firstRow, QPoint origin,
    int chosen, const QColor &highlight)
{
    const QList<TransitGraphNode> &nodes = layout.Nodes;
    const QFontMetrics metrics = p.fontMetrics();
    for (int k = 0; k < nodes.size(); ++k) {
        const QRect box = BoxPixels(nodes[k], firstCol, firstRow, origin);
        // An empty clip bounding rect means no clip is set, so every box is drawn.
        if (!p.clipBoundingRect().isEmpty() && !p.clipBoundingRect().intersects(box))
            continue;
        p.fillRect(box, platformwidgets::VbColor(nodes[k].BackColour));
        p.setPen(platformwidgets::VbColor(nodes[k].ForeColour));
        // The text starts right of the arrow that points into the box.
        const QRect text = box.adjusted(k > 0 ? 12 : 4, 0, -3, 0);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(nodes[k].Name, Qt::ElideRight, text.width()));
        p.setPen(k == chosen ? QPen(highlight, 2) : QPen(Qt::black));
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    // Arrows are painted after all boxes so they lie over the borders. Save and restore keep
    // antialiasing limited to them.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (int k = 1; k < nodes.size(); ++k) {
        const QRectF a = ArrowPixels(nodes[k], firstCol, firstRow, origin);
        QPainterPath arrow;
        arrow.moveTo(a.left(), a.center().y() - 2);
        arrow.lineTo(a.center().x(), a.center().y() - 2);
        arrow.lineTo(a.center().x(), a.top() + 2);
        arrow.lineTo(a.right(), a.center().y());
        arrow.lineTo(a.center().x(), a.bottom() - 2);
        arrow.lineTo(a.center().x(), a.center().y() + 2);
        arrow.lineTo(a.left(), a.center().y() + 2);
        arrow.closeSubpath();
        p.fillPath(arrow, Qt::black);
    }
    p.restore();
}

} // namespace graphgeometry

} // namespace controller
