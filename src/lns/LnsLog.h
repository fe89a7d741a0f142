#pragma once

#include <QLoggingCategory>

namespace lns {

// The stand-in's own messages: failures of the network database and of its SQLite library as
// warnings; QT_LOGGING_RULES="vardek.lns.debug=true" adds what it found at start-up.
Q_DECLARE_LOGGING_CATEGORY(lcLns)

} // namespace lns
