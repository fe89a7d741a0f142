#pragma once

#include "core/BaseRes.h"
#include "lns/Lns.h"
#include "shell/TypeRecords.h"
#include "support/PlugInTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

inline const QString kIdentity = QStringLiteral("9FFFB20C0A1B0401\\22003\\Standard\\2\\1.0\\");

// Value2 of a type whose inputs 0 to used-1 are in use (name "In<j>", pictures j and j+1, kind
// j mod 17); the rest are present but not used.
inline QString InputEntries(int used = 24)
{
    QString text;
    for (int j = 0; j < 24; ++j)
        text += QStringLiteral("In%1\\%1\\%2\\%3\\%4\\")
                    .arg(j)
                    .arg(j + 1)
                    .arg(j % 17)
                    .arg(j < used ? 1 : 0);
    return text;
}

// Value3 likewise: state k has output kind k mod 3, back colour 1000 + k, white text k mod 2.
inline QString StateEntries(int used = 24)
{
    QString text;
    for (int k = 0; k < 24; ++k)
        text += QStringLiteral("St%1\\%1\\%2\\%3\\%4\\%5\\%6\\")
                    .arg(k)
                    .arg(k + 1)
                    .arg(k % 3)
                    .arg(1000 + k)
                    .arg(k % 2)
                    .arg(k < used ? 1 : 0);
    return text;
}

// A closed object server over a Db folder that holds only this test's networks.
class TypeRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearDbFolder();
        core::LoadLanguage();
        server = std::make_unique<lns::ObjectServer>();
    }
    void TearDown() override
    {
        server.reset();
        ClearDbFolder();
        shell::gTypeRecords() = { shell::ControllerTypeRecord {} };
    }

    static void ClearDbFolder()
    {
        QDir dir(lns::ObjectServer::DatabaseFolder());
        for (const QString &file : dir.entryList(QDir::Files))
            dir.remove(file);
    }

    // Creates a network whose system carries the given records (key, Value1, Value2, Value3);
    // the server is left as it was.
    void AddNetwork(const QString &name, const QList<QStringList> &records)
    {
        const bool wasOpen = server->IsOpen();
        if (!wasOpen)
            server->Open();
        const auto network = AddTestNetwork(*server, name, {});
        const auto extensions = network->Systems()->Item(1)->Extensions();
        for (const QStringList &r : records)
            AddExtension(extensions, r.value(0), r.value(1), r.value(2), r.value(3));
        network->Close();
        if (!wasOpen)
            server->Close();
    }

    std::unique_ptr<lns::ObjectServer> server;
};
