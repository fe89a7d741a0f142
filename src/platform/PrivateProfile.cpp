#include "platform/PrivateProfile.h"

#include "platform/TextFile.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace platform {

namespace {

// Nearly every character is above the blank: one comparison tells.
bool IsBlank(char16_t c)
{
    return c <= u' ' && (c == u' ' || c == u'\t');
}

// Only spaces and tabs: a no-break space (0xA0) is part of a name or value.
QStringView TrimBlanks(QStringView s)
{
    const char16_t *b = s.utf16();
    const char16_t *e = b + s.size();
    while (b != e && IsBlank(*b))
        ++b;
    while (e != b && IsBlank(e[-1]))
        --e;
    return QStringView(b, e);
}

QString Folded(QStringView name)
{
    return TrimBlanks(name).toString().toCaseFolded();
}

// Case folding of plain ASCII, which nearly every name is, needs no copy of its own.
constexpr char16_t AsciiFolded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

constexpr std::array<char16_t, 128> kAsciiFolded = [] {
    std::array<char16_t, 128> table {};
    for (char16_t c = 0; c < 128; ++c)
        table[c] = AsciiFolded(c);
    return table;
}();

// Writes the folded characters of a plain ASCII name to `out`; false (and `out` unchanged) for
// any other name. The characters are or-ed together and tested once rather than each.
bool FoldAscii(QStringView name, QChar *out)
{
    const char16_t *begin = name.utf16();
    const char16_t *end = begin + name.size();
    char16_t seen = 0;
    for (const char16_t *c = begin; c != end; ++c)
        seen |= *c;
    if (seen >= 0x80)
        return false;
    const char16_t *fold = kAsciiFolded.data();
    for (const char16_t *c = begin; c != end; ++c)
        *out++ = QChar(fold[*c & 0x7F]);
    return true;
}

// A name to look up, folded as the stored names are. Readers ask for many values: an ASCII name
// is folded into `buffer` (the result refers to it).
QString LookupName(const QString &name, std::array<QChar, 64> &buffer)
{
    const QStringView trimmed = TrimBlanks(name);
    if (trimmed.size() <= qsizetype(buffer.size()) && FoldAscii(trimmed, buffer.data()))
        return QString::fromRawData(buffer.data(), trimmed.size());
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
    ProfileData data;
    data.m_text = DecodeWindows1252(bytes);
    data.Parse();
    return data;
}

ProfileData ProfileData::FromText(const QString &text)
{
    ProfileData data;
    data.m_text = text;
    data.Parse();
    return data;
}

ProfileData ProfileData::Load(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return ProfileData();
    return FromBytes(file.readAll());
}

QStringView ProfileData::View(const Span &span) const
{
    return QStringView(span.inNames ? m_names : m_text).sliced(span.start, span.size);
}

ProfileData::Span ProfileData::FoldName(qsizetype start, qsizetype size)
{
    const QStringView trimmed = TrimBlanks(QStringView(m_text).sliced(start, size));
    const qsizetype at = trimmed.data() - m_text.constData();
    QChar *folded = m_text.data() + at;
    if (FoldAscii(trimmed, folded))
        return { at, trimmed.size(), false };
    const QString name = Folded(trimmed);
    if (name.size() != trimmed.size()) {
        const Span span { m_names.size(), name.size(), true };
        m_names += name;
        return span;
    }
    std::copy(name.cbegin(), name.cend(), folded);
    return { at, trimmed.size(), false };
}

void ProfileData::Parse()
{
    if (m_text.isEmpty())
        return;
    m_text.detach(); // names are folded in place
    const QStringView text(m_text);
    // Every key line holds a '=' and every section line a '[': room for all at once.
    m_entries.reserve(text.count(u'='));
    m_sections.reserve(text.count(u'['));
    const qsizetype n = text.size();
    // The next CR and LF are found by the library's search, each searched for again only once
    // passed. A line ends at either; the empty line between CR and LF counts for nothing.
    qsizetype cr = text.indexOf(u'\r');
    qsizetype lf = text.indexOf(u'\n');
    qsizetype current = -1;
    for (qsizetype start = 0; start < n;) {
        if (cr >= 0 && cr < start)
            cr = text.indexOf(u'\r', start);
        if (lf >= 0 && lf < start)
            lf = text.indexOf(u'\n', start);
        const qsizetype end = cr < 0 ? (lf < 0 ? n : lf) : lf < 0 ? cr : std::min(cr, lf);
        const QStringView line = TrimBlanks(text.sliced(start, end - start));
        start = end + 1;
        if (line.isEmpty() || line.front() == u';')
            continue;
        const qsizetype at = line.data() - text.data();
        if (line.front() == u'[') {
            const qsizetype close = line.lastIndexOf(u']');
            if (close < 0)
                continue;
            // Every section is kept; a look-up takes the first of equal names.
            current = m_sections.size();
            m_sections.append(
                { FoldName(at + 1, close - 1), current, m_entries.size(), m_entries.size() });
            continue;
        }
        if (current < 0)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const Span name = FoldName(at, eq);
        if (name.size == 0)
            continue;
        QStringView value = TrimBlanks(line.sliced(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
            && value.back() == value.front()) {
            value = value.sliced(1, value.size() - 2);
        }
        m_entries.append({ name, value.data() - text.data(), value.size() });
    }
    // A section's keys run up to the next section.
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        m_sections[i].endEntry
            = i + 1 < m_sections.size() ? m_sections[i + 1].firstEntry : m_entries.size();
    }
    std::sort(m_sections.begin(), m_sections.end(), [this](const Section &a, const Section &b) {
        const int byName = View(a.name).compare(View(b.name));
        return byName != 0 ? byName < 0 : a.order < b.order;
    });
}

const ProfileData::Section *ProfileData::FindSection(const QString &section) const
{
    std::array<QChar, 64> buffer;
    const QString name = LookupName(section, buffer);
    if (name.isEmpty())
        return nullptr;
    // The first of equal names sorts first.
    const auto s = std::lower_bound(m_sections.cbegin(), m_sections.cend(), name,
        [this](const Section &entry, const QString &n) { return View(entry.name).compare(n) < 0; });
    if (s == m_sections.cend() || View(s->name) != name)
        return nullptr;
    return &*s;
}

std::optional<QStringView> ProfileData::FindView(const QString &section, const QString &key) const
{
    const Section *s = FindSection(section);
    if (!s)
        return std::nullopt;
    std::array<QChar, 64> buffer;
    const QString keyName = LookupName(key, buffer);
    if (keyName.isEmpty())
        return std::nullopt;
    for (qsizetype i = s->firstEntry; i < s->endEntry; ++i) {
        const Entry &entry = m_entries.at(i);
        if (View(entry.name) == keyName)
            return QStringView(m_text).sliced(entry.valueStart, entry.valueSize);
    }
    return std::nullopt;
}

std::optional<QString> ProfileData::Find(const QString &section, const QString &key) const
{
    const std::optional<QStringView> value = FindView(section, key);
    if (!value)
        return std::nullopt;
    return value->toString();
}

void ProfileData::ForEachKey(const QString &section,
    const std::function<void(QStringView foldedName, QStringView value)> &visit) const
{
    const Section *s = FindSection(section);
    if (!s)
        return;
    for (qsizetype i = s->firstEntry; i < s->endEntry; ++i) {
        const Entry &entry = m_entries.at(i);
        visit(View(entry.name), QStringView(m_text).sliced(entry.valueStart, entry.valueSize));
    }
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
