#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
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

// How `lns-host` writes one command: `create` makes its instance first, `visible` shows the
// window (as `open` does), and each name goes as command 13 of class `classId`.
struct HostLineOptions
{
    bool create = true;
    bool visible = false;
    qint16 classId = 7;
};

// The lines `lns-host` writes for one command on `instance`, ids from 1: the network, Visible,
// then the names in one batch.
inline QByteArray HostCommandLines(qint64 instance, const QString &network,
    const QStringList &names, const HostLineOptions &options = {})
{
    const auto put = [&](const char *property, const QJsonValue &value) {
        return QJsonObject { { "op", "put" }, { "instance", instance }, { "property", property },
            { "value", value } };
    };
    QList<QJsonObject> lines;
    if (options.create)
        lines.append({ { "op", "create" } });
    lines.append(put("networkName", network));
    if (options.visible)
        lines.append(put("Visible", true));
    lines.append(put("batch", 1));
    for (const QString &name : names)
        lines.append({ { "op", "call" }, { "instance", instance }, { "method", "SendCommand" },
            { "args", QJsonArray { 13, options.classId, name } } });
    lines.append(put("batch", 0));
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        lines[i]["id"] = int(i + 1);
        bytes += QJsonDocument(lines[i]).toJson(QJsonDocument::Compact) + '\n';
    }
    return bytes;
}

// Every line read up to the reply of line `lastId`, waiting lines included; fewer when the
// replies stop.
inline QList<QJsonObject> ReadUpToReply(JsonLineClient &client, int lastId)
{
    QList<QJsonObject> read;
    for (;;) {
        const QJsonObject reply = client.ReadReply();
        if (reply.isEmpty())
            return read;
        read.append(reply);
        if (!reply.contains("waiting") && reply["id"] == lastId)
            return read;
    }
}

// Sends the lines and reads up to the reply of the last one.
inline QList<QJsonObject> Exchange(JsonLineClient &client, const QByteArray &lines)
{
    client.SendRaw(lines);
    return ReadUpToReply(client, int(lines.count('\n')));
}

// As `lns-host` runs the lines: one at a time, stopping at the first error. Every line read.
inline QList<QJsonObject> ExchangeUntilError(JsonLineClient &client, const QByteArray &lines)
{
    QList<QJsonObject> read;
    int id = 0;
    for (const QByteArray &line : lines.split('\n')) {
        if (line.isEmpty())
            continue;
        client.SendRaw(line + '\n');
        const QList<QJsonObject> replies = ReadUpToReply(client, ++id);
        read += replies;
        if (replies.isEmpty() || replies.last().contains("error"))
            break;
    }
    return read;
}
