/*
 * Provides a fixture for data-point tests. TestPage stands in for a page: it records each value,
 * status text, progress step and unload question it receives, and answers hex requests from a
 * table the test fills. DataPointTest resets the language, poll states and notice setting, then
 * opens a server with a three-device network. It routes the server's NV updates into the page,
 * which passes them to the DisplayedNvItems the test attaches. NoticeWatcher, installed on the
 * application, counts and dismisses communication-failure dialogs.
 */
#pragma once

#include "CodecTestSupport.h"
#include "core/BaseRes.h"
#include "core/SmallWindows.h"
#include "datapoints/DisplayedCpItems.h"
#include "datapoints/DisplayedNvItems.h"
#include "datapoints/INvForm.h"
#include "datapoints/NvPollStates.h"
#include "lns/Lns.h"
#include "platform/Settings.h"
#include "support/PlugInTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTimer>
#include <gtest/gtest.h>

// A page that records what the collections show and answers the hex texts a test scripts.
class TestPage : public datapoints::INvForm
{
public:
    // Holds one DisplayValue call. Defaulted equality and PrintTo let tests compare whole lists
    // with readable failures.
    struct Shown
    {
        QString value;
        qint16 item;
        qint16 element;
        bool operator==(const Shown &) const = default;
    };

    QList<Shown> shown;
    QStringList statusTexts;
    QList<qint16> progress;
    // Both stay -1 until SetStatusProgressRange is called.
    qint16 rangeMin = -1, rangeMax = -1;
    // Counts only calls that switch the error on.
    int errorShown = 0;
    // Hex texts by item and element; what is not scripted converts to "".
    QHash<QPair<qint16, qint16>, QString> hex;
    // Records every hex request in order, including unscripted ones.
    QList<QPair<qint16, qint16>> asked;
    // The answer CustomQueryUnload returns; unloadButtons keeps each button code it was asked
    // with.
    bool mayUnload = true;
    QList<qint16> unloadButtons;
    // Must be set by the test; while null, NV updates are dropped.
    datapoints::DisplayedNvItems *nvItems = nullptr;

    // Finds the item by its NV index, as pages do.
    void OnNvUpdateOccurs(qint32 tag, const QVariant &value, lns::UpdateInfo *info) override
    {
        if (!nvItems)
            return;
        // Items are numbered from 1, and only the first item whose NV index matches the tag
        // receives the update.
        for (qint32 i = 1; i <= nvItems->Count(); ++i)
            if (nvItems->Item(i)->NvIndex() == tag) {
                nvItems->ProcessNvUpdateEvent(qint16(i), *this, info, value);
                return;
            }
    }
    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override
    {
        asked.append({ iItem, iElement });
        // QHash::value returns an empty string for a key that was never scripted.
        return hex.value({ iItem, iElement });
    }
    void DisplayValue(const QString &value, qint16 item, qint16 element) override
    {
        shown.append({ value, item, element });
    }
    void DisplayStatusText(const QString &text) override { statusTexts.append(text); }
    void SetStatusProgressRange(qint16 min, qint16 max) override
    {
        rangeMin = min;
        rangeMax = max;
    }
    void DisplayStatusProgress(qint16 value) override { progress.append(value); }
    void ShowStatusError(bool active) override { errorShown += active ? 1 : 0; }
    bool CustomQueryUnload(qint16 iButtons = 3) override
    {
        unloadButtons.append(iButtons);
        return mayUnload;
    }
    datapoints::DisplayedCpItems *GetDisplayedCpItems() override { return nullptr; }
    void SyncDbToCurrentView() override { }
};

inline void PrintTo(const TestPage::Shown &s, std::ostream *os)
{
    *os << '{' << s.value.toStdString() << ", " << s.item << ", " << s.element << '}';
}

// Counts the communication-failure notices and closes each one as soon as its modal loop runs.
class NoticeWatcher : public QObject
{
public:
    int shown = 0;

protected:
    // Returning false lets every event continue to its target. The reject is queued so the dialog
    // first finishes showing. Because the notice is the timer's context, the call is dropped if
    // the notice is destroyed first.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *notice = qobject_cast<core::formMsg *>(object)) {
                ++shown;
                QTimer::singleShot(0, notice, &QDialog::reject);
            }
        return false;
    }
};

// An open network (named after the test) with three VARDEK devices, the English texts, fresh
// poll states and the notice setting at its default; the server's NV updates reach the page.
class DataPointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core::LoadLanguage();
        // Resets every poll state so that one test's state cannot leak into the next.
        for (qint16 i = 0; i < datapoints::NvPollStates::Count; ++i)
            datapoints::NvPollStates::Item(i) = datapoints::NvPollState();
        // Deleting the setting returns it to its default before each test.
        platform::DeleteSetting(QStringLiteral("Optionen"), QStringLiteral("MsgIfCommFailure"));
        qApp->installEventFilter(&notices);

        name = TestNetworkName();
        server = std::make_unique<lns::ObjectServer>();
        server->Open();
        const auto network
            = AddTestNetwork(*server, name, { { "Sub", { "Dev A", "Dev B", "Dev C" } } });
        for (const auto &device : *network->Systems()->Item(1)->Subsystems()->Item(1)->AppDevices())
            devices.append(device);
        // The page receives a raw pointer that is only valid during the call.
        QObject::connect(server.get(), &lns::ObjectServer::NvUpdate,
            [this](qint32 tag, const QVariant &value, const lns::UpdateInfoPtr &update) {
                page.OnNvUpdateOccurs(tag, value, update.get());
            });
    }
    // Device handles are released before the server and the files are removed after it, so nothing
    // still uses the database when it is deleted.
    void TearDown() override
    {
        qApp->removeEventFilter(&notices);
        devices.clear();
        server.reset();
        RemoveNetworkFiles();
    }

    // The leading :: calls the free function of the same name instead of recursing into this
    // member.
    void RemoveNetworkFiles() const { ::RemoveNetworkFiles(name); }

    // Object `object` of device 0, 1 or 2.
    datapoints::LonMarkObjectPtr Object(int device, const char *object) const
    {
        return devices[device]->Interface()->lonmarkObjects()->Item(QString::fromLatin1(object));
    }
    std::shared_ptr<lns::NetworkVariable> Nv(int device, const char *nv) const
    {
        return devices[device]->Interface()->NetworkVariables()->Item(QString::fromLatin1(nv));
    }
    lns::Channel &channel() { return server->Channel(); }
    // The call log as "operation device target format value", failed calls marked "FAILED".
    QStringList Calls() const
    {
        QStringList calls;
        for (const lns::CallRecord &r : server->Channel().CallLog())
            calls << QStringLiteral("%1 %2 %3 %4 %5%6")
                         .arg(r.operation, r.device, r.target, r.format, r.value,
                             r.ok ? QString() : QStringLiteral(" FAILED"));
        return calls;
    }
    // Writes the same key that SetUp deletes, so the change lasts only for the current test.
    static void SetNoticeSetting(const char *value)
    {
        platform::SaveSetting(QStringLiteral("Optionen"), QStringLiteral("MsgIfCommFailure"),
            QString::fromLatin1(value));
    }

    QString name;
    std::unique_ptr<lns::ObjectServer> server;
    QList<std::shared_ptr<lns::AppDevice>> devices;
    TestPage page;
    NoticeWatcher notices;
};
