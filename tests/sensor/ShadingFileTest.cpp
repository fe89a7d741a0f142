/*
 * Checks the reading of annual shading files: Windows-1252 text in which a marker line names a
 * window and the period lines ZB01 to ZB12 after it list shaded time ranges, turned into the
 * 288-digit hex of twelve periods. Helpers build such files; the tests cover finding a window's
 * section, the value syntax, line ends, errors with their period, line and offending text, the
 * messages built from them, reading from disk and reading in blocks. The fixture sets a German
 * default locale per test and puts the previous one back.
 */
#include "sensor/ShadingFile.h"

#include "core/BaseRes.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using sensor::ParseShadingFile;
using sensor::ShadingFileResult;

namespace {

// A period with no shaded range: all 96 quarter-hours sunlit.
const QString kSunlit = QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFFF");
// A period shaded all day, as 00:00-24:00; gives.
const QString kShaded = QStringLiteral("000000000000000000000000");
// 06:00 is quarter 24 and 08:00 ends quarter 31, so digits 6 and 7 are 0.
const QString k6to8 = QStringLiteral("FFFFFF00FFFFFFFFFFFFFFFF"); // quarters 24 to 31

// A window section: marker line and twelve period lines; values[n] replaces the value of ZB(n+1),
// and a value of "-" leaves its line out.
QStringList Section(const QString &window, QStringList values = {})
{
    // Values not given become empty strings; an empty value still writes its line, which reads as
    // sunlit all day.
    values.resize(12);
    QStringList lines { QStringLiteral("[Gebäude Nord] Fenster: ") + window };
    for (int n = 0; n < 12; ++n) {
        // Labels are padded to two digits, so n = 0 gives ZB01.
        if (values[n] != u"-")
            lines << QStringLiteral("ZB%1=").arg(n + 1, 2, 10, QLatin1Char('0')) + values[n];
    }
    return lines;
}

QByteArray File(const QStringList &lines, const QString &end = QStringLiteral("\r\n"))
{
    // Every line, the last included, ends with the given end before encoding.
    return platform::EncodeWindows1252(lines.join(end) + end);
}

class ShadingFileTest : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(m_previous); }
    // Built with the fixture before SetUp runs, so it holds the default from before the test.
    QLocale m_previous;
};

} // namespace

TEST_F(ShadingFileTest, TakesTheWindowsSection)
{
    QStringList lines { QStringLiteral("; annual shading, building north") };
    // Only Office_2 shades period 1; every other section leaves all periods sunlit.
    for (int k = 0; k < 6; ++k)
        lines += Section(QStringLiteral("Office_%1").arg(k), { k == 2 ? "00:00-24:00;" : "" });
    // MainOffice_2 must be found by its whole name: it gets its own 06:00 to 08:00, not Office_2's
    // all-day shade.
    lines += Section(QStringLiteral("MainOffice_2"), { "06:00-08:00;" });

    const sensor::ShadingFileResult r
        = sensor::ParseShadingFile(File(lines), QStringLiteral("Office_2"));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.hex, kShaded + kSunlit.repeated(11));

    const sensor::ShadingFileResult main
        = sensor::ParseShadingFile(File(lines), QStringLiteral("MainOffice_2"));
    ASSERT_TRUE(main.ok());
    EXPECT_EQ(main.hex, k6to8 + kSunlit.repeated(11));
    EXPECT_EQ(sensor::ShadingWindowName(QStringLiteral("Office"), 9), "Office_2");
}

// The sample file (also the fuzz target's seed) gives every window of it a whole table.
TEST_F(ShadingFileTest, TheSampleFileGivesEachOfItsWindowsATable)
{
    QFile file(QStringLiteral(SENSOR_TEST_DATA "/AnnualShading.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const QString &window : { QStringLiteral("Office_0"), QStringLiteral("Office_5"),
             QStringLiteral("B\u00FCro_5") }) {
        const sensor::ShadingFileResult r = sensor::ParseShadingFile(bytes, window);
        EXPECT_TRUE(r.ok()) << window.toStdString() << ": " << r.error << " " << r.period;
    }
    // The fourth period here equals what 07:00-09:30;12:15-13:00; gives in PeriodValues.
    const sensor::ShadingFileResult office = sensor::ParseShadingFile(bytes, "Office_0");
    EXPECT_EQ(office.hex.left(4 * kSunlit.size()),
        k6to8 + kSunlit + kShaded + QStringLiteral("FFFFFFF003FF8FFFFFFFFFFF"));
}

