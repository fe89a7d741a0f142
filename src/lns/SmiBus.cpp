/*
 * Simulates SMI motors on up to three lines behind a device's service NV. AnswerSmiRequest pads a
 * request to 20 bytes and applies the bus's fault settings: silent, a count of refusals, stale
 * replies and a flipped first byte. Answer then picks a handler from kServices by service byte,
 * command nibble, low nibble and marker. Handlers read the request and change motors and the reply
 * through an Exchange. AnswerSmiBus runs inside the dispatch's write, reads the bus from the
 * smi_bus and smi_motors tables through a per-device cache checked against the database version,
 * and writes back only what changed. The other functions load, store or edit a whole bus, print a
 * motor as text, parse one back, and build a demo set.
 */
#include "lns/SmiBus.h"

#include "lns/Device.h"
#include "lns/LnsError.h"
#include "lns/NetworkDb.h"
#include "lns/SimDevice.h"

#include <algorithm>

namespace lns {

namespace {

constexpr quint8 kAck = 0x18;
constexpr quint8 kRefused = 0xFE;
constexpr char kYes = char(0xE0);
constexpr char kNo = char(0xFF);
constexpr int kReplyLength = 20;
// Position of the lower end; position 0 is the upper end, and Step and Travel keep positions
// between the two.
constexpr int kLowerEnd = 100;
constexpr quint8 kPositionAsked = 0x05;
constexpr quint8 kPositionAnswer = 0x45;
constexpr quint8 kStepUp = 0x21;
constexpr quint8 kStepDown = 0x22;

// Lines (bits 0 to 2) named by a mask of 11, 22 and 44.
int MaskLines(quint8 mask)
{
    int lines = 0;
    for (int i = 0; i < 3; ++i)
        if (mask & (0x11 << i))
            lines |= 1 << i;
    return lines;
}

// Four bytes starting at `at`, high byte first. For example, 00 12 0A 11 gives 0x00120A11. The
// caller's request is padded to 20 bytes, so at=5 stays in range.
quint32 IdAt(const QByteArray &r, int at)
{
    return quint32(quint8(r[at])) << 24 | quint32(quint8(r[at + 1])) << 16
        | quint32(quint8(r[at + 2])) << 8 | quint8(r[at + 3]);
}

char YesNo(bool yes)
{
    return yes ? kYes : kNo;
}

// Runs to an end: 02 the lower, 01 the upper, anything else stays.
void Travel(SmiMotor &m, quint8 direction)
{
    if (direction == 2)
        m.position = kLowerEnd;
    else if (direction == 1)
        m.position = 0;
}

// Step up subtracts pulses and step down adds them, clamped to 0..kLowerEnd. For example, position
// 95 stepped down by 10 becomes 100. Any other direction byte leaves the motor where it is and
// returns false.
bool Step(SmiMotor &m, quint8 direction, quint8 pulses)
{
    if (direction != kStepUp && direction != kStepDown)
        return false;
    m.position = std::clamp(m.position + (direction == kStepUp ? -pulses : pulses), 0, kLowerEnd);
    return true;
}

// One request being answered: the request padded to 20 bytes, the reply taking shape, the
// request's lines that are connected and the motors on them.
struct Exchange
{
    const QByteArray &r;
    QByteArray &reply;
    int lines;
    QList<SmiMotor *> present;

