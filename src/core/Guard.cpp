#include "core/Guard.h"

#include "lns/LnsError.h"
#include "platform/VbError.h"

namespace core {

Q_LOGGING_CATEGORY(lcUi, "vardek.ui")

QString FailureText(const std::exception &e)
{
    if (const auto *lns = dynamic_cast<const lns::LnsError *>(&e))
        return lns->description();
    if (const auto *vb = dynamic_cast<const platform::VbError *>(&e))
        return vb->description();
    return QString::fromLocal8Bit(e.what());
}

void LogFailure(const char *where, const std::exception &e)
{
    qCWarning(lcUi).noquote() << where << "failed:" << FailureText(e);
}

void LogFallback(const char *where, const std::exception &e)
{
    qCDebug(lcUi).noquote() << where << "not available:" << FailureText(e);
}

} // namespace core
