#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <vector>

namespace platform {

namespace {

// A key name compared and hashed without case, sharing the name's text: no folded copy. Equal
// names without case give equal sums: a character folds as the comparison folds it; surrogates,
// which it folds in pairs, all count the same. The sum is taken once: a lookup compares it before
// the names, and growing the table does not take it again.
struct NameWithoutCase
{
    explicit NameWithoutCase(QString text)
        : name(std::move(text))
    {
        for (const QChar c : name) {
            const char16_t u = c.unicode();
            sum = sum * 31
                + (u < 0x80               ? (u >= u'A' && u <= u'Z' ? u + 0x20 : u)
                        : c.isSurrogate() ? 0xD800u
                                          : c.toCaseFolded().unicode());
        }
    }
    bool operator==(const NameWithoutCase &other) const
    {
        return sum == other.sum && name.size() == other.name.size()
            && name.compare(other.name, Qt::CaseInsensitive) == 0;
    }

    QString name;
    size_t sum = 0;
};

// The sum is mixed: the table probes neighbouring slots, and names like "Plug-in 1",
// "Plug-in 2" sum to neighbours.
size_t qHash(const NameWithoutCase &key, size_t seed = 0)
{
    return ::qHash(key.sum, seed);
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
    const auto it = node.index.constFind(NameWithoutCase(name));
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

const Node *Find(const Node &root, const QStringList &parts)
{
    return Find(const_cast<Node &>(root), parts);
}

Node &EnsureChild(Node &node, const QString &name)
{
    NameWithoutCase key(name);
    const auto it = node.index.constFind(key);
    if (it != node.index.cend())
        return node.children[*it];
    node.index.insert(std::move(key), node.children.size());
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

// Decodes `s` (UTF-8) and undoes its escapes.
bool Unescape(QByteArrayView s, QString *out)
{
    QString text = QString::fromUtf8(s);
    if (!s.contains('%')) {
        *out = std::move(text);
        return true;
    }
    out->clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'%') {
            *out += text.at(i);
            continue;
        }
        if (i + 2 >= text.size() || !IsHexDigit(text.at(i + 1)) || !IsHexDigit(text.at(i + 2)))
            return false;
        *out += QChar(char16_t(text.sliced(i + 1, 2).toUInt(nullptr, 16)));
        i += 2;
    }
    return true;
}

bool IsBlank(QByteArrayView line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t' && c != '\v' && c != '\f' && c != '\r')
            return quint8(c) >= 0x80 && QString::fromUtf8(line).trimmed().isEmpty();
    }
    return true;
}

// Works on the file's bytes: only names and values become text. A process reads the registry
// often, and the first time its memory is fresh: every page the reading touches costs.
bool Parse(QByteArrayView text, Node *root, QString *error)
{
    Node *current = nullptr;
    // Keys of a file usually follow their siblings: the parent of the last key is kept, and
    // reached again without walking from the root.
    QByteArrayView parentKey;
    Node *parent = nullptr;
    qsizetype n = 0;
    // A key with many children gets room for as many as the file has keys at once: growing its
    // table and list step by step would move and hash them again and again.
    const qsizetype keys = text.count("\n[") + 1;
    constexpr size_t kManyChildren = 64;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        ++n;
        if (line.endsWith('\r'))
            line.chop(1);
        auto fail = [&](const QString &what) {
            *error = QStringLiteral("line %1: %2").arg(n).arg(what);
            return false;
        };
        if (line.startsWith(';') || IsBlank(line))
            continue;
        if (line.startsWith('[')) {
            if (line.size() < 2 || !line.endsWith(']'))
                return fail(QStringLiteral("a key line must end with ']'"));
            const QByteArrayView path = line.sliced(1, line.size() - 2);
            const qsizetype cut = path.lastIndexOf('\\');
            const QByteArrayView parentPath = path.first(std::max<qsizetype>(cut, 0));
            QString last;
            if (!Unescape(path.sliced(cut + 1), &last) || last.isEmpty()
                || (cut >= 0 && parentPath.isEmpty()))
                return fail(QStringLiteral("invalid key path"));
            if (!parent || parentPath != parentKey) {
                QStringList parts;
                qsizetype count = 0;
                for (qsizetype from = 0; cut >= 0 && from <= parentPath.size(); ++count) {
                    qsizetype to = parentPath.indexOf('\\', from);
                    if (to < 0)
                        to = parentPath.size();
                    QString part;
                    if (!Unescape(parentPath.sliced(from, to - from), &part))
                        return fail(QStringLiteral("invalid key path"));
                    if (!part.isEmpty())
                        parts.append(part);
                    from = to + 1;
                }
                if (parts.size() != count)
                    return fail(QStringLiteral("invalid key path"));
                parent = &Ensure(*root, parts);
                parentKey = parentPath;
            }
            if (parent->children.size() == kManyChildren) {
                parent->children.reserve(size_t(keys));
                parent->index.reserve(keys);
            }
            current = &EnsureChild(*parent, last);
            if (current->declared)
                return fail(
                    QStringLiteral("key \"%1\" appears twice").arg(QString::fromUtf8(path)));
            current->declared = true;
            continue;
        }
        if (!current)
            return fail(QStringLiteral("value outside of a key"));
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            return fail(QStringLiteral("expected name=value"));
        QString name;
        QString value;
        if (line.first(eq) != "@" && !Unescape(line.first(eq), &name))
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
    if (!Parse(file.readAll(), root, &error)) {
        Warn(QStringLiteral("not a valid registry file, left untouched (%1)").arg(error));
        return false;
    }
    return true;
}

// Reads, changes and writes the registry under the lock. `change` returns whether there is
// anything to write; its result is the result. `failed` is set when the file could not be
// read, locked or written.
template <typename F> bool Modify(F change, bool *failed = nullptr)
{
    if (failed)
        *failed = true;
    const QString path = Registry::filePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        Warn(QStringLiteral("cannot create its folder"));
        return false;
    }
    QLockFile lock(path + QLatin1String(".lock"));
    if (!lock.tryLock(10000)) {
        Warn(QStringLiteral("cannot lock it: %1")
                 .arg(lock.error() == QLockFile::LockFailedError
                         ? QStringLiteral("another process holds the lock")
                         : QStringLiteral("the lock file cannot be made")));
        return false;
    }
    Node root;
    if (!Load(&root))
        return false;
    if (failed)
        *failed = false;
    if (!change(root))
        return false;
    QString text;
    Serialize(root, QString(), &text);
    QSaveFile file(path);
    const QByteArray data = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        Warn(QStringLiteral("cannot write it: %1").arg(file.errorString()));
        if (failed)
            *failed = true;
        return false;
    }
    return true;
}

