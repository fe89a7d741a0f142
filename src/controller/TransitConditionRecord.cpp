/*
 * Converts a transition row between hex text and its fields: a From byte, 24 two-bit conditions
 * packed four to a byte in six bytes, then a To byte. Text with tabs is first turned into hex by
 * TabListToHex. DecodeTransitionEntry keeps the condition digits as text, and ConditionOf reads
 * one input's pair from them.
 */
#include "controller/TransitConditionRecord.h"

#include "controller/AutomatonCp.h"
#include "datapoints/HexText.h"
#include "datapoints/MatrixRecords.h"
#include "platform/VbError.h"

namespace {

// Two hex digits at a position; nothing when they are not hex.
std::optional<int> ByteAt(const QString &hex, qsizetype pos)
{
    const auto b = recordbytes::FromHex(hex.mid(pos, 2), 1);
    return b ? std::optional<int>(quint8(b->at(0))) : std::nullopt;
}

} // namespace

QString TransitionRow::ConditionHex() const
{
    QByteArray b(6, '\0');
    // Input n goes into byte n / 4 with the highest pair first: input 5 lands in byte 1, shifted
    // left by 4.
    for (int n = 0; n < 24; ++n)
        b[n / 4] = char(quint8(b[n / 4]) | (Conditions[n] & 3) << (6 - 2 * (n % 4)));
    return recordbytes::ToHex(b);
}

std::optional<TransitionRow> TransitionRow::FromHex(const QString &text)
{
    const QString hex = text.contains(QLatin1Char('\t')) ? TabListToHex(text) : text;
    // Fails when the text does not give the record's byte length.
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
    return recordbytes::ToHex(QByteArray(1, char(From))) + ConditionHex()
        + recordbytes::ToHex(QByteArray(1, char(To)));
}

TransitionEntry DecodeTransitionEntry(const QString &rowText)
{
    const QString hex = rowText.contains(QLatin1Char('\t')) ? TabListToHex(rowText) : rowText;
    const auto from = ByteAt(hex, 0);
    // The last two digits are the To byte; text under four digits is rejected below.
    const auto to = ByteAt(hex, hex.size() - 2);
    if (hex.size() < 4 || !from || !to)
        return TransitionEntry {};
    return TransitionEntry { qint16(*from), qint16(*to), hex.mid(2, hex.size() - 4), false };
}

int ConditionOf(const TransitionEntry &entry, int input)
{
    // The input's byte must lie within the condition digits: input 5 needs at least 4 digits.
    if (input < 0 || entry.Condition.size() < 2 * (input / 4 + 1))
        return 0;
    try {
        return GetBitPair(entry.Condition, qint16(input));
    } catch (const platform::VbError &) {
        return 0; // digits that are not hex: the input takes no part, as beyond the condition
    }
}