TEST_F(ShadingFileTest, PeriodValues)
{
    // The values cover a space after the last ;, hours without a leading zero, two ranges in one
    // value and empty values that leave a period sunlit.
    const QStringList values = { "06:00-08:00;", "", "00:00-24:00;", "06:00-08:00; ", "6:00-8:00;",
        "07:00-09:30;12:15-13:00;", "-", "06:00-08:00;", "", "", "", "06:00-08:00;" };
    QStringList lines = Section(QStringLiteral("Büro_0"), values);
    // Index 7 is just after ZB06, where ZB07 was left out; with this lower-case line there the
    // file still parses and period 7 comes out sunlit.
    lines.insert(7, QStringLiteral("zb07:"));
    const sensor::ShadingFileResult r
        = sensor::ParseShadingFile(File(lines), QStringLiteral("Büro_0"));
    ASSERT_TRUE(r.ok()) << r.error << " " << r.period;
    // 07:00-09:30 shades quarters 28 to 37 (digits 7 and 8 are 0, digit 9 is 3) and 12:15-13:00
    // shades 49 to 51 (digit 12 is 8): a range stops before its end time's quarter.
    const QStringList expected
        = { k6to8, kSunlit, kShaded, k6to8, k6to8, QStringLiteral("FFFFFFF003FF8FFFFFFFFFFF"),
              kSunlit, k6to8, kSunlit, kSunlit, kSunlit, k6to8 };
    EXPECT_EQ(r.hex, expected.join(QString()));
}

TEST_F(ShadingFileTest, LineEnds)
{
    const QStringList lines = Section(QStringLiteral("Office_0"), { "06:00-08:00;" });
    // CR LF and a lone CR each end a line.
    for (const char *end : { "\r\n", "\r" }) {
        const sensor::ShadingFileResult r
            = sensor::ParseShadingFile(File(lines, end), QStringLiteral("Office_0"));
        ASSERT_TRUE(r.ok()) << end;
        EXPECT_EQ(r.hex.left(24), k6to8);
    }
    // A lone LF ends no line: the marker line goes on and names no window.
    EXPECT_EQ(sensor::ParseShadingFile(File(lines, "\n"), QStringLiteral("Office_0")).error,
        sensor::ShadingFileResult::WindowNotFound);
    // No line end after the last line.
    QByteArray noEnd = File(lines);
    // Drops the final CR LF, so the last period line runs to the end of the data.
    noEnd.chop(2);
    EXPECT_TRUE(sensor::ParseShadingFile(noEnd, QStringLiteral("Office_0")).ok());
}

