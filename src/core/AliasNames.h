#pragma once

#include <QList>
#include <QString>

namespace core {

// Alias names the host hands over with SendAliasNames: the object's LNS path and its alias.
struct AliasNameEntry
{
    QString objectName;
    QString aliasName;
};

QList<AliasNameEntry> &gAliasNames();

} // namespace core
