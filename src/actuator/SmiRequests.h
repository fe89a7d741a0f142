#pragma once

#include "datapoints/ServiceExchange.h"

#include <QString>

// The SMI requests the device passes to the motors on its three SMI lines, as 40 hex digits
// (20 bytes), and the tests of their replies. Widget-free.
namespace actuator {

constexpr int kSmiRequestDigits = 40;

// "11", "22", "44" for line 1, 2, 3; "" for any other line.
QString SmiLineMask(int line);
// The mask of the lines whose bits are set in `lines` (bit 0 line 1): "00", "11", "33", "77" ...
QString CombinedLineMask(int lines);
// One hex digit for 0 to 15 (more for larger values: callers keep to 0 to 15).
QString NibbleHex(int value);
// The pieces joined and brought to exactly 40 digits (zeros added, or cut).
QString FrameSmiRequest(const QString &pieces);

// One request (40 hex digits) on the service NV pair of the device that holds `object`.
ServiceReply ExchangeSmiRequest(const LonMarkObjectPtr &object, const QString &request);
// Lets window events run, then tells whether Esc went down since the last call: the motor tools'
// way to be stopped.
bool EscapePressed();

enum class JogDirection { Stop = 0, Up = 1, Down = 2 };

QString MotorInformationRequest(int line, int address);
// The motor information request with a transaction byte of the search: refused when no motor of
// the line answers to the address.
QString AddressQueryRequest(const QString &sequence, int line, int address);
QString MotorJogRequest(int line, int slotNumber, JogDirection direction);
QString LineProbeRequest(const QString &sequence, int line);
QString ManufacturerProbeRequest(const QString &sequence, const QString &mask, int maker);
// The motor check, the search step and (with ID 80000000) the unknown-motor probe.
QString IdComparisonRequest(
    const QString &sequence, const QString &mask, int maker, const QString &motorId);
QString UnknownMotorProbeRequest(const QString &sequence, const QString &mask, int maker);
QString AddressAssignmentRequest(
    const QString &sequence, const QString &mask, int maker, const QString &motorId, int address);

// Reply tests on the reply's hex text, positions counted in digits from 1. A field that is not
// there or not hex fails both tests.
QString SmiReplyField(const QString &reply, int position);
bool SmiReplyRefused(const QString &reply); // digits 5-6 "FE"
bool SmiStatusOk(const QString &reply); // digits 7-8 have the bits 10h and 08h
bool SmiFieldClean(const QString &reply, int position); // neither bit 10h nor 08h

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
    quint32 m_bits = 0x80000000u;
    int m_position = 0;
};

// The findings of a motor information reply, as the message shows them after the slot number:
// text 458 when the motor refused or answered nothing of use.
QString MotorInformationFindings(const QString &reply);

} // namespace actuator
