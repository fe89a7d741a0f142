/*
 * Keeps, per channel, two bitsets over the twelve rows: the checked cells and the "R" marks. It
 * also keeps the three hex texts written to the channel CPs. The Show methods load values as read:
 * the mask sets cells, the reference sets a mark, and the line map is stored as text only.
 * ToggleCell, ToggleReference and ClearRow change the bits and then call MatrixToCpValues, which
 * rebuilds all three texts from the bits and the motor table. Until the first such edit, the texts
 * stay exactly as read.
 */
#include "actuator/MotorAssignment.h"

#include "actuator/ActuatorCodecs.h"
#include "datapoints/SmallTables.h"

namespace actuator {

// State before anything is read: line map "00", mask "0000" and no reference on every channel. All
// cells and marks start cleared.
MotorAssignment::MotorAssignment()
{
    m_lineMap.fill(QStringLiteral("00"));
    m_motorMask.fill(QStringLiteral("0000"));
    m_referenceSlot.fill(kNoReference);
}

bool MotorAssignment::ShowLineMap(int channel, const QString &hex)
{
    // Only the width is checked; the number itself is not kept, because the line map is rebuilt
    // from the cells on the next edit.
    if (!ReadHexDigits(hex, 2))
        return false;
    m_lineMap[channel] = hex.toUpper();
    return true;
}

bool MotorAssignment::ShowMotorMask(int channel, const QString &hex)
{
    const std::optional<quint32> mask = ReadHexDigits(hex, 4);
    if (!mask)
        return false;
    m_motorMask[channel] = hex.toUpper();
    // Bit r + 1 holds row r. For example, "0006" sets bits 1 and 2, which checks rows 0 and 1
    // (slots 1 and 2).
    for (int row = 0; row < kRows; ++row)
        m_checked[channel][row] = (*mask >> (row + 1)) & 1;
    return true;
}

bool MotorAssignment::ShowReferenceMotor(int channel, const QString &hex)
{
    const std::optional<quint32> slot = ReadHexDigits(hex, 2);
    if (!slot)
        return false;
    // The number is kept even when it is out of range, so ReferenceMotorHex writes it back
    // unchanged. Only slots 1 to 12 place a mark.
    m_referenceSlot[channel] = qint16(*slot);
    m_reference[channel].reset();
    if (*slot >= 1 && *slot <= kRows)
        m_reference[channel][*slot - 1] = true;
    return true;
}

QString MotorAssignment::ReferenceMotorHex(int channel) const
{
    const qint16 slot = m_referenceSlot[channel];
    // For example, slot 3 gives "03".
    return slot < 0 ? QStringLiteral("FF") : HexDigits(quint32(slot), 2);
}

void MotorAssignment::ToggleCell(int row, int channel, const SmiMotorTable &table)
{
    // The flip comes first, and the loop skips this channel, so only the other cells of the row
    // are cleared.
    m_checked[channel].flip(row);
    if (!m_checked[channel][row])
        m_reference[channel][row] = false;
    for (int other = 0; other < kChannels; ++other) {
        if (other == channel)
            continue;
        m_checked[other][row] = false;
        m_reference[other][row] = false;
    }
    MatrixToCpValues(table);
}

void MotorAssignment::ClearRow(int row, const SmiMotorTable &table)
{
    for (int channel = 0; channel < kChannels; ++channel) {
        m_checked[channel][row] = false;
        m_reference[channel][row] = false;
    }
    MatrixToCpValues(table);
}

bool MotorAssignment::ToggleReference(int row, int channel, const SmiMotorTable &table)
{
    if (!m_checked[channel][row])
        return false;
    // The change is made on a copy. MatrixToCpValues may undo it, because removing a column's only
    // checked mark hands the mark back to the topmost checked cell. If the copy ends equal to
    // this, false is returned and nothing is touched.
    MotorAssignment next = *this;
    Column &marks = next.m_reference[channel];
    if (marks[row]) {
        marks[row] = false;
    } else {
        marks.reset();
        marks[row] = true;
    }
    next.MatrixToCpValues(table);
    if (next.m_checked == m_checked && next.m_reference == m_reference)
        return false;
    *this = next;
    return true;
}

void MotorAssignment::MatrixToCpValues(const SmiMotorTable &table)
{
    for (int c = 0; c < kChannels; ++c) {
        const Column &cells = m_checked[c];
        Column &marks = m_reference[c];
        // The column needs a new mark only when it has checked cells and none of them is marked.
        // The topmost search then ends, because at least one cell is set.
        if (cells.any() && (cells & marks).none()) {
            int topmost = 0;
            while (!cells[topmost])
                ++topmost;
            marks.reset();
            marks[topmost] = true;
        }
        quint32 mask = 0;
        int readLines = 0;
        int writeLines = 0;
        // The slot is reset, then taken from the highest marked row in the loop, so a column
        // without marks writes "FF".
        m_referenceSlot[c] = kNoReference;
        for (int r = 0; r < kRows; ++r) {
            if (marks[r])
                m_referenceSlot[c] = qint16(r + 1);
            if (!cells[r])
                continue;
            mask |= 1u << (r + 1);
            // The line code of each checked motor is mapped to a bit. The write lines join every
            // checked motor's bit; the read lines join only the bits of marked motors.
            const int lines = datapoints::MapCodeToBit(table.slot(r + 1).smiLine);
            writeLines |= lines;
            if (marks[r])
                readLines |= lines;
        }
        m_motorMask[c] = HexDigits(mask, 4);
        // The first digit holds the read lines and the second the write lines. If two checked
        // motors map to bits 1 and 2 and the marked one to bit 1, the result is "1" + "3" = "13".
        m_lineMap[c] = HexDigits(quint32(readLines), 1) + HexDigits(quint32(writeLines), 1);
    }
}

void MotorSelectors::SetRow(int r, bool on)
{
    // Setting a row clears every column selector, so the jog buttons never act on both kinds at
    // once.
    m_rows[r] = on;
    m_columns.reset();
}

void MotorSelectors::SetColumn(int c, bool on)
{
    // Likewise, setting a column clears every row selector.
    m_columns[c] = on;
    m_rows.reset();
}

QString ChannelSelectorCaption(const QString &name)
{
    // Cut in the middle: the channels' names mostly differ at their ends ("BlindsActrSMI[0]" to
    // "[5]"), so a cut end would give every column the same caption.
    return name.size() > 14 ? name.left(6) + QStringLiteral("...") + name.right(6) : name;
}

} // namespace actuator
