#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Files exchanged with Windows installations are 8-bit Windows-1252. The codec is our own so that
// it behaves the same on every machine, ICU or not.
QString DecodeWindows1252(const QByteArray &bytes);
// Characters outside the code page become '?'; *lossless tells whether that happened.
QByteArray EncodeWindows1252(const QString &text, bool *lossless = nullptr);

// Which line ends end a line. A lone CR or LF that is not one of them stays inside the line.
enum class LineEnds {
    Cr = 1,
    Lf = 2,
    CrLf = 4,
    CrOrCrLf = Cr | CrLf, // as the runtime's line input reads
    LfOrCrLf = Lf | CrLf,
    Any = Cr | Lf | CrLf,
};

// Lines as reading line by line up to the end of the text gives them: a last line end opens no
// further line, so "a\r\n" is {"a"} and "" is {}.
QStringList SplitLines(const QString &text, LineEnds ends);
// The same lines as views into `text`, which must outlive them: no copy per line.
QList<QStringView> SplitLineViews(QStringView text, LineEnds ends);

bool ReadAnsiTextFile(const QString &path, QString *text, QString *error = nullptr);
// Atomic: the file is either replaced as a whole or left as it was. The caller writes the line
// ends.
bool WriteAnsiTextFile(const QString &path, const QString &text, QString *error = nullptr);

} // namespace platform
