#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Sets an environment variable for the life of the object (e.g. to point the registry or the
// settings of one test at its own folder).
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QString &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// Collects qWarning/qCritical texts while it lives instead of printing them.
class WarningCapture
{
public:
    WarningCapture()
    {
        m_previous = qInstallMessageHandler(&WarningCapture::handle);
        s_current = this;
    }
    ~WarningCapture()
    {
        s_current = nullptr;
        qInstallMessageHandler(m_previous);
    }
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;

    const QStringList &messages() const { return m_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (s_current && type != QtDebugMsg && type != QtInfoMsg)
            s_current->m_messages.append(message);
    }

    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
    static inline WarningCapture *s_current = nullptr;
};
