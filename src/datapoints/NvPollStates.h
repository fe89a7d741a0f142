#pragma once

#include <QString>

namespace datapoints {

// What the poll helper keeps per device NV index, for every page and every device alike.
struct NvPollState
{
    qint32 SavedPollInterval = 0; // DsPollInterval before the layer switched monitoring on
    QString SavedFormatType; // DsFormatType before the layer switched monitoring on
    bool UpdatesBlocked = false; // monitored updates of this NV index are not displayed
};

// The one table of poll states, indexes 0 to 62 (device NV indexes). It is indexed by the NV
// index alone, so blocking the updates of an NV blocks that NV on every device.
class NvPollStates
{
public:
    static constexpr qint16 Count = 63;

    static bool Contains(qint32 iDvcNv) { return iDvcNv >= 0 && iDvcNv < Count; }
    // Throws platform::VbError 9 (subscript out of range) for an index outside 0 to 62.
    static NvPollState &Item(qint32 iDvcNv);

    NvPollStates() = delete;
};

} // namespace datapoints
