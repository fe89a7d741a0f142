#pragma once

#include "platformwidgets/Dialogs.h"
#include "shell/AutomationSocket.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace shell {

// The automation start serves the class LNSPlugInAPI on a local socket, one JSON object per line
// (UTF-8, ended by '\n') each way. Every request gets exactly one reply, in order.
//
// Requests ("id" is optional, any JSON value, and is echoed in the reply; null when absent):
//   {"id":1,"op":"create"}                                     -> {"id":1,"result":{"instance":1}}
//   {"id":2,"op":"release","instance":1}                       -> {"id":2,"result":null}
//   {"id":3,"op":"get","instance":1,"property":"Name"}         -> {"id":3,"result":"HELVOR ..."}
//   {"id":4,"op":"put","instance":1,"property":"Visible","value":true} -> {"id":4,"result":null}
//   {"id":5,"op":"call","instance":1,"method":"SendCommand","args":[13,7,"VARDEK 1"]}
//                                                              -> {"id":5,"result":null}
// Property and method names match without regard to case, as automation names do.
// Types: Boolean properties take true/false; Long and Integer take whole JSON numbers in their
// range; String takes a JSON string. No conversions between them.
// Methods: SendCommand(Long commandId, Integer objectClassId, String objectName) and
// SendAliasNames(String objectName, String aliasName).
// "Features" reads as an array of rows and a put replaces the whole list with such an array:
//   {"Schlüssel":"..","FeatureText":"..","Bild":0,"ausgewähltesBild":0,"Anzahl":1,
//    "Berechtigung":0,"relative":"..","ProfileName":".."}
// (a put may leave out members; they keep their defaults).
//
// Which installation the process serves, so that a host can make sure it reached its own plug-in,
// and whether its window is shown (only a shown window keeps what a host opens once the host's
// instances are released):
//   {"id":6,"op":"installation"}
//       -> {"id":6,"result":{"lonWorksPath":"..","registry":"..","windowShown":true}}
// It makes no instance, so asking it never ends a plug-in whose window is not shown.
//
// SendCommand, and a put of batch, answer what their processing of the queue opened, devices
// by name, LonMark objects as "device/object":
//   {"id":5,"result":{"opened":["VARDEK 1"]}}
// (empty when nothing new was opened: what was open already or still in a batch is not in it;
// entries refused fail the request). A host opens many objects with batch 1, one SendCommand per
// object and batch 0: the queue is processed once. Each instance's batch is its own: another
// connection's put of batch 0 never processes the commands this one collects.
//
// While a request waits for the user (the plug-in shows a notice or asks something), the server
// sends, before the reply, one line per dialog that opens:
//   {"id":5,"waiting":{"title":"..","prompt":".."}}
// (title and prompt each on one line; a window of its own tells the texts it shows as prompt).
// It is no reply: the reply follows once the user has answered, however long that takes, so a
// client waits on without a time-out after such a line. A request of another connection that
// waits behind it for its turn gets the same line, with its own id, as soon as it is queued.
// The same while the user's own dialog or long work runs the event loop (platform::UserLoop): the
// requests that arrive meanwhile wait until it is over, each told so with the dialog's title and
// prompt (or the plug-in's name and that it is busy), and are then served in order.
//
// Errors: {"id":..,"error":{"number":N,"source":"..","description":".."}}. The plug-in's own
// errors carry its numbers (20002 ...) and the plug-in name as source. Errors of the protocol
// carry kProtocolSource and one of the numbers below. Nothing a client sends stops the server or
// closes the connection; a line longer than kMaxLineBytes is answered and skipped.
//
// Requests are served one at a time for the whole process, in the order they arrive: a request
// may run the event loop (command processing pumps events, a notice waits for the user), and a
// second host call must not run inside it, nor inside a loop of the user's. Instances belong to the
// connection that created them; when it closes, they are released.
//
// The server keeps listening: when accepting a connection fails (the process is out of file
// descriptors, for example), the socket is closed; it is opened again as soon as that succeeds.
// Idle, it wakes only when something arrives.
// It starts to listen only where it can serve: a socket path longer than the system takes, or a
// descriptor limit that leaves too few for a host's connection and its network, is refused with
// the cause; the plug-in then ends with it and leaves the name to the next one.

