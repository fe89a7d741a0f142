#pragma once

#include <QString>

namespace platform {
class RegistrySnapshot;
}

namespace shell {

// The plug-in's entry in the machine registry, where LNS hosts look for their plug-ins.

// Key of the plug-in's entry: kPlugInsKey followed by the plug-in name.
inline const QString kPlugInsKey = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\");
inline const QString kProgId = QStringLiteral("QTV52804.LNSPlugInAPI");
// The class registration: its default value is the absolute path of the program that serves
// kProgId, started with -Embedding by whoever creates the class.
inline const QString kClassKey = QStringLiteral("SOFTWARE\\Classes\\QTV52804.LNSPlugInAPI");
inline const QString kLocalServerKey = kClassKey + QStringLiteral("\\LocalServer32");

QString PlugInKey();
// Text 850 with the product code and program ID: the title of the plug-in's message boxes.
QString PlugInTitle();

// Access to the machine part of the registry.
class CRegistry
{
public:
    // "" when the key or the value is missing; the text ends at its first NUL character.
    static QString MachineSetting(const QString &key, const QString &valueName);
    // The same from a registry read once for several questions.
    static QString MachineSetting(
        const platform::RegistrySnapshot &registry, const QString &key, const QString &valueName);
    // False when the value could not be written.
    static bool SetMachineSetting(
        const QString &key, const QString &valueName, const QString &value);
    // With all sub-keys; false when the key does not exist or could not be deleted.
    static bool DeleteMachineKey(const QString &key);
};

// v becomes 1 when it lies outside lo..hi; returns v.
qint16 ClampInteger(qint16 lo, qint16 hi, qint16 &v);

// Writes the entry (and the class registration) unless the same or a newer version is
// registered. Messages only with bMsg. False when the registry could not be written; that is
// reported (a message box with bMsg, else a warning on stderr) instead of a success.
bool RegisterPlugInInRegistry(bool bMsg);
enum class Deregistration {
    Deregistered, // the entry was there and is gone
    NotRegistered, // there was no entry: nothing stays in the registry
    NotWritten, // the registry could not be written: the entry may well be there still
};
// Deletes the entry and the class registration. The not-registered notice shows also without
// bMsg. A registry that could not be written is reported as for the registration, never as "not
// registered".
Deregistration DeregisterPlugInFromRegistry(bool bMsg);

} // namespace shell
