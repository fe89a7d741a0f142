#pragma once

#include "datapoints/MatrixRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QIODevice;

// The device configuration file (".KDC"): Windows-1252 text, CR LF after every line. Four header
// lines, then "Device [name]" with the device's CP lines, per LonMark object
// "Lonmark object [programmatic name] [name]", an optional extension block with the controller
// type record, the object's CP lines, per NV "NV [programmatic name] [name]" with the NV's CP
// lines, and "<Dateiende>" last. A CP line is "[type dimension length] " and the packed hex of one
// element; an array CP has one line per element, element 0 first.
namespace configfiles {

// The program's version as the host sees it; files of another major version are refused.
constexpr int kProgramMajor = 1;
constexpr int kProgramMinor = 0;

// "[type dimension length]"
QString CpKey(int typeIndex, int dimension, int byteLength);

// Prints the lines of a file to a device; the caller opens and closes it.
class DeviceConfigWriter
{
public:
    explicit DeviceConfigWriter(QIODevice &out);

    void WriteHeader(int major = kProgramMajor, int minor = kProgramMinor);
    void WriteDeviceLine(const QString &deviceName);
    void WriteObjectLine(const QString &programmaticName, const QString &name);
    // False, writing nothing, when a value holds a line break and would split its line.
    bool WriteExtensionBlock(const datapoints::ControllerMatrixRecord &record);
    void WriteNvLine(const QString &programmaticName, const QString &name);
    // One line per element; `elements` are packed hex texts.
    void WriteCpLines(int typeIndex, int dimension, int byteLength, const QStringList &elements);
    void WriteFooter();
    // False once a write to the device failed.
    bool ok() const { return m_ok; }

private:
    void Line(const QString &text);

    QIODevice &m_out;
    bool m_ok = true;
};

// Writes `path` through a QSaveFile: `write` fills the temporary file, and only when it returns
// true and the data reached the disk does the file take the final name. Otherwise an earlier file
// of that name stays as it was.
bool SaveConfigFile(
    const QString &path, const std::function<bool(QIODevice &)> &write, QString *error = nullptr);

// A proposed file name fit for the file system: "/" and NUL become "_"; "" for a name that is
// empty, "." or "..".
QString SafeConfigFileName(const QString &proposed);
// The file dialogs' filter (text 1000) with the configuration files' pattern in both letter cases.
QString ConfigFileFilter();

// A file read into its lines, with the reader's acceptance checked. The lookups take the
// programmatic names of the device's objects and NVs and the keys of its CPs.
class DeviceConfigFile
{
public:
    enum class Error {
        None,
        Unreadable, // read error, or larger than kMaxBytes
        BadLine1, // not the "do not edit" line
        BadLine2, // another plug-in's file
        BadVersion, // no "Version <major>." in line 3
        BadLine4, // no begin marker
        NoEndMarker, // no "<Dateiende>" after line 4: a cut-off file
    };
    static constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;

    // An owner line (object or NV) and the lines its CP lines are looked for in: [cpBegin,
    // cpEnd). An object's section runs to the next object line or the end marker; its NV lines
    // lie in [cpEnd, sectionEnd).
    struct Owner
    {
        qsizetype line = -1; // 0-based
        qsizetype cpBegin = 0;
        qsizetype cpEnd = 0;
        qsizetype sectionEnd = 0;
    };

    struct MatrixBlock
    {
        enum Status { Absent, Found, Malformed };
        Status status = Absent;
        datapoints::ControllerMatrixRecord record;
        qsizetype line = 0; // 1-based line of the block, or of its bad line
    };

    struct CpValue
    {
        enum Status { Found, Missing, Malformed };
        Status status = Missing;
        QByteArray bytes; // Dimension x ByteLength bytes, element 0 first
        qsizetype line = 0; // 1-based: the first element's line, or the bad line
    };

    static DeviceConfigFile Parse(const QByteArray &bytes, int ownMajor = kProgramMajor);
    static DeviceConfigFile Read(const QString &path, int ownMajor = kProgramMajor);

    bool IsValid() const { return m_error == Error::None; }
    Error error() const { return m_error; }
    // Unreadable: the reason.
    QString errorDetail() const { return m_detail; }
    const QStringList &Lines() const { return m_lines; }

    // The device named in the first "Device [" line; "" when there is none.
    QString DeviceName() const;
    // The programmatic names of the file's "Lonmark object [" lines, in file order, that are
    // none of `known`: objects of another device type.
    QStringList ObjectsNotIn(const QStringList &known) const;
    // The first line of the whole file that begins with "Lonmark object [<name>]".
    std::optional<Owner> FindObject(const QString &programmaticName) const;
    // The NV's line within the object's section.
    std::optional<Owner> FindNv(const Owner &object, const QString &programmaticName) const;
    // The extension block directly after the object line; Malformed when a line is missing or
    // does not start with "[1] ", "[2] ", "[3] " in turn.
    MatrixBlock ReadMatrixBlock(const Owner &object) const;
    // The value of the owner's `occurrence`-th CP (0 for the first) with that key: its element
    // lines are the next `dimension` lines with the key, one after the other. Malformed when
    // they are not consecutive or a value is not exactly 2 x byteLength hex digits.
    CpValue FindCpValue(
        const Owner &owner, int typeIndex, int dimension, int byteLength, int occurrence = 0) const;

private:
    qsizetype NextOwnerLine(qsizetype from, bool objectsOnly) const;

    Error m_error = Error::None;
    QString m_detail;
    QStringList m_lines;
};

} // namespace configfiles