    // The low nibble of byte 3: a motor address or a manufacturer, depending on the service.
    int Low() const { return quint8(r[3]) & 15; }
    quint8 At(int index) const { return quint8(r[index]); }
    // Byte 3 of the reply starts at zero, so a handler that never acks leaves it zero.
    void Ack(bool ok) { reply[3] = char(ok ? kAck : 0); }
    void Refuse() { reply[2] = char(kRefused); }
    QList<SmiMotor *> OfMaker(int maker) const
    {
        QList<SmiMotor *> found;
        for (SmiMotor *m : present)
            if (m->manufacturer == maker)
                found << m;
        return found;
    }
    // Group requests: the motors whose address bit is set in the mask of bytes 5 and 6.
    QList<SmiMotor *> InMask() const
    {
        // Mask bit n stands for address n. Only addresses 1 to 15 can match, so unaddressed motors
        // (address below 0) and higher addresses never do. For example, bytes 5 and 6 set to 00 06
        // select addresses 1 and 2.
        const int mask = At(5) << 8 | At(6);
        QList<SmiMotor *> found;
        for (SmiMotor *m : present)
            if (m->address >= 1 && m->address <= 15 && (mask & (1 << m->address)))
                found << m;
        return found;
    }
    // The first motor with the address of the command's low nibble; refused when there is none.
    SmiMotor *Addressed()
    {
        // Reports only the first match; handlers that act on every motor with the address loop
        // over `present` themselves.
        for (SmiMotor *m : present)
            if (m->address == Low())
                return m;
        Refuse();
        return nullptr;
    }
};

void LineProbe(Exchange &x)
{
    // Acks when any line named in the request is also connected on the bus, whether or not it has
    // motors.
    x.Ack(x.lines != 0);
}

void ManufacturerProbe(Exchange &x)
{
    x.Ack(!x.OfMaker(x.Low()).isEmpty());
}

void IdComparison(Exchange &x)
{
    // The ID sits in bytes 5 to 8 and the manufacturer in the low nibble. Lower and higher count
    // only motors without an address, while equal counts any motor. For example, unaddressed
    // motors 0x10 and 0x30 compared with 0x20 answer yes, yes, no.
    const quint32 id = IdAt(x.r, 5);
    bool lower = false, higher = false, equal = false;
    const auto makers = x.OfMaker(x.Low());
    for (const SmiMotor *m : makers) {
        lower = lower || (m->address < 0 && m->id < id);
        higher = higher || (m->address < 0 && m->id > id);
        equal = equal || m->id == id;
    }
    // Without a motor of that manufacturer, bytes 4 to 6 keep the no value that Answer put there
    // and the ack stays zero.
    x.Ack(!makers.isEmpty());
    if (!makers.isEmpty()) {
        x.reply[4] = YesNo(lower);
        x.reply[5] = YesNo(higher);
        x.reply[6] = YesNo(equal);
    }
}

void AddressAssignment(Exchange &x)
{
    // Every present motor of the manufacturer with that ID takes the address in byte 10, so two
    // motors sharing an ID both take it.
    bool any = false;
    for (SmiMotor *m : x.OfMaker(x.Low()))
        if (m->id == IdAt(x.r, 5)) {
            m->address = x.At(10);
            any = true;
        }
    x.Ack(any);
}

void GroupTravel(Exchange &x)
{
    // Byte 7 gives the direction for every motor in the mask; the ack needs only a non-empty
    // group, even for a direction Travel ignores.
    const auto group = x.InMask();
    for (SmiMotor *m : group)
        Travel(*m, x.At(7));
    x.Ack(!group.isEmpty());
}

void GroupStep(Exchange &x)
{
    const auto group = x.InMask();
    // Step is called before `&& moved`, so every motor in the group steps even after one refuses
    // the direction. The ack needs a non-empty group and every step accepted.
    bool moved = !group.isEmpty();
    for (SmiMotor *m : group)
        moved = Step(*m, x.At(7), x.At(8)) && moved;
    x.Ack(moved);
}

void MotorStep(Exchange &x)
{
    bool moved = false;
    // Direction in byte 4 and pulses in byte 5. Step comes before `|| moved`, so each matching
    // motor steps, and the ack needs at least one step. No motor at the address gives a zero ack
    // rather than a refusal.
    for (SmiMotor *m : x.present)
        if (m->address == x.Low())
            moved = Step(*m, x.At(4), x.At(5)) || moved;
    x.Ack(moved);
}

void MotorInformation(Exchange &x)
{
    // Reports byte 4 for the upper end and byte 5 for the lower end, with byte 7 for whether the
    // ends are set. Byte 6 keeps its no value.
    const SmiMotor *motor = x.Addressed();
    if (!motor)
        return;
    x.Ack(true);
    x.reply[4] = YesNo(motor->position == 0);
    x.reply[5] = YesNo(motor->position == kLowerEnd);
    x.reply[7] = YesNo(motor->endsSet);
}

void Jog(Exchange &x)
{
    // The first lookup only refuses when no motor has the address; the loop then moves every motor
    // with it, by the direction in byte 4.
    if (!x.Addressed())
        return;
    for (SmiMotor *m : x.present)
        if (m->address == x.Low())
            Travel(*m, x.At(4));
    x.Ack(true);
}

void PositionQuery(Exchange &x)
{
    const SmiMotor *motor = x.Addressed();
    if (!motor)
        return;
    // Acks only when byte 4 asks for the position. Otherwise byte 3 stays zero, without a refusal.
    const bool asked = x.At(4) == kPositionAsked;
    x.Ack(asked);
    if (asked) {
        x.reply[4] = char(kPositionAnswer);
        // The position goes high byte first: 100 is sent as 00 64.
        x.reply[5] = char(motor->position >> 8);
        x.reply[6] = char(motor->position & 0xFF);
    }
}

constexpr int kAny = -1;

// A request is byte 2 (its service code), byte 3 (a command in the high nibble, an address, a
// manufacturer or 0 in the low one) and, for some, a marker in byte 4.
struct SmiService
{
    // First byte matched against request byte 2.
    quint8 service;
    int command; // high nibble of byte 3
    int low; // low nibble of byte 3, or kAny
    int marker; // byte 4, or kAny
    void (*answer)(Exchange &);
};

constexpr quint8 kShortService = 0x03;
constexpr quint8 kStepService = 0x04;
constexpr quint8 kGroupTravelService = 0x06;
constexpr quint8 kLongService = 0x07; // ID comparison and group step
constexpr quint8 kAssignService = 0x09;
constexpr int kProbeCommand = 4; // line and manufacturer probe, address assignment, groups
constexpr int kCompareCommand = 2;
constexpr int kInformationCommand = 3;
constexpr int kMoveCommand = 5; // jog and step
constexpr int kPositionCommand = 7;
constexpr int kIdMarker = 0x7D;
constexpr int kAssignMarker = 0xFD;
constexpr int kGroupMarker = 0xC0;

// Each row is looked up by its service and command pair, and low and marker narrow it further. For
// example, service 03 with byte 3 = 0x40 is a line probe, while 0x41 matches no row and is
// refused.
constexpr SmiService kServices[] = {
    { kShortService, kProbeCommand, 0, kAny, LineProbe },
    { kStepService, kProbeCommand, kAny, kAny, ManufacturerProbe },
    { kLongService, kCompareCommand, kAny, kIdMarker, IdComparison },
    { kAssignService, kProbeCommand, kAny, kAssignMarker, AddressAssignment },
    { kGroupTravelService, kProbeCommand, 0, kGroupMarker, GroupTravel },
    { kLongService, kProbeCommand, 0, kGroupMarker, GroupStep },
    { kStepService, kMoveCommand, kAny, kAny, MotorStep },
    { kShortService, kInformationCommand, kAny, kAny, MotorInformation },
    { kShortService, kMoveCommand, kAny, kAny, Jog },
    { kShortService, kPositionCommand, kAny, kAny, PositionQuery },
};

QByteArray Answer(SmiBus &bus, const QByteArray &r)
{
    // The reply echoes request bytes 0 to 2 and is zero elsewhere, with bytes 4 to 7 preset to no.
    // A handler sets only what it reports.
    QByteArray reply = r.left(3).leftJustified(kReplyLength, '\0');
    reply[4] = reply[5] = reply[6] = reply[7] = kNo;
    // The request's lines, limited to those the bus has connected. A motor counts as present when
    // the bit for its line (1 to 3, so bit line-1) is set.
    const int lines = MaskLines(quint8(r[1])) & bus.lines;
    Exchange x { r, reply, lines, {} };
    for (SmiMotor &m : bus.motors)
        if (lines & (1 << (m.line - 1)))
            x.present << &m;
    const quint8 service = quint8(r[2]), command = quint8(r[3]);
    for (const SmiService &s : kServices)
        if (s.service == service && s.command == command >> 4
            && (s.low == kAny || s.low == (command & 15))
            && (s.marker == kAny || s.marker == quint8(r[4]))) {
            s.answer(x);
            return reply;
        }
    // Nothing in the table matched: byte 2 says refused and byte 3 stays zero.
    x.Refuse();
    return reply;
}

} // namespace

QByteArray AnswerSmiRequest(SmiBus &bus, const QByteArray &request)
{
    // A silent bus gives an empty reply, which the service dispatch treats as no answer at all.
    if (bus.silent)
        return {};
    // Padding to 20 bytes lets handlers read any byte up to 19, such as byte 10 of an address
    // assignment, without a length check.
    const QByteArray r = request.leftJustified(kReplyLength, '\0');
    QByteArray reply;
    // Each pending refusal is used up by one request, which echoes only bytes 0 and 1 and leaves
    // the motors untouched.
    if (bus.refuse > 0) {
        --bus.refuse;
        reply = r.left(2).leftJustified(kReplyLength, '\0');
        reply[2] = char(kRefused);
    } else {
        reply = Answer(bus, r);
    }
    // A stale bus gives the previous reply and records the current one, so answers lag one request
    // behind. The first request, with no stored reply yet, gets its own.
    const QByteArray given = bus.stale && !bus.lastReply.isEmpty() ? bus.lastReply : reply;
    // The true reply is recorded, not the one altered below, so a later stale reply has no flipped
    // byte.
    bus.lastReply = reply;
    if (!bus.wrongByte)
        return given;
    QByteArray wrong = given;
    // Flips bit 0x40 of the first byte of whatever is returned.
    wrong[0] = char(quint8(given[0]) ^ 0x40);
    return wrong;
}

namespace {

// The bus as stored, with the row of each motor, so that an exchange writes back only what it
// changed.
struct StoredBus
{
    SmiBus bus;
    bool hasSettings = false;
    // The rowid of each motor, at the same position as in bus.motors, so a changed motor can be
    // updated by its rowid.
    QList<qint64> rows;
};

StoredBus ReadStoredBus(NetworkDb &db, qint32 device)
{
    StoredBus stored;
    SmiBus &bus = stored.bus;
    const auto settings = db.Rows(QStringLiteral("SELECT lines, silent, wrong_byte, stale, refuse, "
                                                 "last_reply FROM smi_bus WHERE device_id=?"),
        { device });
    // Without a settings row the bus keeps SmiBus's own defaults, and hasSettings stays false so
    // the first write inserts the row.
    if (!settings.isEmpty()) {
        const QVariantList &s = settings[0];
        stored.hasSettings = true;
        // Columns come as 64-bit integers; reading them so skips a conversion per value.
        bus.lines = int(s[0].toLongLong());
        bus.silent = s[1].toLongLong() != 0;
        bus.wrongByte = s[2].toLongLong() != 0;
        bus.stale = s[3].toLongLong() != 0;
        bus.refuse = int(s[4].toLongLong());
        bus.lastReply = s[5].toByteArray();
    }
    // Ordered by rowid, so motor order, and with it `rows`, stays the same from one read to the
    // next.
    for (const QVariantList &row :
        db.Rows(QStringLiteral("SELECT motor_id, manufacturer, line, address, position, ends_set, "
                               "rowid FROM smi_motors WHERE device_id=? ORDER BY rowid"),
            { device })) {
        bus.motors << SmiMotor { quint32(row[0].toLongLong()), int(row[1].toLongLong()),
            int(row[2].toLongLong()), int(row[3].toLongLong()), int(row[4].toLongLong()),
            row[5].toLongLong() != 0 };
        stored.rows << row[6].toLongLong();
    }
    return stored;
}

// The bus of each device as the last exchange on a connection left it, so that the next exchange
// reads nothing unless the database changed otherwise meanwhile (another connection, a rollback
// here). Exchanges run on the thread of the object server.
struct KeptBus
{
    NetworkDb::Seen seen;
    StoredBus stored;
};
// Keyed by device handle. It has no lock, so it relies on exchanges running on the object server's
// thread.
QHash<qint32, KeptBus> g_kept;

void WriteSettings(NetworkDb &db, qint32 device, const SmiBus &bus)
{
    // A null lastReply is written as an empty byte array rather than NULL.
    db.Run(QStringLiteral("INSERT OR REPLACE INTO smi_bus(device_id, lines, silent, "
                          "wrong_byte, stale, refuse, last_reply) VALUES(?, ?, ?, ?, ?, ?, ?)"),
        { device, bus.lines, int(bus.silent), int(bus.wrongByte), int(bus.stale), bus.refuse,
            bus.lastReply.isNull() ? QByteArray("") : bus.lastReply });
}

void WriteAllMotors(NetworkDb &db, qint32 device, const SmiBus &bus)
{
    // Deleting and inserting again gives the motors new rowids, so any rowids kept from before
    // stop matching.
    db.Exec(QStringLiteral("DELETE FROM smi_motors WHERE device_id=?"), { device });
    for (const SmiMotor &m : bus.motors)
        db.Exec(QStringLiteral("INSERT INTO smi_motors(device_id, motor_id, manufacturer, line, "
                               "address, position, ends_set) VALUES(?, ?, ?, ?, ?, ?, ?)"),
            { device, qint64(m.id), m.manufacturer, m.line, m.address, m.position,
                int(m.endsSet) });
}

bool SameSettings(const SmiBus &a, const SmiBus &b)
{
    return a.lines == b.lines && a.silent == b.silent && a.wrongByte == b.wrongByte
        && a.stale == b.stale && a.refuse == b.refuse && a.lastReply == b.lastReply;
}

// Writes what differs from the stored bus: the settings row, and only the motors that moved or
// took an address.
void WriteChanges(NetworkDb &db, qint32 device, const StoredBus &before, const SmiBus &after)
{
    // Motors are matched by position in the list. A different count can't be matched that way, so
    // the whole set is rewritten.
    if (!before.hasSettings)
        WriteSettings(db, device, after);
    else if (!SameSettings(before.bus, after))
        db.Run(QStringLiteral("UPDATE smi_bus SET lines=?, silent=?, wrong_byte=?, stale=?, "
                              "refuse=?, last_reply=? WHERE device_id=?"),
            { after.lines, int(after.silent), int(after.wrongByte), int(after.stale), after.refuse,
                after.lastReply.isNull() ? QByteArray("") : after.lastReply, device });
    if (after.motors.size() != before.bus.motors.size()) {
        WriteAllMotors(db, device, after);
        return;
    }
    for (qsizetype i = 0; i < after.motors.size(); ++i) {
        const SmiMotor &m = after.motors[i];
        if (m != before.bus.motors[i])
            db.Run(QStringLiteral("UPDATE smi_motors SET motor_id=?, manufacturer=?, line=?, "
                                  "address=?, position=?, ends_set=? WHERE rowid=?"),
                { qint64(m.id), m.manufacturer, m.line, m.address, m.position, int(m.endsSet),
                    before.rows[i] });
    }
}

} // namespace

SmiBus LoadSmiBus(NetworkDb &db, qint32 device)
{
    // Reads the tables directly and neither uses nor fills the exchange cache.
    return ReadStoredBus(db, device).bus;
}

void StoreSmiBus(NetworkDb &db, qint32 device, const SmiBus &bus)
{
    // Drops the cached bus first, because WriteAllMotors replaces the rows the cache's rowids
    // point to.
    g_kept.remove(device);
    db.Write([&] {
        WriteSettings(db, device, bus);
        WriteAllMotors(db, device, bus);
    });
}

SmiBus SmiBusOf(const AppDevice &device)
{
    return LoadSmiBus(device.Ref().ctx->Db(), device.Handle());
}

void SetSmiBus(const AppDevice &device, const SmiBus &bus)
{
    StoreSmiBus(device.Ref().ctx->Db(), device.Handle(), bus);
}

void ChangeSmiBus(const AppDevice &device, const std::function<bool(SmiBus &)> &change)
{
    NetworkDb &db = device.Ref().ctx->Db();
    const qint32 handle = device.Handle();
    db.Write([&] {
        // The device's existence is checked inside the same write that changes its bus. When
        // `change` returns false, nothing is written.
        if (!db.Value(QStringLiteral("SELECT 1 FROM devices WHERE id=?"), { handle }).isValid())
            throw LnsError(
                Err::NotFound, QStringLiteral("The device \"%1\" was removed").arg(device.Name()));
        SmiBus bus = LoadSmiBus(db, handle);
        if (change(bus))
            StoreSmiBus(db, handle, bus);
    });
}

QByteArray AnswerSmiBus(SimDevice &device, const QByteArray &request)
{
    NetworkDb &db = device.Db();
    const qint32 handle = device.Handle();
    QByteArray reply;
    // Joins the dispatch's write, so the motor changes and the answer commit or roll back together
    // with the request.
    db.JoinWrite([&] {
        const NetworkDb::Seen seen = db.Version();
        // Taken out while it changes: a failure below leaves no entry to trust.
        KeptBus kept = g_kept.take(handle);
        // A cached bus read at another database version is discarded and read again.
        if (!(kept.seen == seen))
            kept = { seen, ReadStoredBus(db, handle) };
        SmiBus bus = kept.stored.bus;
        reply = AnswerSmiRequest(bus, request);
        // Compares against the bus as read, so only the settings and motors this request changed
        // are written.
        WriteChanges(db, handle, kept.stored, bus);
        // Replies never add or remove motors; if they did, the rows would be new.
        if (bus.motors.size() == kept.stored.bus.motors.size()) {
            kept.stored.bus = std::move(bus);
            kept.stored.hasSettings = true;
            // Keeps the version read before this exchange, along with the bus it left behind.
            g_kept.insert(handle, std::move(kept));
        }
    });
    return reply;
}

QString SmiMotorText(const SmiMotor &m)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(m.id, 8, 16, QLatin1Char('0'))
        .toUpper()
        .arg(m.manufacturer)
        .arg(m.line)
        .arg(m.address < 0 ? QStringLiteral("-") : QString::number(m.address))
        .arg(m.position);
}

