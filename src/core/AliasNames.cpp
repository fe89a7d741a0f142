#include "core/AliasNames.h"

#include "core/Session.h"

QList<AliasNameEntry> &gAliasNames()
{
    return CurrentSession().aliasNames;
}
