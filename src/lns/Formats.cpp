/*
 * Converts variable values between their bytes and the text formats listed in Formats.h.
 * EncodeValue turns bytes into text. DecodeValue checks a text's field count against the expected
 * length, parses each field, and returns that many bytes, zero-padding a short value only when
 * asked. GivenLength gives the byte count a text names before that padding. CheckFormat enforces
 * the two object formats' fixed sizes, ParsePackedHex reads interface-file values without
 * throwing, and ObjectStatusBytes builds the status bytes that EncodeValue reads back.
 */
#include "lns/Formats.h"

#include "lns/LnsError.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace lns {

namespace {

// Indexed by request code, so code 2 is "RQ_UPDATE_STATUS"; codes 16 to 255 have no name and are
// written as numbers.
const std::array<const char *, 16> kRequestNames = {
    "RQ_NORMAL",
    "RQ_DISABLED",
    "RQ_UPDATE_STATUS",
    "RQ_SELF_TEST",
    "RQ_UPDATE_ALARM",
    "RQ_REPORT_MASK",
    "RQ_OVERRIDE",
    "RQ_ENABLE",
    "RQ_RMV_OVERRIDE",
    "RQ_CLEAR_STATUS",
    "RQ_CLEAR_ALARM",
    "RQ_ALARM_NOTIFY_ENABLED",
    "RQ_ALARM_NOTIFY_DISABLED",
    "RQ_MANUAL_CTRL",
    "RQ_REMOTE_CTRL",
    "RQ_PROGRAM",
};

// Throws InvalidValue; the text is cut to 80 characters so a long value cannot swamp the message.
[[noreturn]] void Invalid(const QString &format, const QString &text, const QString &why)
{
    throw LnsError(Err::InvalidValue,
        QStringLiteral("Invalid %1 value \"%2\": %3").arg(format, text.left(80), why));
}

// A table, not a chain of comparisons: interface files hold tens of thousands of hex digits.
constexpr std::array<qint8, 128> kHexDigits = [] {
    // Every entry starts at -1, so any ASCII character other than 0-9, a-f and A-F is no digit.
    std::array<qint8, 128> digits {};
    digits.fill(-1);
    for (int d = 0; d < 10; ++d)
        digits[size_t('0' + d)] = qint8(d);
    for (int d = 0; d < 6; ++d) {
        digits[size_t('a' + d)] = qint8(10 + d);
        digits[size_t('A' + d)] = qint8(10 + d);
    }
    return digits;
}();

int HexDigit(QChar c)
{
    // A character beyond ASCII lies outside the table and also gives -1.
    return c.unicode() < kHexDigits.size() ? kHexDigits[c.unicode()] : -1;
}

// Why a field of a "RAW_HEX" (hex) or "RAW" list is no byte.
[[noreturn]] void InvalidField(const QString &format, const QString &text, QStringView f, bool hex)
{
    // Called only after a field failed; the first rule it breaks names the cause. A hex field of
    // the right size must then hold a non-hex character, since two hex digits never exceed 255.
    if (hex) {
        if (f.isEmpty() || f.size() > 2)
            Invalid(format, text, QStringLiteral("field \"%1\" is not 1 or 2 hex digits").arg(f));
        Invalid(format, text, QStringLiteral("field \"%1\" is not hex").arg(f));
    }
    if (f.isEmpty() || f.size() > 3)
        Invalid(format, text, QStringLiteral("field \"%1\" is not a byte").arg(f));
    for (QChar c : f)
        if (c.unicode() < '0' || c.unicode() > '9')
            Invalid(format, text, QStringLiteral("field \"%1\" is not decimal").arg(f));
    // Reached only for one to three decimal digits, so the value exceeds 255, as "300" does.
    Invalid(format, text, QStringLiteral("field \"%1\" is above 255").arg(f));
}

// Bytes of a count of fields, or an error naming the count.
void CheckCount(
    const QString &format, const QString &text, qsizetype count, int length, bool padShort)
{
    // With padShort, 2 fields pass for a 3-byte value, while 4 fields give "4 bytes given, 3
    // expected"; 0 fields pass only for a length of 0.
    if (count == length || (padShort && count >= 1 && count < length))
        return;
    Invalid(format, text, QStringLiteral("%1 bytes given, %2 expected").arg(count).arg(length));
}

QByteArray Padded(QByteArray bytes, int length)
{
    if (bytes.size() < length)
        bytes.append(QByteArray(length - bytes.size(), '\0'));
    return bytes;
}

} // namespace

void CheckFormat(const QString &format, int length)
{
    int need = -1;
    if (format == Format::ObjRequest)
        need = 3;
    else if (format == Format::ObjStatus)
        need = 6;
    else if (format != Format::RawHex && format != Format::RawHexPacked && format != Format::Raw)
        throw LnsError(Err::InvalidFormat, QStringLiteral("Unknown format \"%1\"").arg(format));
    if (need >= 0 && length != need)
        throw LnsError(Err::InvalidFormat,
            QStringLiteral("Format %1 needs a value of %2 bytes, not %3")
                .arg(format)
                .arg(need)
                .arg(length));
}

