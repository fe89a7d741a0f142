/*
 * Defines the one program-wide list of alias name entries, empty at start.
 */
#include "shell/AliasNames.h"

QList<AliasNameEntry> gAliasNames;
