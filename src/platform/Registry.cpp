#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringTokenizer>
#include <vector>

namespace platform {

namespace {

// A key name compared and hashed without case, sharing the name's text: no folded copy.
struct NameWithoutCase
{
    QString name;
    bool operator==(const NameWithoutCase &other) const
    {
        return name.size() == other.name.size()
            && name.compare(other.name, Qt::CaseInsensitive) == 0;
    }
};

// Equal names without case give equal hashes: a character folds as the comparison folds it;
// surrogates, which it folds in pairs, all count the same. The sum is mixed at the end: the
// table probes neighbouring slots, and names like "Plug-in 1", "Plug-in 2" sum to neighbours.
size_t qHash(const NameWithoutCase &key, size_t seed = 0)
{
    size_t h = 0;
    for (const QChar c : key.name) {
        const char16_t u = c.unicode();
        h = h * 31
            + (u < 0x80       ? (u >= u'A' && u <= u'Z' ? u + 0x20 : u)
                  : c.isSurrogate() ? 0xD800u
                                    : c.toCaseFolded().unicode());
    }
    return ::qHash(h, seed);
}

struct Node
{
    QString name;
    QList<std::pair<QString, QString>> values;
    // In order of creation. Whoever holds a node while adding to its parent's children finds
    // it again: growing may move them.
    std::vector<Node> children;
    QHash<NameWithoutCase, size_t> index; // name -> position in children
    bool declared = false; // has its own section in the file being read
};

constexpr auto CI = Qt::CaseInsensitive;

QStringList SplitPath(const QString &key)
{
    return key.split(u'\\', Qt::SkipEmptyParts);
}

// By index: a key may have many thousands of siblings, and every call reads the whole file.
Node *Child(Node &node, const QString &name)
{
    const auto it = node.index.constFind(NameWithoutCase { name });
    return it == node.index.cend() ? nullptr : &node.children[*it];
}

Node *Find(Node &root, const QStringList &parts)
{
    Node *node = &root;
    for (const QString &part : parts) {
        node = Child(*node, part);
        if (!node)
            return nullptr;
    }
    return node;
}

Node &EnsureChild(Node &node, const QString &name)
{
    const auto it = node.index.constFind(NameWithoutCase { name });
    if (it != node.index.cend())
        return node.children[*it];
    node.index.insert(NameWithoutCase { name }, node.children.size());
    node.children.push_back(Node { name, {}, {}, {}, false });
    return node.children.back();
}

Node &Ensure(Node &root, const QStringList &parts)
{
    Node *node = &root;
    for (const QString &part : parts)
        node = &EnsureChild(*node, part);
    return *node;
}

qsizetype ValueIndex(const Node &node, const QString &name)
{
    for (qsizetype i = 0; i < node.values.size(); ++i) {
        if (node.values.at(i).first.compare(name, CI) == 0)
            return i;
    }
    return -1;
}

QString Escape(const QString &s, bool isName)
{
    if (isName && s == u"@")
        return QStringLiteral("%40");
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        const bool escape = c == u'%' || c < 0x20 || c == 0x7F
            || (isName && (c == u'=' || (i == 0 && (c == u'[' || c == u';'))));
        if (escape)
            out += u'%' + QString::number(c, 16).rightJustified(2, u'0').toUpper();
        else
            out += QChar(c);
    }
    return out;
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool Unescape(QStringView s, QString *out)
{
    if (!s.contains(u'%')) {
        *out = s.toString();
        return true;
    }
    out->clear();
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) != u'%') {
            *out += s.at(i);
            continue;
        }
        if (i + 2 >= s.size() || !IsHexDigit(s.at(i + 1)) || !IsHexDigit(s.at(i + 2)))
            return false;
        *out += QChar(char16_t(s.sliced(i + 1, 2).toUInt(nullptr, 16)));
        i += 2;
    }
    return true;
}

