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
constexpr int kLowerEnd = 100;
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

bool Step(SmiMotor &m, quint8 direction, quint8 pulses)
{
    if (direction != kStepUp && direction != kStepDown)
        return false;
    m.position = std::clamp(m.position + (direction == kStepUp ? -pulses : pulses), 0, kLowerEnd);
    return true;
}

QByteArray Answer(SmiBus &bus, const QByteArray &r)
{
    QByteArray reply = r.left(3).leftJustified(kReplyLength, '\0');
    reply[4] = reply[5] = reply[6] = reply[7] = kNo;
    const quint8 service = quint8(r[2]), command = quint8(r[3]);
    const int high = command >> 4, low = command & 15;
    const int lines = MaskLines(quint8(r[1])) & bus.lines;
    QList<SmiMotor *> present;
    for (SmiMotor &m : bus.motors)
        if (lines & (1 << (m.line - 1)))
            present << &m;
    const auto ack = [&](bool ok) { reply[3] = char(ok ? kAck : 0); };
    // Group requests: the motors whose address bit is set in the mask of bytes 5 and 6.
    const auto inMask = [&] {
        const int mask = quint8(r[5]) << 8 | quint8(r[6]);
        QList<SmiMotor *> found;
        for (SmiMotor *m : present)
            if (m->address >= 1 && m->address <= 15 && (mask & (1 << m->address)))
                found << m;
        return found;
    };
    const auto ofMaker = [&](int maker) {
        QList<SmiMotor *> found;
        for (SmiMotor *m : present)
            if (m->manufacturer == maker)
                found << m;
        return found;
    };

    if (service == 0x03 && command == 0x40) {
        ack(lines != 0);
    } else if (service == 0x04 && high == 4) {
        ack(!ofMaker(low).isEmpty());
    } else if (service == 0x07 && high == 2 && quint8(r[4]) == 0x7D) {
        const quint32 id = IdAt(r, 5);
        bool lower = false, higher = false, equal = false;
        const auto makers = ofMaker(low);
        for (const SmiMotor *m : makers) {
            lower = lower || (m->address < 0 && m->id < id);
            higher = higher || (m->address < 0 && m->id > id);
            equal = equal || m->id == id;
        }
        ack(!makers.isEmpty());
        if (!makers.isEmpty()) {
            reply[4] = YesNo(lower);
            reply[5] = YesNo(higher);
            reply[6] = YesNo(equal);
        }
    } else if (service == 0x09 && high == 4 && quint8(r[4]) == 0xFD) {
        bool any = false;
        for (SmiMotor *m : ofMaker(low))
            if (m->id == IdAt(r, 5)) {
                m->address = quint8(r[10]);
                any = true;
            }
        ack(any);
    } else if ((service == 0x06 || service == 0x07) && command == 0x40 && quint8(r[4]) == 0xC0) {
        const auto group = inMask();
        bool moved = !group.isEmpty();
        for (SmiMotor *m : group)
            if (service == 0x06)
                Travel(*m, quint8(r[7]));
            else
                moved = Step(*m, quint8(r[7]), quint8(r[8])) && moved;
        ack(moved);
    } else if (service == 0x04 && high == 5) {
        bool moved = false;
        for (SmiMotor *m : present)
            if (m->address == low)
                moved = Step(*m, quint8(r[4]), quint8(r[5])) || moved;
        ack(moved);
    } else if (service == 0x03 && (high == 3 || high == 5 || high == 7)) {
        SmiMotor *motor = nullptr;
        for (SmiMotor *m : present)
            if (m->address == low && !motor)
                motor = m;
        if (!motor) {
            reply[2] = char(kRefused);
        } else if (high == 5) {
            const quint8 direction = quint8(r[4]);
            for (SmiMotor *m : present)
                if (m->address == low)
                    Travel(*m, direction);
            ack(true);
        } else if (high == 7) {
            ack(quint8(r[4]) == 0x05);
            if (quint8(r[4]) == 0x05) {
                reply[4] = char(kPositionAnswer);
                reply[5] = char(motor->position >> 8);
                reply[6] = char(motor->position & 0xFF);
            }
        } else {
            ack(true);
            reply[4] = YesNo(motor->position == 0);
            reply[5] = YesNo(motor->position == kLowerEnd);
            reply[7] = YesNo(motor->endsSet);
        }
    } else {
        reply[2] = char(kRefused);
    }
    return reply;
}

void CreateTables(NetworkDb &db)
{
    db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS smi_motors(device_id INTEGER, motor_id "
                           "INTEGER, manufacturer INTEGER, line INTEGER, address INTEGER, "
                           "position INTEGER, ends_set INTEGER)"));
    db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS smi_bus(device_id INTEGER PRIMARY KEY, "
                           "lines INTEGER, silent INTEGER, wrong_byte INTEGER, stale INTEGER, "
                           "refuse INTEGER, last_reply BLOB)"));
}

} // namespace