TEST_F(ShadingFileTest, BrokenFilesChangeNothing)
{
    const QString w = QStringLiteral("Office_0");
    const QStringList other = Section(QStringLiteral("Office_1"), { "06:00-08:00;" });
    const struct
    {
        const char *name;
        QStringList lines;
        sensor::ShadingFileResult::Error error;
        int period;
        int line;
        const char *detail;
    } cases[] = {
        { "no such window", other, sensor::ShadingFileResult::WindowNotFound, 0, 0, "" },
        { "marker in lower case", QStringList { "fenster: Office_0" } + Section("x").mid(1),
            sensor::ShadingFileResult::WindowNotFound, 0, 0, "" },
        { "marker with more after the name", QStringList { "Fenster: Office_0 " },
            sensor::ShadingFileResult::WindowNotFound, 0, 0, "" },
        { "period missing, later windows not searched", Section(w, { "", "", "", "", "-" }) + other,
            sensor::ShadingFileResult::PeriodMissing, 5, 1, "" },
        { "period line not at the start of a line",
            Section(w, { "", "", "-" }) + QStringList { " ZB03=06:00-08:00;" },
            sensor::ShadingFileResult::PeriodMissing, 3, 1, "" },
        { "three-digit label", Section(w, { "-" }) + QStringList { "ZB010=06:00-08:00;" },
            sensor::ShadingFileResult::PeriodMissing, 1, 1, "" },
        { "no closing semicolon", Section(w, { "", "", "", "", "", "", "08:00-09:00" }),
            sensor::ShadingFileResult::BadRanges, 7, 8, "08:00-09:00" },
        { "unreadable time", Section(w, { "", "06:00-08:00;8:70-9:00;" }),
            sensor::ShadingFileResult::BadRanges, 2, 3, "8:70-9:00;" },
        { "range over midnight",
            Section(w, { "", "", "", "", "", "", "", "", "", "", "", "06:00-07:00;22:00-02:00;" }),
            sensor::ShadingFileResult::CrossesMidnight, 12, 13, "22:00-02:00;" },
    };
    for (const auto &c : cases) {
        const sensor::ShadingFileResult r = sensor::ParseShadingFile(File(c.lines), w);
        EXPECT_EQ(r.error, c.error) << c.name;
        // A failure gives no hex at all, never a partial table.
        EXPECT_EQ(r.hex, "") << c.name;
        if (c.period) {
            EXPECT_EQ(r.period, c.period) << c.name;
            EXPECT_EQ(r.line, c.line) << c.name;
            EXPECT_EQ(r.detail, c.detail) << c.name;
        }
    }
    // Empty data and an empty window name both report WindowNotFound.
    EXPECT_EQ(sensor::ParseShadingFile({}, w).error, sensor::ShadingFileResult::WindowNotFound);
    EXPECT_EQ(sensor::ParseShadingFile(File(Section(w)), QString()).error,
        sensor::ShadingFileResult::WindowNotFound);
}

