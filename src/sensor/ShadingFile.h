#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Reading the annual shading file: Windows-1252 text, lines ending in CR LF or CR. A window's
// section starts with a line ending in "Fenster: " and the window name and runs to the next such
// line of any window; in it the lines "ZB01" to "ZB12" (at the start of a line, letter case
// ignored, label, one separator, value) hold the shaded time ranges of the twelve periods.
namespace sensor {

struct ShadingFileResult
{
    enum Error {
        None,
        Unreadable, // the file could not be read
        WindowNotFound, // no section for the window
        PeriodMissing, // a period line is missing in the section
        BadRanges, // a period's time ranges can't be read
        CrossesMidnight, // a range ends before it begins
    };
    Error error = None;
    int period = 0; // the period concerned, 1 to 12
    int line = 0; // its line, 1 for the first (PeriodMissing: the window's marker line)
    QString detail; // the range or value that can't be used; the reader's message when unreadable
    QString hex; // on success: the table as 288 hex digits, period 1 first

    bool ok() const { return error == None; }
};

// "<device name>_<k>", k = 0 to 5 for the controller blocks with LonMark index 7 to 12.
QString ShadingWindowName(const QString &deviceName, int lonMarkIndex);

// The whole section is checked before anything is returned: either all twelve periods or an
// error, never part of a table. `progress` is told each step done: 1 to 12 as the period lines
// are found, 13 to 24 as the periods are converted.
using ShadingProgress = std::function<void(int step)>;
ShadingFileResult ParseShadingFile(
    const QByteArray &bytes, const QString &window, const ShadingProgress &progress = {});
ShadingFileResult ReadShadingFile(
    const QString &path, const QString &window, const ShadingProgress &progress = {});

// The message box text of a failed import: text 940 for a missing window, else text 946 with the
// file name and a line saying what is wrong where (texts 943 to 945).
QString ShadingFileMessage(
    const ShadingFileResult &result, const QString &fileName, const QString &window);

} // namespace sensor
