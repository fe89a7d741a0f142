/*
 * Builds the 40-digit hex request for a running automaton and takes the state and inputs answers
 * apart digit by digit. Any answer text that is too short or not hex is refused. NextSequence
 * steps the sequence a window sends. EchoesSequence matches byte 0 of an answer against the
 * sequence that was sent.
 */
#include "controller/AutomatonRequest.h"

namespace controller {

namespace automaton {

namespace {

constexpr int kFirstPayloadDigit = 6; // byte 3

// One hex digit's value, -1 for anything else (no sign, no blank).
int Digit(const QString &hex, int pos)
{
    if (pos >= hex.size())
        return -1;
    const QChar c = hex[pos];
    const char a = c.toLatin1();
    // The Latin-1 test comes first so that toInt never sees a sign or blank. A character outside
    // Latin-1 becomes 0 from toLatin1 and fails the test.
    return (a >= '0' && a <= '9') || (a >= 'A' && a <= 'F') || (a >= 'a' && a <= 'f')
        ? QString(c).toInt(nullptr, 16)
        : -1;
}

std::optional<int> ByteAt(const QString &hex, int byte)
{
    const int high = Digit(hex, 2 * byte);
    const int low = Digit(hex, 2 * byte + 1);
    if (high < 0 || low < 0)
        return std::nullopt;
    // Example: digits '7' and 'F' give 7 * 16 + 15 = 127.
    return high * 16 + low;
}

} // namespace

QString RequestHex(qint16 sequence, int controller, int code)
{
    // Each field is cut to its low byte, so it is always two digits. Example: sequence 127,
    // controller 2 and code 4 give "7F0204", followed by 34 zeros.
    return QStringLiteral("%1%2%3")
               .arg(sequence & 0xFF, 2, 16, QLatin1Char('0'))
               .arg(controller & 0xFF, 2, 16, QLatin1Char('0'))
               .arg(code & 0xFF, 2, 16, QLatin1Char('0'))
               .toUpper()
        + QString(34, QLatin1Char('0'));
}

qint16 NextSequence(qint16 sequence)
{
    const int next = sequence + 2;
    // Odd sequences run 127, 129, … 253; then 253 + 2 = 255 exceeds 254, so the sequence goes back
    // to 127.
    return next > 254 ? FirstSequence : qint16(next);
}

bool EchoesSequence(const QString &answerHex, qint16 sequence)
{
    const auto first = ByteAt(answerHex, 0);
    // A short or non-hex answer has no byte 0, so it never matches.
    return first && *first == sequence;
}

std::optional<StateAnswer> DecodeStateAnswer(const QString &answerHex)
{
    const auto state = ByteAt(answerHex, 3);
    const auto timer = ByteAt(answerHex, 4);
    if (!state || !timer)
        return std::nullopt;
    return StateAnswer { *state, *timer };
}

std::optional<std::array<quint8, 24>> DecodeInputsAnswer(const QString &answerHex)
{
    std::array<quint8, 24> inputs {};
    for (int j = 0; j < 12; ++j) {
        // Each of the 12 digits (bytes 3 to 8) holds two inputs of two bits each. For example,
        // digit 'B' (1011) gives input 2j the value 2 and input 2j+1 the value 3.
        const int d = Digit(answerHex, kFirstPayloadDigit + j);
        if (d < 0)
            return std::nullopt;
        inputs[2 * j] = quint8(d >> 2 & 3);
        inputs[2 * j + 1] = quint8(d & 3);
    }
    return inputs;
}

} // namespace automaton

} // namespace controller
