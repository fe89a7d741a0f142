#include "sensor/ShadingFile.h"

#include "core/BaseRes.h"
#include "datapoints/SingleCodecs.h"
#include "platform/TextFile.h"

#include <QByteArrayMatcher>
#include <QFile>
#include <algorithm>
#include <array>

namespace sensor {

namespace {

const QString kMarker = QStringLiteral("Fenster: ");
constexpr int kPeriods = 12;
constexpr qsizetype kBlock = 1 << 20;

// The file's bytes, read a block at a time as the search needs them; the caller lets go of what
// lies behind it, so a window near the start of a large file costs only its own blocks.
class Blocks
{
public:
    explicit Blocks(const QByteArray &all)
        : m_data(all)
    {
    }
    explicit Blocks(QFile &file)
        : m_file(&file)
    {
    }

    const QByteArray &Data() const { return m_data; }
    // Appends the next block; false at the end of the file or when reading failed.
    bool More()
    {
        if (!m_file || m_atEnd)
            return false;
        const qsizetype had = m_data.size();
        m_data.resize(had + kBlock);
        const qint64 got = m_file->read(m_data.data() + had, kBlock);
        m_data.resize(had + std::max<qint64>(got, 0));
        m_atEnd = got <= 0;
        return got > 0;
    }
    void Drop(qsizetype count) { m_data.remove(0, count); }
    bool Failed() const { return m_file && m_file->error() != QFileDevice::NoError; }
    QString Error() const { return m_file ? m_file->errorString() : QString(); }

private:
    QByteArray m_data;
    QFile *m_file = nullptr;
    bool m_atEnd = false;
};

qsizetype CountCr(const QByteArray &data, qsizetype from, qsizetype to)
{
    return std::count(data.cbegin() + from, data.cbegin() + to, '\r');
}

bool IsAnyMarker(QStringView line)
{
    const qsizetype at = line.lastIndexOf(kMarker);
    return at >= 0 && at + kMarker.size() < line.size();
}

// 1 to 12 for a line starting with "ZB01" to "ZB12" that does not go on with a digit; else 0.
int PeriodOfLine(QStringView line)
{
    if (line.size() < 4 || !line.startsWith(u"ZB", Qt::CaseInsensitive) || !line.at(2).isDigit()
        || !line.at(3).isDigit() || (line.size() > 4 && line.at(4).isDigit()))
        return 0;
    const int n = line.at(2).digitValue() * 10 + line.at(3).digitValue();
    return n >= 1 && n <= kPeriods ? n : 0;
}

// Moves to the line after the window's marker line: the position in blocks.Data() (all before it
// let go), or -1; *lineNumber gets the marker's line. The bytes are searched as they are: the code
// page gives every byte one character.
qsizetype FindSection(Blocks &blocks, const QByteArray &needle, int *lineNumber)
{
    const QByteArrayMatcher matcher(needle);
    qsizetype crs = 0; // line ends in the bytes let go
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = matcher.indexIn(blocks.Data(), from);
        if (at < 0) {
            // The tail may hold the start of the marker.
            const QByteArray &data = blocks.Data();
            const qsizetype drop = std::max<qsizetype>(0, data.size() - (needle.size() - 1));
            crs += CountCr(data, 0, drop);
            blocks.Drop(drop);
            from = 0;
            if (!blocks.More())
                return -1;
            continue;
        }
        qsizetype end = at + needle.size();
        if (end == blocks.Data().size() && blocks.More())
            continue; // the byte after the name decides
        const QByteArray &data = blocks.Data();
        if (end < data.size() && data.at(end) != '\r') {
            from = at + 1; // the name goes on: another window
            continue;
        }
        *lineNumber = int(crs + CountCr(data, 0, at)) + 1;
        if (end < data.size()) {
            ++end;
            if (end == data.size())
                blocks.More();
            if (end < blocks.Data().size() && blocks.Data().at(end) == '\n')
                ++end;
        }
        blocks.Drop(end);
        return 0;
    }
}

ShadingFileResult Unreadable(const Blocks &blocks)
{
    ShadingFileResult result;
    result.error = ShadingFileResult::Unreadable;
    result.detail = blocks.Error();
    return result;
}

// Finds the window's section and takes its period lines; reads no further than the section's
// end, or its last period line.
ShadingFileResult ParseBlocks(
    Blocks &blocks, const QString &window, const ShadingProgress &progress)
{
    int steps = 0;
    const auto step = [&] {
        if (progress)
            progress(++steps);
    };
    ShadingFileResult result;
    bool encodable = false;
    const QByteArray needle = platform::EncodeWindows1252(kMarker + window, &encodable);
    int lineNumber = 0;
    // A name the code page cannot hold is in no file.
    qsizetype pos = window.isEmpty() || !encodable ? -1 : FindSection(blocks, needle, &lineNumber);
    if (blocks.Failed())
        return Unreadable(blocks);
    if (pos < 0) {
        result.error = ShadingFileResult::WindowNotFound;
        return result;
    }

    const int markerLine = lineNumber;
    std::array<QString, kPeriods> values;
    std::array<int, kPeriods> lines {};
    int found = 0;
    qsizetype searched = pos; // no line end before this position
    while (found < kPeriods && (pos < blocks.Data().size() || blocks.More())) {
        qsizetype cr = blocks.Data().indexOf('\r', searched);
        while (cr < 0) {
            searched = blocks.Data().size();
            if (!blocks.More())
                break;
            cr = blocks.Data().indexOf('\r', searched);
        }
        const QByteArray &data = blocks.Data();
        const qsizetype lineEnd = cr < 0 ? data.size() : cr;
        const QString line = platform::DecodeWindows1252(data.mid(pos, lineEnd - pos));
        ++lineNumber;
        if (IsAnyMarker(line))
            break;
        const int period = PeriodOfLine(line);
        if (period > 0 && lines[period - 1] == 0) {
            lines[period - 1] = lineNumber;
            values[period - 1]
                = QStringView(line).sliced(qMin<qsizetype>(5, line.size())).trimmed().toString();
            ++found;
            step();
        }
        if (cr < 0)
            break;
        pos = cr + 1;
        if (pos == data.size())
            blocks.More();
        if (pos < blocks.Data().size() && blocks.Data().at(pos) == '\n')
            ++pos;
        if (pos >= kBlock) {
            blocks.Drop(pos);
            pos = 0;
        }
        searched = pos;
    }
    if (blocks.Failed())
        return Unreadable(blocks);

    QString hex;
    for (int p = 0; p < kPeriods; ++p) {
        result.period = p + 1;
        result.line = lines[p];
        if (lines[p] == 0) {
            result.error = ShadingFileResult::PeriodMissing;
            result.line = markerLine;
            return result;
        }
        const std::optional<QList<datapoints::ZbRange>> ranges
            = datapoints::ReadZbRanges(values[p], &result.detail);
        if (!ranges) {
            result.error = ShadingFileResult::BadRanges;
            return result;
        }
        for (const datapoints::ZbRange &r : *ranges) {
            if (r.start > r.end) {
                result.error = ShadingFileResult::CrossesMidnight;
                result.detail = r.text;
                return result;
            }
        }
        hex += datapoints::ZbRangesToHex(*ranges);
        steps = kPeriods + p;
        step();
    }
    return ShadingFileResult { ShadingFileResult::None, 0, 0, {}, hex };
}

} // namespace

