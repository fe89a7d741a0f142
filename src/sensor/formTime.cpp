/*
 * Shows and edits a device's clock and the daylight-saving rule of its shared-inputs block on one
 * page. The clock is NV item 1, read and written as raw hex through TimestampRecord, with
 * m_clockAsRead holding the read bytes of parts the user leaves alone. The rule is CP item 2 on
 * the object CpTarget finds; it is decoded into m_rule and re-encoded by EditedRule from only the
 * fields listed in m_edited. Display code sets m_showing so Clock_Change and Rule_Change ignore
 * it, while user edits flag the item and enable Write. The rule's date fields come in two modes,
 * month-week-weekday or day numbers, chosen by m_dayNumbers, in a section that collapses.
 */
#include "sensor/formTime.h"

#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/ShellServices.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/HexText.h"
#include "datapoints/NvPollStates.h"
#include "datapoints/SmallTables.h"
#include "datapoints/SpinEdit.h"
#include "lns/Lns.h"
#include "pages/EditorNumber.h"
#include "pages/SpinEditFit.h"
#include "platform/Timing.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <initializer_list>

namespace sensor {

namespace {

// The open page, if any; QPointer turns null when the page is destroyed.
QPointer<formTime> gTime;

// ClearDisplay and a clock that is not set both show the lower bound.
const QDate kMinDate(1997, 1, 1);
const QDate kMaxDate(2099, 12, 31);

// The workday box cycles unchecked, checked, grayed itself; Qt's own order is another.
class WorkdayBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    // Empty, so a click leaves the state alone; chkIsWorkday_Click steps m_workday and sets the
    // box itself.
    void nextCheckState() override { }
};

// A zero tag sets no tag property; the widget is returned for use in initialisers.
template <class W> W *Named(W *w, const char *name, int tag = 0)
{
    w->setObjectName(QLatin1String(name));
    if (tag)
        w->setProperty("tag", QString::number(tag));
    return w;
}

QTimeEdit *TimePicker(QWidget *parent, const char *name)
{
    auto *picker = Named(new QTimeEdit(parent), name);
    // 24-hour time with seconds, for the clock and both rule times.
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return picker;
}

// Week texts: text 165 and the number for weeks 1 to 4, text 169 for the last.
qint32 WeekFromText(const QString &text)
{
    // A text matching no week gives 0, which lies outside the week range 1 to kLastWeek.
    if (text == core::GetResString(169))
        return DaylightSavingRule::kLastWeek;
    for (int week = 1; week < DaylightSavingRule::kLastWeek; ++week)
        if (text == core::GetResString(165) + ' ' + QString::number(week))
            return week;
    return 0;
}

qint32 NumberIn(const QString &text, qint32 low, qint32 high)
{
    const std::optional<qint32> n = pages::EditorNumber(text);
    // -1 lies below every low passed in this file, so it is never a valid value.
    return n && *n >= low && *n <= high ? *n : -1;
}

} // namespace

