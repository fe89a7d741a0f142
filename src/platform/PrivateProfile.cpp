#include "platform/PrivateProfile.h"

#include "platform/TextFile.h"

#include <QFile>
#include <algorithm>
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

ProfileData ProfileData::FromText(const QString &text)
{
    ProfileData data;
    // Lines of a section met a second time are not searched: only the first section counts.
    QHash<QString, QString> *current = nullptr;
    for (const QString &rawLine : SplitLines(text, LineEnds::Any)) {
        const QStringView line = TrimBlanks(rawLine);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.lastIndexOf(u']');
            if (close < 0)
                continue;
            const QString name = Folded(line.sliced(1, close - 1));
            current = data.m_sections.contains(name) ? nullptr : &data.m_sections[name];
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = Folded(line.first(eq));
        if (name.isEmpty() || current->contains(name))
            continue;
        QStringView value = TrimBlanks(line.sliced(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
            && value.back() == value.front()) {
            value = value.sliced(1, value.size() - 2);
        }
        current->insert(name, value.toString());
    }
    return data;
}

std::optional<QString> ProfileData::Find(const QString &section, const QString &key) const
{
    const QString sectionName = Folded(section);
    const QString keyName = Folded(key);
    if (sectionName.isEmpty() || keyName.isEmpty())
        return std::nullopt;
    const auto s = m_sections.constFind(sectionName);
    if (s == m_sections.cend())
        return std::nullopt;
    const auto k = s->constFind(keyName);
    if (k == s->cend())
        return std::nullopt;
    return *k;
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
