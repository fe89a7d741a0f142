#pragma once

#include "lns/Lns.h"

#include <QCoreApplication>

// Opens the server and makes the network "Bench" with one VARDEK device, the start of every
// benchmark that talks to a device.
inline std::shared_ptr<lns::AppDevice> AddBenchDevice(lns::ObjectServer &server)
{
    server.Open();
    const auto network = server.Networks()->Add(QStringLiteral("Bench"));
    network->Open();
    const auto subsystem = network->Systems()->Item(1)->Subsystems()->Add(QStringLiteral("Sub"));
    return subsystem->AppDevices()->Add(QStringLiteral("VARDEK 1"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/devices/VARDEK.xif"));
}
