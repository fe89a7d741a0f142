#include "shell/Startup.h"

#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "core/Session.h"
#include "platform/Settings.h"
#include "platformwidgets/Dialogs.h"
#include "shell/LnsRegistration.h"
#include "shell/OpenedObjects.h"
#include "shell/RegistryRegistration.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>
#include <memory>

namespace shell {

namespace {

// The language file's code of its language ("en", "de"), which names Qt's translation.
constexpr int kTextQtLanguageCode = 1437;

struct StartupState : core::SessionPart
{
    qint16 controllerTimerUnit = -1;
};

std::function<void()> &RemovalHook()
{
    static std::function<void()> hook = RemovePlugInFromAllNetworksOfServer;
    return hook;
}

std::function<void(QWidget *)> &RemovalDialogHook()
{
    static std::function<void(QWidget *)> hook = [](QWidget *owner) {
        dlgRemovePluginLnsDb dialog(owner);
        platformwidgets::ExecModal(dialog);
    };
    return hook;
}

} // namespace

qint16 &ControllerTimerUnit()
{
    return core::CurrentSession().part<StartupState>().controllerTimerUnit;
}

std::function<void()> SetRemovePlugInFromAllNetworks(std::function<void()> hook)
{
    return std::exchange(
        RemovalHook(), hook ? std::move(hook) : [] {});
}

std::function<void(QWidget *)> SetRemovalDialog(std::function<void(QWidget *)> hook)
{
    return std::exchange(
        RemovalDialogHook(), hook ? std::move(hook) : [](QWidget *) {});
}

qint16 StoredLanguage()
{
    bool ok = false;
    const int language = platform::GetSetting("Optionen", "Language", "0").trimmed().toInt(&ok);
    return ok && language >= 0 && language <= 99 ? qint16(language) : 0;
}

void ReadLanguageSetting()
{
    core::gLanguage() = StoredLanguage();
}

bool IsAutomationStart(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.compare("-Embedding", Qt::CaseInsensitive) == 0
            || argument.compare("/Embedding", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString NormalisedCommandLine(const QStringList &arguments)
{
    return arguments.join(u' ').trimmed().toLower();
}

void LoadStartTexts()
{
    ReadLanguageSetting();
    core::LoadLanguage();
    core::gInvalidText() = core::GetResString(992);
    core::gText12() = core::GetResString(12);
    InstallQtTranslation();
}

bool InstallQtTranslation(const QString &folder)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QString name = QStringLiteral("qtbaseTranslation");
    // Of the application, not of a session: one at a time, the language's of the last start.
    if (auto *previous = app->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(previous);
        delete previous;
    }
    const QLocale language(core::GetResString(kTextQtLanguageCode).trimmed());
    if (language.language() == QLocale::C)
        return false;
    auto translator = std::make_unique<QTranslator>(app);
    translator->setObjectName(name);
    // A missing file only leaves Qt's texts in English; the start goes on.
    if (!translator->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
            folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder))
        return false;
    QCoreApplication::installTranslator(translator.release());
    return true;
}

StartResult Main(const QStringList &arguments)
{
    // Without its texts the plug-in can show nothing: a language file it cannot read past ends
    // the start, naming the file, and a host that started it passes that on.
    try {
        LoadStartTexts();
    } catch (const core::LanguageFileError &e) {
        qCritical("vardek-plugin: %s", e.what());
        return StartResult::Failed;
    }
    ControllerTimerUnit() = -1;

    if (IsAutomationStart(arguments))
        return StartResult::Automation;

    const QString commandLine = NormalisedCommandLine(arguments);
    if (commandLine == QLatin1String("/regplugin"))
        return RegisterPlugInInRegistry(false) ? StartResult::Done : StartResult::Failed;
    if (commandLine == QLatin1String("/deregplugin")) {
        // Not being registered is no reason to leave entries in the networks, nor is a registry
        // that cannot be written: the networks are cleaned either way, if the registry can be
        // read (it tells where they are). Only an entry that stays in the registry fails the
        // switch, so that an installer's removal does not pass it.
        const Deregistration deregistration = DeregisterPlugInFromRegistry(false);
        RemovalHook()();
        return deregistration == Deregistration::NotWritten ? StartResult::Failed
                                                            : StartResult::Done;
    }
    auto *dialog = new fRegisterPlugIn;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return StartResult::Dialog;
}

fRegisterPlugIn::fRegisterPlugIn(QWidget *parent)
    : QDialog(parent)
    , m_bRegister(new QPushButton(this))
    , m_bDeregister(new QPushButton(this))
    , m_bExit(new QPushButton(this))
{
    setObjectName("fRegisterPlugIn");
    core::gRegistering() = true;
    const QList<std::pair<QPushButton *, const char *>> buttons
        = { { m_bRegister, "bRegister" }, { m_bDeregister, "bDeregister" }, { m_bExit, "bExit" } };
    auto *layout = new QHBoxLayout(this);
    int tag = 851;
    for (const auto &[button, name] : buttons) {
        button->setObjectName(name);
        button->setProperty("tag", QString::number(tag++));
        button->setAutoDefault(false);
        layout->addWidget(button);
    }
    setWindowTitle(PlugInTitle());
    core::LocaliseForm(this);

    connect(m_bRegister, &QPushButton::clicked, this, &fRegisterPlugIn::bRegister_Click);
    connect(m_bDeregister, &QPushButton::clicked, this, &fRegisterPlugIn::bDeregister_Click);
    connect(m_bExit, &QPushButton::clicked, this, &QDialog::close);
}

void fRegisterPlugIn::bRegister_Click()
{
    RegisterPlugInInRegistry(true);
}

void fRegisterPlugIn::bDeregister_Click()
{
    DeregisterPlugInFromRegistry(true);
    RemovalDialogHook()(this);
    for (QPushButton *button : { m_bRegister, m_bDeregister, m_bExit })
        button->setEnabled(true);
}

void fRegisterPlugIn::closeEvent(QCloseEvent *event)
{
    event->accept();
    EndPlugIn();
}

} // namespace shell
