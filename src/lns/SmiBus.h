#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace lns {

class AppDevice;
class NetworkDb;
class SimDevice;

// The device's three SMI lines and the motors on them, as the simulated device answers the SMI
// requests (first byte 00 to 20) on its service NV pair.
//
// The model. A reply is 20 bytes: 0 echoes the request's transaction byte, 1 its line mask, 2 its
// service code (FE when the request is refused or not understood), 3 the status (18 acknowledged,
// 00 not), 4 to 7 result fields (E0 yes, FF no). Only motors on lines of the request's mask that
// are connected take part ("present"):
// - line probe (03, 40): acknowledged when the masked line is connected;
// - manufacturer probe (04, 4m, 3C): acknowledged when a motor of manufacturer m is present;
// - ID comparison (07, 2m, 7D, ID): acknowledged when a motor of manufacturer m is present;
//   field 4 says whether an unaddressed one has a lower ID, field 5 whether an unaddressed one
//   has a higher ID (both strict), field 6 whether any one, addressed or not, has exactly this
//   ID. So a motor that got its address drops out of the search's lower/higher comparisons,
//   while the motor check still finds it by its ID; the unknown-motor probe is the comparison
//   with 80000000;
// - address assignment (09, 4m, FD, ID, 3C, aa): every present motor of manufacturer m with this
//   ID takes address aa; acknowledged when there was one;
// - motor information (03, 3a): the present motor with address a; field 4 E0 at its upper end
//   (position 0), field 5 E0 at its lower end (position 100), field 6 FF (it stands still),
//   field 7 E0 when its end positions are set; refused (FE) when no motor has the address;
// - jog or travel (03, 5a, direction 02 down / 01 up / 00 stop): the motors with address a run
//   to their lower or upper end at once; acknowledged when there was one;
// - position query (03, 7a, 05): the present motor with address a; field 4 is 45 and fields 5
//   and 6 its position, high byte first; refused (FE) when no motor has the address;
// - group travel (06, 40, C0, mask high, mask low, direction as the jog): every present motor
//   whose address a (1 to 15) has bit a set in the mask; acknowledged when there was one;
// - step (04, 5a, s, n) and group step (07, 40, C0, mask high, mask low, s, n): the motors move
//   by n pulses, s 21 up (towards position 0) and 22 down (towards the lower end), stopping at
//   their ends; another s moves nothing and is not acknowledged.
// A position counts pulses from the upper end (0) to the lower end (100).
// Faults a test or the host switches on: no answer at all, a reply with another transaction
// byte, the previous reply given again instead of the new one, the next N requests refused.
struct SmiMotor
{
    quint32 id = 0;
    int manufacturer = 1; // 0 to 15
    int line = 1; // 1 to 3
    int address = -1; // -1: no SMI address assigned yet
    int position = 0; // 0 upper end to 100 lower end
    bool endsSet = true;

    bool operator==(const SmiMotor &) const = default;
};

struct SmiBus
{
    QList<SmiMotor> motors;
    int lines = 7; // connected lines: bit 0 line 1, bit 1 line 2, bit 2 line 3
    bool silent = false;
    bool wrongByte = false;
    bool stale = false;
    int refuse = 0;
    QByteArray lastReply;
};

// The bus's reply to a 20-byte SMI request; empty: no reply. Acts on the motors.
QByteArray AnswerSmiRequest(SmiBus &bus, const QByteArray &request);

// The bus of device `device` in the network database (no row: three lines, no motors).
SmiBus LoadSmiBus(NetworkDb &db, qint32 device);
void StoreSmiBus(NetworkDb &db, qint32 device, const SmiBus &bus);
SmiBus SmiBusOf(const AppDevice &device);
void SetSmiBus(const AppDevice &device, const SmiBus &bus);
// Reads the device's bus, lets `change` change it and stores it, all in one write transaction:
// another process changing the bus meanwhile waits, so neither change overwrites the other.
// `change` returns false to store nothing. Err::NotFound when the device was removed.
void ChangeSmiBus(const AppDevice &device, const std::function<bool(SmiBus &)> &change);

// The device's answer through its service NV pair: reads the bus, answers, and writes back only
// what the request changed (the settings row, the motors that moved or took an address).
QByteArray AnswerSmiBus(SimDevice &device, const QByteArray &request);

// A motor as text, "ID MANUFACTURER LINE ADDRESS POSITION" (ID 8 hex digits, address - when
// none), and back; nothing, with the reason in `error`, for a text that does not fit.
QString SmiMotorText(const SmiMotor &motor);
std::optional<SmiMotor> ParseSmiMotor(const QStringList &fields, QString *error);

// A few unaddressed motors of two makers on lines 1 and 2, different for each device number.
QList<SmiMotor> DemoMotors(int deviceNumber);

} // namespace lns
