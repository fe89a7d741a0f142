#include "actuator/SmiRequests.h"

#include "core/BaseRes.h"
#include "datapoints/HexText.h"
#include "platform/Timing.h"
#include "platformwidgets/InputState.h"

namespace actuator {

QString SmiLineMask(int line)
{
    switch (line) {
    case 1:
        return QStringLiteral("11");
    case 2:
        return QStringLiteral("22");
    case 3:
        return QStringLiteral("44");
    default:
        return {};
    }
}

QString CombinedLineMask(int lines)
{
    int sum = 0;
    for (int i = 0; i < 3; ++i)
        if (lines & (1 << i))
            sum += 11 << i;
    // 11, 22 and 44 never carry, so the decimal sum reads as the OR of the hex masks.
    return (QStringLiteral("00") + QString::number(sum)).right(2);
}

QString NibbleHex(int value)
{
    return QString::number(value, 16).toUpper();
}

ServiceReply ExchangeSmiRequest(const LonMarkObjectPtr &object, const QString &request)
{
    return ExchangeServiceRequest(object, QByteArray::fromHex(request.toLatin1()));
}

bool EscapePressed()
{
    platform::DoEvents();
    return platform::GetAsyncKeyState(platform::VK_ESCAPE) != 0;
}

QString FrameSmiRequest(const QString &pieces)
{
    return (pieces + QString(kSmiRequestDigits, u'0')).left(kSmiRequestDigits);
}

QString MotorInformationRequest(int line, int address)
{
    return FrameSmiRequest(QStringLiteral("10") + SmiLineMask(line) + QStringLiteral("033")
        + NibbleHex(address) + QStringLiteral("00"));
}

QString AddressQueryRequest(const QString &sequence, int line, int address)
{
    return FrameSmiRequest(sequence + SmiLineMask(line) + QStringLiteral("033") + NibbleHex(address)
        + QStringLiteral("00"));
}

QString MotorJogRequest(int line, int slotNumber, JogDirection direction)
{
    return FrameSmiRequest(QStringLiteral("02") + SmiLineMask(line) + QStringLiteral("035")
        + NibbleHex(slotNumber) + QStringLiteral("0") + QString::number(int(direction)));
}

QString LineProbeRequest(const QString &sequence, int line)
{
    return FrameSmiRequest(sequence + SmiLineMask(line) + QStringLiteral("0340") + "0000");
}

QString ManufacturerProbeRequest(const QString &sequence, const QString &mask, int maker)
{
    return FrameSmiRequest(
        sequence + mask + QStringLiteral("044") + NibbleHex(maker) + QStringLiteral("3C00"));
}

QString IdComparisonRequest(
    const QString &sequence, const QString &mask, int maker, const QString &motorId)
{
    return FrameSmiRequest(sequence + mask + QStringLiteral("072") + NibbleHex(maker)
        + QStringLiteral("7D") + motorId);
}

QString UnknownMotorProbeRequest(const QString &sequence, const QString &mask, int maker)
{
    return IdComparisonRequest(sequence, mask, maker, QStringLiteral("80000000"));
}

QString AddressAssignmentRequest(
    const QString &sequence, const QString &mask, int maker, const QString &motorId, int address)
{
    return FrameSmiRequest(sequence + mask + QStringLiteral("094") + NibbleHex(maker)
        + QStringLiteral("FD") + motorId + QStringLiteral("3C") + ToHex2(qint16(address)));
}

QString SmiReplyField(const QString &reply, int position)
{
    return reply.mid(position - 1, 2);
}

bool SmiReplyRefused(const QString &reply)
{
    return SmiReplyField(reply, 5) == QLatin1String("FE");
}

namespace {

bool IsField(const QString &field)
{
    return field.size() == 2 && IsHexString(field);
}

} // namespace

bool SmiStatusOk(const QString &reply)
{
    const QString field = SmiReplyField(reply, 7);
    return IsField(field) && HasBits18(field);
}

bool SmiFieldClean(const QString &reply, int position)
{
    const QString field = SmiReplyField(reply, position);
    return IsField(field) && HasNoBitsFF18(field);
}

QString SearchCandidate::Text() const
{
    return QStringLiteral("%1").arg(m_bits, 8, 16, QLatin1Char('0')).toUpper();
}

void SearchCandidate::Reset()
{
    *this = SearchCandidate();
}

bool SearchCandidate::Lower()
{
    if (m_position >= 31)
        return false;
    m_bits &= ~(0x80000000u >> m_position);
    m_bits |= 0x80000000u >> ++m_position;
    return true;
}

bool SearchCandidate::Higher()
{
    if (m_position >= 31)
        return false;
    m_bits |= 0x80000000u >> ++m_position;
    return true;
}

QString MotorInformationFindings(const QString &reply)
{
    if (SmiReplyRefused(reply))
        return GetResString(458);
    QString findings;
    const auto add = [&](int text) {
        if (!findings.isEmpty())
            findings += QStringLiteral(", ");
        findings += GetResString(text);
    };
    const auto is = [&](int position, const char *value) {
        return SmiReplyField(reply, position) == QLatin1String(value);
    };
    if (is(9, "E0"))
        findings = GetResString(459);
    else if (is(11, "E0"))
        findings = GetResString(460);
    if (is(13, "FF")) {
        if (findings.isEmpty())
            findings = GetResString(464);
    } else if (is(13, "E0")) {
        add(461);
    }
    if (is(15, "FF"))
        add(462);
    else if (is(15, "E0"))
        add(463);
    return findings.isEmpty() ? GetResString(458) : findings + u'.';
}

} // namespace actuator