QString EncodeValue(const QString &format, const QByteArray &raw)
{
    // Bytes 0A 1B give "0A1B" here, "0A\t1B" for RAW_HEX and "10\t27" for RAW.
    if (format == Format::RawHexPacked)
        return QString::fromLatin1(raw.toHex().toUpper());
    if (format == Format::RawHex)
        return QString::fromLatin1(raw.toHex('\t').toUpper());
    if (format == Format::Raw) {
        QStringList fields;
        for (char c : raw)
            fields << QString::number(quint8(c));
        return fields.join(QLatin1Char('\t'));
    }
    // Only the object formats remain; this throws on an unknown name or wrong size, so raw[0] to
    // raw[2] exist.
    CheckFormat(format, int(raw.size()));
    const int index = (quint8(raw[0]) << 8) | quint8(raw[1]);
    if (format == Format::ObjRequest) {
        const int code = quint8(raw[2]);
        // Bytes 00 05 02 give "5,RQ_UPDATE_STATUS"; code 20 gives "5,20".
        const QString request = code < int(kRequestNames.size())
            ? QString::fromLatin1(kRequestNames[size_t(code)])
            : QString::number(code);
        return QStringLiteral("%1,%2").arg(index).arg(request);
    }
    const quint8 flags = quint8(raw[2]);
    // Flags follow the text layout (invalid id bit 7, disabled bit 5, invalid request bit 6), not
    // bit order: flags A0 give "...,1,1,0".
    return QStringLiteral("%1,%2,%3,%4")
        .arg(index)
        .arg((flags >> 7) & 1)
        .arg((flags >> 5) & 1)
        .arg((flags >> 6) & 1);
}

QByteArray DecodeValue(const QString &format, const QString &text, int length, bool padShort)
{
    if (format == Format::RawHexPacked) {
        // Halving an odd count would silently drop a digit.
        if (text.size() % 2 != 0)
            Invalid(format, text, QStringLiteral("odd number of hex digits"));
        CheckCount(format, text, text.size() / 2, length, padShort);
        QByteArray out;
        for (qsizetype i = 0; i < text.size(); i += 2) {
            const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
            if (hi < 0 || lo < 0)
                Invalid(format, text, QStringLiteral("not a hex digit at %1").arg(i + 1));
            out.append(char(hi * 16 + lo));
        }
        // With padShort, "0A" for a 3-byte value gives 0A 00 00.
        return Padded(out, length);
    }
    if (format == Format::RawHex || format == Format::Raw) {
        // An empty text counts as one empty field and fails as such.
        const qsizetype count = text.count(u'\t') + 1;
        CheckCount(format, text, count, length, padShort);
        const bool hex = format == Format::RawHex;
        // One walk over the characters, the bytes written in place, zero-padded to the length.
        QByteArray out(std::max<qsizetype>(count, length), '\0');
        char *byte = out.data();
        const QChar *c = text.constData();
        const QChar *const end = c + text.size();
        for (;;) {
            const QChar *const start = c;
            quint32 value = 0;
            bool digits = true;
            for (; c != end && *c != u'\t'; ++c) {
                const char16_t u = c->unicode();
                // A bad character does not stop the walk but clears digits; the field is judged at
                // its end, with its full size.
                const int d = hex ? HexDigit(*c) : (u >= '0' && u <= '9' ? u - '0' : -1);
                digits = digits && d >= 0;
                value = value * (hex ? 16 : 10) + quint32(d);
            }
            const qsizetype size = c - start;
            // value means something only while digits holds; the size bound keeps it at most 999.
            if (!digits || size == 0 || size > (hex ? 2 : 3) || value > 255)
                InvalidField(format, text, QStringView(start, size), hex);
            *byte++ = char(value);
            if (c == end)
                return out;
            ++c;
        }
    }
    CheckFormat(format, length);
    if (format == Format::ObjStatus)
        throw LnsError(
            Err::InvalidFormat, QStringLiteral("Format %1 cannot be written").arg(format));

    // "5,RQ_ENABLE" gives index 5; blanks around each field are trimmed.
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 2)
        Invalid(format, text, QStringLiteral("expected \"<object index>,<request>\""));
    bool ok = false;
    const int index = fields[0].trimmed().toInt(&ok);
    if (!ok || index < 0 || index > 0xFFFF)
        Invalid(format, text, QStringLiteral("bad object index"));
    const QString request = fields[1].trimmed();
    // A number is taken as given; otherwise the table position of the name is the code, so
    // "RQ_ENABLE" is 7.
    int code = request.toInt(&ok);
    if (!ok) {
        code = -1;
        for (size_t i = 0; i < kRequestNames.size(); ++i)
            if (request == QLatin1String(kRequestNames[i]))
                code = int(i);
    }
    if (code < 0 || code > 255)
        Invalid(format, text, QStringLiteral("unknown request \"%1\"").arg(request));
    QByteArray out;
    // Index high byte, low byte, then code: "5,RQ_ENABLE" gives 00 05 07.
    out.append(char(index >> 8)).append(char(index & 0xFF)).append(char(code));
    return out;
}

int GivenLength(const QString &format, const QString &text)
{
    if (format == Format::RawHexPacked)
        return int(text.size() / 2);
    if (format == Format::RawHex || format == Format::Raw)
        return int(text.count(QLatin1Char('\t')) + 1);
    return 3; // SNVT_obj_request
}

QByteArray ParsePackedHex(QStringView text, int length)
{
    if (text == QLatin1String("-"))
        return QByteArray(length, '\0');
    // No padding here: exactly two digits per byte, or a null array.
    if (text.size() != 2 * qsizetype(length))
        return {};
    // Straight into the result: an interface file has a value on every NV and CP line.
    QByteArray bytes(length, Qt::Uninitialized);
    char *out = bytes.data();
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        out[i / 2] = char(hi * 16 + lo);
    }
    return bytes;
}

QByteArray ObjectStatusBytes(int objectIndex, bool invalidId, bool disabled, bool invalidRequest)
{
    QByteArray out(6, '\0');
    out[0] = char((objectIndex >> 8) & 0xFF);
    out[1] = char(objectIndex & 0xFF);
    // Index 5 with only disabled set gives 00 05 20 00 00 00.
    out[2] = char((invalidId ? 0x80 : 0) | (invalidRequest ? 0x40 : 0) | (disabled ? 0x20 : 0));
    return out;
}

} // namespace lns
