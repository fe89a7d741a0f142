#pragma once

#include "datapoints/ServiceExchange.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// The SMI requests the device passes to the motors on its three SMI lines, one struct per kind
// with its fields named, encoded into the 20 bytes of the service NV, and their replies read by
// named fields. The bytes become hex text only in the service NV exchange. Widget-free.
namespace actuator {

constexpr int kSmiRequestLength = datapoints::kServiceRequestLength;

// 11h, 22h, 44h for line 1, 2, 3; 0 for any other line.
quint8 SmiLineMask(int line);
// The mask of the lines whose bits are set in `lines` (bit 0 line 1): 00h, 11h, 33h, 77h ...
quint8 CombinedLineMask(int lines);
// The transaction bytes of the plug-in's two counters (datapoints/SmallTables.h).
quint8 NextTransactionLow();
quint8 NextTransactionHigh();
// A motor ID of the table (8 hex digits) as a number; nothing for another text.
std::optional<quint32> ParseMotorId(const QString &text);

enum class JogDirection { Stop = 0, Up = 1, Down = 2 };

// Every request starts with its transaction byte, the mask of the lines it goes to, the service
// code and a command byte (command in the high nibble, address or manufacturer in the low one).
struct LineProbe
{
    quint8 transaction = 0;
    quint8 lines = 0;
};
struct ManufacturerProbe
{
    quint8 transaction = 0;
    quint8 lines = 0;
    int maker = 0; // 0 to 15
};
// The motor check, the search step and (with kUnknownMotorId) the unknown-motor probe.
struct IdComparison
{
    quint8 transaction = 0;
    quint8 lines = 0;
    int maker = 0;
    quint32 motorId = 0;
};
constexpr quint32 kUnknownMotorId = 0x80000000u;
struct AddressAssignment
{
    quint8 transaction = 0;
    quint8 lines = 0;
    int maker = 0;
    quint32 motorId = 0;
    int address = 0; // 1 to 12
};
// Also the search's address query, with a transaction byte of the search: refused when no motor
// of the line answers to the address.
struct MotorInformation
{
    quint8 transaction = 0x10;
    quint8 lines = 0;
    int address = 0; // 0 to 15
};
// Also the turn steps' travel of one motor to its lower end (JogDirection::Down).
struct MotorJog
{
    quint8 transaction = 0x02;
    quint8 lines = 0;
    int slot = 0; // 1 to 15, the motor's address
    JogDirection direction = JogDirection::Stop;
};

// The turn steps' requests: a motor's position, the travel of a group of motors (bit a of
// `motors` the motor with address a) and steps of n pulses of one motor or a group.
enum class StepDirection { Up = 0x21, Down = 0x22 };
struct PositionQuery
{
    quint8 transaction = 0;
    quint8 lines = 0;
    int motor = 0; // 1 to 15
};
struct GroupTravel
{
    quint8 transaction = 0;
    quint8 lines = 0;
    quint16 motors = 0;
    JogDirection direction = JogDirection::Stop;
};
struct MotorStep
{
    quint8 transaction = 0;
    quint8 lines = 0;
    int motor = 0; // 1 to 15
    StepDirection direction = StepDirection::Up;
    quint8 pulses = 0;
};
struct GroupStep
{
    quint8 transaction = 0;
    quint8 lines = 0;
    quint16 motors = 0;
    StepDirection direction = StepDirection::Up;
    quint8 pulses = 0;
};

// The 20 bytes of a request.
QByteArray Encode(const LineProbe &request);
QByteArray Encode(const ManufacturerProbe &request);
QByteArray Encode(const IdComparison &request);
QByteArray Encode(const AddressAssignment &request);
QByteArray Encode(const MotorInformation &request);
QByteArray Encode(const MotorJog &request);
QByteArray Encode(const PositionQuery &request);
QByteArray Encode(const GroupTravel &request);
QByteArray Encode(const MotorStep &request);
QByteArray Encode(const GroupStep &request);

// A reply: byte 0 echoes the transaction byte, 1 the lines, 2 the service code (FEh: refused),
// 3 the status (bits 10h and 08h: acknowledged), 4 to 7 the results (E0h yes, FFh no). A byte the
// reply does not hold is -1 and fails every test.
struct SmiReply
{
    enum Field {
        Lower = 0, // ID comparison: an unaddressed motor has a lower ID
        Higher = 1, // ... a higher ID
        SameId = 2, // ... a motor has exactly this ID
        AtUpperEnd = 0, // motor information
        AtLowerEnd = 1,
        StandsStill = 2,
        EndsSet = 3,
    };
    static constexpr int kYes = 0xE0;
    static constexpr int kNo = 0xFF;
    static constexpr int kPositionAnswer = 0x45;

    int transaction = -1;
    int lines = -1;
    int service = -1;
    int status = -1;
    std::array<int, 4> fields { -1, -1, -1, -1 };

    // The reply to a request with `transaction`: one that echoes another byte is no reply at all.
    static SmiReply Decode(const QByteArray &bytes, quint8 transaction);

    bool Refused() const { return service == 0xFE; }
    bool StatusOk() const { return status >= 0 && (status & 0x18) == 0x18; }
    // The field is there and has neither bit 10h nor 08h.
    bool Clean(Field field) const { return fields[field] >= 0 && (fields[field] & 0x18) == 0; }
    bool Is(Field field, int value) const { return fields[field] == value; }
    // A position answer has 45h in field 0 and the position in fields 1 and 2, high byte first;
    // -1 for any other reply.
    int Position() const
    {
        return fields[0] == kPositionAnswer && fields[2] >= 0 ? fields[1] << 8 | fields[2] : -1;
    }
};

// One request on the service NV pair of the device that holds `object`.
datapoints::ServiceReply ExchangeSmiRequest(
    const datapoints::LonMarkObjectPtr &object, const QByteArray &request);
// Lets window events run, then tells whether Esc went down since the last call: the motor tools'
// way to be stopped.
bool EscapePressed();

// The candidate of the bit-by-bit search for a motor ID: bit 0 is the most significant bit, the
// search tests bit p, and the first candidate has only bit 0 set ("80000000").
class SearchCandidate
{
public:
    QString Text() const;
    quint32 Value() const { return m_bits; }
    int Position() const { return m_position; }
    bool AtRoot() const { return m_position == 0; }
    void Reset();
    // A lower ID answered: bit p off, the next bit on. False at the last bit.
    bool Lower();
    // A higher ID answered: bit p stays, the next bit on. False at the last bit.
    bool Higher();

private:
    quint32 m_bits = kUnknownMotorId;
    int m_position = 0;
};

// The findings of a motor information reply, as the message shows them after the slot number:
// text 458 when the motor refused or answered nothing of use.
QString MotorInformationFindings(const SmiReply &reply);

} // namespace actuator
