#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// A run-time error as the VB run time raises it: a number and a description.
// Procedures that "fail" with a conversion error, an overflow or a subscript error throw this.
class VbError : public std::runtime_error
{
public:
    VbError(int number, const QString &description);

    int number() const { return m_number; }
    QString description() const { return m_description; }

    // The runtime's standard errors.
    static VbError TypeMismatch(); // 13, a conversion error
    static VbError Overflow(); // 6
    static VbError SubscriptOutOfRange(); // 9

private:
    int m_number;
    QString m_description;
};

} // namespace platform