formTime::formTime()
    : pages::PageSkeleton(QStringLiteral("formTime"))
    , lblNviTimeSet(Named(new QLabel(QStringLiteral("nviTimeSet"), this), "lblNviTimeSet"))
    , lblDate(Named(new QLabel(this), "lblDate", 1183))
    , dtpDate(Named(new QDateEdit(this), "dtpDate"))
    , lblTime(Named(new QLabel(this), "lblTime", 1184))
    , dtpTime(TimePicker(this, "dtpTime"))
    , chkIsWorkday(Named(new WorkdayBox(this), "chkIsWorkday", 1185))
    , chkAutoPoll(Named(new QCheckBox(this), "chkAutoPoll", 1147))
    , cmdSummerWinter(Named(new QPushButton(this), "cmdSummerWinter", 166))
    , btnFactoryPresets(Named(new QPushButton(this), "btnFactoryPresets", 1131))
    , cmdChangeType(Named(new QPushButton(this), "cmdChangeType", 167))
    , SpinEditDeltaTime(Named(new datapoints::SpinEdit(this), "SpinEditDeltaTime"))
    , lblUnit(Named(new QLabel(QStringLiteral("min"), this), "lblUnit"))
    , lblRuleType(Named(new QLabel(this), "lblRuleType"))
    , fraBegin(Named(new QGroupBox(this), "fraBegin"))
    , fraEnd(Named(new QGroupBox(this), "fraEnd"))
{
    // The date with weekday and month names as the user's locale writes them.
    dtpDate->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    dtpDate->setCalendarPopup(true);
    dtpDate->setDateRange(kMinDate, kMaxDate);
    chkIsWorkday->setTristate(true);
    lblDate->setBuddy(dtpDate);
    lblTime->setBuddy(dtpTime);
    // Red and hidden; it shows only for a rule type the page does not know, while the section is
    // expanded.
    lblRuleType->setStyleSheet(QStringLiteral("color: red"));
    lblRuleType->hide();

    // One frame: the clock above, the daylight-saving section that collapses below.
    QGridLayout *frame = AddGroup(0, 0);
    frame->addWidget(lblNviTimeSet, 0, 0, 1, 3);
    frame->addWidget(lblDate, 1, 0);
    frame->addWidget(dtpDate, 1, 1, 1, 2, Qt::AlignLeft);
    frame->addWidget(lblTime, 2, 0);
    frame->addWidget(dtpTime, 2, 1, Qt::AlignLeft);
    frame->addWidget(chkIsWorkday, 2, 2);
    frame->addWidget(chkAutoPoll, 3, 0, 1, 3);
    frame->addWidget(cmdSummerWinter, 4, 0, 1, 2, Qt::AlignLeft);
    auto *shift = new QHBoxLayout;
    shift->addWidget(SpinEditDeltaTime);
    shift->addWidget(lblUnit);
    shift->addWidget(lblRuleType);
    shift->addStretch(1);
    frame->addLayout(shift, 5, 0, 1, 3);
    auto *ruleButtons = new QHBoxLayout;
    ruleButtons->addWidget(btnFactoryPresets);
    ruleButtons->addWidget(cmdChangeType);
    ruleButtons->addStretch(1);
    frame->addLayout(ruleButtons, 6, 0, 1, 3);
    auto *edges = new QHBoxLayout;
    edges->setSpacing(2);
    edges->addWidget(fraBegin);
    edges->addWidget(fraEnd);
    edges->addStretch(1);
    frame->addLayout(edges, 7, 0, 1, 3);
    frame->setColumnStretch(2, 1);

    // Builds one edge's frame: caption and time picker in row 0, then month, week and weekday
    // edits, with the day-number edit sharing the week's row; the edits come back in member order
    // for std::tie.
    const auto section = [this](QGroupBox *frame, const char *label, const char *picker,
                             const char *month, const char *week, const char *day,
                             const char *days) {
        auto *caption = Named(new QLabel(frame), label, 972);
        auto *time = TimePicker(frame, picker);
        caption->setBuddy(time);
        datapoints::SpinEdit *edits[] = { Named(new datapoints::SpinEdit(frame), month),
            Named(new datapoints::SpinEdit(frame), week),
            Named(new datapoints::SpinEdit(frame), day),
            Named(new datapoints::SpinEdit(frame), days) };
        auto *grid = new QGridLayout(frame);
        // Narrow margins: both sections stand side by side in the page's width in either
        // language; the captions carry their own gap before their boxes.
        const QMargins margins = grid->contentsMargins();
        grid->setContentsMargins(6, margins.top(), 6, margins.bottom());
        grid->setHorizontalSpacing(2);
        grid->addWidget(caption, 0, 0);
        grid->addWidget(time, 0, 1, Qt::AlignLeft);
        grid->addWidget(edits[0], 1, 0, 1, 2);
        grid->addWidget(edits[1], 2, 0, 1, 2);
        grid->addWidget(edits[2], 3, 0, 1, 2);
        grid->addWidget(edits[3], 2, 0, 1, 2); // shares the week's row; the mode shows one of them
        grid->setRowStretch(4, 1);
        return std::tuple { caption, time, edits[0], edits[1], edits[2], edits[3] };
    };
    std::tie(lblBegin, dtpBegin, SpinEditBeginMonth, SpinEditBeginWeek, SpinEditBeginDay,
        SpinEditBeginDays)
        = section(fraBegin, "lblBegin", "dtpBegin", "SpinEditBeginMonth", "SpinEditBeginWeek",
            "SpinEditBeginDay", "SpinEditBeginDays");
    std::tie(lblEnd, dtpEnd, SpinEditEndMonth, SpinEditEndWeek, SpinEditEndDay, SpinEditEndDays)
        = section(fraEnd, "lblEnd", "dtpEnd", "SpinEditEndMonth", "SpinEditEndWeek",
            "SpinEditEndDay", "SpinEditEndDays");

    connect(dtpDate, &QDateEdit::dateChanged, this, [this] { Clock_Change(); });
    connect(dtpTime, &QTimeEdit::timeChanged, this, [this] { Clock_Change(); });
    connect(chkIsWorkday, &QCheckBox::clicked, this, [this] { chkIsWorkday_Click(); });
    connect(chkAutoPoll, &QCheckBox::clicked, this, [this] { chkAutoPoll_Click(); });
    connect(cmdSummerWinter, &QPushButton::clicked, this, [this] { cmdSummerWinter_Click(); });
    connect(cmdChangeType, &QPushButton::clicked, this, [this] { cmdChangeType_Click(); });
    connect(btnFactoryPresets, &QPushButton::clicked, this, [this] { btnFactoryPresets_Click(); });
    // Each rule time picker passes itself, so Rule_Change records it in m_edited.
    for (QTimeEdit *picker : { dtpBegin, dtpEnd })
        connect(picker, &QTimeEdit::timeChanged, this, [this, picker] { Rule_Change(picker); });
    for (QWidget *w : { static_cast<QWidget *>(dtpDate), static_cast<QWidget *>(dtpTime),
             static_cast<QWidget *>(chkIsWorkday), static_cast<QWidget *>(dtpBegin),
             static_cast<QWidget *>(dtpEnd) }) {
        // A picker's keys reach its text field first.
        w->installEventFilter(this);
        if (auto *field = w->findChild<QLineEdit *>())
            field->installEventFilter(this);
    }
    for (QDateTimeEdit *picker : std::initializer_list<QDateTimeEdit *> { dtpDate, dtpTime }) {
        // A typed section is a change from its first key, also before the picker takes it: a
        // monitored update leaves it, and the picker's section and cursor, as they are.
        connect(picker->findChild<QLineEdit *>(), &QLineEdit::textEdited, this,
            [this] { Clock_Change(); });
    }
}

