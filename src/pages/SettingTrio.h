#pragma once

#include "datapoints/IConvert.h"
#include "pages/BytesAsRead.h"
#include "pages/SettingCodecs.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QCheckBox;
class QPushButton;
namespace datapoints {
class SpinEdit;
} // namespace datapoints
class QWidget;

namespace pages {

class PageSkeleton;

// The three spin edits of an SNVT_setting (function, setting, rotation) on an operate page. The
// trio converts for its own spin edits (their tags are tagBase, +1, +2). Edited() reports only
// the user's changes: values the page shows (Show, Command) report nothing.
class SettingTrio : public QObject, public datapoints::IConvert
{
    Q_OBJECT

public:
    // names: the object names of the function, setting and rotation spin edits.
    SettingTrio(QWidget *page, const char *const names[3], int tagBase);

    datapoints::SpinEdit *const Function;
    datapoints::SpinEdit *const Setting;
    datapoints::SpinEdit *const Rotation;

    // Places the three one below the other; twips.
    void Place(int left, int top, int step);
    // The set-up when the page loads: ranges, widths, labels, converter. The function offers only
    // SET_OFF until a value is shown.
    void SetUp();
    // Shows an 8-digit value; strict shows an out-of-range setting or rotation as invalid. False
    // (nothing shown) for a value that is not 8 hex digits; valid tells a value outside the codes.
    bool Show(const QString &hex, bool strict, bool *valid = nullptr);
    // The shown positions as 8 hex digits; a field whose text is still the one the value last
    // shown decoded to gives that value's bits.
    QString Hex() const;
    // Puts a command into the fields: function code, invalid setting, rotation text (empty: the
    // invalid text). The command is sent whole.
    void Command(qint16 function, const QString &rotationText = {});
    void SetBold(bool bold);
    void SetEnterHandler(std::function<void()> onEnter) { m_onEnter = std::move(onEnter); }

    QString SpinValueToText(qint32 lSpinValue, qint16 iTag) override;
    qint32 TextToSpinValue(const QString &strText, qint16 iTag) override;
    void ReturnPressed() override;

signals:
    void Edited();

private:
    void OnChanged(datapoints::SpinEdit *edit);
    pages::SettingField Field(qint16 tag) const;
    // The function offers SET_OFF only until a value is shown or a command put in.
    void OfferAllFunctions();

    int m_tagBase;
    pages::BytesAsRead m_shown;
    bool m_showing = false;
    bool m_allFunctions = false;
    std::function<void()> m_onEnter;
};

// Hold-to-run buttons: a press puts its command into the trio and sends it; the release sends
// SET_OFF when the page's check box asks for it. A press always sends, and each press gets at most
// one release, also when the send's busy lock (which disables the button) or a release during the
// send comes between. A command is sent as it was put in: the page shows no monitored update over
// it before its send.
class HoldToRun : public QObject
{
    Q_OBJECT

public:
    // page: the page of the trio; send: marks the setting changed and writes it.
    HoldToRun(
        PageSkeleton *page, SettingTrio *trio, QCheckBox *enableSetOff, std::function<void()> send);

    // rotation gives the rotation text of the press (none: invalid); withRelease: the release
    // may send SET_OFF; tooltipId: the button's tooltip text.
    void Bind(QPushButton *button, qint16 function, bool withRelease, int tooltipId,
        std::function<QString()> rotation = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Press(QPushButton *button, qint16 function, bool withRelease,
        const std::function<QString()> &rotation);
    void Released(QPushButton *button);
    void Finish(QPushButton *button);

    // Puts a command into the trio and sends it, events let run in between; false when the
    // events closed the page, and this with it: nothing was sent.
    bool Send(qint16 function, const QString &rotationText);

    QPointer<PageSkeleton> m_page;
    SettingTrio *m_trio;
    QPointer<QCheckBox> m_enableSetOff;
    std::function<void()> m_send;
    QPointer<QPushButton> m_waiting; // pressed, its release still to come
    bool m_inPress = false;
};

} // namespace pages
