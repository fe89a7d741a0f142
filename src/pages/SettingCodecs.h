#pragma once

#include <QString>
#include <optional>

namespace pages {

// The SNVT_setting of the operate pages as three fields (function, setting, rotation) and their
// up-down positions. No widgets; the invalid text is passed in. Numbers follow the user's locale,
// typed numbers are compared in single precision and rounded half to even.

enum class SettingField { Function, Setting, Rotation };

// Positions: function 0 to 5 (invalid -1), setting 0 to 200 half percents (invalid -1), rotation
// -17999 to 18000 fiftieths of a degree (invalid 18001).
struct SettingRange
{
    qint32 low;
    qint32 high;
    qint32 invalid;
    qint32 refused; // what a text that does not convert gives
};
SettingRange RangeOf(SettingField field);

QString SettingPositionToText(SettingField field, qint32 position, const QString &invalidText);
// The position of a typed text; RangeOf(field).refused for a text that does not convert.
qint32 SettingTextToPosition(SettingField field, const QString &text, const QString &invalidText);

// The three texts of an 8-digit SNVT_setting. A setting or rotation out of range shows as its plain
// number, or with strict as the invalid text. valid is false when a field holds a code that is
// neither in range nor the invalid code. Nothing for a text that is not 8 hex digits.
struct SettingTexts
{
    QString function;
    QString setting;
    QString rotation;
    bool valid = true;
};
std::optional<SettingTexts> DecodeSetting(
    const QString &hex, bool strict, const QString &invalidText);
// The three positions as 8 hex digits; an invalid or out-of-range position gives the invalid code.
QString EncodeSetting(qint32 function, qint32 setting, qint32 rotation);

// A number as shown: the shortest form, the user's decimal separator, no group separator.
QString NumberText(double value);
// A single-precision quotient as shown (7 significant digits).
QString SingleText(float value);
// A typed text as a number in single precision; nothing for a non-number.
std::optional<float> ReadSingleNumber(const QString &text);

} // namespace pages
