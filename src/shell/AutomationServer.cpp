#include "shell/AutomationServer.h"

#include "core/IMainWindow.h"
#include "lns/Lns.h"
#include "platform/Registry.h"
#include "platform/RegularFile.h"
#include "platform/Timing.h"
#include "platform/VbError.h"
#include "platformwidgets/Dialogs.h"
#include "shell/AutomationError.h"
#include "shell/Features.h"
#include "shell/LNSPlugInAPI.h"
#include "shell/OpenedObjects.h"
#include "shell/RegistryRegistration.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

[[noreturn]] void WrongType(const QString &what, const char *expected)
{
    throw ProtocolError { kErrWrongType, QStringLiteral("%1 must be %2").arg(what, expected) };
}

bool ToBool(const QJsonValue &v, const QString &what)
{
    if (!v.isBool())
        WrongType(what, "true or false");
    return v.toBool();
}

qint64 ToWhole(const QJsonValue &v, const QString &what, qint64 lo, qint64 hi, const char *expected)
{
    const double d = v.toDouble();
    if (!v.isDouble() || d != std::trunc(d) || d < double(lo) || d > double(hi))
        WrongType(what, expected);
    return qint64(d);
}

qint32 ToLong(const QJsonValue &v, const QString &what)
{
    return qint32(ToWhole(v, what, INT32_MIN, INT32_MAX, "a whole number (Long)"));
}

qint16 ToInteger(const QJsonValue &v, const QString &what)
{
    return qint16(ToWhole(v, what, INT16_MIN, INT16_MAX, "a whole number (Integer)"));
}

QString ToText(const QJsonValue &v, const QString &what)
{
    if (!v.isString())
        WrongType(what, "a string");
    return v.toString();
}

QJsonArray FeaturesToJson(const CFeatures &features)
{
    QJsonArray rows;
    for (const CFeaturePtr &f : features) {
        rows.append(QJsonObject {
            { QStringLiteral("Schlüssel"), f->Key() },
            { "FeatureText", f->FeatureText() },
            { "Bild", f->Bild() },
            { QStringLiteral("ausgewähltesBild"), qint32(f->SelectedPicture()) },
            { "Anzahl", f->Anzahl() },
            { "Berechtigung", f->Berechtigung() },
            { "relative", f->relative() },
            { "ProfileName", f->ProfileName() },
        });
    }
    return rows;
}

// The whole list is checked before anything changes.
std::shared_ptr<CFeatures> FeaturesFromJson(const QJsonValue &value)
{
    if (!value.isArray())
        WrongType("Features", "an array of rows");
    static const QStringList known = { QStringLiteral("Schlüssel"), "FeatureText", "Bild",
        QStringLiteral("ausgewähltesBild"), "Anzahl", "Berechtigung", "relative", "ProfileName" };
    auto features = std::make_shared<CFeatures>();
    const QJsonArray rows = value.toArray();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString what = QStringLiteral("Features row %1").arg(i + 1);
        if (!rows[i].isObject())
            WrongType(what, "an object");
        const QJsonObject row = rows[i].toObject();
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (!known.contains(it.key()))
                throw ProtocolError { kErrUnknownMember,
                    QStringLiteral("%1: unknown member \"%2\"").arg(what, it.key()) };
        }
        auto text = [&](const QString &name) {
            return row.contains(name) ? ToText(row[name], what + ' ' + name) : QString();
        };
        auto number = [&](const QString &name) {
            return row.contains(name) ? ToInteger(row[name], what + ' ' + name) : qint16(0);
        };
        const CFeaturePtr f = features->Add(text(QStringLiteral("Schlüssel")), text("FeatureText"),
            number("Bild"), number(QStringLiteral("ausgewähltesBild")), number("Anzahl"),
            text("ProfileName"), text("relative"));
        f->SetBerechtigung(number("Berechtigung"));
    }
    return features;
}