formTime *formTime::Load()
{
    return LoadPage(gTime);
}

void formTime::Form_Load()
{
    pages::PageSkeleton::Form_Load();
    // RefusalText and ShowRuleRefusal name a date field's side by these titles.
    fraBegin->setTitle(core::GetResString(1151) + ' ' + core::GetResString(166));
    fraEnd->setTitle(core::GetResString(1152) + ' ' + core::GetResString(166));
    // Each box as wide as the longest text it shows ("Letzte Woche" whole), each caption beside
    // its box and centred on it; the rule's captions share one width, so their boxes form a
    // column in either language.
    QStringList weeks, weekdays;
    for (qint16 week = 1; week <= DaylightSavingRule::kLastWeek; ++week)
        weeks << datapoints::GetItemNumberText(week);
    for (qint16 day = 0; day <= 6; ++day)
        weekdays << datapoints::GetWeekdayName(day);
    // The text with the largest advance in the page's font; an empty list gives an empty string.
    const auto widest = [this](const QStringList &texts) {
        QString result;
        for (const QString &text : texts)
            if (fontMetrics().horizontalAdvance(text) > fontMetrics().horizontalAdvance(result))
                result = text;
        return result;
    };
    const QString shift
        = widest({ QString::number(DaylightSavingRule::kMaxShiftMinutes), core::gInvalidText() });
    // A day number holds what the device's 16 bits say, also one the other mode left there.
    const QString days = QStringLiteral("65535");
    struct Setup
    {
        datapoints::SpinEdit *edit;
        qint32 min, max;
        qint16 textLen;
        int label;
        qint16 tag;
        QString longest;
    };
    // The tags are the cases of SpinValueToText and TextToSpinValue: 1 shift, 2 and 5 month, 3 and
    // 6 week, 4 and 7 weekday, and 14 day number for both edges.
    const Setup setups[] = {
        { SpinEditDeltaTime, 0, DaylightSavingRule::kMaxShiftMinutes, 11, 163, 1, shift },
        { SpinEditBeginMonth, 1, 12, 11, 164, 2, QStringLiteral("12") },
        { SpinEditBeginWeek, 1, DaylightSavingRule::kLastWeek, 20, 165, 3, widest(weeks) },
        { SpinEditBeginDay, 0, 6, 11, 61, 4, widest(weekdays) },
        { SpinEditEndMonth, 1, 12, 11, 164, 5, QStringLiteral("12") },
        { SpinEditEndWeek, 1, DaylightSavingRule::kLastWeek, 20, 165, 6, widest(weeks) },
        { SpinEditEndDay, 0, 6, 11, 61, 7, widest(weekdays) },
        { SpinEditBeginDays, 1, DaylightSavingRule::kMaxDayNumber, 11, 168, 14, days },
        { SpinEditEndDays, 1, DaylightSavingRule::kMaxDayNumber, 11, 168, 14, days },
    };
    // One caption width for every rule field, from the widest of the four captions.
    const int ruleCaption = pages::CaptionTwips(SpinEditBeginMonth,
        { core::GetResString(164), core::GetResString(165), core::GetResString(61),
            core::GetResString(168) });
    for (const Setup &s : setups) {
        s.edit->SetSpinRange(s.min, s.max);
        s.edit->SetMaxTextLen(s.textLen);
        s.edit->SetLabel(core::GetResString(s.label));
        s.edit->SetText(QStringLiteral("0"));
        pages::FitSpinEdit(s.edit, 0,
            s.edit == SpinEditDeltaTime
                ? pages::CaptionTwips(s.edit, { core::GetResString(s.label) })
                : ruleCaption,
            s.longest);
        s.edit->SetClientReference(this);
        s.edit->setProperty("tag", QString::number(s.tag));
        if (s.edit != SpinEditDeltaTime)
            s.edit->HasInvalid(false);
        // Its layout cell keeps the size its alignment gave it.
        s.edit->setFixedSize(s.edit->size());
        // Spinning and typing both reach Rule_Change with the edit, which records it in m_edited.
        connect(s.edit, &datapoints::SpinEdit::SpinChanged, this,
            [this, e = s.edit] { Rule_Change(e); });
        connect(s.edit, &datapoints::SpinEdit::TextChanged, this,
            [this, e = s.edit] { Rule_Change(e); });
    }
    cmdSummerWinter_Click(); // the page opens with the section collapsed
}

