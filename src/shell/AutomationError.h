#pragma once

#include <QString>
#include <stdexcept>

namespace shell {

// An error raised to the host by the automation class: number, source (the plug-in name) and
// description. The automation socket sends the three fields back to the caller.
class AutomationError : public std::runtime_error
{
public:
    AutomationError(qint32 number, QString source, QString description)
        : std::runtime_error(description.toStdString())
        , m_number(number)
        , m_source(std::move(source))
        , m_description(std::move(description))
    {
    }

    qint32 number() const { return m_number; }
    QString source() const { return m_source; }
    QString description() const { return m_description; }

private:
    qint32 m_number;
    QString m_source;
    QString m_description;
};

} // namespace shell