std::optional<SmiMotor> ParseSmiMotor(const QStringList &fields, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Takes 3 to 5 fields in SmiMotorText's order. Omitted address and position keep SmiMotor's
    // defaults, as does an address given as "-". Passing error is optional.
    if (fields.size() < 3 || fields.size() > 5)
        return fail(QStringLiteral("a motor is ID MANUFACTURER LINE [ADDRESS [POSITION]]"));
    SmiMotor m;
    bool ok = fields[0].size() == 8;
    m.id = fields[0].toUInt(&ok, 16);
    // The ID must be exactly 8 hex digits; "A11" is refused even though it parses.
    if (!ok || fields[0].size() != 8)
        return fail(QStringLiteral("the ID is 8 hex digits, not \"%1\"").arg(fields[0]));
    const auto number = [&](int at, int min, int max, int *out) {
        bool isNumber = false;
        const int v = fields[at].toInt(&isNumber);
        if (!isNumber || v < min || v > max)
            return false;
        *out = v;
        return true;
    };
    if (!number(1, 0, 15, &m.manufacturer))
        return fail(QStringLiteral("the manufacturer is 0 to 15, not \"%1\"").arg(fields[1]));
    if (!number(2, 1, 3, &m.line))
        return fail(QStringLiteral("the line is 1 to 3, not \"%1\"").arg(fields[2]));
    // Addresses up to 255 are accepted, though only 0 to 15 can be reached through a command's low
    // nibble.
    if (fields.size() > 3 && fields[3] != QLatin1String("-") && !number(3, 0, 255, &m.address))
        return fail(QStringLiteral("the address is 0 to 255 or -, not \"%1\"").arg(fields[3]));
    if (fields.size() > 4 && !number(4, 0, 100, &m.position))
        return fail(QStringLiteral("the position is 0 to 100, not \"%1\"").arg(fields[4]));
    return m;
}

QList<SmiMotor> DemoMotors(int deviceNumber)
{
    // Each device number gets its own ID block: number 1 gives 0x00120000, so its first motor is
    // 0x00120A11, and number 0 uses the IDs unshifted.
    const quint32 base = 0x00120000u * quint32(deviceNumber);
    return {
        { base + 0x0A11, 2, 1 },
        { base + 0x3B07, 2, 1 },
        { base + 0x51C4, 5, 2 },
        { base + 0x0402, 5, 2, -1, 100 },
    };
}

} // namespace lns