inline constexpr qint32 kErrMalformed = 30001; // not JSON, or not a JSON object
inline constexpr qint32 kErrUnknownMember = 30002; // unknown op, request member, property, method
inline constexpr qint32 kErrWrongType = 30003; // a member or a value of the wrong type or range
inline constexpr qint32 kErrTooLong = 30004; // a line above kMaxLineBytes
inline constexpr qint32 kErrUnknownInstance = 30005; // not an instance of this connection
inline constexpr qint32 kErrInternal = 30006; // an unexpected failure inside the plug-in
inline constexpr qsizetype kMaxLineBytes = 64 * 1024;
inline const QString kProtocolSource = QStringLiteral("vardek-plugin automation socket");

// A protocol error thrown by an AutomationObject (wrong type, unknown property ...).
struct ProtocolError
{
    qint32 number;
    QString description;
};

// One automation instance as the socket drives it. Implementations throw ProtocolError or
// AutomationError.
class AutomationObject
{
public:
    virtual ~AutomationObject() = default;
    virtual QJsonValue Get(const QString &property) = 0;
    // The put's result (null for none).
    virtual QJsonValue Put(const QString &property, const QJsonValue &value) = 0;
    // The method's result (null for none).
    virtual QJsonValue Call(const QString &method, const QJsonArray &args) = 0;
};

// An instance of LNSPlugInAPI; destroying it releases the instance.
std::unique_ptr<AutomationObject> CreatePlugInObject();

class AutomationServer : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<AutomationObject>()>;

    explicit AutomationServer(Factory factory, QObject *parent = nullptr);
    ~AutomationServer() override;

    // Listens on name, reachable by this user only, and holds "<name>.lock" for as long as it
    // lives, so one process serves a name. A stale socket of a dead server is removed, never one
    // that answers: false when another server holds the name or answers there, the name is too
    // long for a socket, its folder is not this user's own (SocketFolderProblem; a missing one
    // is made), at the first listening fewer than kDescriptorsToServe descriptors can still be
    // opened, or listening fails (errorString()).
    bool Listen(const QString &name);
    QString errorString() const { return m_error; }

private:
    struct Connection
    {
        QByteArray buffer;
        bool skipping = false; // inside an over-long line, up to its '\n'
        bool closed = false; // disconnected while serving or held: dropped when that is over
        qint64 toldDialog = 0; // the last dialog its queued request was told to wait for (0 none,
                               // -1 the user's busy work)
    };
    struct OpenDialog
    {
        qint64 serial;
        QString title, prompt;
    };

    void OnNewConnection();
    void WatchTheListener();
    void KeepListening();
    void OnReadyRead(QLocalSocket *socket);
    void Serve();
    bool ServeLine(QLocalSocket *socket);
    void OnDisconnected(QLocalSocket *socket);
    void Drop(QLocalSocket *socket);
    // The reply to one request line; empty when it was sent already (release).
    QByteArray Handle(QLocalSocket *connection, const QByteArray &line);
    void Reply(QLocalSocket *socket, const QByteArray &line);
    // Tells each connection with a queued request, but `serving`, that it waits for the user.
    void TellQueued(QLocalSocket *serving);
    // Takes the dialog notices and the end of the user's loops, once.
    void WatchTheUser();

    Factory m_factory;
    QLocalServer *m_server;
    QTimer *m_watch; // tries again while listening again after a failed accept fails
    bool m_nameTaken = false; // another process serves the name now: no more tries
    QString m_name;
    QString m_error;
    qint64 m_nextInstance = 1;
    bool m_serving = false; // a request is being handled (it may run the event loop)
    QLocalSocket *m_servingConnection = nullptr;
    QJsonValue m_servingId;
    std::vector<OpenDialog> m_dialogs; // open dialogs, innermost last
    bool m_held = false; // lines or closed connections wait for the user's loop to end
    bool m_watching = false;
    platformwidgets::DialogNotifier m_previousNotifier;
    std::function<void()> m_previousHook;
    qint64 m_dialogSerial = 0;
    int m_lockFd = -1; // "<name>.lock", held while this server lives
    std::map<QLocalSocket *, Connection> m_connections;
    // instance number -> (owner, object)
    std::map<qint64, std::pair<QLocalSocket *, std::unique_ptr<AutomationObject>>> m_instances;
};

} // namespace shell