// Runs a host call that may process the command queue; its result names what the processing
// opened (nothing when it opened nothing, also when the call fails).
template <class F> QJsonObject ReportOpened(F &&call)
{
    TakeNewlyOpened(); // what earlier work opened is not this call's
    try {
        call();
    } catch (...) {
        TakeNewlyOpened();
        throw;
    }
    return QJsonObject { { "opened", QJsonArray::fromStringList(TakeNewlyOpened()) } };
}

class PlugInObject : public AutomationObject
{
public:
    QJsonValue Get(const QString &property) override
    {
        const QString p = property.toLower();
        if (p == "features")
            return FeaturesToJson(*m_api.Features());
        if (p == "batch")
            return m_api.batch();
        if (p == "visible")
            return m_api.Visible();
        if (p == "networkname")
            return m_api.networkName();
        if (p == "networkinterfacename")
            return m_api.NetworkInterfaceName();
        if (p == "remote")
            return m_api.Remote();
        if (p == "height")
            return m_api.Height();
        if (p == "width")
            return m_api.Width();
        if (p == "left")
            return m_api.Left();
        if (p == "minimized")
            return m_api.Minimized();
        if (p == "manufacturerid")
            return m_api.ManufacturerID();
        if (p == "manufacturername")
            return m_api.ManufacturerName();
        if (p == "lcaversion")
            return m_api.LcaVersion();
        if (p == "version")
            return m_api.Version();
        if (p == "top")
            return m_api.Top();
        if (p == "name")
            return m_api.Name();
        throw UnknownProperty(property);
    }

    QJsonValue Put(const QString &property, const QJsonValue &v) override
    {
        const QString p = property.toLower();
        if (p == "batch")
            return ReportOpened([&] { m_api.Setbatch(ToLong(v, property)); });
        if (p == "features")
            m_api.SetFeatures(FeaturesFromJson(v));
        else if (p == "visible")
            m_api.SetVisible(ToBool(v, property));
        else if (p == "networkname")
            m_api.SetnetworkName(ToText(v, property));
        else if (p == "networkinterfacename")
            m_api.SetNetworkInterfaceName(ToText(v, property));
        else if (p == "remote")
            m_api.SetRemote(ToBool(v, property));
        else if (p == "height")
            m_api.SetHeight(ToLong(v, property));
        else if (p == "width")
            m_api.SetWidth(ToLong(v, property));
        else if (p == "left")
            m_api.SetLeft(ToLong(v, property));
        else if (p == "minimized")
            m_api.SetMinimized(ToBool(v, property));
        else if (p == "manufacturerid")
            m_api.SetManufacturerID(ToText(v, property));
        else if (p == "manufacturername")
            m_api.SetManufacturerName(ToText(v, property));
        else if (p == "lcaversion")
            m_api.SetLcaVersion(ToText(v, property));
        else if (p == "version")
            m_api.SetVersion(ToText(v, property));
        else if (p == "top")
            m_api.SetTop(ToLong(v, property));
        else if (p == "name")
            m_api.SetName(ToText(v, property));
        else
            throw UnknownProperty(property);
        return QJsonValue::Null;
    }

    QJsonValue Call(const QString &method, const QJsonArray &args) override
    {
        const QString m = method.toLower();
        auto expect = [&](qsizetype count) {
            if (args.size() != count)
                throw ProtocolError { kErrWrongType,
                    QStringLiteral("%1 takes %2 arguments").arg(method).arg(count) };
        };
        if (m == "sendcommand") {
            expect(3);
            const qint32 command = ToLong(args[0], "commandId");
            const qint16 classId = ToInteger(args[1], "objectClassId");
            const QString name = ToText(args[2], "objectName");
            return ReportOpened([&] { m_api.SendCommand(command, classId, name); });
        }
        if (m == "sendaliasnames") {
            expect(2);
            m_api.SendAliasNames(ToText(args[0], "objectName"), ToText(args[1], "aliasName"));
            return QJsonValue::Null;
        }
        throw ProtocolError { kErrUnknownMember,
            QStringLiteral("unknown method \"%1\"").arg(method) };
    }

private:
    static ProtocolError UnknownProperty(const QString &property)
    {
        return { kErrUnknownMember, QStringLiteral("unknown property \"%1\"").arg(property) };
    }

