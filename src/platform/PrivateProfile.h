#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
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
    // As Find, as a view into this data (valid while it lives).
    std::optional<QStringView> FindView(const QString &section, const QString &key) const;
    // Every key of the first matching section in the file's order with its case-folded name; of
    // equal names the first met is the one Find gives.
    void ForEachKey(const QString &section,
        const std::function<void(QStringView foldedName, QStringView value)> &visit) const;

private:
    // A key of a section met for the first time. Names and values are places in m_text, a
    // name folded there in place (in m_names when folding changes its length): a file of
    // hundreds of keys is parsed without an allocation per key.
    struct Span
    {
        qsizetype start = 0;
        qsizetype size = 0;
        bool inNames = false;
    };
    struct Entry
    {
        Span name;
        qsizetype valueStart = 0;
        qsizetype valueSize = 0;
    };
    struct Section
    {
        Span name;
        qsizetype order = 0; // place in the file: of equal names the first wins
        qsizetype firstEntry = 0; // a section's keys follow one another in m_entries
        qsizetype endEntry = 0;
    };
    void Parse();
    QStringView View(const Span &span) const;
    Span FoldName(qsizetype start, qsizetype size);
    const Section *FindSection(const QString &section) const;

    QString m_text;
    QString m_names;
    QList<Section> m_sections;
    QList<Entry> m_entries;
};

} // namespace platform
