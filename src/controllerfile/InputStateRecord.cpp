/*
 * Encodes and decodes the input state element, whose three values are big-endian IEEE singles at
 * bytes 2, 6 and 10. It also gives the fields each input kind fixes, and the time-of-day helpers.
 * FromHex and ToHex use the same offsets, so an element written back keeps its layout.
 */
#include "controllerfile/InputStateRecord.h"

#include "controllerfile/AutomatonCp.h"

#include <QtEndian>
#include <cstring>

namespace controllerfile {

namespace {

float SingleAt(const QByteArray &b, int offset)
{
    // The bits are read high byte first and then copied into the float with memcpy, which
    // reinterprets them without converting the value.
    const quint32 bits = qFromBigEndian<quint32>(b.constData() + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutSingle(QByteArray &b, int offset, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToBigEndian(bits, b.data() + offset);
}

constexpr qint32 kDaySeconds = 86400;

} // namespace

std::optional<InputStateElement> InputStateElement::FromHex(const QString &hex)
{
    const auto b = recordbytes::FromHex(hex, InputStateCp.ByteLength);
    if (!b)
        return std::nullopt;
    InputStateElement e;
    e.Selector = quint8(b->at(0));
    e.ValueFormat = quint8(b->at(1));
    e.V1 = SingleAt(*b, 2);
    e.V2 = SingleAt(*b, 6);
    e.V3 = SingleAt(*b, 10);
    e.Delay = quint8(b->at(14));
    e.Fade = quint8(b->at(15));
    // Bytes 16 and 17 hold the receive heartbeat, high byte first.
    e.ReceiveHeartbeat = qFromBigEndian<quint16>(b->constData() + 16);
    e.ModeUnits = quint8(b->at(18));
    return e;
}

QString InputStateElement::ToHex() const
{
    QByteArray b(InputStateCp.ByteLength, '\0');
    b[0] = char(Selector);
    b[1] = char(ValueFormat);
    PutSingle(b, 2, V1);
    PutSingle(b, 6, V2);
    PutSingle(b, 10, V3);
    b[14] = char(Delay);
    b[15] = char(Fade);
    qToBigEndian(ReceiveHeartbeat, b.data() + 16);
    b[18] = char(ModeUnits);
    return recordbytes::ToHex(b);
}

InputKindFixedFields FixedFieldsOfKind(InputKind kind, int s)
{
    // Shared inputs: the device NV of pair member s.
    auto shared = [s](int first, quint8 format = 0x40) {
        // The selector is the first NV index plus s, so WindSpeed with s = 1 selects 31. The
        // default format 0x40 reads as length code 2, unsigned, field 0.
        return InputKindFixedFields { quint8(first + s), format, std::nullopt, false };
    };
    auto timer = [](quint8 modeUnits) {
        return InputKindFixedFields { quint8(InputStateElement::SelectorTimer), quint8(0x00),
            modeUnits, true };
    };
    switch (kind) {
    case InputKind::WindSpeed:
        return shared(30);
    case InputKind::TerminalLoad:
    case InputKind::TerminalLoadB:
        return shared(36);
    case InputKind::TimeOfDay:
        return timer(0x16);
    case InputKind::Scene:
    case InputKind::SceneB:
        return shared(32);
    case InputKind::Occupancy:
        return shared(34);
    case InputKind::Brightness:
        return shared(28);
    case InputKind::TimerTime:
        return timer(0x50);
    case InputKind::Pseudo100:
        return { quint8(InputStateElement::SelectorPseudo100), quint8(0x16), std::nullopt, true };
    case InputKind::Weekdays:
        return timer(0x40);
    case InputKind::Fixed:
        return { quint8(InputStateElement::SelectorFixed), quint8(0x00), std::nullopt, true };
    case InputKind::WindowState:
        return shared(4);
    // Generic, None and any kind not listed fix no field.
    default:
        return {};
    }
}

TimeChoice DecodeTimeChoice(qint32 v1, qint32 v2)
{
    if (v1 == v2)
        return TimeChoice::Always;
    // This is the forward distance from V1 to V2 within one day, kept in 0 to 86399 even when V2
    // is earlier. For example, V1 = 86395 and V2 = 5 give 10, a point in time; 11 or more is a
    // range.
    const qint32 forward = ((v2 - v1) % kDaySeconds + kDaySeconds) % kDaySeconds;
    return forward >= 11 ? TimeChoice::TimeRange : TimeChoice::PointInTime;
}

qint32 PointInTimeEnd(qint32 t)
{
    // Wraps past midnight: t = 86395 gives 5, and t = 100 gives 110.
    return t >= kDaySeconds - 10 ? t - (kDaySeconds - 10) : t + 10;
}

} // namespace controllerfile
