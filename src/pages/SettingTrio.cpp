#include "pages/SettingTrio.h"

#include "core/BaseRes.h"
#include "core/ShellServices.h"
#include "datapoints/SpinEdit.h"
#include "pages/PageSkeleton.h"
#include "platform/Geometry.h"
#include "platform/Timing.h"
#include "platformwidgets/InputState.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QPushButton>
#include <QScopedValueRollback>

namespace pages {

namespace {

datapoints::SpinEdit *MakeEdit(QWidget *page, const char *name, int tag)
{
    auto *edit = new datapoints::SpinEdit(page);
    edit->setObjectName(QLatin1String(name));
    edit->setProperty("tag", QString::number(tag));
    return edit;
}

} // namespace

SettingTrio::SettingTrio(QWidget *page, const char *const names[3], int tagBase)
    : QObject(page)
    , Function(MakeEdit(page, names[0], tagBase))
    , Setting(MakeEdit(page, names[1], tagBase + 1))
    , Rotation(MakeEdit(page, names[2], tagBase + 2))
    , m_tagBase(tagBase)
{
    for (datapoints::SpinEdit *edit : { Function, Setting, Rotation })
        connect(edit, &datapoints::SpinEdit::SpinChanged, this, [this, edit] { OnChanged(edit); });
}

void SettingTrio::Place(int left, int top, int step)
{
    Function->move(platform::TwipsToPixels(left), platform::TwipsToPixels(top));
    Setting->move(platform::TwipsToPixels(left), platform::TwipsToPixels(top + step));
    Rotation->move(platform::TwipsToPixels(left), platform::TwipsToPixels(top + 2 * step));
}

void SettingTrio::SetUp()
{
    const char *labels[] = { "(function)", "(setting)", "(rotation)" };
    const SettingField fields[]
        = { SettingField::Function, SettingField::Setting, SettingField::Rotation };
    const QScopedValueRollback<bool> showing(m_showing, true);
    m_allFunctions = false;
    m_shown.Clear();
    int i = 0;
    for (datapoints::SpinEdit *edit : { Function, Setting, Rotation }) {
        const pages::SettingRange r = pages::RangeOf(fields[i]);
        edit->SetSpinRange(r.low, edit == Function ? r.low : r.high);
        edit->SetInvalid(r.invalid);
        edit->SetEditWidth(1320);
        edit->SetMaxTextLen(20);
        edit->SetLabel(QLatin1String(labels[i]));
        edit->SetText(QString());
        edit->AlignLabel(0, 1445);
        edit->SetClientReference(this);
        ++i;
    }
}

bool SettingTrio::Show(const QString &hex, bool strict, bool *valid)
{
    const auto texts = pages::DecodeSetting(hex, strict, core::gInvalidText());
    if (!texts)
        return false;
    if (valid)
        *valid = texts->valid;
    const QScopedValueRollback<bool> showing(m_showing, true);
    OfferAllFunctions();
    Function->SetText(texts->function);
    Setting->SetText(texts->setting);
    Rotation->SetText(texts->rotation);
    const auto field = [](const char *mask, datapoints::SpinEdit *edit) {
        return BytesAsRead::Field { QLatin1String(mask), [edit] { return edit->GetTextValue(); },
            edit->ShownForValue() };
    };
    m_shown.Take(hex,
        { field("FF000000", Function), field("00FF0000", Setting), field("0000FFFF", Rotation) });
    return true;
}

QString SettingTrio::Hex() const
{
    // A position keeps no value outside its range: an untouched field gives the device's bits.
    return m_shown.Keep(pages::EncodeSetting(
        Function->GetSpinValue(), Setting->GetSpinValue(), Rotation->GetSpinValue()));
}

void SettingTrio::Command(qint16 function, const QString &rotationText)
{
    const QScopedValueRollback<bool> showing(m_showing, true);
    m_shown.Clear();
    OfferAllFunctions();
    Function->SetText(
        pages::SettingPositionToText(SettingField::Function, function, core::gInvalidText()));
    Setting->SetText(core::gInvalidText());
    Rotation->SetText(rotationText.isEmpty() ? core::gInvalidText() : rotationText);
}

void SettingTrio::OfferAllFunctions()
{
    // Set once: setting a range again would clamp an invalid position into it.
    if (m_allFunctions)
        return;
    m_allFunctions = true;
    Function->SetSpinRange(0, 5);
    Function->SetInvalid(-1);
    for (datapoints::SpinEdit *edit : { Function, Setting, Rotation })
        edit->SetWrap(true);
}

void SettingTrio::SetBold(bool bold)
{
    for (datapoints::SpinEdit *edit : { Function, Setting, Rotation })
        edit->SetTextBold(bold);
}

SettingField SettingTrio::Field(qint16 tag) const
{
    return tag == m_tagBase    ? SettingField::Function
        : tag == m_tagBase + 1 ? SettingField::Setting
                               : SettingField::Rotation;
}

QString SettingTrio::SpinValueToText(qint32 lSpinValue, qint16 iTag)
{
    return pages::SettingPositionToText(Field(iTag), lSpinValue, core::gInvalidText());
}

qint32 SettingTrio::TextToSpinValue(const QString &strText, qint16 iTag)
{
    return pages::SettingTextToPosition(Field(iTag), strText, core::gInvalidText());
}

void SettingTrio::ReturnPressed()
{
    if (m_onEnter)
        m_onEnter();
}

void SettingTrio::OnChanged(datapoints::SpinEdit *edit)
{
    if (edit == Function) {
        const qint32 f = Function->GetSpinValue();
        // Down and up drive the blind; a setting or rotation sent with them would be stale.
        if (f == 2 || f == 3) {
            Setting->SetText(core::gInvalidText());
            Rotation->SetText(core::gInvalidText());
        }
    }
    if (!m_showing)
        emit Edited();
}

// ---- hold-to-run ----

HoldToRun::HoldToRun(
    PageSkeleton *page, SettingTrio *trio, QCheckBox *enableSetOff, std::function<void()> send)
    : QObject(trio)
    , m_page(page)
    , m_trio(trio)
    , m_enableSetOff(enableSetOff)
    , m_send(std::move(send))
{
    enableSetOff->setToolTip(core::GetResString(1148));
}

void HoldToRun::Bind(QPushButton *button, qint16 function, bool withRelease, int tooltipId,
    std::function<QString()> rotation)
{
    button->setToolTip(core::GetResString(tooltipId));
    connect(button, &QPushButton::pressed, this,
        [=, this] { Press(button, function, withRelease, rotation); });
    if (withRelease)
        connect(button, &QPushButton::released, this, [=, this] { Released(button); });
}

void HoldToRun::Press(QPushButton *button, qint16 function, bool withRelease,
    const std::function<QString()> &rotation)
{
    if (m_inPress)
        return;
    // A press seen earlier must not count as a button still held after the send.
    platformwidgets::GetAsyncKeyState(platformwidgets::VK_LBUTTON);
    m_waiting = withRelease ? button : nullptr;
    m_inPress = true;
    if (!Send(function, rotation ? rotation() : QString()))
        return;
    m_inPress = false;
    if (!m_waiting)
        return;
    if (core::GetMouseButton() == 0)
        Finish(button); // let go while the press was being sent
    else
        qApp->installEventFilter(this); // the busy lock may have taken the button's release
}

void HoldToRun::Released(QPushButton *button)
{
    // During the send a release (or the busy lock's disabling) is judged once the send is done.
    if (!m_inPress)
        Finish(button);
}

void HoldToRun::Finish(QPushButton *button)
{
    if (m_waiting != button)
        return;
    m_waiting = nullptr;
    qApp->removeEventFilter(this);
    if (!m_enableSetOff || !m_enableSetOff->isChecked())
        return;
    Send(0, QString());
}

bool HoldToRun::Send(qint16 function, const QString &rotationText)
{
    m_trio->Command(function, rotationText);
    // The command is what goes out: an update waiting in the events is not shown over it.
    const PageSkeleton::Writing writing(m_page);
    // The pump runs the user's clicks: one on another node closes the page, and this with it.
    const QPointer<HoldToRun> self(this);
    platform::DoEvents();
    if (!self)
        return false;
    m_send();
    return true;
}

bool HoldToRun::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && m_waiting && !m_inPress) {
        QPointer<QPushButton> button = m_waiting;
        // After the event has reached its widget: a button that still takes it says so itself.
        QMetaObject::invokeMethod(
            this, [this, button] { Finish(button); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pages
