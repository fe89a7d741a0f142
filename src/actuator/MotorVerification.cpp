/*
 * Runs the SMI motor search over an SmiLink as a series of request and reply exchanges.
 * ProbeLinesAndMakers finds the answering lines and manufacturers. CheckSlots confirms the stored
 * slots into m_found. ProbeUnknownMotors asks whether any other motor answers, and SearchNewMotors
 * narrows unknown IDs per manufacturer and gives each motor a free slot and address. Lost replies,
 * failed stores, Esc and the absence of any line are thrown as Stop. Run turns a Stop into its
 * SmiRunEnd, so these steps must run inside Run. The free functions compare and merge tables
 * afterwards, and VerifyMotors drives the same steps with message boxes.
 */
#include "actuator/MotorVerification.h"

#include "core/BaseRes.h"
#include "datapoints/SmallTables.h"
#include "platformwidgets/Dialogs.h"

namespace actuator {

namespace {

// Manufacturer codes 1 to 15 are probed and searched.
constexpr int kMakers = 15;
// A line with more than this many motors is reported by OverloadedLines.
constexpr int kMaxMotorsPerLine = 4;
// A search step that leaves the candidate where it was may repeat this often.
constexpr int kMaxRepeats = 3;
// Per manufacturer: 32 steps per motor and a few for line finding, for every slot.
constexpr int kMaxSearchSteps = (SmiMotorTable::kSlots + 1) * 40;

QString Id(const SmiMotorSlot &slot)
{
    return slot.motorId;
}

bool Complete(const SmiMotorSlot &slot)
{
    // -1 marks a field that is not set; a slot missing any field is not checked.
    return !slot.motorId.isEmpty() && slot.smiAddress != -1 && slot.smiLine != -1
        && slot.manufacturerCode != -1;
}

QString Arg(int text, const QStringList &values)
{
    QStringList params;
    // Builds the placeholder and value pairs that GetResString takes. For example, {"2, 3"} gives
    // {"%1", "2, 3"}.
    for (int i = 0; i < values.size(); ++i)
        params << QStringLiteral("%%1").arg(i + 1) << values[i];
    return core::GetResString(text, params);
}

} // namespace

SmiRunEnd SmiMotorSearch::Run(const std::function<void()> &steps)
{
    // Only Stop is caught here. Any other exception leaves Run, which SearchMotorsOfDevices
    // catches as a device failure.
    try {
        steps();
    } catch (const Stop &stop) {
        return stop.end;
    }
    return SmiRunEnd::Done;
}

void SmiMotorSearch::Progress(int done)
{
    if (m_link.progress)
        m_link.progress(done);
}

void SmiMotorSearch::CheckAbort()
{
    // A link without an abort check never aborts.
    if (m_link.aborted && m_link.aborted())
        throw Stop { SmiRunEnd::Aborted };
}

SmiReply SmiMotorSearch::Exchange(const QByteArray &request)
{
    // There are two attempts, each counted in m_exchanges. The last failure text is kept as the
    // no-answer text. The request's first byte is passed to Decode.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ++m_exchanges;
        const datapoints::ServiceReply reply = m_link.exchange(request);
        if (reply.ok())
            return SmiReply::Decode(reply.bytes, quint8(request[0]));
        m_noAnswer = reply.text;
    }
    throw Stop { SmiRunEnd::NoAnswer };
}

SmiReply SmiMotorSearch::SendTwice(
    const std::function<QByteArray(quint8 transaction)> &build, bool low)
{
    // Each attempt takes a fresh transaction number from the low or the high range.
    const auto next = [low] { return low ? NextTransactionLow() : NextTransactionHigh(); };
    SmiReply reply = Exchange(build(next()));
    // A reply with a bad status is sent once more. Exchange already retries a missing reply, so up
    // to four requests can go out.
    if (!reply.StatusOk())
        reply = Exchange(build(next()));
    return reply;
}

quint8 SmiMotorSearch::ProbeMask() const
{
    return CombinedLineMask(m_lines);
}

