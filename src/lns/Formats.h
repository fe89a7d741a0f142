#pragma once

#include <QByteArray>
#include <QString>

namespace lns {

// The data formats a value can be read and written in.
//
//   RAW_HEX          read: TAB-separated two-digit upper-case hex bytes ("0A\t1B");
//                    write: TAB-separated fields of one or two hex digits in either case ("a\t1b").
//   RAW_HEX_PACKED   packed hex, two digits per byte, upper case on reading ("0A1B").
//   RAW              TAB-separated decimal bytes ("10\t27").
//   SNVT_obj_request "<object index>,<request>": the request by name (RQ_UPDATE_STATUS) or
//                    number; 3 bytes: object index (high byte first) and request code.
//   SNVT_obj_status  read only: "<object index>,<invalid id>,<disabled>,<invalid request>", the
//                    flags 0 or 1, so the third field is 0 exactly when the object is enabled;
//                    6 bytes: object index (high byte first), then the flags in bits 7 (invalid
//                    id), 6 (invalid request) and 5 (disabled) of byte 2.
namespace Format {
inline const QString RawHex = QStringLiteral("RAW_HEX");
inline const QString RawHexPacked = QStringLiteral("RAW_HEX_PACKED");
inline const QString Raw = QStringLiteral("RAW");
inline const QString ObjRequest = QStringLiteral("SNVT_obj_request");
inline const QString ObjStatus = QStringLiteral("SNVT_obj_status");
} // namespace Format

// Object request codes the simulated device acts on.
namespace Request {
enum : int { Normal = 0, Disabled = 1, UpdateStatus = 2, Enable = 7 };
}

// Throws InvalidFormat unless `format` is known and a value of `length` bytes can be shown in it.
void CheckFormat(const QString &format, int length);

// The text of `raw` in `format`.
QString EncodeValue(const QString &format, const QByteArray &raw);

// The bytes of `text` in `format`; exactly `length` bytes, or with `padShort` up to `length`
// bytes filled up with zeros. Throws InvalidValue (field count, digits, range) or InvalidFormat.
QByteArray DecodeValue(
    const QString &format, const QString &text, int length, bool padShort = false);

// The number of bytes a text that DecodeValue took gives before padding.
int GivenLength(const QString &format, const QString &text);

// Packed hex of a device interface file ("-" is all zeros); a null array when malformed.
QByteArray ParsePackedHex(QStringView text, int length);

// Status bytes of one LonMark object in the SNVT_obj_status layout.
QByteArray ObjectStatusBytes(int objectIndex, bool invalidId, bool disabled, bool invalidRequest);

} // namespace lns
