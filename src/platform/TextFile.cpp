/*
 * Converts between QString and Windows-1252 bytes and splits text into lines by a chosen set of
 * line ends; the two Ansi file functions join these to QFile reading and QSaveFile writing.
 * Decoding looks each byte up in kCodePage, which is built at compile time from kHighControls, and
 * EncodeChar searches that same table backwards, so both directions agree. A character with no
 * byte becomes '?', and the caller learns of it through `lossless`. Writing through QSaveFile
 * replaces the target only once everything is written.
 */
#include "platform/TextFile.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

// 0x80..0x9F; the five bytes the code page leaves undefined map to the same code point.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

// Every byte's character, so that decoding looks up rather than compares.
constexpr std::array<char16_t, 256> kCodePage = [] {
    // Bytes outside 0x80..0x9F map to the code point of the same number, as in Latin-1.
    std::array<char16_t, 256> page {};
    for (int b = 0; b < 256; ++b)
        page[size_t(b)] = b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char16_t(b);
    return page;
}();

int EncodeChar(char16_t c)
{
    // A character in the table at index i gives byte 0x80 + i; a character found nowhere gives -1,
    // which the caller turns into '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == c)
            return 0x80 + i;
    }
    return -1;
}

bool HasLineEnd(LineEnds ends, LineEnds which)
{
    // LineEnds values are bit flags, so one argument may allow several kinds of line end.
    return (int(ends) & int(which)) != 0;
}

} // namespace

QString DecodeWindows1252(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString(0, Qt::Uninitialized);
    // The code page is Latin-1 but for 0x80..0x9F: the library converts the whole, and only the
    // 32-byte blocks holding a high byte are looked at here, most text having none.
    QString text = QString::fromLatin1(bytes);
    QChar *out = text.data();
    const char *in = bytes.constData();
    const qsizetype n = bytes.size();
    const char16_t *page = kCodePage.data();
    for (qsizetype i = 0; i < n; i += 32) {
        // The four 64-bit words cover 32 bytes, and the mask tests the top bit of each one; memcpy
        // avoids unaligned reads. A tail shorter than 32 bytes is always mapped byte by byte: for
        // n = 40, bytes 0..31 are tested as one block and bytes 32..39 go through the table.
        if (n - i >= 32) {
            quint64 word[4];
            std::memcpy(word, in + i, sizeof word);
            if (((word[0] | word[1] | word[2] | word[3]) & 0x8080808080808080ULL) == 0)
                continue;
        }
        const qsizetype end = std::min<qsizetype>(i + 32, n);
        // Every character of a block with a high byte is rewritten, the ASCII ones to themselves.
        for (qsizetype j = i; j < end; ++j)
            out[j] = QChar(page[uchar(in[j])]);
    }
    return text;
}

QByteArray EncodeWindows1252(const QString &text, bool *lossless)
{
    QByteArray bytes;
    // Each UTF-16 unit gives at most one byte.
    bytes.reserve(text.size());
    bool exact = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const int b = EncodeChar(c.unicode());
        if (b < 0) {
            exact = false;
            // A surrogate pair is one character: one '?'.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            bytes.append('?');
        } else {
            bytes.append(char(b));
        }
    }
    if (lossless)
        *lossless = exact;
    return bytes;
}

QList<QStringView> SplitLineViews(QStringView text, LineEnds ends)
{
    QList<QStringView> lines;
    const qsizetype n = text.size();
    // The next CR and LF are found by the library's search, each searched for again only once
    // passed: far cheaper than looking at every character here.
    qsizetype cr = text.indexOf(u'\r');
    qsizetype lf = text.indexOf(u'\n');
    qsizetype start = 0;
    qsizetype from = 0;
    for (;;) {
        if (cr >= 0 && cr < from)
            cr = text.indexOf(u'\r', from);
        if (lf >= 0 && lf < from)
            lf = text.indexOf(u'\n', from);
        // i is the earlier of the next CR and the next LF; a search returning -1 drops out of the
        // choice.
        const qsizetype i = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
        if (i < 0)
            break;
        int endLength = 0;
        if (i == cr) {
            // With CrLf and Lf allowed, "a\r\nb" gives "a" and "b"; with only Lf allowed, it gives
            // "a\r" and "b".
            if (HasLineEnd(ends, LineEnds::CrLf) && i + 1 < n && text.at(i + 1) == u'\n')
                endLength = 2;
            else if (HasLineEnd(ends, LineEnds::Cr))
                endLength = 1;
        } else if (HasLineEnd(ends, LineEnds::Lf)) {
            endLength = 1;
        }
        // A CR or LF that is not an allowed line end stays inside the line, and the search goes on
        // after it.
        if (endLength == 0) {
            from = i + 1;
            continue;
        }
        lines.append(text.sliced(start, i - start));
        start = from = i + endLength;
    }
    // Text ending in a line end yields no empty last line: "a\n" gives ["a"] and "" gives [], but
    // "\n" gives [""].
    if (start < n)
        lines.append(text.sliced(start));
    return lines;
}

QStringList SplitLines(const QString &text, LineEnds ends)
{
    const QList<QStringView> views = SplitLineViews(text, ends);
    QStringList lines;
    lines.reserve(views.size());
    for (const QStringView line : views)
        lines.append(line.toString());
    return lines;
}

bool ReadAnsiTextFile(const QString &path, QString *text, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open \"%1\" for reading: %2")
                         .arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    *text = DecodeWindows1252(bytes);
    return true;
}

bool WriteAnsiTextFile(const QString &path, const QString &text, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open \"%1\" for writing: %2")
                         .arg(path, file.errorString());
        return false;
    }
    // Characters with no byte are written as '?' without notice, since `lossless` is not asked for
    // here.
    const QByteArray bytes = EncodeWindows1252(text);
    // Only commit puts the new file in place of the old one; when a write or the commit fails, the
    // old file stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace platform
