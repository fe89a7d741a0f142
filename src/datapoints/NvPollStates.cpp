/*
 * Keeps the poll-state table as a part of the current session; Item checks the index and returns a
 * reference into that table.
 */
#include "datapoints/NvPollStates.h"

#include "core/Session.h"
#include "platform/VbError.h"

#include <array>

namespace datapoints {

namespace {

struct PollState : core::SessionPart
{
    std::array<NvPollState, NvPollStates::Count> states;
};

} // namespace

NvPollState &NvPollStates::Item(qint32 iDvcNv)
{
    auto &states = core::CurrentSession().part<PollState>().states;
    if (!Contains(iDvcNv))
        throw platform::VbError(
            9, QStringLiteral("Subscript out of range: no poll state for NV index %1").arg(iDvcNv));
    return states[size_t(iDvcNv)];
}

} // namespace datapoints
