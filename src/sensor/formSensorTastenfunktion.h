#pragma once

#include "pages/PageSkeleton.h"
#include "sensor/KeyFunctionCodec.h"

#include <array>

class QComboBox;
class QHBoxLayout;

namespace sensor {

// What a sensor block's keys send: three SNVT_setting commands (up key, key released, down key)
// of one CP of the block's output NV, each a row of function, setting and rotation.
class formSensorTastenfunktion : public pages::PageSkeleton
{
    Q_OBJECT

public:
    static formSensorTastenfunktion *Load();

    static constexpr int kRows = sensor::KeyFunctionRow::kRows;
    // One editor of a row: the text box with its up-down; the up-down's invalidStep stands for
    // "no value" and shows the invalid text.
    using Editor = pages::EditorBox;

    std::array<QLabel *, 15> lblSensorFunction {}; // 0-2 row captions, 3-8 and 12-14 columns
    std::array<QComboBox *, kRows> cboSensorFunction {};
    std::array<Editor, kRows> setting {};
    std::array<Editor, kRows> rotation {};

    void ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead);

    void btnRead_Click() override;
    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;

protected:
    void DefineItems() override;
    void Form_Load() override;
    bool WriteChanges() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class pages::PageSkeleton;
    formSensorTastenfunktion();

    // The editor's text box and up-down side by side.
    QHBoxLayout *SetUpEditor(
        Editor &e, const char *name, int row, qint32 min, qint32 max, qint32 invalidStep);
    void cboSensorFunction_Click();
    void Spin_Change(Editor &e);
    void Text_Change(Editor &e);
    // The status text for the editor's text when it is refused.
    QString RefusalOf(const Editor &e) const;
    // The page puts a text into the editor: what the box took.
    void ShowText(Editor &e, const QString &text);
    void Text_KeyDown(Editor &e, int key);
    void MarkChanged();
    // Each box shows the value its text is written as.
    void ShowAsWritten();
    Editor *EditorOf(QObject *watched);

    std::array<sensor::KeyFunctionRow, kRows> m_rows {};
    qint16 m_firstBlockItem = 2;
    qint16 m_firstNvIndex = 4;
};

} // namespace sensor
