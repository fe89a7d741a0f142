/*
 * Runs one info window that is shared by every page entry: a bold label naming a device, node
 * object or block, plus a tristate check box inside two drawn frames for the "Enabled" entries.
 * Load reuses the window held in gInfoWindow or adds a new frameless sub-window to the main
 * window's MDI area, and each registered entry calls Load and then a Show method. ShowEnabled sets
 * up monitoring on the node object's first two network variables, reads the block's status when
 * the entry may read it, and sets m_shown, m_read and m_guard. After that, chkEnabled_Click sends
 * a request to the shown block. m_guard is true from construction until an "Enabled" entry
 * finishes, and it blocks both click handling and key forwarding.
 */
#include "tree/InfoWindow.h"

#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/Guard.h"
#include "core/IMainWindow.h"
#include "core/ShellServices.h"
#include "datapoints/HexText.h"
#include "lns/Lns.h"
#include "platform/Geometry.h"
#include "platform/Timing.h"
#include "shell/PageDispatch.h"
#include "tree/NodeKeys.h"
#include "tree/ftree.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace tree {

namespace {

// QPointer goes null when the window is deleted (WA_DeleteOnClose is set), so Load then makes a
// new one.
QPointer<formInfo> gInfoWindow;

const QString kObjRequest = QStringLiteral("SNVT_obj_request");
const QString kObjStatus = QStringLiteral("SNVT_obj_status");

// Arguments are left, top, width and height in twips, converted to pixels one by one.
void Place(QWidget *w, int l, int t, int wd, int h)
{
    using platform::TwipsToPixels;
    w->setGeometry(TwipsToPixels(l), TwipsToPixels(t), TwipsToPixels(wd), TwipsToPixels(h));
}

// Item(1) is 1-based: the first LonMark object of the device that holds obj. Its first two network
// variables carry the requests and the status.
std::shared_ptr<lns::LonMarkObject> NodeObjectOf(const std::shared_ptr<lns::LonMarkObject> &obj)
{
    return lns::DeviceOfObject(obj)->Interface()->lonmarkObjects()->Item(1);
}

void PrepareMonitoring(lns::NetworkVariable &nv, qint32 tag, const QString &format)
{
    // An NV already monitored with this format is left untouched, so showing the same block again
    // does not restart its monitoring.
    if (nv.DsFormatType() == format)
        return;
    // Monitoring is paused while tag, format and poll interval change and resumed only after all
    // three are set.
    nv.SetDsPause(true);
    nv.SetDsMonitorTag(tag);
    nv.SetDsFormatType(format);
    nv.SetDsPollInterval(0);
    nv.SetDsPause(false);
}

} // namespace