void formTime::ShowUhrzeit(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead)
{
    // chkIsWorkday_Click ignores clicks while m_busy is set.
    m_busy = true;
    OpenPage(lmObj, bWrite, bRead, 972);
}

void formTime::PrepareEntry()
{
    // Monitored clock updates wait until automatic refresh is switched on.
    datapoints::NvPollStates::Item(m_lmObj->Index() + 1).UpdatesBlocked = true;
    // The clock pickers stay disabled until FinishEntry enables them according to m_write.
    dtpDate->setEnabled(false);
    dtpTime->setEnabled(false);
}

void formTime::FinishEntry()
{
    // Automatic refresh can be switched only when the page may read.
    chkAutoPoll->setEnabled(m_read);
    EnableControls(m_write);
}

void formTime::DefineItems()
{
    NvItems().SetLonmarkObject(m_lmObj);
    // The clock NV is at Index() + 1, the same number PrepareEntry blocks in NvPollStates.
    NvItems().Add(QStringLiteral("1"), qint16(m_lmObj->Index() + 1), 7, QStringLiteral("RAW_HEX"),
        QString(), nullptr, false);
    // Item 1 matches no CP (length 0): it keeps the rule at item 2.
    CpItems().Add(QStringLiteral("1"), 0, 1, 2, QString(), QStringLiteral("0"),
        datapoints::DisplayedCpItem::OwnerObject);
    // The default is two zero hex digits per byte of the rule.
    CpItems().Add(QStringLiteral("2"), DaylightSavingRule::kByteLength, 1, 154, QString(),
        QString(2 * DaylightSavingRule::kByteLength, u'0'),
        datapoints::DisplayedCpItem::OwnerObject);
    // Names come from the shared-inputs object, not from the page's own object.
    CpItems().AttachNames(CpTarget(m_lmObj));
}

// Item() counts from 1, hence SharedInputs + 1.
datapoints::LonMarkObjectPtr formTime::CpTarget(const datapoints::LonMarkObjectPtr &target) const
{
    // The rule lives on the shared-inputs block of the target's own device.
    return lns::DeviceOfObject(target)->Interface()->lonmarkObjects()->Item(
        datapoints::DeviceLayout::SharedInputs + 1);
}

void formTime::EnableControls(bool bEnable)
{
    dtpDate->setEnabled(bEnable);
    dtpTime->setEnabled(bEnable);
    chkIsWorkday->setEnabled(bEnable);
    btnReset->setEnabled(bEnable);
}

