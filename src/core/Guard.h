#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <utility>

namespace core {

// The window side's messages about failures that ended a handler.
Q_DECLARE_LOGGING_CATEGORY(lcUi)

// What a failure says to the user: the description of the object server's and the run time's
// errors, else the exception's own text; a failure of the network database names its cause
// (DatabaseFailureText).
QString FailureText(const std::exception &e);

// A failure of the network database in the user's language, with its cause ("disk full"); empty
// for any other failure. The log keeps the whole description.
QString DatabaseFailureText(const std::exception &e);

// Logs a failure that ended the work `where` names.
void LogFailure(const char *where, const std::exception &e);
// Logs, for debugging only, a failure that has a documented fallback (a lookup that finds
// nothing, an optional step): the work goes on without it.
void LogFallback(const char *where, const std::exception &e);

// The window side's one error policy. The work of a slot, event handler or entry runs inside
// Guarded at its boundary: a failure is logged, handed to `onFailure` with its text (which shows
// it and puts the window's state back), and ends there. True when the work ran to its end.
template <class Work, class OnFailure>
bool Guarded(const char *where, Work &&work, OnFailure &&onFailure)
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const std::exception &e) {
        LogFailure(where, e);
        std::forward<OnFailure>(onFailure)(FailureText(e));
        return false;
    }
}

} // namespace core
