/*
 * Adds an automaton CP to a page's items, and converts element bytes to and from hex text.
 */
#include "controllerfile/AutomatonCp.h"

#include "datapoints/DisplayedCpItems.h"

namespace controllerfile {

void AutomatonCp::AddTo(datapoints::DisplayedCpItems &items, const QString &key) const
{
    items.Add(key, ByteLength, Dimension, TypeIndex, QString(), DefaultElement,
        datapoints::DisplayedCpItem::OwnerObject);
}

namespace recordbytes {

std::optional<QByteArray> FromHex(const QString &hex, int length)
{
    // Example: length 2 needs exactly 4 hex digits, so "ffff" passes while "FFF" and "FFFG" give
    // nullopt. The digit check comes first because QByteArray::fromHex skips invalid characters
    // instead of failing.
    if (length < 0 || hex.size() != 2 * length)
        return std::nullopt;
    for (QChar c : hex) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f')))
            return std::nullopt;
    }
    return QByteArray::fromHex(hex.toLatin1());
}

QString ToHex(const QByteArray &bytes)
{
    // Straight into the text: a whole description file encodes 252 elements.
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // Sized once and filled in place. Example: the bytes 0x0A 0xF3 give "0AF3".
    QString hex(2 * bytes.size(), Qt::Uninitialized);
    QChar *out = hex.data();
    for (const char b : bytes) {
        *out++ = QChar(kDigits[uchar(b) >> 4]);
        *out++ = QChar(kDigits[uchar(b) & 0xF]);
    }
    return hex;
}

} // namespace recordbytes

} // namespace controllerfile
