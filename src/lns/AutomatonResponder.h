#pragma once

#include "lns/ServiceDispatch.h"

#include <QByteArray>
#include <array>

namespace lns {

class NetworkDb;

// What the device's six controllers show of their running automata: the current state, the state
// timer (FF: no valid value) and the two-bit live state of each of the 24 inputs.
struct AutomatonState
{
    quint8 State = 0;
    quint8 Timer = 0xFF;
    std::array<quint8, 24> Inputs {};
    bool operator==(const AutomatonState &) const = default;
};

inline constexpr int kControllers = 6;

// Kept in the network database (table automaton_state), one row per device and controller; a
// controller never set reads as the defaults. Store runs inside the caller's transaction when
// there is one.
AutomatonState ReadAutomatonState(NetworkDb &db, qint32 device, int controller);
void StoreAutomatonState(NetworkDb &db, qint32 device, int controller, const AutomatonState &state);

// The device's answer to an automaton request (byte 0 sequence, byte 1 controller 0 to 5, byte 2
// code): 20 bytes, byte 0 echoed; code 0 gives the state (byte 3) and the timer (byte 4), code 4
// the inputs four to a byte from byte 3 on, the first input in the top bits. No answer (empty) for
// another code or controller.
QByteArray AutomatonAnswer(const QByteArray &request, const AutomatonState &state);

// The device's responder of the automaton protocol.
class AutomatonResponder : public ServiceResponder
{
public:
    QByteArray Respond(SimDevice &device, const QByteArray &request) override;
};

} // namespace lns
