#pragma once

#include <QString>
#include <stdexcept>

namespace lns {

// Every failure of the object server stand-in: an LNS error number and its description. A failure
// of the network database also names its cause in a few words (kDiskFull, or SQLite's own
// words), for what the user is shown; the description and the log hold the whole story.
class LnsError : public std::runtime_error
{
public:
    LnsError(int number, const QString &description, const QString &cause = {})
        : std::runtime_error(description.toStdString())
        , m_number(number)
        , m_description(description)
        , m_cause(cause)
    {
    }
    int number() const { return m_number; }
    QString description() const { return m_description; }
    QString cause() const { return m_cause; }

private:
    int m_number;
    QString m_description;
    QString m_cause;
};

// The cause of a network database that could not be written because its disk is full.
constexpr QLatin1String kDiskFull("disk full");

// The numbers this stand-in raises. Callers mostly only pass them on; tests tell the causes apart.
namespace Err {
enum : int {
    NotFound = 4001, // no item at that position or with that name
    InvalidValue = 4002, // a value text or argument the object cannot take
    NotOpen = 4003, // the server, the network or the object's network is closed
    AlreadyExists = 4004, // a name or key that is taken
    InvalidName = 4005, // a name that is empty or could change a file path
    NotSupported = 4006, // an operation the object does not offer
    InvalidFormat = 4007, // an unknown format name or one the object cannot be read in
    XifError = 4008, // a malformed device interface file
    Database = 4009, // the network database failed
    NoResponse = 4020, // the device did not answer (offline)
    Failed = 4021, // the transaction failed on the channel
    Timeout = 4022, // the answer came after the transaction timeout
    Corrupted = 4023, // the answer arrived damaged
    InvalidRequest = 4024, // the device refused a LonMark object request
};
} // namespace Err

} // namespace lns