void SmiMotorSearch::ProbeLinesAndMakers()
{
    m_lines = 0;
    m_linesRefused = false;
    // Line l sets bit l - 1 when it answers OK. A refusal is kept so that VerifyMotors can word
    // the no-line text.
    for (int line = 1; line <= 3; ++line) {
        const SmiReply reply
            = Exchange(Encode(LineProbe { NextTransactionLow(), SmiLineMask(line) }));
        if (reply.StatusOk())
            m_lines |= 1 << (line - 1);
        else if (reply.Refused())
            m_linesRefused = true;
    }
    // With no answering line nothing else is tried, and the run ends NoLine.
    if (m_lines == 0)
        throw Stop { SmiRunEnd::NoLine };
    QStringList silent;
    for (int line = 1; line <= 3; ++line)
        if (!(m_lines & (1 << (line - 1))))
            silent << QString::number(line);
    if (!silent.isEmpty())
        m_notes << Arg(1331, { silent.join(QStringLiteral(", ")) });
    for (int m = 1; m <= kMakers; ++m) {
        CheckAbort();
        // Records whether manufacturer m answers on the found lines; SearchNewMotors searches only
        // the manufacturers that do.
        m_makers[m] = SendTwice(
            [&](quint8 transaction) {
                return Encode(ManufacturerProbe { transaction, ProbeMask(), m });
            },
            false)
                          .StatusOk();
    }
}

void SmiMotorSearch::CheckSlots(const SmiMotorTable &table)
{
    // The count starts anew on each call, so it always reflects the last check.
    m_confirmed = 0;
    for (int n = 1; n <= SmiMotorTable::kSlots; ++n) {
        CheckAbort();
        CheckSlot(table, n);
        Progress(n);
    }
}

void SmiMotorSearch::CheckSlot(const SmiMotorTable &table, int n)
{
    // The found slot starts free, so an incomplete, unparsable or unconfirmed slot stays free in
    // m_found.
    m_found.slot(n) = SmiMotorSlot();
    const SmiMotorSlot &slot = table.slot(n);
    const std::optional<quint32> id = ParseMotorId(Id(slot));
    if (!Complete(slot) || !id)
        return;
    const quint8 mask = SmiLineMask(slot.smiLine);
    const QByteArray check
        = Encode(IdComparison { NextTransactionHigh(), mask, slot.manufacturerCode, *id });
    const auto passes = [](const SmiReply &r) { return r.StatusOk() && r.Clean(SmiReply::SameId); };
    // The ID comparison may be sent twice. It passes only with an OK status and a clean SameId
    // answer.
    if (!passes(Exchange(check)) && !passes(Exchange(check)))
        return;
    // The stored address is then assigned again, and only a successful assignment counts the motor
    // as confirmed.
    const SmiReply assigned = SendTwice(
        [&](quint8 transaction) {
            return Encode(AddressAssignment {
                transaction, mask, slot.manufacturerCode, *id, slot.smiAddress });
        },
        true);
    if (!assigned.StatusOk())
        return;
    ++m_confirmed;
    m_found.slot(n) = slot;
    // The name is cleared here; TakeFoundSlots restores it from the table.
    m_found.slot(n).motorName.clear();
}

bool SmiMotorSearch::ProbeUnknownMotors()
{
    for (int m = 1; m <= kMakers; ++m) {
        CheckAbort();
        const SmiReply r = SendTwice(
            [&](quint8 transaction) {
                return Encode(IdComparison { transaction, ProbeMask(), m, kUnknownMotorId });
            },
            false);
        // The first manufacturer whose motors give any clean comparison answer against the unknown
        // ID ends the probe with true.
        if (r.StatusOk()
            && (r.Clean(SmiReply::Lower) || r.Clean(SmiReply::Higher) || r.Clean(SmiReply::SameId)))
            return true;
    }
    return false;
}

bool SmiMotorSearch::InFound(int maker, const QString &id) const
{
    // Lets SearchMaker tell a motor confirmed from the table apart from a new one.
    for (int n = 1; n <= SmiMotorTable::kSlots; ++n)
        if (m_found.slot(n).manufacturerCode == maker && m_found.slot(n).motorId == id)
            return true;
    return false;
}

