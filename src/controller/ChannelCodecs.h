#pragma once

#include <QString>
#include <optional>

// The values of the controller channel page besides its SNVT_settings: the shared inputs of the
// device's block of type 20016 (wind, brightness and sun position, scene, occupancy, terminal
// load). No widgets; the invalid text is passed in.
namespace controller {

// Spin-edit tags of the shared inputs (the page's converter tells its controls apart by them).
enum ChannelTag : qint16 {
    TagWind0 = 4,
    TagWind1 = 5,
    TagOcc0 = 10,
    TagOcc1 = 11,
    TagTermLoad0 = 12,
    TagTermLoad1 = 13,
    TagLux0 = 61,
    TagElev0 = 62,
    TagAzi0 = 63,
    TagLux1 = 71,
    TagElev1 = 72,
    TagAzi1 = 73,
};

// Position to text and text to position by tag. Positions: wind whole m/s 0 to 200 (invalid -1),
// occupancy 0 to 3 (-1), terminal load 0.005 % -32768 to 32766 (32767), brightness 2 lux 0 to
// 65534 (-1), angles 0.02 degree -17999 to 18000 (18001). A text that does not convert gives a
// position outside the range (-2, 32768 or 18002); "" and 0 for an unknown tag.
QString ChannelSpinToText(qint16 tag, qint32 position, const QString &invalidText);
qint32 ChannelTextToSpin(qint16 tag, const QString &text, const QString &invalidText);

// Wind speed: the device keeps tenths, the page whole m/s. A position still equal to the value
// read (lastHex) writes that value as read, so an unedited speed keeps its tenths.
QString EncodeWind(qint32 position, const QString &lastHex);
// Occupancy: 00 to 03, anything else FF.
QString EncodeOccupancy(qint32 position);
// Terminal load: 16-bit two's complement; 32767 is the invalid code.
QString EncodeTerminalLoad(qint32 position);
// Brightness, elevation and azimuth texts as 12 hex digits; "" when any does not convert.
QString EncodeLuxAstro(const QString &lux, const QString &elevation, const QString &azimuth);
// An SNVT_scene text as 4 hex digits; nothing for a text that does not convert, also for a scene
// number outside 0 to 255.
std::optional<QString> EncodeScene(const QString &text);
// The number at the end of a scene text ("SC_RECALL 5" gives 5); nothing when the text is only
// a number or has none.
std::optional<qint32> SceneTail(const QString &text);

} // namespace controller
