/*
 * Holds a value's bytes as read, plus each field's mask and the text it showed. A later write can
 * then put back the read bits of every field the user left alone. Take must run before Keep. After
 * Clear, or after a Take whose hex is rejected, Keep hands its input back unchanged.
 */
#include "pages/BytesAsRead.h"

#include <cctype>

namespace pages {

namespace {

// Nothing unless every character is a hex digit and there are pairs of them.
QByteArray Bytes(const QString &hex)
{
    // An odd length or any character that is not an ASCII hex digit yields an empty array rather
    // than a partial parse. Non-ASCII characters map to 0, which isxdigit rejects.
    if (hex.size() % 2 != 0)
        return {};
    for (QChar c : hex)
        if (!std::isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0))
            return {};
    return QByteArray::fromHex(hex.toLatin1());
}

} // namespace

QString BytesAsRead::Mask(int length, int first, int count, quint8 bits)
{
    QByteArray mask(length, '\0');
    // Example: Mask(4, 1, 2, 0x0F) gives "000f0f00". Bytes past `length` are never set.
    for (int i = first; i < first + count && i < length; ++i)
        mask[i] = char(bits);
    return QString::fromLatin1(mask.toHex());
}

void BytesAsRead::Take(const QString &hex, const QList<Field> &fields)
{
    Clear();
    m_bytes = Bytes(hex);
    if (m_bytes.isEmpty())
        return;
    for (const Field &f : fields) {
        const QByteArray mask = Bytes(f.mask);
        // A field whose mask is not as long as the bytes read is dropped, so its bits are always
        // encoded.
        if (mask.size() == m_bytes.size())
            m_fields.append({ mask, f.text, f.used, f.shown ? *f.shown : f.text() });
    }
}

void BytesAsRead::Clear()
{
    m_bytes.clear();
    m_fields.clear();
}

bool BytesAsRead::Untouched(int field) const
{
    return field >= 0 && field < m_fields.size() && m_fields[field].text() == m_fields[field].shown;
}

QString BytesAsRead::Keep(const QString &encoded) const
{
    QByteArray bytes = Bytes(encoded);
    if (m_bytes.isEmpty() || bytes.size() != m_bytes.size())
        return encoded;
    // The bits of the changed fields stay encoded, also where an unchanged field shares them.
    QByteArray changed(bytes.size(), '\0');
    QByteArray kept(bytes.size(), '\0');
    for (int f = 0; f < m_fields.size(); ++f) {
        if (m_fields[f].used && !m_fields[f].used())
            continue;
        QByteArray &bits = Untouched(f) ? kept : changed;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bits[i] = char(bits[i] | m_fields[f].mask[i]);
    }
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Bits kept only by untouched fields take the read value. Example: kept 0xF0 and changed
        // 0x30 give asRead 0xC0, so the top two bits come from the read byte and the rest from the
        // encoding.
        const char asRead = char(kept[i] & ~changed[i]);
        bytes[i] = char((bytes[i] & ~asRead) | (m_bytes[i] & asRead));
    }
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace pages