int SmiMotorSearch::FreeSlot(const SmiMotorTable &stored, int line)
{
    for (int n = 1; n <= SmiMotorTable::kSlots; ++n) {
        // Slots that are used in the found or the stored table, or that answered earlier in this
        // search, are skipped.
        if (!m_found.slot(n).isFree() || !stored.slot(n).isFree() || m_answered[n])
            continue;
        // A motor given this address by a run that no table remembers keeps it: never a second.
        m_answered[n]
            = !Exchange(Encode(MotorInformation { NextTransactionHigh(), SmiLineMask(line), n }))
                   .Refused();
        // A slot that answers is remembered as taken and never asked again; the first refusing
        // slot is returned.
        if (!m_answered[n])
            return n;
    }
    return -1;
}

void SmiMotorSearch::StoreSlot(int slot, const SmiMotorSlot &content)
{
    // A link without storeSlot stores nothing, and the search goes on.
    if (!m_link.storeSlot)
        return;
    const QString failed = m_link.storeSlot(slot, content);
    // A failed store ends the whole run as NoAnswer, with the failure text as the no-answer text.
    if (!failed.isEmpty()) {
        m_noAnswer = failed;
        throw Stop { SmiRunEnd::NoAnswer };
    }
}

bool SmiMotorSearch::SearchNewMotors(
    const SmiMotorTable &stored, const std::function<void(int slot)> &placed)
{
    // Manufacturers that did not answer the probe are skipped. A false result, meaning no free
    // slot was left, stops the rest.
    for (int m = 1; m <= kMakers; ++m) {
        if (!m_makers[m])
            continue;
        if (!SearchMaker(m, stored, placed))
            return false;
        if (m_link.pumpEvents)
            m_link.pumpEvents();
    }
    return true;
}

bool SmiMotorSearch::SearchMaker(
    int maker, const SmiMotorTable &stored, const std::function<void(int slot)> &placed)
{
    const QString makerName = QString::number(maker);
    // The candidate ID is narrowed by the replies; after each placement or dead end it starts
    // again.
    SearchCandidate candidate;
    int repeats = 0;
    for (int step = 0;; ++step) {
        CheckAbort();
        // Reaching the step limit ends this manufacturer with note 1333 and lets the next one
        // start.
        if (step >= kMaxSearchSteps) {
            m_notes << Arg(1333, { makerName, candidate.Text() });
            return true;
        }
        const QString id = candidate.Text();
        const quint32 value = candidate.Value();
        const SmiReply r = SendTwice(
            [&](quint8 transaction) {
                return Encode(IdComparison { transaction, ProbeMask(), maker, value });
            },
            false);
        if (m_link.pumpEvents)
            m_link.pumpEvents();
        // A motor already in the table answers its ID too; it never takes a second slot.
        const bool located = r.Clean(SmiReply::SameId) && !InFound(maker, id);
        const bool lower = r.Is(SmiReply::Lower, SmiReply::kYes);
        const bool higher = r.Is(SmiReply::Higher, SmiReply::kYes);
        // A refusal, or an answer that is not cleanly same, lower or higher, is a dead end. At the
        // root it ends the manufacturer; otherwise the search restarts from the root.
        if (r.Refused() || (!located && !r.Clean(SmiReply::Lower) && !r.Clean(SmiReply::Higher))) {
            if (candidate.AtRoot())
                return true; // nothing more of this manufacturer
            candidate.Reset();
            continue;
        }
        if (located) {
            int line = 0;
            // The line is found by asking each line alone for the same ID; the first line that
            // answers is used.
            for (int l = 1; l <= 3 && !line; ++l) {
                const SmiReply lr = Exchange(
                    Encode(IdComparison { NextTransactionHigh(), SmiLineMask(l), maker, value }));
                if (lr.StatusOk() && lr.Clean(SmiReply::SameId))
                    line = l;
            }
            // A motor found on the combined lines but on no single line ends the manufacturer with
            // note 1334.
            if (!line) {
                m_notes << Arg(1334, { makerName, id });
                return true;
            }
            // With twelve confirmed, or no free slot, false is returned, and the callers report
            // the table as full.
            const int slot = m_confirmed >= SmiMotorTable::kSlots ? -1 : FreeSlot(stored, line);
            if (slot < 0)
                return false;
            const SmiMotorSlot motor { id, qint16(slot), qint16(line), qint16(maker), {} };
            // The slot is stored before the address is assigned. If the assignment fails, the slot
            // is stored empty again and the manufacturer ends with note 1335.
            StoreSlot(slot, motor);
            const SmiReply assigned = SendTwice(
                [&](quint8 transaction) {
                    return Encode(
                        AddressAssignment { transaction, ProbeMask(), maker, value, slot });
                },
                true);
            if (!assigned.StatusOk()) {
                StoreSlot(slot, {});
                m_notes << Arg(1335, { makerName, id });
                return true;
            }
            ++m_confirmed;
            m_found.slot(slot) = motor;
            if (placed)
                placed(slot);
            // Progress then reports the number of used found slots.
            Progress(m_found.UsedSlots());
            // The search starts over for the next motor of the same manufacturer.
            candidate.Reset();
            repeats = 0;
            continue;
        }
        // At position 31 the candidate cannot be narrowed further, so this manufacturer ends with
        // a note.
        if (candidate.Position() == 31) {
            // Only a motor with ID 00000000 is lower than the last candidate 00000001.
            m_notes << (lower && candidate.Value() == 1 ? Arg(1332, { makerName })
                                                        : Arg(1333, { makerName, id }));
            return true;
        }
        // A step that moves the candidate resets the repeat count. After three steps in a row that
        // leave it in place, the manufacturer ends with note 1333.
        if (lower ? candidate.Lower() : higher ? candidate.Higher() : false) {
            repeats = 0;
        } else if (++repeats >= kMaxRepeats) {
            m_notes << Arg(1333, { makerName, id });
            return true;
        }
    }
}

