/*
 * Gives the current session's alias name list by reference, shared by all callers.
 */
#include "core/AliasNames.h"

#include "core/Session.h"

namespace core {

QList<AliasNameEntry> &gAliasNames()
{
    return CurrentSession().aliasNames;
}

} // namespace core
