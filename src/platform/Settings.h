#pragma once

#include <QString>

namespace platform {

// The application's per-user settings, an INI file of organisation "vardek", application
// "vardek-plugin" under $XDG_CONFIG_HOME. Sections and keys keep their spelling and, as in the
// registry they stand in for, match without regard to case. Every call reads and writes the file,
// so a value saved is seen by the next read, also in another process.
// An empty section or key raises VbError 5, as the runtime does.
QString GetSetting(
    const QString &section, const QString &key, const QString &defaultValue = QString());
void SaveSetting(const QString &section, const QString &key, const QString &value);
void DeleteSetting(const QString &section, const QString &key);

// The file behind the settings (for diagnostics and tests).
QString SettingsFilePath();

} // namespace platform
