#include "platform/PrivateProfile.h"

#include "platform/TextFile.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace platform {

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs: a no-break space (0xA0) is part of a name or value.
QStringView TrimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && IsBlank(s.at(b)))
        ++b;
    while (e > b && IsBlank(s.at(e - 1)))
        --e;
    return s.sliced(b, e - b);
}

QString Folded(QStringView name)
{
    return TrimBlanks(name).toString().toCaseFolded();
}

// Case folding of plain ASCII, which nearly every name is, needs no copy of its own.
QChar AsciiFolded(char16_t c)
{
    return QChar(c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c);
}

void AppendFolded(QStringView name, QString &out)
{
    const QStringView trimmed = TrimBlanks(name);
    const qsizetype start = out.size();
    out.resize(start + trimmed.size());
    QChar *folded = out.data() + start;
    for (const QChar c : trimmed) {
        if (c.unicode() >= 0x80) {
            out.truncate(start);
            out.append(Folded(trimmed));
            return;
        }
        *folded++ = AsciiFolded(c.unicode());
    }
}

// A name to look up, folded as the stored names are. Readers ask for many values: an ASCII name
// is folded into `buffer` (the result refers to it).
QString LookupName(const QString &name, std::array<QChar, 64> &buffer)
{
    const QStringView trimmed = TrimBlanks(name);
    if (trimmed.size() <= qsizetype(buffer.size())) {
        bool ascii = true;
        for (qsizetype i = 0; ascii && i < trimmed.size(); ++i) {
            ascii = trimmed[i].unicode() < 0x80;
            buffer[i] = AsciiFolded(trimmed[i].unicode());
        }
        if (ascii)
            return QString::fromRawData(buffer.data(), trimmed.size());
    }
    return Folded(trimmed);
}

std::optional<QString> FindValue(
    const QString &section, const QString &key, const QString &filePath)
{
    return ProfileData::Load(filePath).Find(section, key);
}

} // namespace

ProfileData ProfileData::FromBytes(const QByteArray &bytes)
{
    return FromText(DecodeWindows1252(bytes));
}

ProfileData ProfileData::Load(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return ProfileData();
    return FromBytes(file.readAll());
}

QStringView ProfileData::Name(const Entry &entry) const
{
    return QStringView(m_names).sliced(entry.nameStart, entry.nameSize);
}

ProfileData ProfileData::FromText(const QString &text)
{
    ProfileData data;
    const QList<QStringView> lines = SplitLineViews(text, LineEnds::Any);
    data.m_entries.reserve(lines.size());
    // Lines of a section met a second time are not searched: only the first section counts.
    int current = -1;
    for (const QStringView rawLine : lines) {
        const QStringView line = TrimBlanks(rawLine);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.lastIndexOf(u']');
            if (close < 0)
                continue;
            const QString name = Folded(line.sliced(1, close - 1));
            current = -1;
            if (!data.m_sections.contains(name)) {
                current = int(data.m_sections.size());
                data.m_sections.insert(name, current);
            }
            continue;
        }
        if (current < 0)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const qsizetype nameStart = data.m_names.size();
        AppendFolded(line.first(eq), data.m_names);
        const qsizetype nameSize = data.m_names.size() - nameStart;
        if (nameSize == 0)
            continue;
        QStringView value = TrimBlanks(line.sliced(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
            && value.back() == value.front()) {
            value = value.sliced(1, value.size() - 2);
        }
        data.m_entries.append(
            { current, int(data.m_entries.size()), nameStart, nameSize, value.toString() });
    }
    std::sort(
        data.m_entries.begin(), data.m_entries.end(), [&data](const Entry &a, const Entry &b) {
            if (a.section != b.section)
                return a.section < b.section;
            const int byName = data.Name(a).compare(data.Name(b));
            return byName != 0 ? byName < 0 : a.order < b.order;
        });
    return data;
}

std::optional<QString> ProfileData::Find(const QString &section, const QString &key) const
{
    std::array<QChar, 64> sectionBuffer;
    std::array<QChar, 64> keyBuffer;
    const QString sectionName = LookupName(section, sectionBuffer);
    const QString keyName = LookupName(key, keyBuffer);
    if (sectionName.isEmpty() || keyName.isEmpty())
        return std::nullopt;
    const auto s = m_sections.constFind(sectionName);
    if (s == m_sections.cend())
        return std::nullopt;
    const int number = *s;
    // The first of equal names sorts first.
    const auto k = std::lower_bound(m_entries.cbegin(), m_entries.cend(), keyName,
        [this, number](const Entry &entry, const QString &name) {
            return entry.section != number ? entry.section < number : Name(entry).compare(name) < 0;
        });
    if (k == m_entries.cend() || k->section != number || Name(*k) != keyName)
        return std::nullopt;
    return k->value;
}

QString GetPrivateProfileString(const QString &section, const QString &key,
    const QString &defaultValue, const QString &filePath)
{
    return FindValue(section, key, filePath).value_or(defaultValue);
}

int GetPrivateProfileInt(
    const QString &section, const QString &key, int defaultValue, const QString &filePath)
{
    const std::optional<QString> value = FindValue(section, key, filePath);
    if (!value || value->isEmpty())
        return defaultValue;
    qsizetype i = 0;
    const bool negative = value->at(0) == u'-';
    if (negative || value->at(0) == u'+')
        ++i;
    qint64 number = 0;
    for (; i < value->size() && value->at(i).isDigit() && value->at(i).unicode() < 0x80; ++i) {
        number = number * 10 + (value->at(i).unicode() - u'0');
        if (number > qint64(std::numeric_limits<int>::max()) + 1)
            break; // keep reading would overflow; the result is clamped below
    }
    number = negative ? -number : number;
    return int(std::clamp<qint64>(
        number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace platform
