#pragma once

#include <QString>
#include <stdexcept>

namespace lns {

// Every failure of the object server stand-in: an LNS error number and its description.
class LnsError : public std::runtime_error
{
public:
    LnsError(int number, const QString &description)
        : std::runtime_error(description.toStdString()), m_number(number), m_description(description)
    {
    }
    int number() const { return m_number; }
    QString description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

} // namespace lns