void formTime::ClearDisplay()
{
    // m_showing keeps these resets from marking the clock or the rule changed.
    m_showing = true;
    dtpDate->setDate(dtpDate->minimumDate());
    dtpTime->setTime(dtpTime->minimumTime());
    dtpBegin->setTime(dtpBegin->minimumTime());
    dtpEnd->setTime(dtpEnd->minimumTime());
    for (datapoints::SpinEdit *e : { SpinEditDeltaTime, SpinEditBeginMonth, SpinEditBeginWeek,
             SpinEditBeginDay, SpinEditEndMonth, SpinEditEndWeek, SpinEditEndDay })
        e->SetText(QString());
    m_showing = false;
    // With no rule shown, EditedRule gives nothing and item 2 is an empty string until a rule is
    // read again.
    m_ruleShown = false;
    m_clockAsRead.Clear();
}

void formTime::btnRead_Click()
{
    // A declined question cancels the read.
    if (!CustomQueryUnload(3))
        return;
    // One question per read: the rule's read would ask again.
    m_readAsked = true;
    ClearDisplay();
    SetWriteEnabled(false);
    btnRead->setEnabled(false);
    btnReset->setEnabled(false);
    // The collections report read errors themselves; the guard what fails around them.
    Guard("read", [&] {
        NvItems().ReadNvItems(*this, -1);
        // The clock NV first, then the rule from the shared-inputs object.
        CpItems().ReadCpItems(*this, CpTarget(m_lmObj));
    });
    m_readAsked = false;
    // Reading leaves nothing to write, so Write goes off again after the reads; Read and the
    // controls come back by m_read and m_write.
    SetWriteEnabled(false);
    btnRead->setEnabled(m_read);
    EnableControls(m_write);
}

bool formTime::CustomQueryUnload(qint16 iButtons)
{
    // A section still being typed is a change to ask about.
    CommitPickerEntries();
    // While btnRead_Click has already asked, later questions pass without asking.
    return m_readAsked || pages::PageSkeleton::CustomQueryUnload(iButtons);
}

void formTime::OnNvUpdateOccurs(
    qint32 lMonitorTag, const QVariant &varValue, lns::UpdateInfo *oUpdateInfo)
{
    // The clock the user is typing or has changed is marked changed: it stays as it is until it
    // is written or read.
    ShowMonitoredUpdate(lMonitorTag, varValue, oUpdateInfo);
}

void formTime::DisplayValue(const QString &strValue, qint16 iItem, qint16)
{
    // A value that cannot be shown leaves the controls as they were.
    Guard("showing the clock", [&] {
        // The element argument is ignored.
        if (iItem == 1)
            ShowClock(strValue);
        else if (iItem == 2)
            ShowRule(strValue);
    });
}

QString formTime::GetDisplayedValueAsHex(qint16 iItem, qint16)
{
    // The encoded clock passes through m_clockAsRead, filled by ShowClock, which decides which
    // read bytes go out.
    if (iItem == 1)
        return m_clockAsRead.Keep(
            sensor::TimestampRecord::Encode(dtpDate->date(), dtpTime->time()));
    if (iItem == 2)
        return RuleHex();
    return {};
}

// ---- the clock ----

void formTime::ShowClock(const QString &strValue)
{
    // The NV value arrives as a tab list and becomes hex before decoding; a record Decode refuses
    // changes nothing.
    const QString hex = datapoints::TabListToHex(strValue);
    const auto clock = sensor::TimestampRecord::Decode(hex);
    if (!clock)
        return;
    m_showing = true;
    // A clock that is not set shows the lower date bound and leaves the time picker as it was.
    if (clock->notSet) {
        dtpDate->setDate(dtpDate->minimumDate());
    } else {
        dtpDate->setDate(clock->date);
        dtpTime->setTime(clock->time);
    }
    m_showing = false;
    // A date beyond the picker's range shows its nearest day; unless the user changes the date,
    // its bytes are written as read. A clock not set has no fields to keep: the time shown is
    // not the device's.
    if (clock->notSet)
        m_clockAsRead.Clear();
    else
        m_clockAsRead.Take(hex,
            { { pages::BytesAsRead::Mask(7, 0, 4), [this] { return dtpDate->text(); } },
                { pages::BytesAsRead::Mask(7, 4, 3), [this] { return dtpTime->text(); } } });
}

void formTime::CommitPickerEntries()
{
    // interpretText makes each picker take its text as typed so far.
    for (QDateTimeEdit *picker :
        std::initializer_list<QDateTimeEdit *> { dtpDate, dtpTime, dtpBegin, dtpEnd })
        picker->interpretText();
}