    LNSPlugInAPI m_api;
};

QByteArray ErrorLine(
    const QJsonValue &id, qint32 number, const QString &source, const QString &description)
{
    const QJsonObject error { { "number", number }, { "source", source },
        { "description", description } };
    return QJsonDocument(QJsonObject { { "id", id }, { "error", error } })
        .toJson(QJsonDocument::Compact);
}

QByteArray TooLong()
{
    return ErrorLine(QJsonValue::Null, kErrTooLong, kProtocolSource,
        QStringLiteral("request longer than %1 bytes").arg(kMaxLineBytes));
}

QByteArray ResultLine(const QJsonValue &id, const QJsonValue &result)
{
    return QJsonDocument(QJsonObject { { "id", id }, { "result", result } })
        .toJson(QJsonDocument::Compact);
}

// Title and prompt each on one line: a host prints the waiting line as one.
QByteArray WaitingLine(const QJsonValue &id, const QString &title, const QString &prompt)
{
    return QJsonDocument(QJsonObject { { "id", id },
                             { "waiting",
                                 QJsonObject { { "title", title.simplified() },
                                     { "prompt", prompt.simplified() } } } })
        .toJson(QJsonDocument::Compact);
}

// How many more descriptors the process may open, counted up to `enough`.
int FreeDescriptors(int enough)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return enough;
    int free = 0;
    for (rlim_t fd = 0; fd < limit.rlim_cur && free < enough; ++fd) {
        if (::fcntl(int(fd), F_GETFD) == -1 && errno == EBADF)
            ++free;
    }
    return free;
}

// The id of a request line as its reply will carry it.
QJsonValue RequestId(const QByteArray &line)
{
    const QJsonValue id = QJsonDocument::fromJson(line).object().value("id");
    return id.isUndefined() ? QJsonValue() : id;
}

} // namespace

std::unique_ptr<AutomationObject> CreatePlugInObject()
{
    return std::make_unique<PlugInObject>();
}

AutomationServer::AutomationServer(Factory factory, QObject *parent)
    : QObject(parent)
    , m_factory(std::move(factory))
    , m_server(new QLocalServer(this))
    , m_watch(new QTimer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &AutomationServer::OnNewConnection);
    // Tries again while listening again fails.
    m_watch->setInterval(250);
    m_watch->setSingleShot(true);
    connect(m_watch, &QTimer::timeout, this, &AutomationServer::KeepListening);
}

AutomationServer::~AutomationServer()
{
    // Instances go before the connections they belong to; closing sockets report nothing more.
    for (const auto &[socket, connection] : m_connections)
        socket->disconnect(this);
    m_instances.clear();
    m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    if (m_watching) {
        platformwidgets::SetDialogNotifier(std::move(m_previousNotifier));
        platform::SetUserLoopsEndedHook(std::move(m_previousHook));
    }
}

