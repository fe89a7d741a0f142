#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace tree {

// One node of the object tree as the builder hands it out; an empty parentKey is a top node.
struct TreeNodeEntry
{
    QString key;
    QString parentKey;
    QString text;
    qint16 pict = 0;
    qint32 selPict = 0;
};

// The first queued command fixes the mode: class 7 works on devices, any other on LonMark objects.
bool IsDeviceMode();
// Last position of the command queue; -1 when it is empty.
qint16 LastQueuePosition();

// Builds the nodes for the opened devices (device mode) or opened LonMark objects from the
// feature list, in tree order, handing each to addNode. A node whose parent was not handed out
// (its row hidden by its permission) or whose key was already handed out is left out with its
// subtree, so one hidden row never ends the whole build. progress gets each queue position.
// Returns false when a failure ended the build; the nodes handed out so far stand. In object
// mode a failing object only loses its remaining nodes.
bool BuildTreeNodes(const std::function<void(const TreeNodeEntry &)> &addNode,
    const std::function<void(qint16)> &progress = {});

} // namespace tree
