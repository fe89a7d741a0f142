#pragma once

#include <QString>
#include <array>
#include <optional>

namespace controller {

// Questions to a running automaton on the device's service NV pair (nviService / nvoService,
// shared by the six controllers): code 0 asks for the current state and the state timer, code 4
// for the live states of the 24 inputs. Requests and answers are 20 bytes of packed hex; byte 0 is
// the sequence (7F to FD), which the answer echoes.
namespace automaton {

inline constexpr int StateCode = 0;
inline constexpr int InputsCode = 4;
inline constexpr qint16 FirstSequence = 127; // a freshly loaded window's sequence

// 40 hex digits: sequence, controller (0 to 5), code, then 17 zero bytes.
QString RequestHex(qint16 sequence, int controller, int code);

// The next sequence of a window: raised by 2, back to 7F after FD (odd values only).
qint16 NextSequence(qint16 sequence);

// Is this (packed hex) answer the one to the request with that sequence?
bool EchoesSequence(const QString &answerHex, qint16 sequence);

struct StateAnswer
{
    int State = 0; // 0 to 23 a state of the automaton; any other value has no name
    int Timer = 0; // 0 to 254; 255 no valid value
};
// Bytes 3 and 4 of a code 0 answer; nothing for a text too short or not hex.
std::optional<StateAnswer> DecodeStateAnswer(const QString &answerHex);

// The live states (0 to 3) of inputs 0 to 23 from bytes 3 to 8 of a code 4 answer, input 0 in
// the top bits of byte 3; nothing for a text too short or not hex.
std::optional<std::array<quint8, 24>> DecodeInputsAnswer(const QString &answerHex);

} // namespace automaton

} // namespace controller