FoundComparison CompareWithFound(const SmiMotorTable &table, const SmiMotorSearch &search)
{
    bool differ = false;
    for (int n = 1; n <= SmiMotorTable::kSlots; ++n) {
        const SmiMotorSlot &s = table.slot(n), &f = search.Found().slot(n);
        // Any difference in address, line, manufacturer or ID in any slot counts; names are not
        // compared.
        differ = differ || s.smiAddress != f.smiAddress || s.smiLine != f.smiLine
            || s.manufacturerCode != f.manufacturerCode || s.motorId != f.motorId;
    }
    // The missing count is the used stored slots minus the confirmed ones. For example, 5 stored
    // and 3 confirmed gives 2 missing.
    return { table.UsedSlots() - search.Confirmed(), differ };
}

void TakeFoundSlots(SmiMotorTable &table, const SmiMotorTable &found)
{
    for (int n = 1; n <= SmiMotorTable::kSlots; ++n) {
        // A name is kept only for a slot that stays used.
        const QString name = found.slot(n).isFree() ? QString() : table.slot(n).motorName;
        table.slot(n) = found.slot(n);
        table.slot(n).motorName = name;
    }
}

QString OverloadedLines(const SmiMotorTable &table)
{
    // Index 0 is unused, and line numbers outside 1 to 3 are not counted.
    int count[4] = {};
    for (int n = 1; n <= SmiMotorTable::kSlots; ++n) {
        const int line = table.slot(n).smiLine;
        if (line >= 1 && line <= 3)
            ++count[line];
    }
    QString list;
    for (int line = 1; line <= 3; ++line)
        if (count[line] > kMaxMotorsPerLine)
            list += list.isEmpty() ? QString::number(line) : QStringLiteral(", %1 ").arg(line);
    return list;
}

