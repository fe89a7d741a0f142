#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Stand-in for the machine part of the Windows registry, shared by the host and the plug-in: one
// text file ($LONWORKS_REGISTRY, else $XDG_CONFIG_HOME/lonworks/registry.ini). Keys are backslash
// paths ("SOFTWARE\\LonWorks"); a key holds sub-keys and named string values, the name "" being
// its default value. Key and value names match without regard to case and keep the spelling they
// were created with.
//
// Every call reads the file afresh; changes are made under a lock file and written atomically, so
// the other process sees them at once and a crash never leaves half a file. A file that is not a
// valid registry reads as empty, is reported with qWarning and is never overwritten: writes fail.
//
// File format: one "[key path]" line per key, followed by its "name=value" lines ("@" names the
// default value); ';' starts a comment line. '%' escapes as %XX any '%', control character
// (CR, LF ...), and in names '=' and a leading '[' or ';'.
class Registry
{
public:
    static QString filePath();

    static bool keyExists(const QString &key);
    // Creates the key and its missing parents; false when the file can't be written.
    static bool createKey(const QString &key);
    static QString value(
        const QString &key, const QString &name, const QString &def = {}, bool *found = nullptr);
    // Creates the key when needed; false when the file can't be written.
    static bool setValue(const QString &key, const QString &name, const QString &value);
    // True when the value existed and is gone.
    static bool deleteValue(const QString &key, const QString &name);
    // With all sub-keys. True when the key existed and is gone.
    static bool deleteKey(const QString &key);
    // Direct children, in their spelling and order of creation.
    static QStringList subKeys(const QString &key);
    // In order of creation; "" stands for the default value when it is set.
    static QStringList valueNames(const QString &key);
};

// The installation's LonWorks folder: the value "LonWorks Path" of "SOFTWARE\\LonWorks". When it is
// missing it is set, as an installation would, to $LONWORKS_PATH, else $XDG_DATA_HOME/lonworks.
// The folder and its sub-folders bin, Import and Db are created when missing.
QString LonWorksPath();

} // namespace platform
