#pragma once

#include <QString>
#include <optional>

namespace controllerfile {

// One element of the HeartbeatReactionRecord (2 bytes): when a monitored shared input (wind
// speed 0 and 1, scene 0 and 1) gets no update for a time, the automaton goes to a state.
struct HeartbeatReaction
{
    static constexpr quint8 None = 0xFF;

    quint8 TimeCode = None; // 255 minus the minutes; FF no time
    quint8 NextState = None; // 0 to 23; above 23 none

    // 1 to 255 minutes; nothing for no time.
    std::optional<int> Minutes() const
    {
        return TimeCode == None ? std::nullopt : std::optional<int>(255 - TimeCode);
    }
    std::optional<int> State() const
    {
        return NextState < 24 ? std::optional<int>(NextState) : std::nullopt;
    }
    // Minutes outside 1 to 255 and states outside 0 to 23 are stored as none.
    static HeartbeatReaction Make(std::optional<int> minutes, std::optional<int> state);

    // Nothing unless the text is exactly 4 hex digits.
    static std::optional<HeartbeatReaction> FromHex(const QString &hex);
    QString ToHex() const;
    bool operator==(const HeartbeatReaction &) const = default;
};

} // namespace controllerfile
