#include "platform/Registry.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Names compare without case. Equal names without case give equal sums: a character folds as the
// comparison folds it; surrogates, which it folds in pairs, all count the same. ASCII text gives
// the same sum from its bytes as from its characters.
quint32 SumOf(QStringView text)
{
    quint32 sum = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        sum = sum * 31
            + (u < 0x80               ? (u >= u'A' && u <= u'Z' ? u + 0x20 : u)
                    : c.isSurrogate() ? 0xD800u
                                      : c.toCaseFolded().unicode());
    }
    return sum;
}

quint32 SumOfAscii(QByteArrayView text)
{
    quint32 sum = 0;
    for (const char c : text)
        sum = sum * 31 + quint32(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    return sum;
}

// A key name compared and hashed without case, sharing the name's text: no folded copy. The sum
// is taken once: a lookup compares it before the names, and growing the table does not take it
// again.
struct NameWithoutCase
{
    explicit NameWithoutCase(QString text)
        : name(std::move(text))
        , sum(SumOf(name))
    {
    }
    bool operator==(const NameWithoutCase &other) const
    {
        return sum == other.sum && name.size() == other.name.size()
            && name.compare(other.name, Qt::CaseInsensitive) == 0;
    }

    QString name;
    quint32 sum = 0;
};

// The sum is mixed: the table probes neighbouring slots, and names like "Plug-in 1",
// "Plug-in 2" sum to neighbours.
size_t qHash(const NameWithoutCase &key, size_t seed = 0)
{
    return ::qHash(key.sum, seed);
}

// The tree a change works on.
struct Node
{
    QString name;
    QList<std::pair<QString, QString>> values;
    // In order of creation. Whoever holds a node while adding to its parent's children finds
    // it again: growing may move them.
    std::vector<Node> children;
    QHash<NameWithoutCase, size_t> index; // name -> position in children
};

constexpr auto CI = Qt::CaseInsensitive;

QStringList SplitPath(const QString &key)
{
    return key.split(u'\\', Qt::SkipEmptyParts);
}

// By index: a key may have many thousands of siblings.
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

Node &EnsureChild(Node &node, const QString &name)
{
    NameWithoutCase key(name);
    const auto it = node.index.constFind(key);
    if (it != node.index.cend())
        return node.children[*it];
    node.index.insert(std::move(key), node.children.size());
    node.children.push_back(Node { name, {}, {}, {} });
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

// Where `c` is in `s` from `from` on, -1 when it is not: memchr, the parser's inner loop.
qsizetype Find(QByteArrayView s, char c, qsizetype from = 0)
{
    if (from >= s.size())
        return -1;
    const void *at = std::memchr(s.data() + from, c, size_t(s.size() - from));
    return at ? static_cast<const char *>(at) - s.data() : -1;
}

qsizetype FindLast(QByteArrayView s, char c)
{
    if (s.isEmpty())
        return -1;
    const void *at = memrchr(s.data(), c, size_t(s.size()));
    return at ? static_cast<const char *>(at) - s.data() : -1;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Whether every '%' of `s` starts an escape.
bool EscapesValid(QByteArrayView s)
{
    for (qsizetype i = Find(s, '%'); i >= 0; i = Find(s, '%', i + 3)) {
        if (i + 2 >= s.size() || !IsHexDigit(s[i + 1]) || !IsHexDigit(s[i + 2]))
            return false;
    }
    return true;
}

// Decodes `s` (UTF-8, escapes checked by EscapesValid) and undoes its escapes.
QString Unescape(QByteArrayView s)
{
    if (Find(s, '%') < 0)
        return QString::fromUtf8(s);
    QString out;
    out.reserve(s.size());
    qsizetype from = 0;
    for (qsizetype i = Find(s, '%'); i >= 0; i = Find(s, '%', from)) {
        out += QString::fromUtf8(s.sliced(from, i - from));
        out += QChar(char16_t(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
        from = i + 3;
    }
    out += QString::fromUtf8(s.sliced(from));
    return out;
}

// ASCII without escapes: the bytes are the name.
bool IsPlain(QByteArrayView s)
{
    for (const char c : s) {
        if (quint8(c) >= 0x80 || c == '%')
            return false;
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

// The pages of a large block are made present at once: one system call instead of a page fault
// for every page, which is most of what a process's first reading would cost. Memory the process
// had already is present and costs nothing.
void Populate(const void *data, size_t bytes)
{
    if (bytes < 256 * 1024)
        return;
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = uintptr_t(data) & ~(page - 1);
    const uintptr_t to = (uintptr_t(data) + bytes + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE); // a hint only
}

// Blocks of a large reading are whole huge pages. Present or not, each small page costs at its
// first touch (in a virtual machine tens of microseconds: a registry of 50,000 keys touches
// thousands), a huge page once. Where the system gives no huge pages they are small pages made
// present at once.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeFrom = size_t(1) << 19;

size_t MappedSize(size_t bytes)
{
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// Huge pages for the whole ones a block of `bytes` at `start` (on a boundary) fills, and for a
// large rest; a small rest is small pages, made present. A huge page is cleared whole.
void MakeHuge(void *start, size_t bytes)
{
    const size_t rest = bytes % kHugePage;
    const size_t huge = rest >= kHugeFrom ? MappedSize(bytes) : bytes - rest;
    madvise(start, huge, MADV_HUGEPAGE); // hints only
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    madvise(start, std::max(huge, (bytes + page - 1) & ~(page - 1)), MADV_POPULATE_WRITE);
}

void *MapHuge(size_t bytes)
{
    const size_t size = MappedSize(bytes);
    // Mapped with room to cut a start on a huge page's boundary out of it.
    void *mapped = mmap(
        nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto at = uintptr_t(mapped);
    const uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
    if (start > at)
        munmap(mapped, start - at);
    if (const size_t tail = at + size + kHugePage - (start + size))
        munmap(reinterpret_cast<void *>(start + size), tail);
    void *block = reinterpret_cast<void *>(start);
    MakeHuge(block, bytes);
    return block;
}

// Room to ask for a block of `bytes` that Prepare may start on a huge page's boundary.
size_t HugeRoom(size_t bytes)
{
    return bytes >= kHugeFrom ? MappedSize(bytes) + kHugePage : bytes;
}

// Where data of `bytes` go in a block of HugeRoom(bytes) bytes that is not ours to map: a large
// one from its first huge page's boundary on, that part made huge; a smaller one from its start,
// made present.
void *Prepare(void *block, size_t bytes)
{
    if (bytes < kHugeFrom) {
        Populate(block, bytes);
        return block;
    }
    void *start = reinterpret_cast<void *>((uintptr_t(block) + kHugePage - 1) & ~(kHugePage - 1));
    MakeHuge(start, bytes);
    return start;
}

// Every block comes cleared.
template <typename T> struct Populated
{
    using value_type = T;
    Populated() = default;
    template <typename U> Populated(const Populated<U> &) { }
    T *allocate(size_t n)
    {
        if (n * sizeof(T) >= kHugeFrom)
            return static_cast<T *>(MapHuge(n * sizeof(T)));
        void *p = std::calloc(n, sizeof(T));
        if (!p)
            throw std::bad_alloc();
        Populate(p, n * sizeof(T));
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t n)
    {
        if (n * sizeof(T) >= kHugeFrom)
            munmap(p, MappedSize(n * sizeof(T)));
        else
            std::free(p);
    }
    // Without arguments, default-initialised: a block is cleared already.
    template <typename U> void construct(U *p) { ::new (static_cast<void *>(p)) U; }
    template <typename U, typename... A> void construct(U *p, A &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<A>(args)...);
    }
    template <typename U> bool operator==(const Populated<U> &) const { return true; }
};

template <typename T> using Block = std::vector<T, Populated<T>>;

// One reading of the file, kept compact: the file's bytes, and per key and per value a few
// numbers pointing into them. Names and values become text only when asked for. A process
// reads the registry often, and the first time its memory is fresh: every allocation and every
// page touched costs.
class Compact
{
public:
    static constexpr quint32 kNone = std::numeric_limits<quint32>::max();

    struct Slice
    {
        quint32 offset = 0;
        quint32 size : 31 = 0;
        quint32 plain : 1 = 1;
    };
    struct Key
    {
        Slice name;
        quint32 sum = 0;
        quint32 parent = kNone;
        quint32 firstChild = kNone;
        quint32 lastChild = kNone;
        quint32 next = kNone;
        quint32 valuesBegin = 0;
        quint32 valuesEnd = 0;
        bool declared = false; // has its own section in the file
    };
    struct Value
    {
        Slice name; // empty: the default value
        Slice text;
        quint32 sum = 0;
    };

    Compact() { m_keys.push_back(Key {}); }

    // The file's bytes go into a block of their own.
    bool parse(QFile &file, QString *error);

    QString text(const Slice &s) const
    {
        const QByteArrayView bytes(m_bytes.data() + s.offset, s.size);
        return s.plain ? QString::fromLatin1(bytes) : Unescape(bytes);
    }
    // The key at the path, kNone when there is none.
    quint32 find(const QStringList &parts) const
    {
        quint32 key = 0;
        for (const QString &part : parts) {
            key = lookUp(key, part);
            if (key == kNone)
                return kNone;
        }
        return key;
    }
    quint32 valueIndex(quint32 key, const QString &name) const
    {
        const quint32 sum = SumOf(name);
        const Key &k = m_keys[key];
        for (quint32 i = k.valuesBegin; i < k.valuesEnd; ++i) {
            if (m_values[i].sum == sum && text(m_values[i].name).compare(name, CI) == 0)
                return i;
        }
        return kNone;
    }
    // The names of the slices `forEach` hands to its argument, as a list. They are decoded one
    // after the other into one block of text and each entry is its part of the block: one
    // allocation instead of one per name, which a list of many thousand keys would feel. A name
    // kept alone keeps the block alive.
    template <typename ForEach> QStringList texts(const ForEach &forEach) const
    {
        qsizetype count = 0;
        size_t chars = 0; // a name's bytes are at least its characters
        forEach([&](const Slice &s) {
            ++count;
            chars += s.size + 1;
        });
        if (count == 0)
            return {};
        QString block;
        block.reserve(qsizetype(HugeRoom(chars * sizeof(QChar)) / sizeof(QChar)));
        char16_t *const out
            = static_cast<char16_t *>(Prepare(block.data_ptr().data(), chars * sizeof(QChar)));
        QStringList names;
        names.reserve(count);
        Populate(names.constData(), size_t(count) * sizeof(QString));
        size_t at = 0;
        forEach([&](const Slice &s) {
            qsizetype size = s.size;
            if (s.plain) {
                const char *from = m_bytes.data() + s.offset;
                for (qsizetype i = 0; i < size; ++i)
                    out[at + size_t(i)] = char16_t(quint8(from[i]));
            } else {
                const QString name = text(s);
                size = name.size();
                std::memcpy(out + at, name.utf16(), size_t(size) * sizeof(char16_t));
            }
            out[at + size_t(size)] = 0; // each part ends as a string's text does
            QString::DataPointer part = block.data_ptr(); // shares the block
            part.ptr = out + at;
            part.size = size;
            names.emplace_back(std::move(part));
            at += size_t(size) + 1;
        });
        return names;
    }
    const Key &key(quint32 i) const { return m_keys[i]; }
    const Value &value(quint32 i) const { return m_values[i]; }

    // The tree a change works on, made from this reading.
    void fill(Node *node, quint32 key) const
    {
        const Key &k = m_keys[key];
        for (quint32 i = k.valuesBegin; i < k.valuesEnd; ++i)
            node->values.append({ text(m_values[i].name), text(m_values[i].text) });
        size_t count = 0;
        for (quint32 c = k.firstChild; c != kNone; c = m_keys[c].next)
            ++count;
        node->children.reserve(count);
        node->index.reserve(qsizetype(count));
        for (quint32 c = k.firstChild; c != kNone; c = m_keys[c].next) {
            QString name = text(m_keys[c].name);
            node->index.insert(NameWithoutCase(name), node->children.size());
            node->children.push_back(Node { std::move(name), {}, {}, {} });
            fill(&node->children.back(), c);
        }
    }

private:
    // Names like "Plug-in 1", "Plug-in 2" sum to neighbours: neighbouring sums share a run of
    // 64 slots, so that a file's keys in order touch few places of the table, and the runs are
    // spread.
    static size_t slot(quint32 parent, quint32 sum)
    {
        quint64 h = quint64(sum >> 6) ^ (quint64(parent) * 0x9E3779B97F4A7C15ull);
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return size_t(h << 6) | (sum & 63);
    }
    QByteArrayView bytes(const Slice &s) const
    {
        return QByteArrayView(m_bytes.data() + s.offset, s.size);
    }
    bool sameName(const Slice &a, const Slice &b) const
    {
        if (a.plain && b.plain)
            return a.size == b.size && qstrnicmp(bytes(a).data(), bytes(b).data(), a.size) == 0;
        return text(a).compare(text(b), CI) == 0;
    }
    quint32 lookUp(quint32 parent, const QString &name) const
    {
        if (m_slots.empty())
            return kNone;
        const quint32 sum = SumOf(name);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = slot(parent, sum) & mask;; i = (i + 1) & mask) {
            const Slot s = m_slots[i];
            if (s.key == 0)
                return kNone;
            if (s.sum != sum)
                continue;
            const Key &key = m_keys[s.key];
            if (key.parent == parent && key.sum == sum && text(key.name).compare(name, CI) == 0)
                return s.key;
        }
    }
    void grow()
    {
        m_slots = Block<Slot>(std::max<size_t>(64, m_slots.size() * 2));
        const size_t mask = m_slots.size() - 1;
        for (quint32 k = 1; k < m_keys.size(); ++k) {
            size_t i = slot(m_keys[k].parent, m_keys[k].sum) & mask;
            while (m_slots[i].key != 0)
                i = (i + 1) & mask;
            m_slots[i] = Slot { k, m_keys[k].sum };
        }
    }
    // The child of `parent` named by `name`, made when missing.
    quint32 ensure(quint32 parent, const Slice &name)
    {
        const quint32 sum = sumOf(name);
        if (2 * (m_keys.size() + 1) > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        size_t i = slot(parent, sum) & mask;
        for (; m_slots[i].key != 0; i = (i + 1) & mask) {
            if (m_slots[i].sum != sum)
                continue;
            const Key &key = m_keys[m_slots[i].key];
            if (key.parent == parent && key.sum == sum && sameName(key.name, name))
                return m_slots[i].key;
        }
        const quint32 k = quint32(m_keys.size());
        m_slots[i] = Slot { k, sum };
        Key key;
        key.name = name;
        key.sum = sum;
        key.parent = parent;
        m_keys.push_back(key);
        Key &p = m_keys[parent];
        if (p.lastChild == kNone)
            p.firstChild = k;
        else
            m_keys[p.lastChild].next = k;
        p.lastChild = k;
        return k;
    }
    Slice slice(QByteArrayView part) const
    {
        return Slice { quint32(part.data() - m_bytes.data()), quint32(part.size()) & 0x7FFFFFFFu,
            IsPlain(part) };
    }
    quint32 sumOf(const Slice &s) const { return s.plain ? SumOfAscii(bytes(s)) : SumOf(text(s)); }

    Block<char> m_bytes;
    Block<Key> m_keys; // the first is the root
    Block<Value> m_values; // a key's values follow each other
    // (parent, name) -> key, open addressing; the sum is kept with the key, so that a probe
    // touches the key only when the sums are equal. Key 0, the root, marks a free slot: a new
    // table is all free as it comes.
    struct Slot
    {
        quint32 key;
        quint32 sum;
    };
    Block<Slot> m_slots;
};

bool Compact::parse(QFile &file, QString *error)
{
    const qint64 size = file.size();
    if (size >= qint64(0x7FFFFFFF)) {
        *error = QStringLiteral("the file is too large");
        return false;
    }
    m_bytes.resize(size_t(size));
    const qint64 got = file.read(m_bytes.data(), size);
    if (got < 0) {
        *error = file.errorString();
        return false;
    }
    m_bytes.resize(size_t(got));
    const QByteArrayView text(m_bytes.data(), qsizetype(m_bytes.size()));
    // Room for the keys and values the file declares at once: growing step by step would move
    // them again and again.
    // Counted without branches, which the compiler can do many bytes at a time.
    size_t sections = 1;
    size_t values = 1;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const unsigned newline = bytes[i] == '\n';
        const unsigned char next = bytes[i + 1];
        sections += newline & (next == '[');
        values += newline & (next != '[') & (next != '\n') & (next != ';');
    }
    // Keys the file names only in paths come on top; a few.
    m_keys.reserve(sections + sections / 8 + 64);
    m_values.reserve(values);
    m_slots = Block<Slot>(std::bit_ceil(2 * (sections + sections / 8 + 64)));
    quint32 current = kNone;
    // Keys of a file usually follow their siblings: the parent of the last key is kept, and
    // reached again without walking from the root.
    QByteArrayView parentKey;
    quint32 parent = kNone;
    qsizetype n = 0;
    for (qsizetype start = 0; start < text.size();) {
        const void *newline = std::memchr(text.data() + start, '\n', size_t(text.size() - start));
        const qsizetype end
            = newline ? static_cast<const char *>(newline) - text.data() : text.size();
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
            const qsizetype cut = FindLast(path, '\\');
            const QByteArrayView parentPath = path.first(std::max<qsizetype>(cut, 0));
            const QByteArrayView last = path.sliced(cut + 1);
            if (!EscapesValid(last) || last.isEmpty() || (cut >= 0 && parentPath.isEmpty()))
                return fail(QStringLiteral("invalid key path"));
            if (parent == kNone || parentPath != parentKey) {
                quint32 key = 0;
                for (qsizetype from = 0; cut >= 0 && from <= parentPath.size();) {
                    qsizetype to = Find(parentPath, '\\', from);
                    if (to < 0)
                        to = parentPath.size();
                    const QByteArrayView part = parentPath.sliced(from, to - from);
                    if (part.isEmpty() || !EscapesValid(part))
                        return fail(QStringLiteral("invalid key path"));
                    key = ensure(key, slice(part));
                    from = to + 1;
                }
                parent = key;
                parentKey = parentPath;
            }
            current = ensure(parent, slice(last));
            Key &key = m_keys[current];
            if (key.declared)
                return fail(
                    QStringLiteral("key \"%1\" appears twice").arg(QString::fromUtf8(path)));
            key.declared = true;
            key.valuesBegin = key.valuesEnd = quint32(m_values.size());
            continue;
        }
        if (current == kNone)
            return fail(QStringLiteral("value outside of a key"));
        const qsizetype eq = Find(line, '=');
        if (eq < 0)
            return fail(QStringLiteral("expected name=value"));
        const QByteArrayView nameBytes = eq == 1 && line[0] == '@' ? line.first(0) : line.first(eq);
        if (!EscapesValid(nameBytes))
            return fail(QStringLiteral("invalid escape in the value name"));
        if (!EscapesValid(line.sliced(eq + 1)))
            return fail(QStringLiteral("invalid escape in the value"));
        Value value { slice(nameBytes), slice(line.sliced(eq + 1)), 0 };
        value.sum = sumOf(value.name);
        Key &key = m_keys[current];
        for (quint32 i = key.valuesBegin; i < key.valuesEnd; ++i) {
            if (m_values[i].sum == value.sum && sameName(m_values[i].name, value.name))
                return fail(
                    QStringLiteral("value \"%1\" appears twice").arg(this->text(value.name)));
        }
        m_values.push_back(value);
        ++key.valuesEnd;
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
bool Load(Compact *reading)
{
    QFile file;
    // Opened without waiting and checked: a named pipe put in the registry's place would hold
    // every program of the installation on its first read for good.
    const int fd = ::open(QFile::encodeName(Registry::filePath()).constData(),
        O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        Warn(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        Warn(QString::fromLocal8Bit(strerror(errno)));
        ::close(fd);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        Warn(QStringLiteral("it is %1, not a regular file").arg(FileKind(status.st_mode)));
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Warn(file.errorString());
        return false;
    }
    QString error;
    if (!reading->parse(file, &error)) {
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
    // Qt reads the holder from a lock file that exists, and would wait on a named pipe for good;
    // so it does with "<lock>.rmlock", which it takes to clear a lock that looks stale.
    for (const QString &file : { lock.fileName(), lock.fileName() + QLatin1String(".rmlock") }) {
        if (const QString obstacle = NotARegularFileAt(file); !obstacle.isEmpty()) {
            Warn(QStringLiteral("cannot lock it: its lock file %1 %2").arg(file, obstacle));
            return false;
        }
    }
    if (!lock.tryLock(10000)) {
        Warn(QStringLiteral("cannot lock it: %1")
                 .arg(lock.error() == QLockFile::LockFailedError
                         ? QStringLiteral("another process holds the lock")
                         : QStringLiteral("the lock file cannot be made")));
        return false;
    }
    Node root;
    {
        Compact reading;
        if (!Load(&reading))
            return false;
        reading.fill(&root, 0);
    }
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
    Compact reading;
};

RegistrySnapshot::RegistrySnapshot()
    : m_tree(std::make_shared<const Tree>())
{
}

RegistrySnapshot Registry::read()
{
    auto tree = std::make_shared<RegistrySnapshot::Tree>();
    if (!Load(&tree->reading))
        tree->reading = Compact();
    RegistrySnapshot snapshot;
    snapshot.m_tree = std::move(tree);
    return snapshot;
}

bool RegistrySnapshot::keyExists(const QString &key) const
{
    return m_tree->reading.find(SplitPath(key)) != Compact::kNone;
}

QString RegistrySnapshot::value(
    const QString &key, const QString &name, const QString &def, bool *found) const
{
    const Compact &reading = m_tree->reading;
    const quint32 k = reading.find(SplitPath(key));
    const quint32 i = k != Compact::kNone ? reading.valueIndex(k, name) : Compact::kNone;
    if (found)
        *found = i != Compact::kNone;
    return i != Compact::kNone ? reading.text(reading.value(i).text) : def;
}

QStringList RegistrySnapshot::subKeys(const QString &key) const
{
    const Compact &reading = m_tree->reading;
    const quint32 k = reading.find(SplitPath(key));
    if (k == Compact::kNone)
        return {};
    return reading.texts([&](const auto &take) {
        for (quint32 c = reading.key(k).firstChild; c != Compact::kNone; c = reading.key(c).next)
            take(reading.key(c).name);
    });
}

QStringList RegistrySnapshot::valueNames(const QString &key) const
{
    const Compact &reading = m_tree->reading;
    const quint32 k = reading.find(SplitPath(key));
    if (k == Compact::kNone)
        return {};
    return reading.texts([&](const auto &take) {
        const Compact::Key &node = reading.key(k);
        for (quint32 i = node.valuesBegin; i < node.valuesEnd; ++i)
            take(reading.value(i).name);
    });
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
        const QString folder = path + u'/' + QLatin1String(sub);
        if (!QDir().mkpath(folder))
            qWarning("Cannot create the LonWorks folder %s", qPrintable(folder));
    }
    return path;
}

} // namespace platform
