/*
 * Prepares a LonWorks folder and host for plug-in registration tests, and gives the helpers those
 * tests share. SetUp empties the Import and database folders, copies the converter into bin and
 * holds a tree rebuild until TearDown. A test builds networks with MakeNetwork, opens one with
 * OpenNetwork, then calls Register. It compares Snapshot, which reads every component application
 * through a separate object server, with lines from OwnEntry or OwnEntries.
 */
#pragma once

#include "../../support/TestEnv.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "lns/Lns.h"
#include "lns/XfbFile.h"
#include "mainwindow/fMain.h"
#include "platform/Registry.h"
#include "platformwidgets/Dialogs.h"
#include "shell/CommandProcessing.h"
#include "shell/LNSPlugInAPI.h"
#include "shell/LnsRegistration.h"
#include "shell/OpenedObjects.h"
#include "shell/RegistryRegistration.h"
#include "support/Harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Lines as one text, so that a failing comparison reads well.
inline std::string Text(const QStringList &lines)
{
    // Joining with newlines makes gtest print one entry per line when a comparison fails.
    return lines.join(u'\n').toStdString();
}

// A LonWorks folder with the converter in bin/, an empty Import/ and no networks; a host class
// instance whose hooks count instead of ending the process.
class RegistrationTest : public PlugInTest
{
protected:
    static QString LonWorks() { return platform::LonWorksPath(); }
    static QString ImportFolder() { return QDir(LonWorks()).filePath("Import"); }
    static QString DbFolder() { return lns::ObjectServer::DatabaseFolder(); }
    static QString Tool() { return QDir(LonWorks()).filePath("bin/XIF32BIN"); }
    static QString DeviceXif() { return VardekXifPath(); }

    void SetUp() override
    {
        PlugInTest::SetUp();
        core::LoadLanguage();
        for (const QString &folder : { ImportFolder(), DbFolder() }) {
            // Removing and then recreating leaves the folder empty, whether or not it existed
            // before.
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        // QFile::copy does not overwrite, so any earlier converter is deleted first.
        QFile::remove(Tool());
        ASSERT_TRUE(QFile::copy(QStringLiteral(XIF32BIN_PATH), Tool()));
        // Holds a ScopedTreeRebuild, given a callback that does nothing, for the whole test.
        m_tree.emplace([] {});
    }

    void TearDown() override
    {
        PlugInTest::TearDown();
        // Released only after the base class's teardown has run.
        m_tree.reset();
    }

    // A closed network; with a device when `withDevice` (which brings the template "VARDEK").
    static void MakeNetwork(const QString &name, bool withDevice)
    {
        // With a device, there is one subsystem "Sub" holding "VARDEK 1"; otherwise the network
        // has no subsystems.
        BuildNetwork(name,
            withDevice ? QList<TestSubsystem> { { "Sub", { "VARDEK 1" } } }
                       : QList<TestSubsystem> {});
    }

    // Runs `change` on the first system of a network through a server of its own.
    template <class F> static void WithSystem(const QString &network, F &&change)
    {
        // A server of its own lets this read or change a closed network apart from the plug-in's
        // API.
        lns::ObjectServer server;
        server.Open();
        const auto net = server.Networks()->Item(network);
        net->Open();
        change(*net->Systems()->Item(1));
        net->Close();
    }

    // Every template and component application of a network, one line each, in order.
    static QStringList Snapshot(const QString &network)
    {
        QStringList lines;
        // Each line has nine fields split by " | ": owner, name, ProgId, object class, command,
        // device type, version, manufacturer id and IsDefault.
        const auto list = [&](const QString &owner, const lns::ComponentAppCollection &apps) {
            for (const auto &a : apps)
                lines << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9")
                             .arg(owner, a->Name(), a->ProgId())
                             .arg(a->ObjectClass())
                             .arg(a->Command())
                             .arg(a->DeviceType(), a->Version(), a->ManufacturerId())
                             .arg(a->IsDefault());
        };
        // Order: the system's own applications first, then each template's line and its
        // applications, then those of each of its LonMark objects, owned as "template/object".
        WithSystem(network, [&](lns::System &system) {
            list("system", *system.componentApps());
            const auto templates = system.TemplateLibrary()->deviceTemplates();
            for (const auto &t : *templates) {
                lines << "template " + t->Name() + " " + t->ProgramId();
                list(t->Name(), *t->componentApps());
                const auto objects = t->Interface()->lonmarkObjects();
                for (const auto &o : *objects)
                    list(t->Name() + "/" + o->Name(), *o->componentApps());
            }
        });
        return lines;
    }

    // The plug-in's entry as registration writes it.
    static QString OwnEntry(const QString &owner, int objectClass, const QString &name = {})
    {
        // For example, OwnEntry("VARDEK", 7) gives "VARDEK | VDK - Controller QTV52804 |
        // QTV52804.LNSPlugInAPI | 7 | 13 | VDK - Controller | 1.0 | 1048498 | 0".
        return QStringLiteral(
            "%1 | %2 | QTV52804.LNSPlugInAPI | %3 | 13 | VDK - Controller | 1.0 | "
            "1048498 | 0")
            .arg(owner, name.isEmpty() ? QStringLiteral("VDK - Controller QTV52804") : name)
            .arg(objectClass);
    }

    // The 19 entries of a complete registration in the template `templateName`.
    static QStringList OwnEntries(const QString &templateName)
    {
        // That is one template entry with class 7, plus 3 blocks × 6 indexes with class 28, which
        // makes 19. Owners such as "VARDEK/BlindsSwitch[0]" match the form Snapshot uses for
        // objects.
        QStringList entries { OwnEntry(templateName, 7) };
        for (const char *block : { "BlindsSwitch", "BlindsController", "BlindsActrSMI" })
            for (int i = 0; i < 6; ++i)
                entries << OwnEntry(
                    QStringLiteral("%1/%2[%3]").arg(templateName, block).arg(i), 28);
        return entries;
    }

    static QStringList Matching(const QStringList &lines, const QString &text)
    {
        // Keeps the lines that contain the text anywhere, case-sensitively.
        return lines.filter(text);
    }

    void OpenNetwork(const QString &name)
    {
        // Each call replaces any API built earlier; Register needs this call first.
        api = std::make_unique<shell::LNSPlugInAPI>();
        api->SetnetworkName(name);
    }

    void Register() { api->SendCommand(50, 0, QStringLiteral("register")); }

    static void CopyXif(const QString &target, bool withXfb)
    {
        QDir().mkpath(QFileInfo(target).path());
        // An ASSERT in a helper returns only from the helper, so the calling test goes on unless
        // it checks for fatal failures.
        ASSERT_TRUE(QFile::copy(DeviceXif(), target));
        if (withXfb) {
            QFile xif(DeviceXif());
            ASSERT_TRUE(xif.open(QIODevice::ReadOnly));
            // The XFB path swaps the last three characters of the target, so "dev.XIF" becomes
            // "dev.XFB".
            QFile xfb(target.left(target.size() - 3) + "XFB");
            ASSERT_TRUE(xfb.open(QIODevice::WriteOnly));
            xfb.write(lns::xfb::Make(xif.readAll(), target));
        }
    }

private:
    // Optional, so TearDown can end the rebuild at a chosen point.
    std::optional<ScopedTreeRebuild> m_tree;
};
