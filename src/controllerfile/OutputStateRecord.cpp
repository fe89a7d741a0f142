/*
 * Reads and writes the output state element as hex, one field per byte except P3, which takes
 * bytes 4 and 5 high byte first; FromHex and ToHex share these offsets.
 */
#include "controllerfile/OutputStateRecord.h"

#include "controllerfile/AutomatonCp.h"

#include <QtEndian>

namespace controllerfile {

std::optional<OutputStateElement> OutputStateElement::FromHex(const QString &hex)
{
    const auto b = recordbytes::FromHex(hex, OutputStateCp.ByteLength);
    if (!b)
        return std::nullopt;
    OutputStateElement e;
    e.State = quint8(b->at(0));
    e.Source = quint8(b->at(1));
    e.P1 = quint8(b->at(2));
    e.P2 = quint8(b->at(3));
    // P3 stays unsigned here; Rotation reinterprets it as signed.
    e.P3 = qFromBigEndian<quint16>(b->constData() + 4);
    e.Hand = quint8(b->at(6));
    e.Tracking = quint8(b->at(7));
    e.Delay = quint8(b->at(8));
    return e;
}

QString OutputStateElement::ToHex() const
{
    QByteArray b(OutputStateCp.ByteLength, '\0');
    b[0] = char(State);
    b[1] = char(Source);
    b[2] = char(P1);
    b[3] = char(P2);
    qToBigEndian(P3, b.data() + 4);
    b[6] = char(Hand);
    b[7] = char(Tracking);
    b[8] = char(Delay);
    return recordbytes::ToHex(b);
}

} // namespace controllerfile