bool DeleteKey(Node &root, const QStringList &parts)
{
    if (parts.isEmpty())
        return false; // never the whole registry
    Node *parent = Find(root, parts.first(parts.size() - 1));
    if (!parent)
        return false;
    const auto it = parent->index.constFind(NameWithoutCase(parts.last()));
    if (it == parent->index.cend())
        return false;
    parent->children.erase(parent->children.begin() + qsizetype(*it));
    parent->index.clear();
    for (size_t i = 0; i < parent->children.size(); ++i)
        parent->index.insert(NameWithoutCase(parent->children[i].name), i);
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

struct RegistrySnapshot::Tree
{
    Node root;
};

RegistrySnapshot::RegistrySnapshot()
    : m_tree(std::make_shared<const Tree>())
{
}

RegistrySnapshot Registry::read()
{
    auto tree = std::make_shared<RegistrySnapshot::Tree>();
    if (!Load(&tree->root))
        tree->root = Node();
    RegistrySnapshot snapshot;
    snapshot.m_tree = std::move(tree);
    return snapshot;
}

bool RegistrySnapshot::keyExists(const QString &key) const
{
    return Find(m_tree->root, SplitPath(key));
}

QString RegistrySnapshot::value(
    const QString &key, const QString &name, const QString &def, bool *found) const
{
    const Node *node = Find(m_tree->root, SplitPath(key));
    const qsizetype i = node ? ValueIndex(*node, name) : -1;
    if (found)
        *found = i >= 0;
    return i >= 0 ? node->values.at(i).second : def;
}

QStringList RegistrySnapshot::subKeys(const QString &key) const
{
    const Node *node = Find(m_tree->root, SplitPath(key));
    QStringList names;
    if (node) {
        names.reserve(qsizetype(node->children.size()));
        for (const Node &child : node->children)
            names.append(child.name);
    }
    return names;
}

QStringList RegistrySnapshot::valueNames(const QString &key) const
{
    const Node *node = Find(m_tree->root, SplitPath(key));
    QStringList names;
    if (node) {
        for (const auto &v : node->values)
            names.append(v.first);
    }
    return names;
}

bool Registry::keyExists(const QString &key)
{
    return read().keyExists(key);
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
    return read().value(key, name, def, found);
}

bool Registry::setValue(const QString &key, const QString &name, const QString &value)
{
    return setValues({ { key, name, value } });
}

bool Registry::setValues(const QList<ValueWrite> &writes)
{
    for (const ValueWrite &w : writes) {
        if (SplitPath(w.key).isEmpty())
            return false;
    }
    return Modify([&](Node &root) {
        for (const ValueWrite &w : writes) {
            Node &node = Ensure(root, SplitPath(w.key));
            const qsizetype i = ValueIndex(node, w.name);
            if (i >= 0)
                node.values[i].second = w.value;
            else
                node.values.append({ w.name, w.value });
        }
        return true;
    });
}

bool Registry::deleteValue(const QString &key, const QString &name, bool *failed)
{
    return Modify(
        [&](Node &root) {
            Node *node = Find(root, SplitPath(key));
            const qsizetype i = node ? ValueIndex(*node, name) : -1;
            if (i < 0)
                return false;
            node->values.removeAt(i);
            return true;
        },
        failed);
}

bool Registry::deleteKey(const QString &key, bool *failed)
{
    if (failed)
        *failed = false;
    const QStringList parts = SplitPath(key);
    if (parts.isEmpty())
        return false; // never the whole registry
    return Modify([&](Node &root) { return DeleteKey(root, parts); }, failed);
}

bool Registry::deleteKeys(const QStringList &keys, QList<bool> *deleted)
{
    QList<bool> gone(keys.size(), false);
    bool failed = false;
    Modify(
        [&](Node &root) {
            bool any = false;
            for (qsizetype i = 0; i < keys.size(); ++i) {
                gone[i] = DeleteKey(root, SplitPath(keys[i]));
                any = any || gone[i];
            }
            return any;
        },
        &failed);
    if (failed)
        gone.fill(false);
    if (deleted)
        *deleted = gone;
    return !failed;
}

QStringList Registry::subKeys(const QString &key)
{
    return read().subKeys(key);
}

QStringList Registry::valueNames(const QString &key)
{
    return read().valueNames(key);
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
        if (!Registry::setValue(key, name, path))
            throw RegistryWriteError(
                QStringLiteral("The LonWorks folder %1 cannot be entered in the registry %2")
                    .arg(path, Registry::filePath()));
    }
    for (const char *sub : { "bin", "Import", "Db" }) {
        if (!QDir().mkpath(path + u'/' + QLatin1String(sub)))
            qWarning("Cannot create the LonWorks folder %s", qPrintable(path));
    }
    return path;
}

} // namespace platform