bool AutomationServer::Listen(const QString &name)
{
    const QString taken = QStringLiteral("another plug-in process already serves %1").arg(name);
    m_error = SocketPathProblem(name);
    if (m_error.isEmpty())
        m_error = SocketFolderProblem(name, true);
    if (!m_error.isEmpty())
        return false;
    // Started with too few, it would take every host's connection and serve none of them. Only
    // the first listening counts them: after a failed accept, which means none was free, the
    // socket is opened again unchecked, as soon as listen() itself succeeds.
    if (const int free
        = m_name.isEmpty() ? FreeDescriptors(kDescriptorsToServe) : kDescriptorsToServe;
        free < kDescriptorsToServe) {
        rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        m_error = QStringLiteral("cannot serve %1: the process may have %2 files open (ulimit -n) "
                                 "and only %3 more are free; serving a host takes %4")
                      .arg(name)
                      .arg(qulonglong(limit.rlim_cur))
                      .arg(free)
                      .arg(kDescriptorsToServe);
        return false;
    }
    // The lock goes with the process however it ends, so a socket file left without its lock
    // holder is stale. Two processes starting at once cannot both take the name.
    if (m_lockFd < 0) {
        const QByteArray lockPath = QFile::encodeName(name + QStringLiteral(".lock"));
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_error
                = QStringLiteral("cannot open %1: %2")
                      .arg(QFile::decodeName(lockPath), QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            m_error = taken;
            return false;
        }
        m_lockFd = fd;
    }
    // A server that answers is never replaced, whether it holds the lock or not.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(1000)) {
        m_error = taken;
        m_nameTaken = true;
        return false;
    }
    QLocalServer::removeServer(name);
    // A stale socket, file or pipe in the name's place is gone now; a folder stays, and listen()
    // would only give the system's number for it.
    struct stat left = {};
    if (::lstat(QFile::encodeName(name).constData(), &left) == 0 && !S_ISSOCK(left.st_mode)) {
        m_error = QStringLiteral("cannot serve %1: it is %2, not a socket")
                      .arg(name, platform::FileKind(left.st_mode));
        return false;
    }
    if (!m_server->listen(name)) {
        m_error = m_server->errorString();
        return false;
    }
    m_name = name;
    WatchTheListener();
    WatchTheUser();
    return true;
}

void AutomationServer::WatchTheListener()
{
    // A failed accept (the process is out of descriptors) closes the listening socket without a
    // signal; the socket's notifier goes with it, and that is the sign to listen again. So an
    // idle server wakes only when something arrives.
    const auto notifiers = m_server->findChildren<QSocketNotifier *>(Qt::FindDirectChildrenOnly);
    for (QSocketNotifier *notifier : notifiers)
        connect(notifier, &QObject::destroyed, this, &AutomationServer::KeepListening,
            Qt::QueuedConnection);
    if (notifiers.isEmpty()) { // a Qt that listens otherwise: look now and then
        m_watch->setSingleShot(false);
        m_watch->start();
    }
}

void AutomationServer::WatchTheUser()
{
    if (m_watching)
        return;
    m_watching = true;
    // Every dialog, the host's or the user's: the host hears of each one its lines wait for.
    m_previousNotifier = platformwidgets::SetDialogNotifier(
        [this](const QString &title, const QString &prompt, bool open) {
            if (!open) {
                if (!m_dialogs.empty())
                    m_dialogs.pop_back();
                return;
            }
            m_dialogs.push_back({ ++m_dialogSerial, title, prompt });
            if (m_servingConnection)
                Reply(m_servingConnection, WaitingLine(m_servingId, title, prompt));
            TellQueued(m_servingConnection);
        });
    // Held lines are served once the user's loop is over, from the event loop it returned to.
    m_previousHook = platform::SetUserLoopsEndedHook([this] {
        if (std::exchange(m_held, false))
            QMetaObject::invokeMethod(this, &AutomationServer::Serve, Qt::QueuedConnection);
    });
}

void AutomationServer::KeepListening()
{
    if (m_server->isListening())
        return;
    // Until it works; it stops when another process took the name meanwhile.
    if (Listen(m_name))
        qWarning("Automation socket %s: listening again", qPrintable(m_name));
    else if (!m_nameTaken)
        m_watch->start();
}

void AutomationServer::OnNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        m_connections[socket] = {};
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(
            socket, &QLocalSocket::disconnected, this, [this, socket] { OnDisconnected(socket); });
    }
}

void AutomationServer::OnReadyRead(QLocalSocket *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    found->second.buffer += socket->readAll();
    Serve();
}