QByteArray AnswerSmiRequest(SmiBus &bus, const QByteArray &request)
{
    if (bus.silent)
        return {};
    const QByteArray r = request.leftJustified(kReplyLength, '\0');
    QByteArray reply;
    if (bus.refuse > 0) {
        --bus.refuse;
        reply = r.left(2).leftJustified(kReplyLength, '\0');
        reply[2] = char(kRefused);
    } else {
        reply = Answer(bus, r);
    }
    const QByteArray given = bus.stale && !bus.lastReply.isEmpty() ? bus.lastReply : reply;
    bus.lastReply = reply;
    if (!bus.wrongByte)
        return given;
    QByteArray wrong = given;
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
    QList<qint64> rows;
};

StoredBus ReadStoredBus(NetworkDb &db, qint32 device)
{
    StoredBus stored;
    SmiBus &bus = stored.bus;
    const auto settings = db.Rows(QStringLiteral("SELECT lines, silent, wrong_byte, stale, refuse, "
                                                 "last_reply FROM smi_bus WHERE device_id=?"),
        { device });
    if (!settings.isEmpty()) {
        const QVariantList &s = settings[0];
        stored.hasSettings = true;
        bus.lines = s[0].toInt();
        bus.silent = s[1].toBool();
        bus.wrongByte = s[2].toBool();
        bus.stale = s[3].toBool();
        bus.refuse = s[4].toInt();
        bus.lastReply = s[5].toByteArray();
    }
    for (const QVariantList &row :
        db.Rows(QStringLiteral("SELECT motor_id, manufacturer, line, address, position, ends_set, "
                               "rowid FROM smi_motors WHERE device_id=? ORDER BY rowid"),
            { device })) {
        bus.motors << SmiMotor { quint32(row[0].toLongLong()), row[1].toInt(), row[2].toInt(),
            row[3].toInt(), row[4].toInt(), row[5].toBool() };
        stored.rows << row[6].toLongLong();
    }
    return stored;
}

void WriteSettings(NetworkDb &db, qint32 device, const SmiBus &bus)
{
    db.Run(QStringLiteral("INSERT OR REPLACE INTO smi_bus(device_id, lines, silent, "
                          "wrong_byte, stale, refuse, last_reply) VALUES(?, ?, ?, ?, ?, ?, ?)"),
        { device, bus.lines, int(bus.silent), int(bus.wrongByte), int(bus.stale), bus.refuse,
            bus.lastReply.isNull() ? QByteArray("") : bus.lastReply });
}

void WriteAllMotors(NetworkDb &db, qint32 device, const SmiBus &bus)
{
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
    if (!before.hasSettings || !SameSettings(before.bus, after))
        WriteSettings(db, device, after);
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
    db.Write([&] { CreateTables(db); });
    return ReadStoredBus(db, device).bus;
}

void StoreSmiBus(NetworkDb &db, qint32 device, const SmiBus &bus)
{
    db.Write([&] {
        CreateTables(db);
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

QByteArray AnswerSmiBus(SimDevice &device, const QByteArray &request)
{
    NetworkDb &db = device.Db();
    const qint32 handle = device.Handle();
    QByteArray reply;
    db.Write([&] {
        CreateTables(db);
        const StoredBus stored = ReadStoredBus(db, handle);
        SmiBus bus = stored.bus;
        reply = AnswerSmiRequest(bus, request);
        WriteChanges(db, handle, stored, bus);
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
    if (fields.size() < 3 || fields.size() > 5)
        return fail(QStringLiteral("a motor is ID MANUFACTURER LINE [ADDRESS [POSITION]]"));
    SmiMotor m;
    bool ok = fields[0].size() == 8;
    m.id = fields[0].toUInt(&ok, 16);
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
    if (fields.size() > 3 && fields[3] != QLatin1String("-") && !number(3, 0, 255, &m.address))
        return fail(QStringLiteral("the address is 0 to 255 or -, not \"%1\"").arg(fields[3]));
    if (fields.size() > 4 && !number(4, 0, 100, &m.position))
        return fail(QStringLiteral("the position is 0 to 100, not \"%1\"").arg(fields[4]));
    return m;
}

QList<SmiMotor> DemoMotors(int deviceNumber)
{
    const quint32 base = 0x00120000u * quint32(deviceNumber);
    return {
        { base + 0x0A11, 2, 1 },
        { base + 0x3B07, 2, 1 },
        { base + 0x51C4, 5, 2 },
        { base + 0x0402, 5, 2, -1, 100 },
    };
}

} // namespace lns
