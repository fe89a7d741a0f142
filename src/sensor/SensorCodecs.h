#pragma once

#include "pages/EditorNumber.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Conversions between the device's hex values and the texts of the sensor and node pages. No
// widgets here; the invalid text is passed in, so the functions do not depend on loaded texts.
namespace sensor {

using pages::EditorNumber;
using pages::RangeTooltip;

// Exactly byteCount bytes as packed hex (digits of either case, nothing else); nothing otherwise.
std::optional<QByteArray> PackedHexBytes(const QString &hex, qsizetype byteCount);
// Packed upper-case hex of the bytes.
QString BytesToPackedHex(const QByteArray &bytes);

// An editor entry of a quantity whose valid values are low to high and whose up-down position
// invalidStep (just outside the range) stands for "no value": the invalid text and the decimal
// text of invalidStep give invalidStep, an editor number in range gives itself. Nothing for any
// other text, so a typo is refused rather than written as the invalid code.
std::optional<qint32> ReadEditorValue(
    const QString &text, const QString &invalidText, qint32 low, qint32 high, qint32 invalidStep);

// Heartbeat interval, one byte of seconds; 1 to 254 are valid. Nothing when hex is no hex byte
// value, so the text box keeps its text.
std::optional<QString> HeartbeatHexToText(const QString &hex, const QString &invalidText);
// "FF" for the invalid text; two hex digits for 1 to 254. Any other entry gives "", which is
// never written: a typo must not replace the device's interval by "invalid".
QString HeartbeatTextToHex(const QString &text, const QString &invalidText);

// Facade direction, 16-bit angle in 0.02 degree; 0 to 17999 are valid, 7FFF is invalid.
std::optional<QString> FacadeHexToText(const QString &hex, const QString &invalidText);
// "7FFF" for the invalid text; four hex digits for whole degrees 0 to 359 (rounded half to
// even). Any other entry gives "" (not written), as above.
QString FacadeTextToHex(const QString &text, const QString &invalidText);

// SNVT_setting as 8 hex digits: function 0-5 or 255, setting 0-200 or 255, rotation
// -17950..18000 or 32767.
bool IsValidSettingHex(const QString &hex);

} // namespace sensor
