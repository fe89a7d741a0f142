#pragma once

#include "lns/Lns.h"

#include <QCoreApplication>
#include <QList>

// Networks of VARDEK devices, the start of every benchmark that talks to devices.

inline QString BenchXif()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/devices/VARDEK.xif");
}

inline QString BenchDeviceName(int number)
{
    return QStringLiteral("VARDEK %1").arg(number);
}

struct BenchNetwork
{
    std::shared_ptr<lns::Network> network;
    std::shared_ptr<lns::System> system;
    std::shared_ptr<lns::Subsystem> subsystem;
    QList<std::shared_ptr<lns::AppDevice>> devices;
};

// Opens the server and adds the network `name`, opened, with a subsystem of `devices` devices
// numbered from `first` on.
inline BenchNetwork OpenBenchNetwork(lns::ObjectServer &server, const QString &name = "Bench",
    int devices = 1, int first = 1, const QString &subsystem = "Sub")
{
    server.Open();
    BenchNetwork bench;
    bench.network = server.Networks()->Add(name);
    bench.network->Open();
    bench.system = bench.network->Systems()->Item(1);
    bench.subsystem = bench.system->Subsystems()->Add(subsystem);
    for (int i = first; i < first + devices; ++i)
        bench.devices.append(bench.subsystem->AppDevices()->Add(BenchDeviceName(i), BenchXif()));
    return bench;
}

// The same network made in one go and left closed, for a benchmark that opens it afresh.
inline void MakeBenchNetwork(
    const QString &name, int devices, int first = 1, const QString &subsystem = "Sub")
{
    lns::ObjectServer server;
    server.Open();
    server.Networks()->AddWhole(name, [&](lns::Network &network) {
        const auto sub = network.Systems()->Item(1)->Subsystems()->Add(subsystem);
        for (int i = first; i < first + devices; ++i)
            sub->AppDevices()->Add(BenchDeviceName(i), BenchXif());
    });
}

// The network "Bench" with the one device "VARDEK 1".
inline std::shared_ptr<lns::AppDevice> AddBenchDevice(lns::ObjectServer &server)
{
    return OpenBenchNetwork(server).devices.first();
}
