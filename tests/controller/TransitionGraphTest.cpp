// The layout of the transition graph and its geometry.
#include "controller/TransitionGraph.h"

#include <gtest/gtest.h>

namespace {

using Table = std::array<controllerfile::TransitionEntry, controller::kTransitionRows>;

// Fills rows from index 0 in the order given. Each gets a text of twelve '0' characters and a
// false flag, and rows past the list keep the Table's default-constructed entries.
Table Rows(std::initializer_list<std::pair<int, int>> rows)
{
    Table t;
    int i = 0;
    for (const auto &[from, to] : rows)
        t[i++] = controllerfile::TransitionEntry { qint16(from), qint16(to),
            QString(12, QLatin1Char('0')), false };
    return t;
}

// Names the 24 states S0 to S23 and gives each a back colour of 0x100 plus the state. Odd states
// get the fore colour 0xFFFFFF and even ones 0, so state 5 gets S5, 0x105 and 0xFFFFFF.
controller::TransitGraphLayout Layout(Table t)
{
    std::array<QString, 24> names;
    std::array<qint32, 24> back {}, fore {};
    for (int s = 0; s < 24; ++s) {
        names[s] = QStringLiteral("S%1").arg(s);
        back[s] = 0x100 + s;
        fore[s] = s % 2 ? 0xFFFFFF : 0;
    }
    return controller::LayoutTransitionGraph(t, names, back, fore);
}

// State, column, row and row span of every box.
struct Box
{
    int state, col, row, span;
    bool operator==(const Box &) const = default;
};
std::vector<Box> Boxes(const controller::TransitGraphLayout &l)
{
    std::vector<Box> boxes;
    for (const controller::TransitGraphNode &n : l.Nodes)
        boxes.push_back({ n.State, n.Col, n.Row, n.RowSpan });
    return boxes;
}

} // namespace

TEST(TransitionGraph, LayoutOfTheEdgeCases)
{
    struct Case
    {
        const char *name;
        Table table;
        std::vector<Box> boxes;
    };
    // In the sibling case state 0 spans three rows because its subtree ends in three leaves: 3 and
    // 4 under 1 at rows 0 and 1, and 2 at row 2. A repeated 0->1 row adds nothing, while 0->0 adds
    // a childless second box of state 0.
    const Case cases[] = {
        { "no rows: the root alone", Rows({}), { { 0, 0, 0, 1 } } },
        { "a duplicate once; 0->0 a second box of state 0", Rows({ { 0, 1 }, { 0, 1 }, { 0, 0 } }),
            { { 0, 0, 0, 2 }, { 1, 1, 0, 1 }, { 0, 1, 1, 1 } } },
        { "two levels of siblings", Rows({ { 0, 1 }, { 0, 2 }, { 1, 3 }, { 1, 4 } }),
            { { 0, 0, 0, 3 }, { 1, 1, 0, 2 }, { 2, 1, 2, 1 }, { 3, 2, 0, 1 }, { 4, 2, 1, 1 } } },
        { "unreachable states get no box", Rows({ { 5, 6 }, { 6, 7 }, { 0, 1 } }),
            { { 0, 0, 0, 1 }, { 1, 1, 0, 1 } } },
        { "an empty row (From FF) never enters", Rows({ { 255, 1 }, { 0, 2 } }),
            { { 0, 0, 0, 1 }, { 2, 1, 0, 1 } } },
    };
    for (const Case &c : cases) {
        const controller::TransitGraphLayout l = Layout(c.table);
        EXPECT_EQ(Boxes(l), c.boxes) << c.name;
        // Unreachable rows and rows with From 255 are passed over without being reported as
        // skipped.
        EXPECT_TRUE(l.SkippedRows.isEmpty()) << c.name;
    }
}

