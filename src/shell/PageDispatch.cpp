#include "shell/PageDispatch.h"

#include <QHash>
#include <algorithm>
#include <stdexcept>

namespace shell {

namespace {

QHash<QString, PageEntry> &Entries()
{
    static QHash<QString, PageEntry> entries;
    return entries;
}

struct TableRow
{
    const char16_t *prefix;
    const char16_t *feature;
    qint16 number = 0;
    qint16 offset = 0;
    bool flag = false;
};

// The node kinds that open a page (node prefix and feature word) and their fixed arguments.
const TableRow kTable[] = {
    { u"Dev", u"" },
    { u"Dev", u"ContactSet" },
    { u"Dev", u"LNF1", 1 },
    { u"Dev", u"LNF2", 2 },
    { u"Dev", u"LNF3", 3 },
    { u"Dev", u"LNF4", 4 },
    { u"Nod", u"" },
    { u"Nod", u"Version" },
    { u"Nod", u"Uhrzeit" },
    { u"BSe", u"" },
    { u"BSe", u"Enabled" },
    { u"BSe", u"InOut" },
    { u"BSe", u"SndHrtbt", 2, 4 },
    { u"BSe", u"Tastenfunktion" },
    { u"BCo", u"" },
    { u"BCo", u"Enabled" },
    { u"BCo", u"InOut", 0, 0, true },
    { u"BCo", u"EinstellungenJVD", 8 },
    { u"BCo", u"EinstellungenFassade", 8 },
    { u"BCo", u"TypeFile", 8 },
    { u"BAc", u"" },
    { u"BAc", u"Enabled" },
    { u"BAc", u"InOut" },
    { u"BAc", u"Behangparameter" },
    { u"BAc", u"Timing" },
    { u"BAc", u"Delta" },
};

// Three decimal digits at the 1-based position; throws when they are no number.
qint16 Digits(const QString &key, int position)
{
    bool ok = false;
    const qint16 value = key.mid(position - 1, 3).toShort(&ok);
    if (!ok)
        throw std::invalid_argument("node key digits");
    return value;
}

// The key's text from the 1-based position, count characters (fewer at the end).
QString Sub(const QString &key, int position, int count)
{
    return key.mid(position - 1, count);
}

} // namespace

PageEntry RegisterPageEntry(const QString &word, PageEntry entry)
{
    PageEntry previous = Entries().take(word);
    if (entry)
        Entries().insert(word, std::move(entry));
    return previous;
}

bool IsPageRegistered(const QString &word)
{
    return Entries().contains(word);
}

bool CallPageEntry(const QString &word, PageArgs &args)
{
    // A copy: the entry may register or remove entries while it runs.
    const PageEntry entry = Entries().value(word);
    if (!entry)
        return false;
    entry(args);
    return true;
}

QList<PageRequest> DecodeNodeKey(const QString &key)
{
    QList<PageRequest> requests;
    const int len = int(key.size());
    if (len < 8)
        return requests;
    const QString prefix = key.left(3);
    const QString feature = Sub(key, 4, len - 8);
    for (const TableRow &row : kTable) {
        if (prefix == QStringView(row.prefix) && feature == QStringView(row.feature)) {
            PageRequest r { prefix + feature };
            r.deviceFirstActuator = r.page == QLatin1String("DevContactSet");
            r.Number = row.number;
            r.Offset = row.offset;
            r.Flag = row.flag;
            requests.append(r);
            break;
        }
    }
    if (prefix != QLatin1String("BCo"))
        return requests;
    // Each test on its own; the length guards keep the type caption and folder nodes out.
    try {
        if (len >= 20 && Sub(key, 4, len - 14) == QLatin1String("TypeInput")) {
            PageRequest r { QStringLiteral("BCoTypeInput") };
            r.Element = Digits(key, 16);
            r.typeRecord = Digits(key, 13);
            requests.append(r);
        }
        if (len >= 18 && Sub(key, 4, len - 11) == QLatin1String("TypeMatrix")) {
            PageRequest r { QStringLiteral("BCoTypeMatrix") };
            r.typeRecord = Digits(key, 14);
            r.Number = 8;
            requests.append(r);
        }
        if (len >= 20 && Sub(key, 4, len - 14) == QLatin1String("TypeOutput")) {
            PageRequest r { QStringLiteral("BCoTypeOutput") };
            r.typeRecord = Digits(key, 14);
            r.Element = Digits(key, 17);
            r.Number = 8;
            requests.append(r);
        }
        if (len >= 17 && Sub(key, 4, len - 11) == QLatin1String("TypeRecHB")) {
            PageRequest r { QStringLiteral("BCoTypeRecHB") };
            r.typeRecord = Digits(key, 13);
            r.Number = 8;
            requests.append(r);
        }
    } catch (const std::invalid_argument &) {
        // Digits that are no number open none of the type pages.
        requests.erase(std::remove_if(requests.begin(), requests.end(),
                           [](const PageRequest &r) { return r.typeRecord >= 0; }),
            requests.end());
    }
    return requests;
}

} // namespace shell
