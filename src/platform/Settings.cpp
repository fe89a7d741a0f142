#include "platform/Settings.h"

#include "platform/RegularFile.h"
#include "platform/VbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// QSettings reads '/' and '\' in keys as group separators; percent-encoding them (and '%' itself)
// keeps every key a single key of its group.
QString Encode(const QString &name)
{
    QString s = name;
    s.replace(u'%', QLatin1String("%25"));
    s.replace(u'/', QLatin1String("%2F"));
    s.replace(u'\\', QLatin1String("%5C"));
    return s;
}

void CheckName(const QString &section, const QString &key)
{
    if (section.isEmpty() || key.isEmpty())
        throw VbError(5, QStringLiteral("Invalid procedure call or argument"));
}

// The stored spelling of `name` among `names`, or `name` itself when none matches.
QString StoredName(const QStringList &names, const QString &name)
{
    const QString encoded = Encode(name);
    for (const QString &n : names) {
        if (n.compare(encoded, Qt::CaseInsensitive) == 0)
            return n;
    }
    return encoded;
}

// Opens the settings with the group of `section` entered; returns the stored key name.
QString Open(QSettings &settings, const QString &section, const QString &key)
{
    settings.beginGroup(StoredName(settings.childGroups(), section));
    return StoredName(settings.childKeys(), key);
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(::strerror(error));
}

// Says `message` in the log, once while it stays the same.
void SayOnce(const QString &message)
{
    static std::mutex said;
    static QString last;
    const std::lock_guard<std::mutex> lock(said);
    if (message != last)
        qWarning("Settings: %s", qPrintable(message));
    last = message;
}

// Whether the settings file may be read and written: what lies in its place, if anything, is a
// regular file (a link to one is written through). QSettings would wait for good on a named pipe
// as it reads, and write the pipe at its sync; without the file the defaults stand and nothing
// is written. Said once in the log for each cause. The cause, empty when it may.
QString FileRefused(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    const QString cause
        = QStringLiteral("it is %1, not a regular file").arg(FileKind(status.st_mode));
    SayOnce(QStringLiteral("%1: %2; the settings keep their defaults and nothing is written to it")
                .arg(path, cause));
    return cause;
}

// What keeps Qt from taking a lock file at `path` or clearing an old one, looked at without
// opening it, as words after "it": what lies there when it is no regular file (a named pipe, a
// folder, a socket, a link to one of them or to nothing), or a regular file this process cannot
// write. Empty for nothing, or a regular file (a link to one) it can write.
QString LockObstacle(const QString &path)
{
    bool found = false;
    if (const QString obstacle = NotARegularFileAt(path, &found); !obstacle.isEmpty() || !found)
        return obstacle;
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return QStringLiteral("cannot be cleared: %1").arg(SystemError(errno));
    return {};
}

// QSettings takes a QLockFile "<file>.lock" at every write (and "<file>.lock.rmlock" while it
// clears a lock that looks stale), waiting as long as it takes, and Qt reads the holder from a
// lock that exists and opens an old one for writing to clear it: on a named pipe it waits for
// good, and a folder, a link to nothing or a lock it may not write it can neither take nor clear.
// So what lies there is looked at before a write: nothing or a regular file it can write (a
// link to one; an old one a killed process left is cleared as Qt clears it) lets the write go
// on, anything else keeps it from the file. A read takes no lock, but for changes held
// (ChangesHeld): `reading` says the read keeps the defaults then. Said once in the log for each
// cause. The cause, empty when the write (or read) may go on.
QString LockRefused(const QString &path, bool reading = false)
{
    for (const QString &lock :
        { SettingsLockPath(), SettingsLockPath() + QLatin1String(".rmlock") }) {
        const QString obstacle = LockObstacle(lock);
        if (obstacle.isEmpty())
            continue;
        SayOnce(
            QStringLiteral("%1: it %2; the settings %3 are %4, but nothing is written to them")
                .arg(lock, obstacle, path,
                    reading ? QStringLiteral("left at their defaults") : QStringLiteral("read")));
        return QStringLiteral("its lock file %1 %2").arg(lock, obstacle);
    }
    return {};
}