void formTime::Clock_Change()
{
    // Ignored while the page shows values, and before DefineItems adds the NV item.
    if (m_showing || NvItems().Count() == 0)
        return;
    SetWriteEnabled(m_write);
    // Marking pumps events: once is enough (a press that takes a typed section must not be lost
    // in the pump).
    if (NvItems().Item(1)->Changed())
        return;
    NvItems().Item(1)->SetChanged(true);
}

void formTime::chkIsWorkday_Click()
{
    if (m_busy)
        return;
    // No data point carries the workday: the box only shows the user's choice, and with nothing
    // to send Write stays as it was.
    m_workday = qint16((m_workday + 1) % 3);
    static const Qt::CheckState states[] = { Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked };
    // m_busy makes any reentry of this handler do nothing while the state is set.
    m_busy = true;
    chkIsWorkday->setCheckState(states[m_workday]);
    m_busy = false;
}

void formTime::chkAutoPoll_Click()
{
    if (NvItems().Count() > 0) {
        // Busy cursor while polling switches; DoEvents lets it show first.
        core::CMouser mouser;
        mouser.SetBusy(this);
        platform::DoEvents();
        const bool on = chkAutoPoll->isChecked();
        // Polling of the clock NV follows the box; switching it off also puts a status text up.
        NvItems().Item(1)->EnablePoll(on, QString());
        if (!on)
            DisplayStatusText(core::GetResString(903));
    }
    // Runs whether or not the NV item exists.
    EnableControls(m_write);
}

// ---- the daylight-saving rule ----

QString formTime::SpinValueToText(qint32 lSpinValue, qint16 iTag)
{
    switch (iTag) {
    case 1:
    case 2:
    case 5:
    case 14:
        return QString::number(lSpinValue);
    case 3:
    case 6:
        // A week outside 1 to kLastWeek shows the text WeekFromText reads as week 1.
        return lSpinValue >= 1 && lSpinValue <= DaylightSavingRule::kLastWeek
            ? datapoints::GetItemNumberText(qint16(lSpinValue))
            : core::GetResString(165) + QStringLiteral(" 1");
    case 4:
    case 7:
        return datapoints::GetWeekdayName(qint16(lSpinValue));
    default:
        return {};
    }
}

qint32 formTime::TextToSpinValue(const QString &strText, qint16 iTag)
{
    // Refused texts give -1 for numbers and 0 for weeks; the weekday comes from GetWeekdayIndex,
    // and an unknown tag gives 0.
    switch (iTag) {
    case 1:
        return NumberIn(strText, 0, DaylightSavingRule::kMaxShiftMinutes);
    case 2:
    case 5:
        return NumberIn(strText, 1, 12);
    case 3:
    case 6:
        return WeekFromText(strText);
    case 4:
    case 7:
        return datapoints::GetWeekdayIndex(strText);
    case 14:
        return NumberIn(strText, 1, DaylightSavingRule::kMaxDayNumber);
    default:
        return 0;
    }
}

QList<datapoints::SpinEdit *> formTime::DateFields(RuleEdge edge) const
{
    const bool begin = edge == RuleEdge::Begin;
    // Day-number mode has one date field per edge; the other mode has three, in month, week,
    // weekday order.
    if (m_dayNumbers)
        return { begin ? SpinEditBeginDays : SpinEditEndDays };
    return begin
        ? QList<datapoints::SpinEdit *> { SpinEditBeginMonth, SpinEditBeginWeek, SpinEditBeginDay }
        : QList<datapoints::SpinEdit *> { SpinEditEndMonth, SpinEditEndWeek, SpinEditEndDay };
}