bool Parse(const QString &text, Node *root, QString *error)
{
    Node *current = nullptr;
    // Keys of a file usually follow their siblings: the parent of the last key is kept, and
    // reached again without walking from the root.
    QString parentKey;
    Node *parent = nullptr;
    qsizetype n = 0;
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        ++n;
        if (line.endsWith(u'\r'))
            line.chop(1);
        auto fail = [&](const QString &what) {
            *error = QStringLiteral("line %1: %2").arg(n).arg(what);
            return false;
        };
        if (line.trimmed().isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            if (line.size() < 2 || !line.endsWith(u']'))
                return fail(QStringLiteral("a key line must end with ']'"));
            const QStringView path = line.sliced(1, line.size() - 2);
            const qsizetype cut = path.lastIndexOf(u'\\');
            const QStringView parentPath = path.first(std::max<qsizetype>(cut, 0));
            QString last;
            if (!Unescape(path.sliced(cut + 1), &last) || last.isEmpty()
                || (cut >= 0 && parentPath.isEmpty()))
                return fail(QStringLiteral("invalid key path"));
            if (!parent || parentPath != parentKey) {
                QStringList parts;
                for (QStringView raw : parentPath.split(u'\\', Qt::SkipEmptyParts)) {
                    QString part;
                    if (!Unescape(raw, &part))
                        return fail(QStringLiteral("invalid key path"));
                    parts.append(part);
                }
                if (parts.size() != (cut < 0 ? 0 : parentPath.count(u'\\') + 1))
                    return fail(QStringLiteral("invalid key path"));
                parent = &Ensure(*root, parts);
                parentKey = parentPath.toString();
            }
            current = &EnsureChild(*parent, last);
            if (current->declared)
                return fail(QStringLiteral("key \"%1\" appears twice").arg(path));
            current->declared = true;
            continue;
        }
        if (!current)
            return fail(QStringLiteral("value outside of a key"));
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return fail(QStringLiteral("expected name=value"));
        QString name;
        QString value;
        if (line.first(eq) != u"@" && !Unescape(line.first(eq), &name))
            return fail(QStringLiteral("invalid escape in the value name"));
        if (!Unescape(line.sliced(eq + 1), &value))
            return fail(QStringLiteral("invalid escape in the value"));
        if (ValueIndex(*current, name) >= 0)
            return fail(QStringLiteral("value \"%1\" appears twice").arg(name));
        current->values.append({ name, value });
    }
    return true;
}

void Serialize(const Node &node, const QString &path, QString *out)
{
    if (!path.isEmpty()) {
        *out += u'[' + path + QLatin1String("]\n");
        for (const auto &[name, value] : node.values)
            *out += (name.isEmpty() ? QStringLiteral("@") : Escape(name, true)) + u'='
                + Escape(value, false) + u'\n';
        *out += u'\n';
    }
    for (const Node &child : node.children)
        Serialize(child,
            path.isEmpty() ? Escape(child.name, false) : path + u'\\' + Escape(child.name, false),
            out);
}

void Warn(const QString &message)
{
    qWarning("Registry %s: %s", qPrintable(Registry::filePath()), qPrintable(message));
}

// A missing file is an empty registry; a file that can't be read or parsed gives false.
bool Load(Node *root)
{
    QFile file(Registry::filePath());
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        Warn(file.errorString());
        return false;
    }
    QString error;
    if (!Parse(QString::fromUtf8(file.readAll()), root, &error)) {
        Warn(QStringLiteral("not a valid registry file, left untouched (%1)").arg(error));
        return false;
    }
    return true;
}

// Reads, changes and writes the registry under the lock. `change` returns whether there is
// anything to write; its result is the result.
template <typename F> bool Modify(F change)
{
    const QString path = Registry::filePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        Warn(QStringLiteral("cannot create its folder"));
        return false;
    }
    QLockFile lock(path + QLatin1String(".lock"));
    if (!lock.tryLock(10000)) {
        Warn(QStringLiteral("cannot lock it"));
        return false;
    }
    Node root;
    if (!Load(&root) || !change(root))
        return false;
    QString text;
    Serialize(root, QString(), &text);
    QSaveFile file(path);
    const QByteArray data = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        Warn(QStringLiteral("cannot write it: %1").arg(file.errorString()));
        return false;
    }
    return true;
}

} // namespace

