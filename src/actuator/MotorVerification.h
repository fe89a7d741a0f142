#pragma once

#include "actuator/SmiMotorTable.h"
#include "actuator/SmiRequests.h"
#include "datapoints/ServiceExchange.h"

#include <QStringList>
#include <array>
#include <functional>

// The motor verification of the assignment page and its core, the SMI probes and the
// bit-by-bit search for motors without an address, which the motor search tool runs as well.
// Widget-free: the device is reached through a link, the user through platform message boxes.
namespace actuator {

// How a run reaches the device and the user.
struct SmiLink
{
    // One request (its 20 bytes) and its reply.
    std::function<datapoints::ServiceReply(const QByteArray &request)> exchange;
    // True when the user asked to stop (Esc); asked before every step that may take long.
    std::function<bool()> aborted;
    // Lets window events run.
    std::function<void()> pumpEvents;
    // Stores one slot of the device's table: a new motor before it is given the slot's address,
    // a free slot when it did not take it. So the stored table keeps step with the bus and an
    // interruption never leaves an addressed motor that no table knows. A text says why it could
    // not store, and ends the run (NoAnswer); unset: nothing is stored.
    std::function<QString(int slot, const SmiMotorSlot &content)> storeSlot;
    // The motors done, of the table's slots: each slot as its check ends (1 to kSlots), then
    // the slots taken as the search places new motors. Unset: not told.
    std::function<void(int done)> progress;
};

enum class SmiRunEnd {
    Done,
    NoLine, // no SMI line answered
    NoAnswer, // the device did not answer a request, also when it was sent again
    Aborted,
};

// The steps both tools run, each bounded. Every step throws internally to end the run; Run
// catches that and says how the run ended.
class SmiMotorSearch
{
public:
    explicit SmiMotorSearch(SmiLink link)
        : m_link(std::move(link))
    {
    }

    SmiRunEnd Run(const std::function<void()> &steps);

    // Line probe of lines 1 to 3 and the manufacturer probe of codes 1 to 15. Ends the run as
    // NoLine when no line answers.
    void ProbeLinesAndMakers();
    // Confirms every complete slot of `table` by its motor's ID and gives the motor its address
    // again; Found() holds the confirmed slots afterwards, all others empty.
    void CheckSlots(const SmiMotorTable &table);
    // True when a motor without an address answers on the answering lines.
    bool ProbeUnknownMotors();
    // Searches every answering manufacturer for motors without an address and places each in a
    // slot that is free both in Found() and in `stored` (the table before the run) and whose
    // number no motor of its line answers to yet, with the slot number as its SMI address; the
    // link stores the slot first. `placed` is told each slot. False when the table was full.
    bool SearchNewMotors(const SmiMotorTable &stored, const std::function<void(int slot)> &placed);

    int AnsweringLines() const { return m_lines; } // bit 0 line 1
    const SmiMotorTable &Found() const { return m_found; }
    int Confirmed() const { return m_confirmed; }
    // What was skipped and why, for the user.
    const QStringList &Notes() const { return m_notes; }
    // Why the device was taken as not answering (NoAnswer).
    const QString &NoAnswerText() const { return m_noAnswer; }
    // No line answered because the device refused the line probes.
    bool LinesRefused() const { return m_linesRefused; }
    int Exchanges() const { return m_exchanges; }

private:
    struct Stop
    {
        SmiRunEnd end;
    };

    void CheckAbort();
    void Progress(int done);
    void CheckSlot(const SmiMotorTable &table, int n);
    // The reply, read against the request's transaction byte.
    SmiReply Exchange(const QByteArray &request);
    // Sends the request built with a new transaction byte, and once more with another when the
    // status is not acknowledged.
    SmiReply SendTwice(const std::function<QByteArray(quint8 transaction)> &build, bool low);
    quint8 ProbeMask() const;
    bool InFound(int maker, const QString &id) const;
    // A slot free in Found() and `stored` whose address no motor of `line` answers to.
    int FreeSlot(const SmiMotorTable &stored, int line);
    void StoreSlot(int slot, const SmiMotorSlot &content);
    // Search of one manufacturer; false when the table is full.
    bool SearchMaker(
        int maker, const SmiMotorTable &stored, const std::function<void(int slot)> &placed);

    SmiLink m_link;
    int m_lines = 0;
    bool m_linesRefused = false;
    std::array<bool, 16> m_makers {};
    SmiMotorTable m_found;
    std::array<bool, SmiMotorTable::kSlots + 1> m_answered {}; // addresses held by unknown motors
    int m_confirmed = 0;
    QStringList m_notes;
    QString m_noAnswer;
    int m_exchanges = 0;
};

// What the page hands the verification and gets back.
struct VerificationHooks
{
    // Called after the table took the found state or a new motor.
    std::function<void(const SmiMotorTable &table)> tableChanged;
    // Called when the run did not finish, before its report, with what ended it.
    std::function<void(const QString &text)> failed {};
};

// The verification run of the assignment page: probes, slot check, unknown-motor probe, the
// report and its questions, the take, the search on request and the line-load check. `table`
// changes only when the found state is taken (an answer No keeps it as it was).
SmiRunEnd VerifyMotors(const SmiLink &link, const QString &deviceName, SmiMotorTable &table,
    const VerificationHooks &hooks, int *exchanges = nullptr);

// The table against what a run confirmed: the configured slots that did not answer, and whether
// any slot differs.
struct FoundComparison
{
    int missing = 0;
    bool differ = false;
};
FoundComparison CompareWithFound(const SmiMotorTable &table, const SmiMotorSearch &search);
// Takes the found slots over the table; a slot that stays used keeps its name.
void TakeFoundSlots(SmiMotorTable &table, const SmiMotorTable &found);

// Text 450's list of lines holding more than four motors ("1", "1, 3 " ...), empty when none.
QString OverloadedLines(const SmiMotorTable &table);

} // namespace actuator
