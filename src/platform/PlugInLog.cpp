#include "platform/PlugInLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString SystemError(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// Makes `folder` and the folders it lacks above it, each 0700 whatever the umask; a folder that
// is already there keeps its mode. False with `error` naming the folder that could not be made.
bool MakeFolders(const QString &folder, QString &error)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    const QString parent = QFileInfo(folder).path();
    if (parent != folder && !MakeFolders(parent, error))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0) {
        const int cause = errno;
        // Another process may have made it meanwhile.
        if (cause == EEXIST && ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            return true;
        error = QStringLiteral("cannot make the folder %1: %2").arg(folder, SystemError(cause));
        return false;
    }
    ::chmod(path.constData(), 0700); // a umask may take the owner's own bits
    return true;
}

bool SameFile(const struct stat &a, const QString &path)
{
    struct stat b = {};
    return ::stat(QFile::encodeName(path).constData(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

constexpr int kNotAFile = -2;

// -1 with errno, or kNotAFile for something in the log's place that is no regular file. Opened
// without waiting: a FIFO there would hold the opening until something reads it.
int OpenLog(const QString &path)
{
    const int log = ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0600);
    if (log < 0)
        return errno == ENXIO ? kNotAFile : -1; // a FIFO nobody reads, or a socket
    struct stat info = {};
    if (::fstat(log, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(log);
        return kNotAFile;
    }
    ::fcntl(log, F_SETFL, ::fcntl(log, F_GETFL) & ~O_NONBLOCK);
    return log;
}

QtMessageHandler g_previous = nullptr;

void BoundAfterMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_previous(type, context, text);
    BoundPlugInLog();
}

} // namespace

QString PlugInLogPath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/vardek/plugin.log"));
}

int OpenPlugInLog(QString &error)
{
    const QString path = PlugInLogPath();
    const QString folder = QFileInfo(path).path();
    if (!MakeFolders(folder, error))
        return -1;
    if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
        error = QStringLiteral("cannot make the folder %1 private: %2")
                    .arg(folder, SystemError(errno));
        return -1;
    }
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_size > kPlugInLogBound
        && ::rename(QFile::encodeName(path).constData(),
               QFile::encodeName(path + QStringLiteral(".1")).constData())
            != 0) {
        error = QStringLiteral("cannot move the plug-in's log %1 aside: %2")
                    .arg(path, SystemError(errno));
        return -1;
    }
    // A log another made readable to others becomes private.
    const int log = OpenLog(path);
    if (log == kNotAFile) {
        error = QStringLiteral("cannot write the plug-in's log %1: it is not a regular file")
                    .arg(path);
        return -1;
    }
    struct stat opened = {};
    if (log < 0 || ::fstat(log, &opened) != 0
        || ((opened.st_mode & 0777) != 0600 && ::fchmod(log, 0600) != 0)) {
        error
            = QStringLiteral("cannot write the plug-in's log %1: %2").arg(path, SystemError(errno));
        if (log >= 0)
            ::close(log);
        return -1;
    }
    return log;
}

void BoundPlugInLog()
{
    static std::mutex moving;
    const std::lock_guard<std::mutex> lock(moving);
    struct stat written = {};
    if (::fstat(STDERR_FILENO, &written) != 0 || !S_ISREG(written.st_mode)
        || written.st_size <= kPlugInLogBound)
        return;
    const QString path = PlugInLogPath();
    const QString aside = path + QStringLiteral(".1");
    // Another process may have moved it aside already; then only the new one is opened.
    if (SameFile(written, path)) {
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData())
            != 0)
            return;
    } else if (!SameFile(written, aside)) {
        return; // not the log
    }
    const int log = OpenLog(path);
    if (log < 0)
        return;
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    ::close(log);
}

void InstallPlugInLogBound()
{
    if (!g_previous)
        g_previous = qInstallMessageHandler(BoundAfterMessage);
}

} // namespace platform
