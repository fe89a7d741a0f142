/*
 * Builds run-time errors carrying a number and a description, passing the description on as the
 * std::runtime_error message as well.
 */
#include "platform/VbError.h"

namespace platform {

VbError::VbError(int number, const QString &description)
    : std::runtime_error(description.toStdString())
    , m_number(number)
    , m_description(description)
{
}

VbError VbError::TypeMismatch()
{
    return VbError(13, QStringLiteral("Type mismatch"));
}
VbError VbError::Overflow()
{
    return VbError(6, QStringLiteral("Overflow"));
}
VbError VbError::SubscriptOutOfRange()
{
    return VbError(9, QStringLiteral("Subscript out of range"));
}

} // namespace platform
