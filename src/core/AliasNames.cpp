#include "core/AliasNames.h"

QList<AliasNameEntry> gAliasNames;
