#include "shell/PageDispatch.h"

#include <QHash>
#include <algorithm>
#include <stdexcept>

namespace {

QHash<PageId, PageEntry> &Entries()
{
    static QHash<PageId, PageEntry> entries;
    return entries;
}

struct TableRow
{
    const char16_t *prefix;
    const char16_t *feature;
    PageId page;
    qint16 number = 0;
    qint16 offset = 0;
    bool flag = false;
};

// Node prefix and feature word to the page entry and its fixed arguments.
const TableRow kTable[] = {
    { u"Dev", u"", PageId::formInfo_ShowDevice },
    { u"Dev", u"ContactSet", PageId::formContactSet_ShowForm },
    { u"Dev", u"LNF1", PageId::formLNF1_ShowForm, 1 },
    { u"Dev", u"LNF2", PageId::formLNF1_ShowForm, 2 },
    { u"Dev", u"LNF3", PageId::formLNF1_ShowForm, 3 },
    { u"Dev", u"LNF4", PageId::formLNF1_ShowForm, 4 },
    { u"Nod", u"", PageId::formInfo_ShowNode },
    { u"Nod", u"Version", PageId::formVersion_ShowVersion },
    { u"Nod", u"Uhrzeit", PageId::formTime_ShowUhrzeit },
    { u"BSe", u"", PageId::formInfo_ShowSensor },
    { u"BSe", u"Enabled", PageId::formInfo_ShowSensorEnabled },
    { u"BSe", u"InOut", PageId::formBSensorInOut_ShowSensorInOut },
    { u"BSe", u"SndHrtbt", PageId::formSteps_ShowForm, 2, 4 },
    { u"BSe", u"Tastenfunktion", PageId::formSensorTastenfunktion_ShowForm },
    { u"BCo", u"", PageId::formInfo_ShowController },
    { u"BCo", u"Enabled", PageId::formInfo_ShowControllerEnabled },
    { u"BCo", u"InOut", PageId::formControllerInOut_ShowControllerInOut, 0, 0, true },
    { u"BCo", u"EinstellungenJVD", PageId::formJVD_ShowForm, 8 },
    { u"BCo", u"EinstellungenFassade", PageId::formFacadeDir_ShowForm, 8 },
    { u"BCo", u"TypeFile", PageId::formConfigLoad_ShowForm, 8 },
    { u"BAc", u"", PageId::formInfo_ShowActor },
    { u"BAc", u"Enabled", PageId::formInfo_ShowActorEnabled },
    { u"BAc", u"InOut", PageId::formActrInOut_ShowActrInOut },
    { u"BAc", u"Behangparameter", PageId::formActrBlindConfig_ShowForm },
    { u"BAc", u"Timing", PageId::formActrTiming_ShowForm },
    { u"BAc", u"Delta", PageId::formActrSMI_ShowForm },
};

// Three decimal digits at the 1-based position; throws when they are no number.
qint16 Digits(const QString &key, int position)
{
    bool ok = false;
    const qint16 value = key.mid(position - 1, 3).toShort(&ok);
    if (!ok)
        throw std::invalid_argument("node key digits");
    return value;
}

// The key's text from the 1-based position, count characters (fewer at the end).
QString Sub(const QString &key, int position, int count)
{
    return key.mid(position - 1, count);
}

} // namespace

