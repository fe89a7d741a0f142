#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace pages {

// The device's bytes of one value (an NV or a CP element) as read, and the text each field of it
// showed for them. A write gives back the bits of every field whose text is still the one shown,
// whatever they hold (in range, invalid or out of range); only the bits of a field whose text
// the user changed are encoded anew. Bits that a changed field shares with an unchanged one are
// encoded; bits that belong to no field are encoded as well (what the value's rules fix).
//
// The text shown for the bytes is what the decoder made of them, never an entry the user is
// still typing: a monitored update leaves that entry in its box, and it is an edit of the
// update's value, written as typed.
class BytesAsRead
{
public:
    struct Field
    {
        QString mask; // hex digits as long as the value: the field's bits
        std::function<QString()> text; // what the field shows now
        // What the decoder made of the field's bits, in the form `text` gives (a spin edit's
        // ShownForValue). None only for a control that takes no typed entry (a choice, a check
        // box): its state as the page has just set it is taken.
        std::optional<QString> shown = {};
        // Whether the value's encoding uses the field now (none: always); the bits of a field it
        // does not use follow the encoding, as a choice that hides the field makes them.
        std::function<bool()> used = {};
    };

    // The mask of `count` bytes from byte `first` of a value of `length` bytes, `bits` of each.
    static QString Mask(int length, int first, int count, quint8 bits = 0xFF);

    // The value as read (packed hex) and its fields; a field without its decoded text has its
    // state taken now, so call it once the controls show the value.
    void Take(const QString &hex, const QList<Field> &fields);
    // Nothing read: every field is encoded.
    void Clear();
    // The field (by its place in Take's list) still shows the text shown for the value read.
    bool Untouched(int field) const;
    // encoded: the value the fields' texts give, as packed hex of the read's length; it comes back
    // with the bits of the untouched fields as read. Any other text comes back as it is.
    QString Keep(const QString &encoded) const;

private:
    struct Kept
    {
        QByteArray mask;
        std::function<QString()> text;
        std::function<bool()> used;
        QString shown;
    };
    QByteArray m_bytes;
    QList<Kept> m_fields;
};

} // namespace pages
