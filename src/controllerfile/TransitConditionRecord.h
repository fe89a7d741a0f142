#pragma once

#include <QString>
#include <array>
#include <optional>

namespace controllerfile {

// One row of the TransitConditionRecord (8 bytes): the automaton leaves state From for state To
// when every input meets its two-bit condition. From FF marks an empty row.
struct TransitionRow
{
    static constexpr quint8 EmptyFrom = 0xFF;

    quint8 From = EmptyFrom;
    std::array<quint8, 24> Conditions {}; // 0 to 3, input 0 first
    quint8 To = 0;

    bool IsEmpty() const { return From == EmptyFrom; }
    // Bytes 1 to 6: four inputs a byte, the first in the top bits.
    QString ConditionHex() const;

    // Packed hex of 16 digits or TAB-separated hex bytes; nothing for anything else.
    static std::optional<TransitionRow> FromHex(const QString &text);
    QString ToHex() const;
    bool operator==(const TransitionRow &) const = default;
};

// A row as the automaton views keep it: From and To as numbers and the condition bytes as text.
struct TransitionEntry
{
    qint16 From = TransitionRow::EmptyFrom;
    qint16 To = 0;
    QString Condition; // 12 hex digits for a well-formed row
    bool Duplicate = false;
    bool operator==(const TransitionEntry &) const = default;
};

// The row of a CP element text; a text that is not hex reads as an empty row.
TransitionEntry DecodeTransitionEntry(const QString &rowText);
// The condition (0 to 3) of input n of an entry; 0 when the condition text is too short.
int ConditionOf(const TransitionEntry &entry, int input);

} // namespace controllerfile