SmiRunEnd VerifyMotors(const SmiLink &link, const QString &deviceName, SmiMotorTable &table,
    const VerificationHooks &hooks, int *exchanges)
{
    // A pending Esc press is read and dropped before the run starts.
    if (link.aborted)
        link.aborted(); // an earlier press does not count
    SmiMotorSearch search(link);
    // The table as it was at the start. New motors get only slots free in this copy, while `table`
    // changes as motors are taken.
    const SmiMotorTable stored = table;
    bool take = false;
    bool full = false;
    // Copies the found slots into the table and tells the hook, so the page can show each change.
    const auto takeFound = [&] {
        TakeFoundSlots(table, search.Found());
        if (hooks.tableChanged)
            hooks.tableChanged(table);
    };
    const SmiRunEnd end = search.Run([&] {
        search.ProbeLinesAndMakers();
        search.CheckSlots(table);
        const bool unknown = search.ProbeUnknownMotors();
        const auto [missing, differ] = CompareWithFound(table, search);
        bool searchNew = false;
        const QString missingText
            = core::GetResString(447, { QStringLiteral("%1"), QString::number(missing) });
        // Four cases. No unknown motor and no difference gives information only. A difference with
        // nothing missing asks before searching. Missing motors are shown and then taken. An
        // unknown motor asks to search, unless twelve are confirmed.
        if (!unknown && !differ) {
            platformwidgets::MsgBox(core::GetResString(444), platformwidgets::vbInformation);
        } else if (!unknown && missing == 0) {
            searchNew = platformwidgets::MsgBox(core::GetResString(445) + QStringLiteral(". ")
                                + core::GetResString(488) + u'?',
                            platformwidgets::vbYesNo | platformwidgets::vbQuestion)
                == platformwidgets::vbYes;
            take = searchNew;
        } else if (!unknown) {
            platformwidgets::MsgBox(missingText, platformwidgets::vbInformation);
            take = true;
        } else {
            if (missing > 0)
                platformwidgets::MsgBox(missingText, platformwidgets::vbInformation);
            if (search.Confirmed() >= SmiMotorTable::kSlots) {
                platformwidgets::MsgBox(
                    core::GetResString(448, { QStringLiteral("%1"), QStringLiteral("12") }),
                    platformwidgets::vbCritical);
                take = true;
            } else {
                searchNew = platformwidgets::MsgBox(core::GetResString(449) + QStringLiteral(". ")
                                    + core::GetResString(488) + u'?',
                                platformwidgets::vbYesNo | platformwidgets::vbQuestion)
                    == platformwidgets::vbYes;
                take = searchNew;
            }
        }
        if (take)
            takeFound();
        if (searchNew) {
            // Each placed motor is taken into the table at once. False means no free slot was
            // left.
            full = !search.SearchNewMotors(stored, [&](int) { takeFound(); });
            if (full)
                platformwidgets::MsgBox(
                    core::GetResString(448, { QStringLiteral("%1"), QStringLiteral("12") }),
                    platformwidgets::vbCritical);
        }
        const QString lines = OverloadedLines(table);
        if (!lines.isEmpty())
            platformwidgets::MsgBox(
                core::GetResString(450,
                    { QStringLiteral("%1"), QStringLiteral("4"), QStringLiteral("%2"), lines }),
                platformwidgets::vbCritical);
    });
    // NoLine gets text 1416 when a line refused and 1330 otherwise, with the device's name.
    QStringList notes = search.Notes();
    if (end == SmiRunEnd::NoLine)
        notes.prepend(core::GetResString(
            search.LinesRefused() ? 1416 : 1330, { QStringLiteral("%1"), deviceName }));
    else if (end == SmiRunEnd::NoAnswer)
        notes.prepend(search.NoAnswerText());
    // On any end but Done, the failed hook gets the abort text, or the first note, which the
    // prepends above supply.
    if (end != SmiRunEnd::Done && hooks.failed)
        hooks.failed(end == SmiRunEnd::Aborted ? core::GetResString(453) : notes.first());
    if (!notes.isEmpty())
        platformwidgets::MsgBox(
            core::GetResString(1339) + u'\n' + notes.join(u'\n'), platformwidgets::vbExclamation);
    if (end == SmiRunEnd::Aborted)
        platformwidgets::MsgBox(core::GetResString(453), platformwidgets::vbCritical);
    // The exchange count is passed out only when a pointer was given.
    if (exchanges)
        *exchanges = search.Exchanges();
    return end;
}

} // namespace actuator