QString ShadingWindowName(const QString &deviceName, int lonMarkIndex)
{
    return deviceName + u'_' + QString::number(lonMarkIndex + 1 - 8);
}

ShadingFileResult ParseShadingFile(
    const QByteArray &bytes, const QString &window, const ShadingProgress &progress)
{
    Blocks blocks(bytes);
    return ParseBlocks(blocks, window, progress);
}

ShadingFileResult ReadShadingFile(
    const QString &path, const QString &window, const ShadingProgress &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShadingFileResult result;
        result.error = ShadingFileResult::Unreadable;
        result.detail = file.errorString();
        return result;
    }
    Blocks blocks(file);
    return ParseBlocks(blocks, window, progress);
}

QString ShadingFileMessage(
    const ShadingFileResult &result, const QString &fileName, const QString &window)
{
    if (result.error == ShadingFileResult::None)
        return {};
    if (result.error == ShadingFileResult::WindowNotFound)
        return core::GetResString(940, { QStringLiteral("%1"), window });
    const QString text = core::GetResString(946, { QStringLiteral("%1"), fileName });
    const int detailId = result.error == ShadingFileResult::PeriodMissing ? 943
        : result.error == ShadingFileResult::BadRanges                    ? 944
        : result.error == ShadingFileResult::CrossesMidnight              ? 945
                                                                          : 0;
    if (detailId == 0)
        return text;
    const QString what = result.error == ShadingFileResult::PeriodMissing ? window : result.detail;
    return text + u'\n'
        + core::GetResString(detailId,
            { QStringLiteral("%1"), QString::number(result.line), QStringLiteral("%2"),
                QStringLiteral("ZB%1").arg(result.period, 2, 10, QLatin1Char('0')),
                QStringLiteral("%3"), what });
}

} // namespace sensor
