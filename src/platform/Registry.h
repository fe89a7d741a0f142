#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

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
// An operation that asks several things reads the file once into a Snapshot; one that changes
// several values changes them in one write.
//
// File format: one "[key path]" line per key, followed by its "name=value" lines ("@" names the
// default value); ';' starts a comment line. '%' escapes as %XX any '%', control character
// (CR, LF ...), and in names '=' and a leading '[' or ';'.
class RegistrySnapshot;

class Registry
{
public:
    static QString filePath();

    // The whole registry as it is now, read once.
    static RegistrySnapshot read();

    static bool keyExists(const QString &key);
    // Creates the key and its missing parents; false when the file can't be written.
    static bool createKey(const QString &key);
    static QString value(
        const QString &key, const QString &name, const QString &def = {}, bool *found = nullptr);
    // Creates the key when needed; false when the file can't be written.
    static bool setValue(const QString &key, const QString &name, const QString &value);
    struct ValueWrite
    {
        QString key;
        QString name;
        QString value;
    };
    // All in one write, in order; false (nothing written) when the file can't be written.
    static bool setValues(const QList<ValueWrite> &writes);
    // True when the value existed and is gone. `failed` tells a file that can't be written from
    // a value that is not there.
    static bool deleteValue(const QString &key, const QString &name, bool *failed = nullptr);
    // With all sub-keys. True when the key existed and is gone; `failed` as for deleteValue.
    static bool deleteKey(const QString &key, bool *failed = nullptr);
    // Each key with its sub-keys, in one write; `deleted` gets, per key, whether it existed and
    // is gone. False when the file can't be written (nothing deleted then).
    static bool deleteKeys(const QStringList &keys, QList<bool> *deleted);
    // Direct children, in their spelling and order of creation.
    static QStringList subKeys(const QString &key);
    // In order of creation; "" stands for the default value when it is set.
    static QStringList valueNames(const QString &key);
};

// One reading of the registry; the questions of Registry, answered from what was read. A file
// that could not be read or is not valid reads as empty.
class RegistrySnapshot
{
public:
    RegistrySnapshot();
    bool keyExists(const QString &key) const;
    QString value(const QString &key, const QString &name, const QString &def = {},
        bool *found = nullptr) const;
    QStringList subKeys(const QString &key) const;
    QStringList valueNames(const QString &key) const;

private:
    friend class Registry;
    struct Tree;
    std::shared_ptr<const Tree> m_tree;
};

// The installation's LonWorks folder: the value "LonWorks Path" of "SOFTWARE\\LonWorks". When it is
// missing it is set, as an installation would, to $LONWORKS_PATH, else $XDG_DATA_HOME/lonworks.
// The folder and its sub-folders bin, Import and Db are created when missing. A default that
// cannot be stored is not taken silently: RegistryWriteError.
QString LonWorksPath();

// A registry change that did not reach the file.
class RegistryWriteError : public std::runtime_error
{
public:
    explicit RegistryWriteError(const QString &what)
        : std::runtime_error(what.toStdString())
    {
    }
};

} // namespace platform
