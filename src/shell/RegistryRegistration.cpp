/*
 * Registers the plug-in in the registry, under its own plug-in key and the local server key, and
 * deregisters it. RegisterPlugInInRegistry reads one registry snapshot and compares the registered
 * version with kOwnVersion. A newer registered version is left untouched, and an equal one only
 * gets its server path rewritten. Otherwise every value and the server path are written in one
 * setValues batch. Each write failure goes through ReportRegistryNotWritten, shown as a message
 * box or logged as a warning depending on bMsg.
 */
#include "shell/RegistryRegistration.h"

#include "core/BaseRes.h"
#include "platform/Registry.h"
#include "platformwidgets/Dialogs.h"
#include "shell/CommandProcessing.h"
#include "shell/LNSPlugInAPI.h"

#include <QCoreApplication>

namespace shell {

namespace {

const QString kOwnVersion = QStringLiteral("1.0");

void Notice(int textId, const QStringList &params = {})
{
    platformwidgets::MsgBox(core::GetResString(textId, params),
        platformwidgets::vbInformation | platformwidgets::vbOKOnly, PlugInTitle());
}

// A change that did not reach the registry must not be reported as done. `change` is
// "registered" or "deregistered".
void ReportRegistryNotWritten(const char *change, bool bMsg)
{
    const QString message = QStringLiteral("The plug-in could not be %1: %2 can't be written.")
                                .arg(QLatin1String(change), platform::Registry::filePath());
    if (bMsg)
        platformwidgets::MsgBox(
            message, platformwidgets::vbExclamation | platformwidgets::vbOKOnly, PlugInTitle());
    else
        qWarning().noquote() << message;
}

} // namespace

QString PlugInKey()
{
    return kPlugInsKey + core::PlugInName();
}

QString PlugInTitle()
{
    return core::GetResString(850, { "%1", "QTV52804", "%2", "9FFFB20C0A1B0401" });
}

QString CRegistry::MachineSetting(const QString &key, const QString &valueName)
{
    return MachineSetting(platform::Registry::read(), key, valueName);
}

QString CRegistry::MachineSetting(
    const platform::RegistrySnapshot &registry, const QString &key, const QString &valueName)
{
    const QString text = registry.value(key, valueName);
    // Returns the text only up to its first NUL character: "1.0" followed by a NUL and "x" gives
    // "1.0", and text without a NUL comes back whole.
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

bool CRegistry::SetMachineSetting(
    const QString &key, const QString &valueName, const QString &value)
{
    return platform::Registry::setValue(key, valueName, value);
}

bool CRegistry::DeleteMachineKey(const QString &key)
{
    return platform::Registry::deleteKey(key);
}

qint16 ClampInteger(qint16 lo, qint16 hi, qint16 &v)
{
    // An out-of-range value becomes 1, not the nearer bound, and v itself is changed. For example,
    // lo -1, hi 1 and v 5 give 1.
    if (v < lo || v > hi)
        v = 1;
    return v;
}

bool RegisterPlugInInRegistry(bool bMsg)
{
    const QString key = PlugInKey();
    const platform::RegistrySnapshot registry = platform::Registry::read();
    // An empty default value under the plug-in key counts as not registered, so the full set of
    // values is written.
    const bool isNew = CRegistry::MachineSetting(registry, key, QString()).isEmpty();
    if (!isNew) {
        qint32 major = 0, minor = 0, ownMajor = 0, ownMinor = 0;
        ParseVersion(CRegistry::MachineSetting(registry, key, "Version"), major, minor);
        ParseVersion(kOwnVersion, ownMajor, ownMinor);
        // Pairs compare major first, then minor: a registered (2,0) against an own (1,0) is newer,
        // so nothing is written and true is returned.
        const auto registered = std::pair(major, minor), own = std::pair(ownMajor, ownMinor);
        if (registered > own) {
            if (bMsg)
                Notice(624);
            return true;
        }
        if (registered == own) {
            // The program may have moved since: the class registration follows it. A registry
            // that refused this refuses the whole entry as well: it is not asked twice.
            if (!CRegistry::SetMachineSetting(
                    kLocalServerKey, QString(), QCoreApplication::applicationFilePath())) {
                ReportRegistryNotWritten("registered", bMsg);
                return false;
            }
            if (bMsg)
                Notice(625);
            return true;
        }
    }

    // All three lie within -1..1, so ClampInteger leaves them as given.
    qint16 prelaunch = -1, multiObject = 1, singleInstance = -1;
    const QList<std::pair<QString, QString>> values = {
        { QString(), kProgId },
        { "Name", core::PlugInName() },
        { "Description", QString::fromUtf8("Plugin für VARDEK") },
        { "Scope", "2" },
        { "ManufacturerName", "HELVOR electronic GmbH" },
        { "Version", kOwnVersion },
        { "LcaVersion", "1.5" },
        { "Prelaunch", QString::number(ClampInteger(-1, 1, prelaunch)) },
        { "MultiObject", QString::number(ClampInteger(-1, 1, multiObject)) },
        { "SingleInstance", QString::number(ClampInteger(-1, 1, singleInstance)) },
    };
    QList<platform::Registry::ValueWrite> writes;
    for (const auto &[name, data] : values)
        writes.append({ key, name, data });
    // The server path goes in the same batch, so a refused write reports the whole registration as
    // not written.
    writes.append({ kLocalServerKey, QString(), QCoreApplication::applicationFilePath() });
    const bool written = platform::Registry::setValues(writes);

    if (!written) {
        ReportRegistryNotWritten("registered", bMsg);
        return false;
    }
    if (bMsg)
        Notice(isNew ? 626 : 627, { "%1", kProgId });
    return true;
}

Deregistration DeregisterPlugInFromRegistry(bool bMsg)
{
    QList<bool> deleted;
    // deleteKeys fills deleted with one flag per key, telling whether that key existed; deleted[0]
    // belongs to the plug-in key.
    if (!platform::Registry::deleteKeys({ PlugInKey(), kClassKey }, &deleted)) {
        // Not "not registered": the entry may well be there still.
        ReportRegistryNotWritten("deregistered", bMsg);
        return Deregistration::NotWritten;
    }
    // A missing plug-in key means it was not registered, even if kClassKey was present and has now
    // been deleted.
    if (!deleted[0]) {
        Notice(622, { "%1", PlugInTitle() });
        return Deregistration::NotRegistered;
    }
    if (bMsg)
        Notice(621, { "%1", PlugInTitle() });
    return Deregistration::Deregistered;
}

} // namespace shell
