#pragma once

#include <QString>

namespace platform {

// What a write of the settings came to: stored, or the cause that kept it from the file, in the
// words of a refusal ("it is a named pipe (FIFO), not a regular file", "Permission denied", ...).
struct SettingsWrite
{
    QString cause; // empty when stored
    bool stored() const { return cause.isEmpty(); }
};

// The application's per-user settings, an INI file of organisation "vardek", application
// "vardek-plugin" under $XDG_CONFIG_HOME. Sections and keys keep their spelling and, as in the
// registry they stand in for, match without regard to case. Every call reads and writes the file,
// so a value saved is seen by the next read, also in another process.
// An empty section or key raises VbError 5, as the runtime does.
// A write that does not reach the file says why (and the log says so); the value read stays the
// one in the file. Callers that can do without the setting may pass over the answer.
QString GetSetting(
    const QString &section, const QString &key, const QString &defaultValue = QString());
SettingsWrite SaveSetting(const QString &section, const QString &key, const QString &value);
SettingsWrite DeleteSetting(const QString &section, const QString &key);

// The file behind the settings (for diagnostics and tests).
QString SettingsFilePath();
// The lock file QSettings takes beside it at every write.
QString SettingsLockPath();

} // namespace platform
