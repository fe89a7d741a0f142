#pragma once

#include <QCheckBox>
#include <QWidget>
#include <memory>

class QFrame;
class QLabel;

namespace lns {
class LonMarkObject;
class NetworkVariable;
} // namespace lns

namespace tree {

// The info window of device, node-object and block nodes; its "Enabled" entries show and change
// whether a block is enabled in the device, through the node object's request and status NVs.
class formInfo : public QWidget
{
    Q_OBJECT

public:
    using ObjectPtr = std::shared_ptr<lns::LonMarkObject>;

    explicit formInfo(QWidget *parent = nullptr);
    ~formInfo() override;
    // The window keeps the size it was laid out for when the MDI area takes it in.
    QSize sizeHint() const override;

    QLabel *const lblAll;
    QCheckBox *const chkEnabled;
    QFrame *const Shape1;
    QFrame *const Shape2;

    // The loaded info window, or a new one shown as a child of the main window.
    static formInfo *Load();

    void ShowNode(const ObjectPtr &obj);
    void ShowSensor(const ObjectPtr &obj);
    void ShowController(const ObjectPtr &obj);
    void ShowActor(const ObjectPtr &obj);
    void ShowDevice(const ObjectPtr &obj);
    void ShowSensorEnabled(const ObjectPtr &obj, bool w, bool r);
    void ShowControllerEnabled(const ObjectPtr &obj, bool w, bool r);
    void ShowActorEnabled(const ObjectPtr &obj, bool w, bool r);

    void chkEnabled_Click();
    void Form_KeyUp(qint16 KeyCode, qint16 Shift);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void ShowBlock(const ObjectPtr &obj);
    // The entries without "Enabled": no box, no frame, no request.
    void ShowWithoutBox();
    void ShowEnabled(const ObjectPtr &obj, bool w, bool r, bool controller);
    // Asks the device for the block's status and shows it: 1 enabled, 0 disabled.
    void ReadEnabledState();
    void SetShapesVisible(bool visible);

    ObjectPtr m_shown;
    bool m_guard = true;
    bool m_read = false;
};

// The check box's user click goes between ticked and clear; greyed is set by the program only.
class EnabledCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};

// Registers the info window's entries with the page dispatch.
void RegisterInfoWindowEntries();

} // namespace tree