void AutomationServer::TellQueued(QLocalSocket *serving)
{
    // Without a dialog, the user's long work pumps events: the host reads what the window says
    // of it.
    OpenDialog working { -1, {}, core::Window().StatusBarText(1) };
    if (working.prompt.trimmed().isEmpty())
        working.prompt = QStringLiteral("busy with work the user started; the request follows");
    OpenDialog dialog = m_dialogs.empty() ? working : m_dialogs.back();
    if (dialog.title.isEmpty())
        dialog.title = core::PlugInName();
    for (auto &[socket, connection] : m_connections) {
        const qsizetype end = connection.buffer.indexOf('\n');
        // Busy work is told once per line; each dialog is told.
        if (socket == serving || connection.closed || connection.skipping || end < 0
            || connection.toldDialog == dialog.serial
            || (dialog.serial < 0 && connection.toldDialog != 0))
            continue;
        connection.toldDialog = dialog.serial;
        Reply(socket,
            WaitingLine(RequestId(connection.buffer.left(end)), dialog.title, dialog.prompt));
    }
}

void AutomationServer::Serve()
{
    // Lines that arrive while a request runs the event loop wait for their turn; queued behind a
    // request that waits for the user, they wait as long.
    if (m_serving) {
        if (!m_dialogs.empty())
            TellQueued(m_servingConnection);
        return;
    }
    // The user's dialog or long work runs the event loop: a host command served now could
    // delete what it returns to. The lines wait until it is over.
    if (platform::UserLoopRunning()) {
        m_held = true;
        TellQueued(nullptr);
        return;
    }
    m_serving = true;
    for (bool served = true; served;) {
        served = false;
        if (platform::UserLoopRunning()) { // a request left the user's work running
            m_held = true;
            break;
        }
        std::vector<QLocalSocket *> sockets;
        for (const auto &[socket, connection] : m_connections)
            sockets.push_back(socket);
        for (QLocalSocket *socket : sockets) {
            const auto found = m_connections.find(socket);
            if (found != m_connections.end() && !found->second.closed && ServeLine(socket))
                served = true;
        }
    }
    m_serving = false;
    std::vector<QLocalSocket *> closed;
    for (const auto &[socket, connection] : m_connections) {
        if (connection.closed)
            closed.push_back(socket);
    }
    for (QLocalSocket *socket : closed)
        Drop(socket);
}

bool AutomationServer::ServeLine(QLocalSocket *socket)
{
    Connection &c = m_connections.at(socket);
    const qsizetype end = c.buffer.indexOf('\n');
    if (end < 0) {
        if (!c.skipping && c.buffer.size() > kMaxLineBytes) {
            c.skipping = true;
            Reply(socket, TooLong());
        }
        if (c.skipping)
            c.buffer.clear();
        return false;
    }
    const QByteArray line = c.buffer.left(end);
    c.buffer.remove(0, end + 1);
    c.toldDialog = 0; // the next line is told again
    if (c.skipping) {
        c.skipping = false;
    } else if (line.size() > kMaxLineBytes) {
        Reply(socket, TooLong());
    } else if (!line.trimmed().isEmpty()) {
        const QByteArray reply = Handle(socket, line);
        if (!reply.isEmpty())
            Reply(socket, reply);
    }
    return true;
}

void AutomationServer::OnDisconnected(QLocalSocket *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    found->second.closed = true;
    // Its instances go once nothing runs the event loop: a release may close windows.
    Serve();
}

void AutomationServer::Drop(QLocalSocket *socket)
{
    // A client that goes away releases what it created, as its references would be dropped.
    std::vector<std::unique_ptr<AutomationObject>> released;
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        if (it->second.first == socket) {
            released.push_back(std::move(it->second.second));
            it = m_instances.erase(it);
        } else {
            ++it;
        }
    }
    m_connections.erase(socket);
    socket->deleteLater();
    released.clear();
}

void AutomationServer::Reply(QLocalSocket *socket, const QByteArray &line)
{
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    socket->write(line + '\n');
    socket->flush();
}

