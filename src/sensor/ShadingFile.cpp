#include "sensor/ShadingFile.h"

#include "core/BaseRes.h"
#include "datapoints/SingleCodecs.h"
#include "platform/TextFile.h"

#include <QFile>
#include <array>

namespace sensor {

namespace {

const QString kMarker = QStringLiteral("Fenster: ");
constexpr int kPeriods = 12;

// One line of the text from position *pos on; *pos moves behind its CR LF or lone CR.
QStringView NextLine(QStringView text, qsizetype *pos)
{
    const qsizetype start = *pos;
    qsizetype end = text.indexOf(u'\r', start);
    if (end < 0)
        end = text.size();
    *pos = end + 1;
    if (*pos < text.size() && text.at(*pos) == u'\n')
        ++*pos;
    return text.sliced(start, end - start);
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

// Start of the line after the window's marker line, or -1; *lineNumber gets the marker's line.
qsizetype FindSection(QStringView text, const QString &window, int *lineNumber)
{
    const QString needle = kMarker + window;
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        const qsizetype end = at + needle.size();
        if (end < text.size() && text.at(end) != u'\r')
            continue; // the name goes on: another window
        *lineNumber = int(text.first(at).count(u'\r')) + 1;
        qsizetype pos = end;
        if (pos < text.size())
            NextLine(text, &pos);
        return pos;
    }
    return -1;
}

} // namespace

QString ShadingWindowName(const QString &deviceName, int lonMarkIndex)
{
    return deviceName + u'_' + QString::number(lonMarkIndex + 1 - 8);
}

ShadingFileResult ParseShadingFile(
    const QByteArray &bytes, const QString &window, const ShadingProgress &progress)
{
    int steps = 0;
    const auto step = [&] {
        if (progress)
            progress(++steps);
    };
    ShadingFileResult result;
    const QString text = platform::DecodeWindows1252(bytes);
    int lineNumber = 0;
    qsizetype pos = window.isEmpty() ? -1 : FindSection(text, window, &lineNumber);
    if (pos < 0) {
        result.error = ShadingFileResult::WindowNotFound;
        return result;
    }

    const int markerLine = lineNumber;
    std::array<QString, kPeriods> values;
    std::array<int, kPeriods> lines {};
    while (pos < text.size()) {
        ++lineNumber;
        const QStringView line = NextLine(text, &pos);
        if (IsAnyMarker(line))
            break;
        const int period = PeriodOfLine(line);
        if (period > 0 && lines[period - 1] == 0) {
            lines[period - 1] = lineNumber;
            values[period - 1] = line.sliced(qMin<qsizetype>(5, line.size())).trimmed().toString();
            step();
        }
    }

    QString hex;
    for (int p = 0; p < kPeriods; ++p) {
        result.period = p + 1;
        result.line = lines[p];
        if (lines[p] == 0) {
            result.error = ShadingFileResult::PeriodMissing;
            result.line = markerLine;
            return result;
        }
        const std::optional<QList<ZbRange>> ranges = ReadZbRanges(values[p], &result.detail);
        if (!ranges) {
            result.error = ShadingFileResult::BadRanges;
            return result;
        }
        for (const ZbRange &r : *ranges) {
            if (r.start > r.end) {
                result.error = ShadingFileResult::CrossesMidnight;
                result.detail = r.text;
                return result;
            }
        }
        hex += ZbRangesToHex(*ranges);
        steps = kPeriods + p;
        step();
    }
    return ShadingFileResult { ShadingFileResult::None, 0, 0, {}, hex };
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
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ShadingFileResult result;
        result.error = ShadingFileResult::Unreadable;
        result.detail = file.errorString();
        return result;
    }
    return ParseShadingFile(bytes, window, progress);
}

QString ShadingFileMessage(
    const ShadingFileResult &result, const QString &fileName, const QString &window)
{
    if (result.error == ShadingFileResult::None)
        return {};
    if (result.error == ShadingFileResult::WindowNotFound)
        return GetResString(940, { QStringLiteral("%1"), window });
    const QString text = GetResString(946, { QStringLiteral("%1"), fileName });
    const int detailId = result.error == ShadingFileResult::PeriodMissing ? 943
        : result.error == ShadingFileResult::BadRanges                    ? 944
        : result.error == ShadingFileResult::CrossesMidnight              ? 945
                                                                          : 0;
    if (detailId == 0)
        return text;
    const QString what = result.error == ShadingFileResult::PeriodMissing ? window : result.detail;
    return text + u'\n'
        + GetResString(detailId,
            { QStringLiteral("%1"), QString::number(result.line), QStringLiteral("%2"),
                QStringLiteral("ZB%1").arg(result.period, 2, 10, QLatin1Char('0')),
                QStringLiteral("%3"), what });
}

} // namespace sensor
