#include "platform/Settings.h"

#include "platform/RegularFile.h"
#include "platform/VbError.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <mutex>
#include <sys/stat.h>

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

// Whether the settings file may be read and written: what lies in its place, if anything, is a
// regular file (a link to one is written through). QSettings would wait for good on a named pipe
// as it reads, and write the pipe at its sync; without the file the defaults stand and nothing
// is written. Said once in the log for each cause.
bool Usable(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return true;
    const QString cause = QStringLiteral("%1: it is %2, not a regular file; the settings keep "
                                         "their defaults and nothing is written to it")
                              .arg(path, FileKind(status.st_mode));
    static std::mutex said;
    static QString last;
    const std::lock_guard<std::mutex> lock(said);
    if (cause != last)
        qWarning("Settings: %s", qPrintable(cause));
    last = cause;
    return false;
}

void Sync(QSettings &settings)
{
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning("Settings: cannot write %s", qPrintable(settings.fileName()));
}

} // namespace

QString SettingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1String("/vardek/vardek-plugin.ini");
}

QString GetSetting(const QString &section, const QString &key, const QString &defaultValue)
{
    CheckName(section, key);
    if (!Usable(SettingsFilePath()))
        return defaultValue;
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    const QString storedKey = Open(settings, section, key);
    const QVariant value = settings.value(storedKey);
    if (!value.isValid())
        return defaultValue;
    // An unquoted value with commas, as a hand edit may leave it, reads as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

void SaveSetting(const QString &section, const QString &key, const QString &value)
{
    CheckName(section, key);
    if (!Usable(SettingsFilePath()))
        return;
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.setValue(Open(settings, section, key), value);
    Sync(settings);
}

void DeleteSetting(const QString &section, const QString &key)
{
    CheckName(section, key);
    if (!Usable(SettingsFilePath()))
        return;
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.remove(Open(settings, section, key));
    Sync(settings);
}

} // namespace platform
