#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

// A client of the automation socket. With `sameThread` the server runs in this process, so the
// client pumps events while it waits instead of blocking.
class JsonLineClient
{
public:
    explicit JsonLineClient(bool sameThread)
        : m_sameThread(sameThread)
    {
    }

    bool Connect(const QString &name)
    {
        m_socket.connectToServer(name);
        if (m_sameThread) {
            Pump([&] { return m_socket.state() == QLocalSocket::ConnectedState; });
            return m_socket.state() == QLocalSocket::ConnectedState;
        }
        return m_socket.waitForConnected(5000);
    }

    void SendRaw(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }

    // The next reply line as an object; empty when none came in time.
    QJsonObject ReadReply()
    {
        if (m_sameThread)
            Pump([&] { return m_socket.canReadLine(); });
        else
            while (!m_socket.canReadLine() && m_socket.waitForReadyRead(30000)) { }
        if (!m_socket.canReadLine())
            return {};
        return QJsonDocument::fromJson(m_socket.readLine()).object();
    }

    QJsonObject Request(const QJsonObject &request)
    {
        SendRaw(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        return ReadReply();
    }

    QLocalSocket &socket() { return m_socket; }

private:
    template <typename Done> void Pump(Done done)
    {
        const QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    bool m_sameThread;
    QLocalSocket m_socket;
};

inline qint32 ErrorNumber(const QJsonObject &reply)
{
    return reply.value("error").toObject().value("number").toInt(-1);
}