QByteArray AutomationServer::Handle(QLocalSocket *connection, const QByteArray &line)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return ErrorLine(QJsonValue::Null, kErrMalformed, kProtocolSource,
            parseError.error != QJsonParseError::NoError
                ? QStringLiteral("not JSON: %1").arg(parseError.errorString())
                : QStringLiteral("a request must be a JSON object"));
    const QJsonObject request = doc.object();
    const QJsonValue id = request.value("id").isUndefined() ? QJsonValue() : request.value("id");
    // The host learns why its call takes long, as soon as a dialog waits for the user; so do
    // the clients whose requests wait behind it.
    m_servingConnection = connection;
    m_servingId = id;
    struct Done
    {
        AutomationServer *server;
        ~Done() { server->m_servingConnection = nullptr; }
    } done { this };

    try {
        const QJsonValue opValue = request.value("op");
        if (!opValue.isString())
            WrongType("op", "a string");
        const QString op = opValue.toString();
        static const std::map<QString, QStringList> members = {
            { "create", {} },
            { "installation", {} },
            { "release", { "instance" } },
            { "get", { "instance", "property" } },
            { "put", { "instance", "property", "value" } },
            { "call", { "instance", "method", "args" } },
        };
        const auto known = members.find(op);
        if (known == members.end())
            throw ProtocolError { kErrUnknownMember, QStringLiteral("unknown op \"%1\"").arg(op) };
        for (auto it = request.begin(); it != request.end(); ++it) {
            if (it.key() != "id" && it.key() != "op" && !known->second.contains(it.key()))
                throw ProtocolError { kErrUnknownMember,
                    QStringLiteral("unknown member \"%1\" in %2").arg(it.key(), op) };
        }
        for (const QString &member : known->second) {
            if (!request.contains(member))
                throw ProtocolError { kErrWrongType,
                    QStringLiteral("%1 needs the member \"%2\"").arg(op, member) };
        }

        if (op == "installation")
            return ResultLine(id,
                QJsonObject { { "lonWorksPath", platform::LonWorksPath() },
                    { "registry", platform::Registry::filePath() },
                    { "windowShown", WindowShown() } });
        if (op == "create") {
            // The number is taken only once the instance exists.
            std::unique_ptr<AutomationObject> object = m_factory();
            const qint64 number = m_nextInstance++;
            m_instances[number] = { connection, std::move(object) };
            return ResultLine(id, QJsonObject { { "instance", number } });
        }

        const qint64 number
            = ToWhole(request.value("instance"), "instance", 1, INT32_MAX, "an instance number");
        const auto instance = m_instances.find(number);
        if (instance == m_instances.end() || instance->second.first != connection)
            throw ProtocolError { kErrUnknownInstance,
                QStringLiteral("no instance %1 on this connection").arg(number) };
        // Keep the object alive while it works, even if the connection goes meanwhile.
        AutomationObject *object = instance->second.second.get();

        if (op == "release") {
            std::unique_ptr<AutomationObject> released = std::move(instance->second.second);
            m_instances.erase(instance);
            // The release may end the process: the answer leaves first.
            Reply(connection, ResultLine(id, QJsonValue::Null));
            released.reset();
            return {};
        }
        if (op == "get")
            return ResultLine(id, object->Get(ToText(request.value("property"), "property")));
        if (op == "put") {
            return ResultLine(id,
                object->Put(ToText(request.value("property"), "property"), request.value("value")));
        }
        const QJsonValue args = request.value("args");
        if (!args.isArray())
            WrongType("args", "an array");
        return ResultLine(
            id, object->Call(ToText(request.value("method"), "method"), args.toArray()));
    } catch (const ProtocolError &e) {
        return ErrorLine(id, e.number, kProtocolSource, e.description);
    } catch (const AutomationError &e) {
        return ErrorLine(id, e.number(), e.source(), e.description());
    } catch (const platform::VbError &e) {
        return ErrorLine(id, e.number(), core::PlugInName(), e.description());
    } catch (const std::exception &e) {
        return ErrorLine(id, kErrInternal, core::PlugInName(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return ErrorLine(
            id, kErrInternal, core::PlugInName(), QStringLiteral("unexpected failure"));
    }
}

} // namespace shell
