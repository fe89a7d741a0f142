#pragma once

// Internal: what the objects of one open network share.

#include "lns/LnsError.h"
#include "lns/NetworkDb.h"

#include <QPointer>
#include <memory>

namespace lns {

class ObjectServer;

struct NetworkContext
{
    QPointer<ObjectServer> server;
    std::unique_ptr<NetworkDb> db; // reset when the network closes
    QString networkName;

    NetworkDb &Db() const
    {
        if (!db)
            throw LnsError(
                Err::NotOpen, QStringLiteral("The network \"%1\" is not open").arg(networkName));
        return *db;
    }
    ObjectServer &Server() const;
};
using ContextPtr = std::shared_ptr<NetworkContext>;

// The device an interface object belongs to.
struct DeviceRef
{
    ContextPtr ctx;
    qint32 handle = 0;
    QString name;
};
using DeviceRefPtr = std::shared_ptr<const DeviceRef>;

} // namespace lns
