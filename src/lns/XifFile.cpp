#include "lns/XifFile.h"

#include "lns/Formats.h"
#include "lns/LnsError.h"
#include "platform/RegularFile.h"
#include "platform/TextFile.h"

#include <QSet>
#include <QVarLengthArray>
#include <algorithm>

namespace lns {

namespace {

class Parser
{
public:
    Parser(const QString &source)
        : m_source(source)
    {
    }

    // Every refusal of the file goes through here, so each message reads "<source> line <n>:
    // <reason>".
    [[noreturn]] void Fail(int line, const QString &why) const
    {
        throw LnsError(
            Err::XifError, QStringLiteral("%1 line %2: %3").arg(m_source).arg(line).arg(why));
    }

    // Decimal only, with inclusive bounds: with min 1 and max 255, the fields "0", "256" and
    // "0x10" are all refused.
    int Number(int line, QStringView field, const QString &what, int min, int max) const
    {
        bool ok = false;
        const int v = field.toInt(&ok, 10);
        if (!ok || v < min || v > max)
            Fail(line,
                QStringLiteral("%1 \"%2\" is not a number from %3 to %4")
                    .arg(what, field.toString())
                    .arg(min)
                    .arg(max));
        return v;
    }

    QByteArray Hex(int line, QStringView field, int length) const
    {
        // Refused unless ParsePackedHex gives exactly `length` bytes, so a value too long for its
        // field fails just as a short one does. Only its first 40 characters are quoted.
        const QByteArray bytes = ParsePackedHex(field, length);
        if (bytes.isNull() || bytes.size() != length)
            Fail(line,
                QStringLiteral("value \"%1\" is not %2 bytes of packed hex or \"-\"")
                    .arg(field.left(40).toString())
                    .arg(length));
        return bytes;
    }

private:
    QString m_source;
};

// Fields of a record, separated by blanks and TABs; with maxFields the last one takes the rest of
// the line. Views into the line: a file of thousands of records is split without a copy per
// field.
using FieldList = QVarLengthArray<QStringView, 9>;

FieldList Fields(QStringView line, int maxFields)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // Trimming first means no empty field can appear at either end. The loop still skips runs of
    // blanks between fields.
    const QStringView text = line.trimmed();
    FieldList fields;
    // A field ends at the next blank or TAB, found by the library's search and searched for again
    // only once passed: long hex values are not looked at character by character here.
    qsizetype space = text.indexOf(QLatin1Char(' '));
    qsizetype tab = text.indexOf(QLatin1Char('\t'));
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i]))
            ++i;
        if (i == text.size())
            break;
        // Once maxFields - 1 fields are taken, the rest of the line, inner blanks included,
        // becomes the last field: with maxFields 2, "CP device 3" gives "CP" and "device 3".
        if (maxFields > 0 && fields.size() == maxFields - 1) {
            fields.append(text.mid(i));
            break;
        }
        // A cached position behind i belongs to an earlier field, and only then is the search
        // repeated from i. A -1 stays -1, because a later search could not find one either.
        if (space >= 0 && space < i)
            space = text.indexOf(QLatin1Char(' '), i);
        if (tab >= 0 && tab < i)
            tab = text.indexOf(QLatin1Char('\t'), i);
        // The field ends at the nearer separator, or at the line's end when neither is left.
        const qsizetype j = space < 0 ? (tab < 0 ? text.size() : tab)
            : tab < 0                 ? space
                                      : std::min(space, tab);
        fields.append(text.mid(i, j - i));
        i = j;
    }
    return fields;
}

bool IsHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

