#pragma once

#include <QString>

namespace platform {

// Reading of Windows INI files as the system's private-profile functions do: the file is read
// afresh on every call as Windows-1252; section and key names match without regard to case or
// surrounding blanks; the first matching section and, in it, the first matching key win; the value
// loses surrounding blanks and one pair of enclosing quotes ('' or ""). A missing file, section or
// key gives the default. Lines end at CR, LF or CR LF; lines starting with ';' are comments.
QString GetPrivateProfileString(const QString &section, const QString &key,
    const QString &defaultValue, const QString &filePath);

// The leading decimal number of the value (0 when there is none); the default when the key is
// missing or its value empty.
int GetPrivateProfileInt(
    const QString &section, const QString &key, int defaultValue, const QString &filePath);

} // namespace platform
