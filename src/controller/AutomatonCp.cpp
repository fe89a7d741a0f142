/*
 * Adds an automaton CP item to a displayed item list, and converts record bytes to and from hex
 * text. Hex is accepted only at the exact length.
 */
#include "controller/AutomatonCp.h"

#include "datapoints/DisplayedCpItems.h"

void AutomatonCp::AddTo(DisplayedCpItems &items, const QString &key) const
{
    items.Add(key, ByteLength, Dimension, TypeIndex, QString(), DefaultElement,
        DisplayedCpItem::OwnerObject);
}

namespace recordbytes {

std::optional<QByteArray> FromHex(const QString &hex, int length)
{
    // A negative length, or a text without exactly two digits per byte, is refused before parsing;
    // for example, length 3 needs exactly 6 digits.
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
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace recordbytes
