#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace platform {

// Reading of Windows INI files as the system's private-profile functions do: the file is read
// afresh on every call as Windows-1252; section and key names match without regard to case or
// surrounding blanks; the first matching section and, in it, the first matching key win; the value
// loses surrounding blanks and one pair of enclosing quotes ('' or ""). A missing file, section or
// key gives the default. Lines end at CR, LF or CR LF; lines starting with ';' are comments.
QString GetPrivateProfileString(const QString &section, const QString &key,
    const QString &defaultValue, const QString &filePath);

// The leading decimal number of the value (0 when there is none); the default when the key is
// missing or its value empty.
int GetPrivateProfileInt(
    const QString &section, const QString &key, int defaultValue, const QString &filePath);

// An INI text parsed once by the rules above, for readers that must see one snapshot of a file
// however often they ask (a file changed meanwhile does not change the answers).
class ProfileData
{
public:
    // Windows-1252 bytes of a whole file.
    static ProfileData FromBytes(const QByteArray &bytes);
    static ProfileData FromText(const QString &text);
    // A file that cannot be read gives no data: every value then is missing.
    static ProfileData Load(const QString &filePath);

    // The value of the first matching key of the first matching section; nothing when absent.
    std::optional<QString> Find(const QString &section, const QString &key) const;
    QString Value(
        const QString &section, const QString &key, const QString &defaultValue = QString()) const
    {
        return Find(section, key).value_or(defaultValue);
    }

private:
    // A key of a section met for the first time.
    struct Entry
    {
        int section = 0;
        int order = 0; // place in the file: of equal names the first wins
        qsizetype nameStart = 0; // case-folded name in m_names
        qsizetype nameSize = 0;
        QString value;
    };
    QStringView Name(const Entry &entry) const;

    // Case-folded section names met first to their number.
    QHash<QString, int> m_sections;
    // The case-folded key names one after another: a file of hundreds of keys allocates one
    // buffer, not one per key.
    QString m_names;
    // In the order of section, name and place, for a binary search.
    QList<Entry> m_entries;
};

} // namespace platform
