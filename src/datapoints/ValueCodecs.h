#pragma once

#include <QString>
#include <optional>

namespace datapoints {

// Codecs between the text a control shows and the hex text of the device's values. Numbers follow
// the user's locale. A decoder gives gInvalidText() for the invalid code; an encoder turns exactly
// gInvalidText() into it. Encoders give "" for a text they cannot convert, so nothing is written.

// Whole numbers 0 to 200, hex = value x 10; invalid FFFF.
QString EncodeTenths(const QString &strValue);
QString DecodeTenths(const QString &strHex);
// 0 to 131.07, hex = value x 500; invalid FFFF.
QString EncodeBrightness(const QString &strValue);
// Above -360 up to 360, hex = value x 50 as signed 16 bits; invalid 7FFF.
QString EncodeAngle(const QString &strValue);
// 12-digit record: brightness, first angle, second angle.
QString DecodeRecordBrightness(const QString &strRecord);
QString DecodeRecordAngle1(const QString &strRecord);
QString DecodeRecordAngle2(const QString &strRecord);
// Limits a raw angle to -17999..18000, keeping the invalid code 32767.
QString ClampAngleToHex(qint32 lRaw);
// A raw angle outside -17999..18000 becomes the invalid code.
QString AngleToHexOrInvalid(qint32 lRaw);

// SNVT_setting: function, setting (percent x 2), rotation (degrees x 50).
QString MapHexToSNVTsetting(const QString &strHex);
QString GetSettingFunctionName(qint16 iCode);
// Nothing for a text that does not convert.
std::optional<QString> MapSNVTsettingToHex(const QString &strValue);

// SNVT_scene: function, scene number.
bool IsValidSceneText(const QString &strValue);
QString MapHexToSNVTscene(const QString &strHex);
// Throws platform::VbError for a scene number that is not a whole number 0 to 255.
QString MapSNVTsceneToHex(const QString &strValue);

// SNVT_occupancy.
QString GetOccupancyName(qint16 iCode);
// 0 to 3 for the exact names, -1 for gInvalidText(), -2 otherwise.
qint16 GetOccupancyCode(const QString &strValue);

} // namespace datapoints
