#include "sensor/SensorCodecs.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

const QString kInvalid = QStringLiteral("Invalid");

struct LocaleScope
{
    // m_previous is built before this body runs, so it holds the default in force until now;
    // nested scopes restore in reverse order.
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }
    QLocale m_previous;
};

struct Case
{
    const char *in;
    const char *out; // "<none>": nothing comes back
};

QString Show(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("<none>");
}

} // namespace

TEST(SensorCodecs, HeartbeatFromDevice)
{
    // Only 01 to FE give a number; 00 and FF both read as the invalid text, and anything but
    // exactly two hex digits gives nothing.
    const Case cases[] = { { "00", "Invalid" }, { "FF", "Invalid" }, { "FE", "254" }, { "01", "1" },
        { "1e", "30" }, { "", "<none>" }, { "G1", "<none>" }, { "0x1", "<none>" },
        { " 1", "<none>" } };
    for (const Case &c : cases)
        EXPECT_EQ(Show(sensor::HeartbeatHexToText(c.in, kInvalid)), c.out) << c.in;
}

TEST(SensorCodecs, HeartbeatToDeviceWritesOnlyValidEntries)
{
    // "" is never written: an entry out of range must not replace the device's interval.
    const Case cases[] = { { "254", "FE" }, { "1", "01" }, { "7", "07" }, { "Invalid", "FF" },
        { "0", "" }, { "255", "" }, { "9999", "" }, { "-5", "" }, { "40000", "" }, { "", "" },
        { "abc", "" }, { "1.5", "02" }, { "2.5", "02" } };
    // The last two cases round half to even, so 1.5 and 2.5 both become 02.
    for (const Case &c : cases)
        EXPECT_EQ(sensor::HeartbeatTextToHex(c.in, kInvalid), c.out) << c.in;
}

TEST(SensorCodecs, FacadeFromDevice)
{
    const LocaleScope c_locale(QLocale::c());
    // The cases fit a step of 1/50 degree: 0x11AD is 4525, or 90.5, while 0x4650 (18000, or 360)
    // is already out of range.
    const Case cases[] = { { "0000", "0" }, { "1194", "90" }, { "461E", "359" }, { "11AD", "90.5" },
        { "464F", "359.98" }, { "4650", "Invalid" }, { "7FFF", "Invalid" }, { "8000", "Invalid" },
        { "FFFF", "Invalid" }, { "", "<none>" }, { "12345", "<none>" }, { "XYZ", "<none>" } };
    for (const Case &c : cases)
        EXPECT_EQ(Show(sensor::FacadeHexToText(c.in, kInvalid)), c.out) << c.in;

    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Show(sensor::FacadeHexToText("11AD", kInvalid)), "90,5");
}

TEST(SensorCodecs, FacadeToDeviceWritesWholeDegrees)
{
    const LocaleScope c_locale(QLocale::c());
    // Writing keeps whole degrees and rounds half to even: 90.5 gives 0x1194 (90) and 91.5 gives
    // 0x11F8 (92).
    const Case cases[] = { { "90", "1194" }, { "359", "461E" }, { "0", "0000" }, { "90.5", "1194" },
        { "91.5", "11F8" }, { "Invalid", "7FFF" }, { "360", "" }, { "1000", "" }, { "-1", "" },
        { "", "" }, { "x", "" } };
    for (const Case &c : cases)
        EXPECT_EQ(sensor::FacadeTextToHex(c.in, kInvalid), c.out) << c.in;

    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(sensor::FacadeTextToHex("90,5", kInvalid), "1194");
}

TEST(SensorCodecs, SettingValidity)
{
    const struct
    {
        const char *hex;
        bool valid;
    } cases[] = { { "01C80000", true }, { "FFFF7FFF", true }, { "06000000", false },
        { "00C90000", false }, { "0000B9E2", true }, { "0000B9E1", false }, { "00004650", true },
        { "00004651", false }, { "050000FF", true }, { "010000", false }, { "01C8000000", false },
        { "", false }, { "01C8000G", false } };
    for (const auto &c : cases)
        EXPECT_EQ(sensor::IsValidSettingHex(c.hex), c.valid) << c.hex;
}
