#include "datapoints/NvPollStates.h"

#include "platform/VbError.h"

#include <array>

NvPollState &NvPollStates::Item(qint32 iDvcNv)
{
    static std::array<NvPollState, Count> states;
    if (!Contains(iDvcNv))
        throw platform::VbError(
            9, QStringLiteral("Subscript out of range: no poll state for NV index %1").arg(iDvcNv));
    return states[size_t(iDvcNv)];
}
