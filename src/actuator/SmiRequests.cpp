/*
 * Builds the SMI request frames, reads replies, and holds helpers the motor tools share: line
 * masks, transaction bytes, motor ID parsing, the Esc check, the bit-by-bit search candidate and
 * the text for a motor information reply. Every Encode starts from Frame, which sets the four
 * header bytes and zeros the rest, then writes the bytes of its own request. Decode takes a reply
 * only when its first byte echoes the request's transaction.
 */
#include "actuator/SmiRequests.h"

#include "core/BaseRes.h"
#include "datapoints/HexText.h"
#include "datapoints/SmallTables.h"
#include "platform/Timing.h"
#include "platformwidgets/InputState.h"

namespace actuator {

namespace {

// Service codes and command nibbles, as the motors take them.
constexpr quint8 kShortService = 0x03; // line probe, motor information, jog
constexpr quint8 kProbeService = 0x04;
constexpr quint8 kCompareService = 0x07;
constexpr quint8 kAssignService = 0x09;
constexpr quint8 kStepService = 0x04;
constexpr quint8 kGroupTravelService = 0x06;
constexpr quint8 kGroupStepService = 0x07;
constexpr quint8 kLineProbeCommand = 0x40;
constexpr int kInformationCommand = 3;
constexpr int kProbeCommand = 4; // manufacturer probe and address assignment
constexpr int kCompareCommand = 2;
constexpr int kJogCommand = 5; // jog, travel and step
constexpr int kPositionCommand = 7;
constexpr int kGroupCommand = 4;
constexpr quint8 kProbeMarker = 0x3C;
constexpr quint8 kCompareMarker = 0x7D;
constexpr quint8 kAssignMarker = 0xFD;
constexpr quint8 kPositionAsked = 0x05;
constexpr quint8 kGroupMarker = 0xC0;

// The frame of a request: its four header bytes, zeros after them.
QByteArray Frame(quint8 transaction, quint8 lines, quint8 service, int command, int low)
{
    // Bytes a request does not set stay zero.
    QByteArray frame(kSmiRequestLength, '\0');
    frame[0] = char(transaction);
    frame[1] = char(lines);
    frame[2] = char(service);
    // The command goes in the high nibble and the low four bits of low in the low nibble: command
    // 4 with maker 5 gives 0x45. Bits of low above 15 are dropped.
    frame[3] = char(command << 4 | (low & 15));
    return frame;
}

void PutId(QByteArray &frame, int at, quint32 id)
{
    // The ID is written high byte first: 0x12345678 gives 12 34 56 78 from frame[at] on.
    for (int i = 0; i < 4; ++i)
        frame[at + i] = char(id >> (24 - 8 * i));
}

// A request to a group of motors: the marker and the mask of motors (high byte first) after the
// header, then the direction.
QByteArray GroupFrame(
    quint8 transaction, quint8 lines, quint8 service, quint16 motors, int direction)
{
    QByteArray frame = Frame(transaction, lines, service, kGroupCommand, 0);
    frame[4] = char(kGroupMarker);
    frame[5] = char(motors >> 8);
    frame[6] = char(motors & 0xFF);
    frame[7] = char(direction);
    return frame;
}

quint8 SequenceByte(const QString &digits)
{
    // The digits are read as hex. Text that does not convert gives 0, and a value above 0xFF keeps
    // only its low byte.
    return quint8(digits.toUShort(nullptr, 16));
}

} // namespace

quint8 SmiLineMask(int line)
{
    return line >= 1 && line <= 3 ? quint8(0x11 << (line - 1)) : 0;
}

quint8 CombinedLineMask(int lines)
{
    quint8 mask = 0;
    for (int line = 1; line <= 3; ++line)
        if (lines & (1 << (line - 1)))
            mask |= SmiLineMask(line);
    return mask;
}

quint8 NextTransactionLow()
{
    // The next low sequence text, read as a hex byte. The next function does the same with the
    // high sequence.
    return SequenceByte(datapoints::NextSequenceLow());
}

quint8 NextTransactionHigh()
{
    return SequenceByte(datapoints::NextSequenceHigh());
}

std::optional<quint32> ParseMotorId(const QString &text)
{
    bool ok = false;
    const quint32 id = text.toUInt(&ok, 16);
    // toUInt alone would accept forms such as a "0x" prefix. The length and digit checks allow
    // exactly eight hex digits, upper-cased before the digit check.
    if (!ok || text.size() != 8 || !datapoints::IsHexString(text.toUpper()))
        return std::nullopt;
    return id;
}

QByteArray Encode(const LineProbe &request)
{
    QByteArray frame = Frame(request.transaction, request.lines, kShortService, 0, 0);
    // The line probe replaces the whole fourth byte with its fixed command and has no low nibble.
    frame[3] = char(kLineProbeCommand);
    return frame;
}

QByteArray Encode(const ManufacturerProbe &request)
{
    QByteArray frame
        = Frame(request.transaction, request.lines, kProbeService, kProbeCommand, request.maker);
    frame[4] = char(kProbeMarker);
    return frame;
}

QByteArray Encode(const IdComparison &request)
{
    QByteArray frame = Frame(
        request.transaction, request.lines, kCompareService, kCompareCommand, request.maker);
    frame[4] = char(kCompareMarker);
    PutId(frame, 5, request.motorId);
    return frame;
}

QByteArray Encode(const AddressAssignment &request)
{
    QByteArray frame
        = Frame(request.transaction, request.lines, kAssignService, kProbeCommand, request.maker);
    frame[4] = char(kAssignMarker);
    PutId(frame, 5, request.motorId);
    // After the marker and the ID at bytes 4 to 8, byte 9 repeats the probe marker and byte 10
    // holds the new address, cut to one byte.
    frame[9] = char(kProbeMarker);
    frame[10] = char(request.address);
    return frame;
}

QByteArray Encode(const MotorInformation &request)
{
    return Frame(
        request.transaction, request.lines, kShortService, kInformationCommand, request.address);
}

QByteArray Encode(const MotorJog &request)
{
    QByteArray frame
        = Frame(request.transaction, request.lines, kShortService, kJogCommand, request.slot);
    frame[4] = char(request.direction);
    return frame;
}

QByteArray Encode(const PositionQuery &request)
{
    QByteArray frame
        = Frame(request.transaction, request.lines, kShortService, kPositionCommand, request.motor);
    frame[4] = char(kPositionAsked);
    return frame;
}

QByteArray Encode(const GroupTravel &request)
{
    return GroupFrame(request.transaction, request.lines, kGroupTravelService, request.motors,
        int(request.direction));
}

QByteArray Encode(const MotorStep &request)
{
    QByteArray frame
        = Frame(request.transaction, request.lines, kStepService, kJogCommand, request.motor);
    frame[4] = char(request.direction);
    // The pulse count follows the direction in byte 5.
    frame[5] = char(request.pulses);
    return frame;
}

QByteArray Encode(const GroupStep &request)
{
    QByteArray frame = GroupFrame(request.transaction, request.lines, kGroupStepService,
        request.motors, int(request.direction));
    // The group step's pulse count follows the direction in byte 8.
    frame[8] = char(request.pulses);
    return frame;
}

SmiReply SmiReply::Decode(const QByteArray &bytes, quint8 transaction)
{
    SmiReply reply;
    // A missing or foreign transaction byte leaves the reply as default-constructed.
    if (bytes.isEmpty() || quint8(bytes[0]) != transaction)
        return reply;
    // Indexes past the end of the reply give -1, so a short reply leaves its missing fields at -1
    // instead of reading past the end.
    const auto at = [&](int index) { return index < bytes.size() ? quint8(bytes[index]) : -1; };
    reply.transaction = at(0);
    reply.lines = at(1);
    reply.service = at(2);
    reply.status = at(3);
    for (int i = 0; i < 4; ++i)
        reply.fields[size_t(i)] = at(4 + i);
    return reply;
}

datapoints::ServiceReply ExchangeSmiRequest(
    const datapoints::LonMarkObjectPtr &object, const QByteArray &request)
{
    return datapoints::ExchangeServiceRequest(object, request);
}

bool EscapePressed()
{
    // Window events are run first so the window stays responsive while polling. Any nonzero key
    // state counts as pressed.
    platform::DoEvents();
    return platformwidgets::GetAsyncKeyState(platformwidgets::VK_ESCAPE) != 0;
}

QString SearchCandidate::Text() const
{
    // Always eight upper-case hex digits, zero-padded: 0xA0 gives "000000A0".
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
    // Lower clears the bit being decided and sets the next one, counted from the top bit: bits
    // 0x80000000 at position 0 become 0x40000000 at position 1.
    m_bits &= ~(0x80000000u >> m_position);
    m_bits |= 0x80000000u >> ++m_position;
    return true;
}

bool SearchCandidate::Higher()
{
    // Both steps stop at position 31, the last bit, and return false there.
    if (m_position >= 31)
        return false;
    // Higher keeps the current bit and sets the next: 0x80000000 becomes 0xC0000000.
    m_bits |= 0x80000000u >> ++m_position;
    return true;
}

QString MotorInformationFindings(const SmiReply &reply)
{
    if (reply.Refused())
        return core::GetResString(458);
    QString findings;
    const auto add = [&](int text) {
        if (!findings.isEmpty())
            findings += QStringLiteral(", ");
        findings += core::GetResString(text);
    };
    // Only one end is reported, and the upper end takes precedence over the lower.
    if (reply.Is(SmiReply::AtUpperEnd, SmiReply::kYes))
        findings = core::GetResString(459);
    else if (reply.Is(SmiReply::AtLowerEnd, SmiReply::kYes))
        findings = core::GetResString(460);
    // The "not standing still" text appears only when no end was found. "Standing still" is
    // appended to whatever came before.
    if (reply.Is(SmiReply::StandsStill, SmiReply::kNo)) {
        if (findings.isEmpty())
            findings = core::GetResString(464);
    } else if (reply.Is(SmiReply::StandsStill, SmiReply::kYes)) {
        add(461);
    }
    if (reply.Is(SmiReply::EndsSet, SmiReply::kNo))
        add(462);
    else if (reply.Is(SmiReply::EndsSet, SmiReply::kYes))
        add(463);
    // A reply that gives no finding gets the same text as a refused one; otherwise the list ends
    // with a period.
    return findings.isEmpty() ? core::GetResString(458) : findings + u'.';
}

} // namespace actuator
