#pragma once

#include "JsonLineClient.h"
#include "mainwindow/fMain.h"
#include "platform/Settings.h"
#include "shell/AutomationServer.h"
#include "support/Harness.h"

#include <QTemporaryDir>
#include <optional>

// The plug-in serving an automation socket of its own in this process, for tests that speak to
// it as hosts do. No communication-failure notice interrupts them.
class ServedPlugInTest : public PlugInTest
{
protected:
    void SetUp() override
    {
        PlugInTest::SetUp();
        platform::SaveSetting(
            QStringLiteral("Optionen"), QStringLiteral("MsgIfCommFailure"), QStringLiteral("0"));
        ASSERT_TRUE(m_dir.isValid());
        m_server.emplace(shell::CreatePlugInObject);
        ASSERT_TRUE(m_server->Listen(m_name)) << m_server->errorString().toStdString();
    }

    void TearDown() override
    {
        if (mainwindow::LoadedMainWindow())
            mainwindow::LoadedMainWindow()->InitForms();
        m_server.reset();
        PlugInTest::TearDown();
    }

    QTemporaryDir m_dir;
    QString m_name = m_dir.filePath("socket");
    std::optional<shell::AutomationServer> m_server;
};
