/*
 * Converts a heartbeat reaction between minutes and state, its two stored bytes, and hex text;
 * inputs out of range are stored as none.
 */
#include "controllerfile/HeartbeatReactionRecord.h"

#include "controllerfile/AutomatonCp.h"

namespace controllerfile {

HeartbeatReaction HeartbeatReaction::Make(std::optional<int> minutes, std::optional<int> state)
{
    HeartbeatReaction r;
    // The code counts down: 1 minute gives 254 and 255 minutes give 0, so FF stays free to mean no
    // time.
    if (minutes && *minutes >= 1 && *minutes <= 255)
        r.TimeCode = quint8(255 - *minutes);
    if (state && *state >= 0 && *state < 24)
        r.NextState = quint8(*state);
    return r;
}

std::optional<HeartbeatReaction> HeartbeatReaction::FromHex(const QString &hex)
{
    const auto b = recordbytes::FromHex(hex, HeartbeatReactionCp.ByteLength);
    if (!b)
        return std::nullopt;
    return HeartbeatReaction { quint8(b->at(0)), quint8(b->at(1)) };
}

QString HeartbeatReaction::ToHex() const
{
    const char bytes[] = { char(TimeCode), char(NextState) };
    return recordbytes::ToHex(QByteArray(bytes, 2));
}

} // namespace controllerfile