void formTime::ShowRule(const QString &strValue)
{
    const std::optional<DaylightSavingRule> rule = DaylightSavingRule::Decode(strValue);
    // A value Decode refuses leaves the page and m_rule as they were.
    if (!rule)
        return;
    m_rule = *rule;
    m_ruleShown = true;
    // A freshly shown rule goes back exactly as read until the user edits a field.
    m_edited.clear();
    // The fields of both modes are filled, so switching mode shows values from this rule.
    m_showing = true;
    SpinEditDeltaTime->SetText(QString::number(m_rule.shiftMinutes()));
    const auto show
        = [this](RuleEdge edge, QTimeEdit *time, datapoints::SpinEdit *month,
              datapoints::SpinEdit *week, datapoints::SpinEdit *day, datapoints::SpinEdit *days) {
              time->setTime(m_rule.time(edge));
              days->SetText(QString::number(m_rule.dayNumber(edge)));
              month->SetText(QString::number(m_rule.month(edge)));
              week->SetText(datapoints::GetItemNumberText(qint16(m_rule.week(edge))));
              day->SetText(datapoints::GetWeekdayName(qint16(m_rule.weekday(edge))));
          };
    show(RuleEdge::Begin, dtpBegin, SpinEditBeginMonth, SpinEditBeginWeek, SpinEditBeginDay,
        SpinEditBeginDays);
    show(RuleEdge::End, dtpEnd, SpinEditEndMonth, SpinEditEndWeek, SpinEditEndDay, SpinEditEndDays);
    m_showing = false;
    // A type the page does not know keeps the page's mode and is written back as it came.
    lblRuleType->setText(
        core::GetResString(1370, { QStringLiteral("%1"), QString::number(m_rule.type()) }));
    lblRuleType->setVisible(!m_rule.isKnownType() && IsSectionExpanded());
    // A known type sets the mode from the rule; an unknown one keeps m_dayNumbers, only shows the
    // matching fields and leaves m_rule's type untouched.
    if (m_rule.isKnownType()) {
        m_dayNumbers = m_rule.type() == DaylightSavingRule::kDayNumbers;
        ApplyMode();
    } else {
        ShowModeFields();
    }
}

void formTime::ShowModeFields()
{
    for (datapoints::SpinEdit *e : { SpinEditBeginDays, SpinEditEndDays })
        e->setVisible(m_dayNumbers);
    for (datapoints::SpinEdit *e : { SpinEditBeginMonth, SpinEditBeginWeek, SpinEditBeginDay,
             SpinEditEndMonth, SpinEditEndWeek, SpinEditEndDay })
        e->setVisible(!m_dayNumbers);
}

void formTime::ApplyMode()
{
    ShowModeFields();
    // nullptr flags item 2 without adding to m_edited; after cmdChangeType the new type already
    // sits in m_rule.
    Rule_Change(nullptr);
}

void formTime::cmdChangeType_Click()
{
    // Flips between the two known types; an unknown type read from the device is replaced by one
    // of them here, so its label is hidden.
    m_dayNumbers = !m_dayNumbers;
    m_rule.setType(
        m_dayNumbers ? DaylightSavingRule::kDayNumbers : DaylightSavingRule::kMonthWeekDay);
    lblRuleType->hide();
    ApplyMode();
}

bool formTime::IsSectionExpanded() const
{
    return m_expanded;
}

void formTime::cmdSummerWinter_Click()
{
    const bool expand = !IsSectionExpanded();
    m_expanded = expand;
    for (QWidget *w :
        { static_cast<QWidget *>(btnFactoryPresets), static_cast<QWidget *>(cmdChangeType),
            static_cast<QWidget *>(SpinEditDeltaTime), static_cast<QWidget *>(fraBegin),
            static_cast<QWidget *>(fraEnd), static_cast<QWidget *>(lblUnit) })
        w->setVisible(expand);
    // The unknown-type label also needs a rule that has been shown.
    lblRuleType->setVisible(expand && m_ruleShown && !m_rule.isKnownType());
    LayOutNow();
}

void formTime::btnFactoryPresets_Click()
{
    // The preset goes through DisplayValue as item 2, so like a read rule it replaces m_rule,
    // clears m_edited and goes out whole.
    DisplayValue(DaylightSavingRule::FactoryPreset().Encode(), 2, 1);
}

void formTime::Rule_Change(QWidget *field)
{
    if (m_showing)
        return;
    if (field)
        m_edited.insert(field);
    // The set-up of the controls in the load event changes nothing.
    if (CpItems().Count() <= 1)
        return;
    // Item 2 is the rule; item 1 is only a placeholder.
    SetWriteEnabled(m_write);
    CpItems().Item(2)->SetChanged(true);
}

QString formTime::RuleHex() const
{
    const std::optional<DaylightSavingRule> rule = EditedRule();
    return rule ? rule->Encode() : QString();
}