TEST_F(ShadingFileTest, FirstPeriodLineOfTheSectionCounts)
{
    QStringList lines = Section(QStringLiteral("Office_0"));
    // Goes right after the section's own empty ZB01, so the section has two ZB01 lines and the
    // first, sunlit all day, is taken.
    lines.insert(2, QStringLiteral("ZB01=00:00-24:00;"));
    lines.insert(0, QStringLiteral("ZB01=06:00-08:00;")); // before the marker: not the section's
    const sensor::ShadingFileResult r
        = sensor::ParseShadingFile(File(lines), QStringLiteral("Office_0"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.hex.left(24), kSunlit);
}

TEST_F(ShadingFileTest, MessagesSayWhatAndWhere)
{
    // Loads the resource texts the message and the expectations are built from.
    core::LoadLanguage();
    sensor::ShadingFileResult r;
    r.error = sensor::ShadingFileResult::CrossesMidnight;
    r.period = 4;
    r.line = 17;
    r.detail = QStringLiteral("22:00-02:00;");
    // A range error gives the file line (946) and the detail line (945), with period 4 shown as
    // ZB04.
    const QString text = sensor::ShadingFileMessage(r, "/tmp/a.dat", "Office_0");
    EXPECT_EQ(text,
        core::GetResString(946, { "%1", "/tmp/a.dat" }) + u'\n'
            + core::GetResString(945, { "%1", "17", "%2", "ZB04", "%3", "22:00-02:00;" }));
    EXPECT_TRUE(text.contains("17") && text.contains("ZB04") && text.contains("22:00-02:00;"));

    r.error = sensor::ShadingFileResult::PeriodMissing;
    EXPECT_TRUE(sensor::ShadingFileMessage(r, "a.dat", "Office_0").contains("Office_0"));
    r.error = sensor::ShadingFileResult::WindowNotFound;
    // Window not found gives only the window line (940), without the file path.
    EXPECT_EQ(sensor::ShadingFileMessage(r, "a.dat", "Office_0"),
        core::GetResString(940, { "%1", "Office_0" }));
    // These ids must resolve to a text rather than the "No String found" fallback.
    for (int id : { 943, 944, 945 })
        EXPECT_NE(core::GetResString(id), "No String found") << id;
}

TEST_F(ShadingFileTest, ReadsFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shading.dat");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(File(Section(QStringLiteral("Office_0"), { "06:00-08:00;" })));
    f.close();
    // A path that does not exist gives Unreadable, not WindowNotFound.
    EXPECT_EQ(sensor::ReadShadingFile(path, "Office_0").hex.left(24), k6to8);
    EXPECT_EQ(sensor::ReadShadingFile(dir.filePath("none.dat"), "Office_0").error,
        sensor::ShadingFileResult::Unreadable);
}

// The file is read a block of 1 MiB at a time, and only as far as the window's section: a marker,
// a line end or a period line cut by the end of a block reads as in one piece, and every result
// is the one the whole text gives.
TEST_F(ShadingFileTest, AFileReadInBlocksGivesWhatTheWholeTextGives)
{
    constexpr qsizetype kBlock = qsizetype(1) << 20;
    QByteArray bytes;
    // A comment line, so that byte `offset` of what follows is the first byte of block `block`.
    const auto align = [&bytes](int block, qsizetype offset) {
        // The filler line is fill + 4 bytes ("; " and CR LF), so afterwards bytes.size() is block
        // * kBlock - offset and byte offset of the next text falls on the block boundary; e.g.
        // block 1, offset 10 on empty bytes gives fill 1048562 and a line of 1048566 bytes.
        const qsizetype fill = block * kBlock - offset - bytes.size() - 4;
        ASSERT_GE(fill, 0);
        bytes += "; " + QByteArray(fill, 'x') + "\r\n";
    };
    const auto section = [](int k) {
        // Period 1 shades 0k:00-0k:15, so each section differs, and period 3 shades 06:00-08:00,
        // checked for every Cut window below.
        return File(Section(QStringLiteral("Cut_%1").arg(k),
            { QStringLiteral("0%1:00-0%1:15;").arg(k), "", "06:00-08:00;" }));
    };
    const auto lineLength = [](const QByteArray &text, int line) {
        qsizetype at = 0;
        for (int i = 0; i < line; ++i)
            at = text.indexOf("\r\n", at) + 2;
        return at;
    };
    // Section 1's marker line without its line end.
    const QByteArray marker = section(1).left(section(1).indexOf('\r'));
    align(1, marker.indexOf("Fenster") + 3); // inside the marker's text
    bytes += section(1);
    align(2, marker.size() + 1); // between CR and LF of the marker line
    bytes += section(2);
    align(3, marker.size()); // right behind the name
    bytes += section(3);
    align(4, lineLength(section(4), 3) + 6); // inside the line of ZB03
    bytes += section(4);
    // Another window whose name begins with the name ends at the block's end.
    const QByteArray longer = File({ "[Süd] Fenster: Cut_5x" });
    // The marker's block ends right after Cut_5, so only the next block shows the name is longer;
    // the real Cut_5 section follows.
    align(5, longer.indexOf('x'));
    bytes += longer + section(5);
    // Last_0 leaves out ZB07, so reading must reach the last block and fail there.
    bytes += File(Section(QStringLiteral("Last_0"), { "", "", "", "", "", "", "-" }));

    QTemporaryDir dir;
    const QString path = dir.filePath("large.dat");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // None_0 has no section, so the whole file is read to report WindowNotFound.
    for (const char *window : { "Cut_1", "Cut_2", "Cut_3", "Cut_4", "Cut_5", "Last_0", "None_0" }) {
        const sensor::ShadingFileResult whole = sensor::ParseShadingFile(bytes, window);
        const sensor::ShadingFileResult read = sensor::ReadShadingFile(path, window);
        EXPECT_EQ(read.error, whole.error) << window;
        EXPECT_EQ(read.period, whole.period) << window;
        EXPECT_EQ(read.line, whole.line) << window;
        EXPECT_EQ(read.hex, whole.hex) << window;
        if (QByteArray(window).startsWith("Cut")) {
            EXPECT_TRUE(read.ok()) << window;
            // Digits 48 to 71 are period 3.
            EXPECT_EQ(read.hex.mid(48, 24), k6to8) << window;
        }
    }
    const sensor::ShadingFileResult last = sensor::ReadShadingFile(path, "Last_0");
    EXPECT_EQ(last.error, sensor::ShadingFileResult::PeriodMissing);
    EXPECT_EQ(last.period, 7);
    // Last_0's marker and its eleven period lines each end with one CR, and the filler holds no CR
    // but its own, so the marker's line number is the CR count minus 11.
    EXPECT_EQ(last.line, int(bytes.count('\r')) - 11); // its marker line
}
