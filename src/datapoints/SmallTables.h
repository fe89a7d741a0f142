#pragma once

#include <QString>

namespace datapoints {

// Small lookup tables for coded values, the user's time format and the sequence counters of the
// SMI service requests.

// Weekday 0 is text 70, weekdays 1 to 6 are texts 64 to 69; gInvalidText() otherwise.
QString GetWeekdayName(qint16 iWeekday);
// The weekday whose text equals strText exactly; 255 when none does.
qint16 GetWeekdayIndex(const QString &strText);
// Weeks 1 to 4: text 165, a blank and the number; week 5: text 169; gInvalidText() otherwise.
QString GetItemNumberText(qint16 iNumber);
QString GetMotorManufacturerName(qint32 lNumber);

// 01, 02, ... 0E, 00, 01, ... as two hex digits.
QString NextSequenceLow();
// 10, 11, ... 20, 10, 11, ... as two hex digits.
QString NextSequenceHigh();
// Both counters back to their start value 0.
void ResetSequenceCounters();

// The user's time format as a Windows time picture without seconds ("HH:mm", "h:mm AMPM");
// derived from QLocale's long time format with AM/PM as "tt" and the time zone dropped.
QString GetLocaleTimeFormat();

// Length code of an input: index 0, 1, 2 to bit 1, 2, 4; anything else 7.
qint32 MapIndexToBit(qint32 lIndex);
// Bit 1, 2, 4 to index 0, 1, 2; anything else -1.
qint32 MapBitToIndex(qint32 lBit);
// Motor number 1, 2, 3 to bit 1, 2, 4; anything else 7.
qint16 MapCodeToBit(qint16 iCode);
// Weekday 0 to 6 unchanged; anything else 15.
qint32 LimitWeekday(qint32 lWeekday);

} // namespace datapoints
