#pragma once

#include <QByteArray>
#include <QString>

namespace datapoints {

// Conversions between the text forms values travel in: packed hex (two upper-case digits per
// byte), TAB-separated hex and decimal byte lists, byte arrays; plus fixed-width number texts and
// delimiter-terminated field lists. Conversion errors throw platform::VbError.

// Hex text of elements 1 to the last; element 0 is not part of the value.
QString ByteArrayToHex(const QByteArray &arrBytes);
// One byte per digit pair, from index 0; an odd last digit is ignored. Throws TypeMismatch on a
// pair that is not hex and SubscriptOutOfRange on a text of fewer than two characters.
QByteArray HexToByteArray(const QString &strHex);
// "RAW_HEX" list to packed upper-case hex; each field gives its last two characters, zero-padded.
// "Error" for a list longer than 32767 characters.
QString TabListToHex(const QString &strList);
// Packed hex to a TAB list for writing an NV: lower case, no leading zero.
QString HexToTabList(const QString &strHex);
// Bytes to the TAB list HexToTabList makes of their hex, without the hex text in between.
QString BytesToTabList(const QByteArray &bytes);
// Packed hex to a TAB list of decimal bytes for writing one CP element in "RAW".
// Throws TypeMismatch on digits that are not hex.
QString HexToDecimalTabList(const QString &strHex);
// Whether the third comma-separated field starts with "0"; throws TypeMismatch when it does not
// start with a digit.
bool IsThirdFieldZero(const QString &strText);
// Field iField (from 1) of a list whose fields each end with strDelimiter; an empty field ends
// the scan. "" when absent.
QString GetDelimitedField(const QString &strText, qint16 iField, const QString &strDelimiter);
QString PadNumber3(qint16 iNumber);
QString ToHex2(qint16 iNumber);
QString ToHex4(qint32 lNumber);
QString ToHex8(qint32 lNumber);
// Only digits and "A" to "F"; the empty text counts as hex.
bool IsHexString(const QString &strText);
// The text as a 16-bit hex number has bits 3 and 4 set. Throws TypeMismatch on an empty or
// non-hex text and Overflow on more than four significant digits.
bool HasBits18(const QString &strHex);
// None of bits 15 to 8, 4 and 3 is set; fails as HasBits18.
bool HasNoBitsFF18(const QString &strHex);

} // namespace datapoints
