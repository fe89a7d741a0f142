#pragma once

#include "actuator/SmiMotorTable.h"

#include <QString>
#include <array>
#include <bitset>

// The motor assignment of one device without widgets: twelve SMI motor slots (rows) against six
// actuator channels (columns), the reference mark "R" per column, and the three channel CPs that
// come from it: SmiLineMap (one byte per channel on the block of type 20016), MotorMask and
// ReferenceMotor (on each actuator block). The page paints the cells and forwards the user's
// actions; a change that alters nothing reports false, so the page marks nothing.
namespace actuator {

class MotorAssignment
{
public:
    static constexpr int kRows = SmiMotorTable::kSlots; // row r is slot r + 1
    static constexpr int kChannels = 6; // column c is channel c (actuator block c)
    static constexpr qint16 kNoReference = -1;

    MotorAssignment();

    bool checked(int row, int channel) const { return m_checked[channel][row]; }
    bool isReference(int row, int channel) const { return m_reference[channel][row]; }

    // Showing the values read. Each returns false, changing nothing, for a text that is not the
    // CP's width of hex digits (two, four, two).
    // Element `channel` of SmiLineMap; kept as read, the cells stay.
    bool ShowLineMap(int channel, const QString &hex);
    // The column's cells from bits 1 to 12 (bits 0 and 13 to 15 are ignored); marks stay.
    bool ShowMotorMask(int channel, const QString &hex);
    // "R" on slot 1 to 12, checked or not; any other number leaves the column without mark.
    bool ShowReferenceMotor(int channel, const QString &hex);

    // Values for writing: as read until a change recomputes them.
    QString LineMapHex(int channel) const { return m_lineMap[channel]; }
    QString MotorMaskHex(int channel) const { return m_motorMask[channel]; }
    // -1 (no reference) gives "FF"; a value read is written back as read.
    QString ReferenceMotorHex(int channel) const;
    qint16 referenceSlot(int channel) const { return m_referenceSlot[channel]; }

    // A left-button release over a cell: toggles it, clears the other cells of its row (a slot
    // drives one channel), and recomputes the channel values with the motors' lines from table.
    // An unchecked cell loses its mark; a column with checked cells always keeps one mark.
    void ToggleCell(int row, int channel, const SmiMotorTable &table);
    // The reference menu on a checked cell: puts the column's mark on it, or takes the mark away
    // (then the topmost checked cell gets it). False when nothing changed (also on an unchecked
    // cell, which has no menu).
    bool ToggleReference(int row, int channel, const SmiMotorTable &table);
    // Recomputes every channel's values from the cells and the table (after the table changed).
    // A column with checked cells but no checked reference gets its topmost checked cell as the
    // one reference; a mark left on an unchecked cell is dropped then.
    void MatrixToCpValues(const SmiMotorTable &table);
    // A deleted slot drives no channel: its cells and marks go, and the values are recomputed.
    void ClearRow(int row, const SmiMotorTable &table);

private:
    using Column = std::bitset<kRows>;
    std::array<Column, kChannels> m_checked;
    std::array<Column, kChannels> m_reference;
    std::array<QString, kChannels> m_lineMap;
    std::array<QString, kChannels> m_motorMask;
    std::array<qint16, kChannels> m_referenceSlot;
};

// The row and column selectors beside the matrix: the jog buttons act on the checked rows
// (motors) or on the checked columns (channels), never on both, so checking one kind clears the
// other.
class MotorSelectors
{
public:
    bool row(int r) const { return m_rows[r]; }
    bool column(int c) const { return m_columns[c]; }
    // A click on a row selector leaves it in state `on` and clears every column selector.
    void SetRow(int r, bool on);
    void SetColumn(int c, bool on);

private:
    std::bitset<MotorAssignment::kRows> m_rows;
    std::bitset<MotorAssignment::kChannels> m_columns;
};

// A channel name as the caption of its column selector: up to 14 characters whole, a longer one
// as its first 6 characters, "..." and its last 6, so names that differ at their ends stay apart.
QString ChannelSelectorCaption(const QString &name);

} // namespace actuator
