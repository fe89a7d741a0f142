/*
 * Turns exceptions into texts for the user and lines for the log. The object server's and the run
 * time's errors give their own description, any other exception its what() text read as local
 * 8-bit. A network database failure with a cause becomes a language text naming that cause.
 * Failures that end work are logged as warnings, fallbacks only as debug messages.
 */
#include "core/Guard.h"

#include "core/BaseRes.h"
#include "lns/LnsError.h"
#include "platform/VbError.h"

namespace core {

Q_LOGGING_CATEGORY(lcUi, "vardek.ui")

namespace {

constexpr int kTextDatabaseFailure = 1425;
constexpr int kTextDiskFull = 1426;

// The whole description, for the log.
QString Description(const std::exception &e)
{
    if (const auto *lns = dynamic_cast<const lns::LnsError *>(&e))
        return lns->description();
    if (const auto *vb = dynamic_cast<const platform::VbError *>(&e))
        return vb->description();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

QString DatabaseFailureText(const std::exception &e)
{
    const auto *lns = dynamic_cast<const lns::LnsError *>(&e);
    // Any other error, or a database error without a cause, gives an empty text, so FailureText
    // uses Description instead.
    if (!lns || lns->number() != lns::Err::Database || lns->cause().isEmpty())
        return {};
    const QString cause
        = lns->cause() == lns::kDiskFull ? GetResString(kTextDiskFull) : lns->cause();
    return GetResString(kTextDatabaseFailure, { QStringLiteral("%1"), cause });
}

QString FailureText(const std::exception &e)
{
    const QString database = DatabaseFailureText(e);
    return database.isEmpty() ? Description(e) : database;
}

void LogFailure(const char *where, const std::exception &e)
{
    qCWarning(lcUi).noquote() << where << "failed:" << Description(e);
}

void LogFallback(const char *where, const std::exception &e)
{
    qCDebug(lcUi).noquote() << where << "not available:" << Description(e);
}

} // namespace core
