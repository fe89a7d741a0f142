/*
 * Defines lcLns; by default only its warnings and worse appear.
 */
#include "lns/LnsError.h"
#include "lns/LnsLog.h"

namespace lns {

Q_LOGGING_CATEGORY(lcLns, "vardek.lns", QtWarningMsg)

} // namespace lns
