#include "lns/LnsError.h"

namespace lns {

Q_LOGGING_CATEGORY(lcLns, "vardek.lns", QtWarningMsg)

} // namespace lns