void EnabledCheckBox::nextCheckState()
{
    // A user click only flips between ticked and clear. PartiallyChecked is reached only through
    // setCheckState.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

formInfo::formInfo(QWidget *parent)
    : QWidget(parent)
    , lblAll(new QLabel(this))
    , chkEnabled(new EnabledCheckBox(core::GetResString(1402), this))
    , Shape1(new QFrame(this))
    , Shape2(new QFrame(this))
{
    setObjectName(QStringLiteral("formInfo"));
    setAttribute(Qt::WA_DeleteOnClose);
    lblAll->setObjectName(QStringLiteral("lblAll"));
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape2->setObjectName(QStringLiteral("Shape2"));
    QFont bold = lblAll->font();
    bold.setBold(true);
    lblAll->setFont(bold);
    // Tristate lets the program show greyed before a read or after one fails.
    chkEnabled->setTristate(true);
    Shape1->setFrameShape(QFrame::Box);
    Shape2->setFrameShape(QFrame::Box);
    // Drawn for looks only: clicks reach what lies inside.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Shape2->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Shape2 has Shape1's size but sits 70 twips to the right and 70 twips lower.
    Place(Shape2, 670, 2710, 5535, 975);
    Place(Shape1, 600, 2640, 5535, 975);
    Place(lblAll, 240, 120, 4935, 495);
    Place(chkEnabled, 840, 2880, 5055, 495);
    // The frames are created after the check box and would stack over it. raise puts the box on
    // top.
    chkEnabled->raise();
    resize(sizeHint());
    // stateChanged also fires for programmatic setCheckState. chkEnabled_Click ignores those
    // through m_guard.
    connect(chkEnabled, &QCheckBox::stateChanged, this, &formInfo::chkEnabled_Click);
}

formInfo::~formInfo() = default;

QSize formInfo::sizeHint() const
{
    // Fixed at 6855 × 7050 twips.
    return QSize(platform::TwipsToPixels(6855), platform::TwipsToPixels(7050));
}

formInfo *formInfo::Load()
{
    QWidget *window = core::Window().Load();
    // One left in a main window that is going away does not count.
    if (!gInfoWindow || gInfoWindow->window() != window) {
        auto *info = new formInfo;
        // A pane of the page area like every page: no window buttons to hide the tree with.
        QMdiSubWindow *sub
            = core::Window().MdiArea()->addSubWindow(info, Qt::SubWindow | Qt::FramelessWindowHint);
        const ftree *tree = LoadedTreeWindow();
        // Placed just right of the tree window and 200 twips down; at x 0 when no tree window is
        // loaded.
        sub->move(tree ? tree->width() : 0, platform::TwipsToPixels(200));
        gInfoWindow = info;
        sub->show();
    }
    return gInfoWindow;
}

void formInfo::ShowBlock(const ObjectPtr &obj)
{
    // Kept so that a later click sends its request to this object.
    m_shown = obj;
    core::SetLabelName(lblAll, obj, true, QString());
}

void formInfo::ShowWithoutBox()
{
    // The box is the "Enabled" entries' own: here it would name no block and send nothing, and
    // an earlier "Enabled" entry of this window must not have left it taking clicks.
    m_guard = true;
    SetShapesVisible(false);
}

void formInfo::ShowNode(const ObjectPtr &obj)
{
    ShowWithoutBox();
    ShowBlock(obj);
}

void formInfo::ShowSensor(const ObjectPtr &obj)
{
    ShowWithoutBox();
    ShowBlock(obj);
}

void formInfo::ShowController(const ObjectPtr &obj)
{
    ShowWithoutBox();
    ShowBlock(obj);
}

void formInfo::ShowActor(const ObjectPtr &obj)
{
    ShowWithoutBox();
    ShowBlock(obj);
}

void formInfo::ShowDevice(const ObjectPtr &obj)
{
    ShowWithoutBox();
    m_shown = obj;
    // The label shows the name of the device holding obj rather than obj's own label.
    lblAll->setText(lns::DeviceOfObject(obj)->Name());
}

void formInfo::ShowSensorEnabled(const ObjectPtr &obj, bool w, bool r)
{
    ShowEnabled(obj, w, r, false);
}

void formInfo::ShowActorEnabled(const ObjectPtr &obj, bool w, bool r)
{
    ShowEnabled(obj, w, r, false);
}

void formInfo::ShowControllerEnabled(const ObjectPtr &obj, bool w, bool r)
{
    ShowEnabled(obj, w, r, true);
}

void formInfo::SetShapesVisible(bool visible)
{
    chkEnabled->setVisible(visible);
    Shape1->setVisible(visible);
    Shape2->setVisible(visible);
}

void formInfo::ReadEnabledState()
{
    const auto node = NodeObjectOf(m_shown);
    const auto nvs = node->NetworkVariables();
    // The request names the block by its index. For example, index 3 writes "3,RQ_UPDATE_STATUS"
    // to the request NV, then the status NV's value is read back.
    nvs->Item(1)->SetValue(QString::number(m_shown->Index()) + QStringLiteral(",RQ_UPDATE_STATUS"));
    const QString status = nvs->Item(2)->Value();
    // Ticked only when the status's third field is zero; otherwise clear.
    chkEnabled->setCheckState(datapoints::IsThirdFieldZero(status) ? Qt::Checked : Qt::Unchecked);
}

void formInfo::ShowEnabled(const ObjectPtr &obj, bool w, bool r, bool controller)
{
    // Busy cursor while the device is contacted; released below whether or not the try block
    // threw.
    core::CMouser mouser;
    mouser.SetBusy(this);
    ShowBlock(obj);
    m_read = r;
    try {
        const auto node = NodeObjectOf(obj);
        const auto nvs = node->NetworkVariables();
        PrepareMonitoring(*nvs->Item(1), 45, kObjRequest);
        PrepareMonitoring(*nvs->Item(2), 1, kObjStatus);
        // Set before any setCheckState, so the text and state changes below send no request.
        m_guard = true;
        // During the read only a controller's box and frames are visible; all become visible once
        // the read succeeds.
        SetShapesVisible(controller);
        const QString device = lns::DeviceOfObject(obj)->Name();
        const QString named = core::GetResString(935) + QStringLiteral(" \"") + device
            + QLatin1Char('\\') + obj->Name() + QStringLiteral("\" ");
        chkEnabled->setText(named + QLatin1Char('&') + core::GetResString(936));
        chkEnabled->setToolTip(named + core::GetResString(936));
        // Greyed until ReadEnabledState replaces it.
        chkEnabled->setCheckState(Qt::PartiallyChecked);
        if (r)
            ReadEnabledState();
        SetShapesVisible(true);
    } catch (const std::exception &e) {
        // A failure leaves the box as far as it got. The permission steps below still run.
        core::LogFailure("info window", e);
    }
    mouser.ReleaseLinks();
    // From here on, user clicks send requests.
    m_guard = false;
    // Without write permission the box stays visible but disabled. Without read permission it is
    // hidden, even when writable.
    if (!w)
        chkEnabled->setEnabled(false);
    if (!r)
        SetShapesVisible(false);
    if (controller)
        platform::DoEvents();
}

void formInfo::chkEnabled_Click()
{
    // Skips programmatic changes and any change before a block has been shown.
    if (m_guard || !m_shown)
        return;
    core::CMouser mouser;
    mouser.SetBusy(this);
    core::IMainWindow &window = core::Window();
    window.SetStatusBarText(core::GetResString(932), 1);
    // The bar is set halfway through a 0..2 range while the request runs.
    window.SetProgressbarRange(0, 2);
    window.SetProgressbarValue(1);
    m_guard = true;
    try {
        // Ticked sends request 7, cleared sends 1.
        m_shown->Request(chkEnabled->checkState() == Qt::Checked ? 7 : 1);
        m_guard = false;
        window.SetProgressbarValue(1000);
        window.SetStatusBarText(core::GetResString(933), 1);
    } catch (const std::exception &e) {
        // The box then shows what the device really has, not what the user asked for.
        core::LogFailure("device state change", e);
        window.SetStatusBarText(core::GetResString(934), 1);
        window.ShowStatusError(true);
        // Reading back needs read permission. Without it, or if the read throws, the box goes
        // greyed. m_guard is still true here, so these changes send nothing.
        try {
            if (!m_read)
                throw std::runtime_error("no read permission");
            ReadEnabledState();
        } catch (const std::exception &) {
            chkEnabled->setCheckState(Qt::PartiallyChecked);
        }
        m_guard = false;
    }
}

void formInfo::Form_KeyUp(qint16 KeyCode, qint16 Shift)
{
    // Also stops the main window's KeyUp from re-entering through this window while a forward is
    // running.
    if (m_guard)
        return;
    m_guard = true;
    core::Window().KeyUp(KeyCode, Shift);
    m_guard = false;
}

void formInfo::keyReleaseEvent(QKeyEvent *event)
{
    // Only the low 16 bits of the Qt key code are passed, and Shift is always 0, so modifiers are
    // not forwarded.
    Form_KeyUp(qint16(event->key() & 0xffff), 0);
    QWidget::keyReleaseEvent(event);
}

void RegisterInfoWindowEntries()
{
    // Turns a Show member into a page handler that loads or reuses the window and shows a.obj.
    const auto plain = [](void (formInfo::*show)(const formInfo::ObjectPtr &)) {
        return [show](shell::PageArgs &a) { (formInfo::Load()->*show)(a.obj); };
    };
    // Same as plain, but passes the page's bWrite and bRead as w and r.
    const auto enabled = [](void (formInfo::*show)(const formInfo::ObjectPtr &, bool, bool)) {
        return [show](shell::PageArgs &a) { (formInfo::Load()->*show)(a.obj, a.bWrite, a.bRead); };
    };
    shell::RegisterPageEntry(QStringLiteral("Dev"), plain(&formInfo::ShowDevice));
    shell::RegisterPageEntry(QStringLiteral("Nod"), plain(&formInfo::ShowNode));
    shell::RegisterPageEntry(QStringLiteral("BSe"), plain(&formInfo::ShowSensor));
    shell::RegisterPageEntry(QStringLiteral("BCo"), plain(&formInfo::ShowController));
    shell::RegisterPageEntry(QStringLiteral("BAc"), plain(&formInfo::ShowActor));
    shell::RegisterPageEntry(QStringLiteral("BSeEnabled"), enabled(&formInfo::ShowSensorEnabled));
    shell::RegisterPageEntry(
        QStringLiteral("BCoEnabled"), enabled(&formInfo::ShowControllerEnabled));
    shell::RegisterPageEntry(QStringLiteral("BAcEnabled"), enabled(&formInfo::ShowActorEnabled));
}

} // namespace tree