std::optional<DaylightSavingRule> formTime::EditedRule() const
{
    // Only what the user changed goes into the rule; the rest is written as it was read.
    if (!m_ruleShown)
        return std::nullopt;
    // Example: after a read, with only the end month edited to 10, this copy gets setMonth(End,
    // 10) and every other field stays as read.
    DaylightSavingRule rule = m_rule;
    const auto value = [this](datapoints::SpinEdit *e) {
        // const_cast because TextToSpinValue is not const; the edit's tag picks the conversion.
        return const_cast<formTime *>(this)->TextToSpinValue(
            e->GetTextValue(), qint16(e->property("tag").toInt()));
    };
    if (m_edited.contains(SpinEditDeltaTime) && !rule.setShiftMinutes(value(SpinEditDeltaTime)))
        return std::nullopt;
    for (RuleEdge edge : { RuleEdge::Begin, RuleEdge::End }) {
        QTimeEdit *time = edge == RuleEdge::Begin ? dtpBegin : dtpEnd;
        if (m_edited.contains(time) && !rule.setTime(edge, time->time()))
            return std::nullopt;
        for (datapoints::SpinEdit *e : DateFields(edge)) {
            if (!m_edited.contains(e))
                continue;
            const qint32 v = value(e);
            // In day-number mode the single date field is the day number; otherwise the edit picks
            // the setter, with the weekday as the remaining case.
            const bool taken = m_dayNumbers                        ? rule.setDayNumber(edge, v)
                : e == SpinEditBeginMonth || e == SpinEditEndMonth ? rule.setMonth(edge, v)
                : e == SpinEditBeginWeek || e == SpinEditEndWeek   ? rule.setWeek(edge, v)
                                                                   : rule.setWeekday(edge, v);
            // One refused value refuses the whole rule.
            if (!taken)
                return std::nullopt;
        }
    }
    return rule;
}

QString formTime::RefusalText(datapoints::SpinEdit *edit)
{
    // A date field is named with its side, as the rule's refusal names it.
    for (const QGroupBox *side : { fraBegin, fraEnd })
        if (side->isAncestorOf(edit))
            if (const auto *label = edit->findChild<QLabel *>(QStringLiteral("Label1")))
                return edit->RefusalText(side->title() + QStringLiteral(", ") + label->text());
    // Edits outside both frames, and those without a Label1 child, get the base text.
    return pages::PageSkeleton::RefusalText(edit);
}

void formTime::ShowRuleRefusal(const DaylightSavingRule::DateFault &fault)
{
    const bool begin = fault.edge == RuleEdge::Begin;
    struct Field
    {
        datapoints::SpinEdit *edit;
        int label;
        qint32 low, high;
    };
    // Maps the fault's field to its edit, caption and allowed range; Weekday falls through to the
    // weekday edit with 0 to 6.
    const Field field = [&]() -> Field {
        switch (fault.field) {
        case DateField::DayNumber:
            return { begin ? SpinEditBeginDays : SpinEditEndDays, 168, 1,
                DaylightSavingRule::kMaxDayNumber };
        case DateField::Month:
            return { begin ? SpinEditBeginMonth : SpinEditEndMonth, 164, 1, 12 };
        case DateField::Week:
            return { begin ? SpinEditBeginWeek : SpinEditEndWeek, 165, 1,
                DaylightSavingRule::kLastWeek };
        case DateField::Weekday:
            break;
        }
        return { begin ? SpinEditBeginDay : SpinEditEndDay, 61, 0, 6 };
    }();
    // The tag lets SpinValueToText write the range ends as the field shows them, week texts for a
    // week field.
    const qint16 tag = qint16(field.edit->property("tag").toInt());
    // The section's title tells the two edges' fields apart.
    const QString caption = (begin ? fraBegin : fraEnd)->title() + QStringLiteral(", ")
        + core::GetResString(field.label);
    ShowRefusal(datapoints::RefusalText(caption, field.edit->GetTextValue(),
                    SpinValueToText(field.low, tag), SpinValueToText(field.high, tag)),
        field.edit);
}

bool formTime::WriteChanges()
{
    // Typed picker text is taken first so the rule and the clock reflect it.
    CommitPickerEntries();
    // Only a rule marked changed is checked, and only one EditedRule can build has a Fault() to
    // show.
    if (CpItems().Count() > 1 && CpItems().Item(2)->Changed()) {
        if (const std::optional<DaylightSavingRule> rule = EditedRule())
            if (const auto fault = rule->Fault()) {
                // Nothing goes, not even a changed clock: the refusal says what to correct.
                ShowRuleRefusal(*fault);
                return false;
            }
    }
    return pages::PageSkeleton::WriteChanges();
}

bool formTime::eventFilter(QObject *watched, QEvent *event)
{
    // Enter and Return on any filtered widget except txtSteps run ReturnPressed and are consumed;
    // every other event goes to the base filter.
    if (event->type() == QEvent::KeyPress && watched != txtSteps) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ReturnPressed();
            return true;
        }
    }
    return pages::PageSkeleton::eventFilter(watched, event);
}

} // namespace sensor