TEST(TransitionGraph, ChainThroughAllStatesAndTheNodeFields)
{
    Table t;
    for (int s = 0; s < 23; ++s)
        t[s] = controllerfile::TransitionEntry { qint16(s), qint16(s + 1), "000000000000", false };
    t[23] = controllerfile::TransitionEntry { 23, 0, "000000000000", false };
    const controller::TransitGraphLayout l = Layout(t);
    // States 0 to 23 each get a box, and the 23->0 row adds a second box of state 0, so there are
    // 25 nodes.
    ASSERT_EQ(l.Nodes.size(), 25);
    EXPECT_EQ(l.Nodes.last().Level, 24);
    EXPECT_EQ(l.Nodes.last().State, 0); // the cycle back to 0: a box without children
    const controller::TransitGraphNode &n = l.Nodes[5];
    // The expected name and colours are the ones Layout gives odd state 5: S5, 0x105 and 0xFFFFFF.
    EXPECT_EQ(n, (controller::TransitGraphNode { 5, 5, "S5", 1, 1, 5, 0, 4, 5, 0x105, 0xFFFFFF }));
    // Laying the same table out again gives the same graph.
    EXPECT_EQ(Boxes(Layout(t)), Boxes(l));
}

TEST(TransitionGraph, RowsWithoutATargetStateAreSkippedAndReported)
{
    const controller::TransitGraphLayout l
        = Layout(Rows({ { 0, 1 }, { 0, 30 }, { 1, 2 }, { 2, 254 } }));
    // Row 1 targets 30 and row 3 targets 254, and neither is one of the 24 states. The reported
    // numbers are zero-based row indexes.
    EXPECT_EQ(l.SkippedRows, QList<int>({ 1, 3 }));
    EXPECT_EQ(Boxes(l), (std::vector<Box> { { 0, 0, 0, 1 }, { 1, 1, 0, 1 }, { 2, 2, 0, 1 } }));
}

TEST(TransitionGraph, GeometryScrollsByWholeColumnsAndRowsAndHitsArrowsFirst)
{
    using namespace controller::graphgeometry;
    const controller::TransitGraphLayout l
        = Layout(Rows({ { 0, 1 }, { 0, 2 }, { 1, 3 }, { 1, 4 } }));
    // State 4 sits at column 2, row 1, so its box starts at 2 x 1500, 1 x 280. Scrolled by one
    // column and one row, it moves to 1500, 0.
    EXPECT_EQ(BoxRect(l.Nodes[4], 0, 0), QRect(3000, 280, 1500, 280));
    EXPECT_EQ(BoxRect(l.Nodes[4], 1, 1), QRect(1500, 0, 1500, 280));
    EXPECT_EQ(ArrowRect(l.Nodes[1], 0, 0), QRect(1380, 0, 270, 285));
    EXPECT_EQ(MaxColumn(l, 6135), 0);
    EXPECT_EQ(MaxColumn(l, 3000), 3);
    EXPECT_EQ(MaxRow(l, 4815), 0);
    EXPECT_EQ(MaxRow(l, 500), 3);

    struct Probe
    {
        QPoint at;
        int col, row;
        int node;
        bool arrow;
    };
    // The second probe lies inside both node 0's box (x 0 to 1500) and node 1's arrow (from x
    // 1380), and the arrow wins. The fifth probe scrolls one column and one row, so its point
    // lands on state 4.
    for (const Probe &p :
        { Probe { { 10, 10 }, 0, 0, 0, false }, Probe { { 1400, 100 }, 0, 0, 1, true },
            Probe { { 1700, 100 }, 0, 0, 1, false }, Probe { { 1700, 600 }, 0, 0, 2, false },
            Probe { { 1700, 100 }, 1, 1, 4, false }, Probe { { 5000, 5000 }, 0, 0, -1, false } }) {
        const Hit h = HitAt(l, p.col, p.row, p.at);
        EXPECT_EQ(h.Node, p.node) << p.at.x() << "," << p.at.y();
        EXPECT_EQ(h.Arrow, p.arrow) << p.at.x() << "," << p.at.y();
    }
}