QString PageName(PageId page)
{
    static const char *const names[] = { "formInfo.ShowDevice", "formInfo.ShowNode",
        "formInfo.ShowSensor", "formInfo.ShowSensorEnabled", "formInfo.ShowController",
        "formInfo.ShowControllerEnabled", "formInfo.ShowActor", "formInfo.ShowActorEnabled",
        "formContactSet.ShowForm", "formLNF1.ShowForm", "formVersion.ShowVersion",
        "formTime.ShowUhrzeit", "formBSensorInOut.ShowSensorInOut", "formSteps.ShowForm",
        "formSensorTastenfunktion.ShowForm", "formControllerInOut.ShowControllerInOut",
        "formJVD.ShowForm", "formFacadeDir.ShowForm", "formConfigLoad.ShowForm",
        "formActrInOut.ShowActrInOut", "formActrBlindConfig.ShowForm", "formActrTiming.ShowForm",
        "formActrSMI.ShowForm", "formControllerInState.ShowForm",
        "formControllerTransitState.ShowForm", "formControllerOutState.ShowForm",
        "formControllerRecHb.ShowForm", "fSearchMotors.Show", "fWendeAssi.startTurnAssi" };
    static_assert(std::size(names) == size_t(PageId::fWendeAssi_startTurnAssi) + 1);
    return QString::fromLatin1(names[size_t(page)]);
}

PageEntry RegisterPageEntry(PageId page, PageEntry entry)
{
    PageEntry previous = Entries().take(page);
    if (entry)
        Entries().insert(page, std::move(entry));
    return previous;
}

bool IsPageRegistered(PageId page)
{
    return Entries().contains(page);
}

bool CallPageEntry(PageId page, PageArgs &args)
{
    // A copy: the entry may register or remove entries while it runs.
    const PageEntry entry = Entries().value(page);
    if (!entry)
        return false;
    entry(args);
    return true;
}

QList<PageRequest> DecodeNodeKey(const QString &key)
{
    QList<PageRequest> requests;
    const int len = int(key.size());
    if (len < 8)
        return requests;
    const QString prefix = key.left(3);
    const QString feature = Sub(key, 4, len - 8);
    for (const TableRow &row : kTable) {
        if (prefix == QStringView(row.prefix) && feature == QStringView(row.feature)) {
            PageRequest r { row.page };
            r.deviceFirstActuator = row.page == PageId::formContactSet_ShowForm;
            r.Number = row.number;
            r.Offset = row.offset;
            r.Flag = row.flag;
            requests.append(r);
            break;
        }
    }
    if (prefix != QLatin1String("BCo"))
        return requests;
    // Each test on its own; the length guards keep the type caption and folder nodes out.
    try {
        if (len >= 20 && Sub(key, 4, len - 14) == QLatin1String("TypeInput")) {
            PageRequest r { PageId::formControllerInState_ShowForm };
            r.Element = Digits(key, 16);
            r.typeRecord = Digits(key, 13);
            requests.append(r);
        }
        if (len >= 18 && Sub(key, 4, len - 11) == QLatin1String("TypeMatrix")) {
            PageRequest r { PageId::formControllerTransitState_ShowForm };
            r.typeRecord = Digits(key, 14);
            r.Number = 8;
            requests.append(r);
        }
        if (len >= 20 && Sub(key, 4, len - 14) == QLatin1String("TypeOutput")) {
            PageRequest r { PageId::formControllerOutState_ShowForm };
            r.typeRecord = Digits(key, 14);
            r.Element = Digits(key, 17);
            r.Number = 8;
            requests.append(r);
        }
        if (len >= 17 && Sub(key, 4, len - 11) == QLatin1String("TypeRecHB")) {
            PageRequest r { PageId::formControllerRecHb_ShowForm };
            r.typeRecord = Digits(key, 13);
            r.Number = 8;
            requests.append(r);
        }
    } catch (const std::invalid_argument &) {
        // Digits that are no number open none of the type pages.
        requests.erase(std::remove_if(requests.begin(), requests.end(),
                           [](const PageRequest &r) { return r.typeRecord >= 0; }),
            requests.end());
    }
    return requests;
}

TreeLink &Tree()
{
    static TreeLink link;
    return link;
}

TreeLink SetTreeLink(TreeLink link)
{
    return std::exchange(Tree(), std::move(link));
}

ConfigFileLink &ConfigFiles()
{
    static ConfigFileLink link;
    return link;
}

ConfigFileLink SetConfigFileLink(ConfigFileLink link)
{
    return std::exchange(ConfigFiles(), std::move(link));
}