QString Registry::filePath()
{
    const QString path = qEnvironmentVariable("LONWORKS_REGISTRY");
    if (!path.isEmpty())
        return path;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1String("/lonworks/registry.ini");
}

bool Registry::keyExists(const QString &key)
{
    Node root;
    return Load(&root) && Find(root, SplitPath(key));
}

bool Registry::createKey(const QString &key)
{
    const QStringList parts = SplitPath(key);
    if (parts.isEmpty())
        return false;
    return Modify([&](Node &root) {
        Ensure(root, parts);
        return true;
    });
}

QString Registry::value(const QString &key, const QString &name, const QString &def, bool *found)
{
    Node root;
    const Node *node = Load(&root) ? Find(root, SplitPath(key)) : nullptr;
    const qsizetype i = node ? ValueIndex(*node, name) : -1;
    if (found)
        *found = i >= 0;
    return i >= 0 ? node->values.at(i).second : def;
}

bool Registry::setValue(const QString &key, const QString &name, const QString &value)
{
    const QStringList parts = SplitPath(key);
    if (parts.isEmpty())
        return false;
    return Modify([&](Node &root) {
        Node &node = Ensure(root, parts);
        const qsizetype i = ValueIndex(node, name);
        if (i >= 0)
            node.values[i].second = value;
        else
            node.values.append({ name, value });
        return true;
    });
}

bool Registry::deleteValue(const QString &key, const QString &name)
{
    return Modify([&](Node &root) {
        Node *node = Find(root, SplitPath(key));
        const qsizetype i = node ? ValueIndex(*node, name) : -1;
        if (i < 0)
            return false;
        node->values.removeAt(i);
        return true;
    });
}

bool Registry::deleteKey(const QString &key)
{
    const QStringList parts = SplitPath(key);
    if (parts.isEmpty())
        return false; // never the whole registry
    return Modify([&](Node &root) {
        Node *parent = Find(root, parts.first(parts.size() - 1));
        if (!parent)
            return false;
        const auto it = parent->index.constFind(NameWithoutCase { parts.last() });
        if (it == parent->index.cend())
            return false;
        parent->children.erase(parent->children.begin() + qsizetype(*it));
        parent->index.clear();
        for (size_t i = 0; i < parent->children.size(); ++i)
            parent->index.insert(NameWithoutCase { parent->children[i].name }, i);
        return true;
    });
}

QStringList Registry::subKeys(const QString &key)
{
    Node root;
    const Node *node = Load(&root) ? Find(root, SplitPath(key)) : nullptr;
    QStringList names;
    if (node) {
        for (const Node &child : node->children)
            names.append(child.name);
    }
    return names;
}

QStringList Registry::valueNames(const QString &key)
{
    Node root;
    const Node *node = Load(&root) ? Find(root, SplitPath(key)) : nullptr;
    QStringList names;
    if (node) {
        for (const auto &v : node->values)
            names.append(v.first);
    }
    return names;
}

QString LonWorksPath()
{
    const QString key = QStringLiteral("SOFTWARE\\LonWorks");
    const QString name = QStringLiteral("LonWorks Path");
    QString path = Registry::value(key, name);
    if (path.isEmpty()) {
        path = qEnvironmentVariable("LONWORKS_PATH");
        if (path.isEmpty())
            path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                + QLatin1String("/lonworks");
        path = QDir::cleanPath(QDir(path).absolutePath());
        Registry::setValue(key, name, path);
    }
    for (const char *sub : { "bin", "Import", "Db" }) {
        if (!QDir().mkpath(path + u'/' + QLatin1String(sub)))
            qWarning("Cannot create the LonWorks folder %s", qPrintable(path));
    }
    return path;
}

} // namespace platform