XifFile XifFile::Parse(const QByteArray &data, const QString &source)
{
    const Parser p(source);
    // Every line ends with CR LF, the last one too: a file cut short or converted is refused
    // rather than read with a shortened last name.
    const QString text = platform::DecodeWindows1252(data);
    // A file ending in CR LF splits into one extra empty piece. An empty file gives a single empty
    // piece, so after its removal no lines are left and the program ID check refuses it.
    QList<QStringView> lines = QStringView(text).split(u"\r\n");
    if (!lines.last().isEmpty())
        p.Fail(int(lines.size()), QStringLiteral("the line does not end with CR LF"));
    lines.removeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A CR or LF left inside a piece is a line end of another kind.
        if (lines[i].contains(QLatin1Char('\r')) || lines[i].contains(QLatin1Char('\n')))
            p.Fail(int(i + 1), QStringLiteral("a line ends with CR or LF alone, not CR LF"));
    }
    XifFile xif;

    int idLine = 4;
    if (lines.size() >= 4 && lines[3].trimmed().isEmpty())
        idLine = 5;
    if (lines.size() < idLine)
        p.Fail(idLine, QStringLiteral("the program ID is missing"));
    const QStringView id = lines[idLine - 1];
    // 23 characters cover eight groups of two hex digits with a separator between each (8 × 2 +
    // 7). A separator may be any character that is not a hex digit, and anything after the 23rd
    // character is ignored.
    bool idOk = id.size() >= 23;
    for (int g = 0; idOk && g < 8; ++g) {
        idOk = IsHex(id[3 * g]) && IsHex(id[3 * g + 1]);
        if (g < 7)
            idOk = idOk && !IsHex(id[3 * g + 2]);
        // The ID grows even while checking fails, but a failed ID is never returned. Upper-casing
        // turns "9f:ff:…" into "9FFF…".
        xif.programId += id.mid(3 * g, 2).toString().toUpper();
    }
    if (!idOk)
        p.Fail(idLine,
            QStringLiteral("the program ID \"%1\" is not 8 hex groups such as "
                           "9F:FF:B2:0C:0A:1B:04:01")
                .arg(id.left(40).toString()));

    QSet<QString> objectNames, nvNames, cpNames;
    // Holds one set of member indices per object, filled by NV records, so each member index may
    // appear only once within an object.
    QList<QSet<int>> members;
    QList<int> cpLines;
    for (int n = idLine + 1; n <= lines.size(); ++n) {
        const QStringView line = lines[n - 1].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The first field names the record and decides how the line splits: split it once.
        const QStringView kind = Fields(line, 2).value(0);
        const FieldList f = Fields(line, kind == QLatin1String("CP") ? 8 : 0);
        if (kind == QLatin1String("OBJECT")) {
            if (f.size() != 4)
                p.Fail(n, QStringLiteral("OBJECT needs 3 fields: index, LonMark type, name"));
            XifObject o;
            o.index = p.Number(n, f[1], QStringLiteral("object index"), 0, 65535);
            // Indices must count up from 0 without gaps, so each one equals the position in the
            // list that NVs and CPs later refer to.
            if (o.index != xif.objects.size())
                p.Fail(n,
                    QStringLiteral("object index %1 out of order, %2 expected")
                        .arg(o.index)
                        .arg(xif.objects.size()));
            o.lonMarkType = p.Number(n, f[2], QStringLiteral("LonMark type"), 0, 65535);
            o.programmaticName = f[3].toString();
            if (objectNames.contains(o.programmaticName))
                p.Fail(n, QStringLiteral("object name \"%1\" given twice").arg(o.programmaticName));
            objectNames.insert(o.programmaticName);
            xif.objects << o;
            members.append(QSet<int>());
        } else if (kind == QLatin1String("NV")) {
            if (f.size() != 9)
                p.Fail(n,
                    QStringLiteral("NV needs 8 fields: index, name, length, object, member, "
                                   "in|out, SNVT, initial value"));
            XifNv v;
            v.index = p.Number(n, f[1], QStringLiteral("NV index"), 0, 65535);
            if (v.index != xif.nvs.size())
                p.Fail(n,
                    QStringLiteral("NV index %1 out of order, %2 expected")
                        .arg(v.index)
                        .arg(xif.nvs.size()));
            v.programmaticName = f[2].toString();
            if (nvNames.contains(v.programmaticName))
                p.Fail(n, QStringLiteral("NV name \"%1\" given twice").arg(v.programmaticName));
            nvNames.insert(v.programmaticName);
            v.byteLength = p.Number(n, f[3], QStringLiteral("NV length"), 1, 255);
            v.objectIndex = p.Number(n, f[4], QStringLiteral("object index"), 0, 65535);
            // Forward references are refused: the object must already be in the list.
            if (v.objectIndex >= xif.objects.size())
                p.Fail(n, QStringLiteral("object %1 is not defined above").arg(v.objectIndex));
            v.memberIndex = p.Number(n, f[5], QStringLiteral("member index"), 0, 65535);
            if (members[v.objectIndex].contains(v.memberIndex))
                p.Fail(n,
                    QStringLiteral("member index %1 taken twice in object %2")
                        .arg(v.memberIndex)
                        .arg(v.objectIndex));
            members[v.objectIndex].insert(v.memberIndex);
            if (f[6] != QLatin1String("in") && f[6] != QLatin1String("out"))
                p.Fail(n, QStringLiteral("direction \"%1\" is not in or out").arg(f[6].toString()));
            v.input = f[6] == QLatin1String("in");
            v.snvtIndex = p.Number(n, f[7], QStringLiteral("SNVT index"), 0, 65535);
            // The initial value must be exactly as long as the NV.
            v.initialValue = p.Hex(n, f[8], v.byteLength);
            xif.nvs << v;
        } else if (kind == QLatin1String("CP")) {
            if (f.size() != 8)
                p.Fail(n,
                    QStringLiteral("CP needs 7 fields: owner, type index, dimension, "
                                   "element length, flags, default value, name"));
            XifCp c;
            const QStringView owner = f[1];
            if (owner == QLatin1String("device")) {
                c.owner = XifCp::Device;
            } else if (owner.startsWith(QLatin1String("object:"))) {
                c.owner = XifCp::Object;
                // mid(7) drops "object:", so "object:2" refers to object 2.
                c.ownerIndex = p.Number(n, owner.mid(7), QStringLiteral("owner object"), 0, 65535);
                if (c.ownerIndex >= xif.objects.size())
                    p.Fail(n, QStringLiteral("object %1 is not defined above").arg(c.ownerIndex));
            } else if (owner.startsWith(QLatin1String("nv:"))) {
                c.owner = XifCp::Nv;
                c.ownerIndex = p.Number(n, owner.mid(3), QStringLiteral("owner NV"), 0, 65535);
                if (c.ownerIndex >= xif.nvs.size())
                    p.Fail(n, QStringLiteral("NV %1 is not defined above").arg(c.ownerIndex));
            } else {
                p.Fail(n,
                    QStringLiteral("owner \"%1\" is not device, object:<i> or nv:<i>").arg(owner));
            }
            c.typeIndex = p.Number(n, f[2], QStringLiteral("type index"), 0, 65535);
            c.dimension = p.Number(n, f[3], QStringLiteral("dimension"), 1, 4096);
            c.elementLength = p.Number(n, f[4], QStringLiteral("element length"), 1, 4096);
            // Accepts 0x followed by one or two characters: "0x04" and "0x4" pass, while "0x" and
            // "0x100" are refused.
            bool ok = f[5].startsWith(QLatin1String("0x")) && f[5].size() <= 4 && f[5].size() > 2;
            c.flags = ok ? f[5].mid(2).toInt(&ok, 16) : 0;
            if (!ok)
                p.Fail(n,
                    QStringLiteral("flags \"%1\" are not a hex byte such as 0x04")
                        .arg(f[5].toString()));
            // Each factor can reach 4096, so their product, at most 16777216, fits an int. For
            // example, 4096 elements of 16 bytes make 65536 and are refused.
            if (c.dimension * c.elementLength > 65535)
                p.Fail(n, QStringLiteral("the value is longer than 65535 bytes"));
            c.defaultValue = p.Hex(n, f[6], c.dimension * c.elementLength);
            c.name = f[7].toString();
            // CP names need to differ only per owner, so the key joins the owner text as written
            // with the name.
            QString key;
            key.reserve(owner.size() + 1 + c.name.size());
            key.append(owner).append(QLatin1Char('/')).append(c.name);
            if (cpNames.contains(key))
                p.Fail(n, QStringLiteral("CP name \"%1\" given twice for %2").arg(c.name, owner));
            cpNames.insert(key);
            xif.cps << c;
        } else {
            p.Fail(n, QStringLiteral("unknown record \"%1\"").arg(kind.left(40).toString()));
        }
    }
    return xif;
}

XifFile XifFile::Load(const QString &path)
{
    // The host finds the file for itself: a named pipe in its place is refused, not waited on.
    const platform::FileRead read = platform::ReadRegularFile(path);
    if (!read.ok())
        throw LnsError(Err::XifError,
            QStringLiteral("Cannot read the device interface file %1: %2").arg(path, read.cause));
    return Parse(read.bytes, path);
}

} // namespace lns
