/*
 * Tests the text formats of values: tab-separated hex, packed hex, decimal bytes, and the object
 * request and status forms. DecodeValue takes the byte length expected and a pad flag; with pad, a
 * shorter value is filled with zero bytes, but a longer one or an empty one is still refused. Bad
 * text fails with InvalidValue, naming the field at fault; an unknown format, or one that does not
 * fit the length, fails with InvalidFormat.
 */
#include "LnsFixture.h"

using lns::DecodeValue;
using lns::EncodeValue;
namespace Format = lns::Format;

TEST(Formats, EncodesEachFormat)
{
    const QByteArray bytes = QByteArray::fromHex("0A1BFF00");
    EXPECT_EQ(EncodeValue(Format::RawHex, bytes), "0A\t1B\tFF\t00");
    EXPECT_EQ(EncodeValue(Format::RawHexPacked, bytes), "0A1BFF00");
    // 0A 1B FF 00 as decimal bytes: 10, 27, 255, 0.
    EXPECT_EQ(EncodeValue(Format::Raw, bytes), "10\t27\t255\t0");
    // Two bytes of object index, 0x0003 = 3, then request code 2, given by its name.
    EXPECT_EQ(EncodeValue(Format::ObjRequest, QByteArray::fromHex("000302")), "3,RQ_UPDATE_STATUS");
    // 0x0103 = 259; code 0xC8 = 200 has no name here and is given as a number.
    EXPECT_EQ(EncodeValue(Format::ObjRequest, QByteArray::fromHex("0103C8")), "259,200");
    // Third field: disabled.
    EXPECT_EQ(
        EncodeValue(Format::ObjStatus, lns::ObjectStatusBytes(3, false, true, false)), "3,0,1,0");
    EXPECT_EQ(
        EncodeValue(Format::ObjStatus, lns::ObjectStatusBytes(9, true, false, false)), "9,1,0,0");
}

TEST(Formats, DecodesGoodValues)
{
    struct Case
    {
        QString format, text;
        int length;
        bool pad;
        QByteArray expected;
    };
    // Hex fields may have one digit and lower-case letters; "1\t2" padded to 4 bytes is 01 02 00
    // 00.
    const Case cases[] = {
        { Format::RawHex, "a\t1B", 2, false, QByteArray::fromHex("0A1B") },
        { Format::RawHex, "0\tff\tF", 3, false, QByteArray::fromHex("00FF0F") },
        { Format::RawHexPacked, "0a1B", 2, false, QByteArray::fromHex("0A1B") },
        { Format::Raw, "10\t255\t0", 3, false, QByteArray::fromHex("0AFF00") },
        { Format::RawHex, "1\t2", 4, true, QByteArray::fromHex("01020000") },
        { Format::RawHexPacked, "0102", 4, true, QByteArray::fromHex("01020000") },
        { Format::ObjRequest, "3,RQ_ENABLE", 3, false, QByteArray::fromHex("000307") },
        { Format::ObjRequest, "300, 1", 3, false, QByteArray::fromHex("012C01") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeValue(c.format, c.text, c.length, c.pad).toHex(), c.expected.toHex())
            << c.format.toStdString() << " " << c.text.toStdString();
}

TEST(Formats, RejectsWrongFieldCountsAndDigits)
{
    struct Case
    {
        QString format, text;
        int length;
        bool pad;
    };
    const Case cases[] = {
        { Format::RawHex, "0A", 2, false }, // too few fields
        { Format::RawHex, "0A\t1B\t2C", 2, false }, // too many
        { Format::RawHex, "0G\t1B", 2, false }, // not hex
        { Format::RawHex, "\t1B", 2, false }, // empty field
        { Format::RawHex, "0A\t", 2, false }, // empty last field
        { Format::RawHex, "100\t1", 2, false }, // three digits
        { Format::RawHex, "0A 1B", 2, false }, // blank is no separator
        { Format::RawHex, "+1\t1", 2, false }, // sign
        { Format::RawHexPacked, "0A1", 2, false }, // odd digit count
        { Format::RawHexPacked, "0A1G", 2, false }, // not hex
        { Format::RawHexPacked, "0A", 2, false }, // too short
        { Format::Raw, "256\t1", 2, false }, // above a byte
        { Format::Raw, "-1\t2", 2, false }, // sign
        { Format::Raw, "1x\t2", 2, false }, // not decimal
        { Format::Raw, "1\t2\t3", 2, false }, // too many
        { Format::RawHex, "", 2, true }, // short values still need one field
        { Format::RawHex, QString("1\t").repeated(20) + "1", 20, true }, // 21 fields for 20 bytes
        { Format::RawHexPacked, QString("00").repeated(21), 20, true },
        { Format::ObjRequest, "3", 3, false },
        { Format::ObjRequest, "x,RQ_ENABLE", 3, false },
        { Format::ObjRequest, "3,RQ_BOGUS", 3, false },
        { Format::ObjRequest, "70000,1", 3, false },
    };
    for (const Case &c : cases)
        EXPECT_LNS_ERROR(DecodeValue(c.format, c.text, c.length, c.pad), lns::Err::InvalidValue);
}

TEST(Formats, NamesTheFieldThatIsNoByte)
{
    const struct
    {
        QString format, text, why;
    } cases[] = {
        { Format::RawHex, "0A\t0G\t1B", "field \"0G\" is not hex" },
        { Format::RawHex, "0A\t\t1B", "field \"\" is not 1 or 2 hex digits" },
        { Format::RawHex, "0A\t1B\t100", "field \"100\" is not 1 or 2 hex digits" },
        { Format::Raw, "1\t1x\t2", "field \"1x\" is not decimal" },
        { Format::Raw, "1\t2\t1000", "field \"1000\" is not a byte" },
        { Format::Raw, "1\t256\t2", "field \"256\" is above 255" },
    };
    for (const auto &c : cases) {
        try {
            // Length 3, no padding: each text has exactly three fields, so only the named field is
            // at fault.
            DecodeValue(c.format, c.text, 3);
            ADD_FAILURE() << c.text.toStdString();
        } catch (const lns::LnsError &e) {
            EXPECT_TRUE(e.description().endsWith(c.why)) << e.description().toStdString();
        }
    }
}

TEST(Formats, RejectsUnknownOrUnfittingFormats)
{
    EXPECT_LNS_ERROR(lns::CheckFormat("HEX", 2), lns::Err::InvalidFormat);
    // An object request is 3 bytes and an object status 6; any other length is refused.
    EXPECT_LNS_ERROR(lns::CheckFormat(Format::ObjRequest, 4), lns::Err::InvalidFormat);
    EXPECT_LNS_ERROR(lns::CheckFormat(Format::ObjStatus, 3), lns::Err::InvalidFormat);
    EXPECT_LNS_ERROR(DecodeValue(Format::ObjStatus, "3,0,0,0", 6), lns::Err::InvalidFormat);
    // Format names are taken in their own case only: lower case is unknown.
    EXPECT_LNS_ERROR(DecodeValue("raw_hex", "0A", 1), lns::Err::InvalidFormat);
    EXPECT_NO_THROW(lns::CheckFormat(Format::ObjStatus, 6));
}
