/*
 * Converts transition rows between hex text and their From state, 24 two-bit input conditions and
 * To state. It also decodes rows into the entries the automaton views keep. TAB-separated hex
 * bytes are first turned into packed hex, and ConditionOf reads one input's condition back from an
 * entry.
 */
#include "controllerfile/TransitConditionRecord.h"

#include "controllerfile/AutomatonCp.h"
#include "datapoints/HexText.h"
#include "datapoints/MatrixRecords.h"
#include "platform/VbError.h"

#include <algorithm>

namespace controllerfile {

namespace {

// Two hex digits at a position; nothing when they are not hex.
std::optional<int> ByteAt(const QString &hex, qsizetype pos)
{
    const auto b = recordbytes::FromHex(hex.mid(pos, 2), 1);
    return b ? std::optional<int>(quint8(b->at(0))) : std::nullopt;
}

// The six condition bytes into `out`.
void PackConditions(const std::array<quint8, 24> &conditions, char *out)
{
    std::fill_n(out, 6, '\0');
    for (int n = 0; n < 24; ++n)
        out[n / 4] = char(quint8(out[n / 4]) | (conditions[n] & 3) << (6 - 2 * (n % 4)));
}

} // namespace

QString TransitionRow::ConditionHex() const
{
    char b[6];
    PackConditions(Conditions, b);
    return recordbytes::ToHex(QByteArray::fromRawData(b, sizeof b));
}

std::optional<TransitionRow> TransitionRow::FromHex(const QString &text)
{
    const QString hex = text.contains(QLatin1Char('\t')) ? datapoints::TabListToHex(text) : text;
    const auto b = recordbytes::FromHex(hex, TransitConditionCp.ByteLength);
    if (!b)
        return std::nullopt;
    TransitionRow row;
    row.From = quint8(b->at(0));
    for (int n = 0; n < 24; ++n)
        row.Conditions[n] = quint8(b->at(1 + n / 4)) >> (6 - 2 * (n % 4)) & 3;
    row.To = quint8(b->at(7));
    return row;
}

QString TransitionRow::ToHex() const
{
    char b[8];
    b[0] = char(From);
    PackConditions(Conditions, b + 1);
    b[7] = char(To);
    return recordbytes::ToHex(QByteArray::fromRawData(b, sizeof b));
}

TransitionEntry DecodeTransitionEntry(const QString &rowText)
{
    const QString hex
        = rowText.contains(QLatin1Char('\t')) ? datapoints::TabListToHex(rowText) : rowText;
    const auto from = ByteAt(hex, 0);
    const auto to = ByteAt(hex, hex.size() - 2);
    // A text shorter than 4 digits, or one whose first or last byte is not hex, gives the default
    // entry, whose From FF marks it empty.
    if (hex.size() < 4 || !from || !to)
        return TransitionEntry {};
    // The condition is all digits between the first and the last byte, and its length is not
    // checked here; ConditionOf guards against reads past its end.
    return TransitionEntry { qint16(*from), qint16(*to), hex.mid(2, hex.size() - 4), false };
}

int ConditionOf(const TransitionEntry &entry, int input)
{
    // Input n needs 2 * (n / 4 + 1) digits: input 5 needs 4, so a condition of only 2 digits gives
    // 0.
    if (input < 0 || entry.Condition.size() < 2 * (input / 4 + 1))
        return 0;
    try {
        return datapoints::GetBitPair(entry.Condition, qint16(input));
    } catch (const platform::VbError &) {
        return 0; // digits that are not hex: the input takes no part, as beyond the condition
    }
}

} // namespace controllerfile