// The settings files of which a change could not be written and was taken back (below):
// QSettings then holds the values read before as changes for the file in this process, and
// writes them, taking the lock, as it next opens the file, also to read it.
bool ChangesHeld(const QString &path, bool held = false)
{
    static std::mutex guard;
    static QSet<QString> files;
    const std::lock_guard<std::mutex> lock(guard);
    if (held)
        files.insert(path);
    return files.contains(path);
}

// Why the settings file cannot be written, as far as can be seen without writing: QSettings
// makes its folder, opens the file for writing and puts a new file, made in the folder, in its
// place. Empty when nothing stands in the way.
QString WriteObstacle(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray nativeFolder = QFile::encodeName(folder);
    // The folders above it are made as far as they can be; the last one says why it cannot.
    if (!QDir().mkpath(folder) && ::mkdir(nativeFolder.constData(), 0777) != 0 && errno != EEXIST)
        return QStringLiteral("its folder %1 cannot be made: %2").arg(folder, SystemError(errno));
    struct stat status = {};
    if (::stat(nativeFolder.constData(), &status) != 0)
        return QStringLiteral("its folder %1 cannot be reached: %2")
            .arg(folder, SystemError(errno));
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("its folder %1 is %2, not a folder")
            .arg(folder,
                S_ISREG(status.st_mode) ? QStringLiteral("a file") : FileKind(status.st_mode));
    if (::access(nativeFolder.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("its folder %1 cannot be written: %2")
            .arg(folder, SystemError(errno));
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0 && errno != ENOENT)
        return SystemError(errno);
    return {};
}

// Makes one change to the settings file and writes it: `change` makes it in the settings opened
// at the stored spelling of the key. A change that could not be written is taken back: QSettings
// keeps a file's unwritten changes for the next reader in this process, which would read them
// as stored and write them with the next change.
template <typename Change>
SettingsWrite Write(const QString &section, const QString &key, Change change)
{
    const QString path = SettingsFilePath();
    SettingsWrite write { FileRefused(path) };
    if (write.stored())
        write.cause = LockRefused(path);
    if (write.stored()) {
        write.cause = WriteObstacle(path);
        if (!write.stored())
            SayOnce(QStringLiteral("cannot write %1: %2").arg(path, write.cause));
    }
    if (!write.stored())
        return write;
    QSettings settings(path, QSettings::IniFormat);
    const QString storedKey = Open(settings, section, key);
    const QVariant before = settings.value(storedKey);
    change(settings, storedKey);
    settings.sync();
    // A file that reads with a format error is still written; only an access error keeps it.
    if (settings.status() != QSettings::AccessError)
        return write;
    if (before.isValid())
        settings.setValue(storedKey, before);
    else
        settings.remove(storedKey);
    ChangesHeld(path, true);
    write.cause = QStringLiteral("it could not be written");
    SayOnce(QStringLiteral("cannot write %1").arg(path));
    return write;
}

} // namespace

QString SettingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1String("/vardek/vardek-plugin.ini");
}

QString SettingsLockPath()
{
    return SettingsFilePath() + QLatin1String(".lock");
}

QString GetSetting(const QString &section, const QString &key, const QString &defaultValue)
{
    CheckName(section, key);
    const QString path = SettingsFilePath();
    if (!FileRefused(path).isEmpty() || (ChangesHeld(path) && !LockRefused(path, true).isEmpty()))
        return defaultValue;
    QSettings settings(path, QSettings::IniFormat);
    const QString storedKey = Open(settings, section, key);
    const QVariant value = settings.value(storedKey);
    if (!value.isValid())
        return defaultValue;
    // An unquoted value with commas, as a hand edit may leave it, reads as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

SettingsWrite SaveSetting(const QString &section, const QString &key, const QString &value)
{
    CheckName(section, key);
    return Write(section, key, [&value](QSettings &settings, const QString &storedKey) {
        settings.setValue(storedKey, value);
    });
}

SettingsWrite DeleteSetting(const QString &section, const QString &key)
{
    CheckName(section, key);
    return Write(section, key,
        [](QSettings &settings, const QString &storedKey) { settings.remove(storedKey); });
}

} // namespace platform
