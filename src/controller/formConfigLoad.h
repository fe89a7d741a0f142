#pragma once

#include "controllerfile/ControllerDescriptionFile.h"
#include "pages/PageSkeleton.h"

#include <array>
#include <optional>

class QCheckBox;
class QPlainTextEdit;

namespace controller {

// The page of a controller block's "TypeFile" node: choose a controller description file, see
// its information and the type the block runs now, tick the automaton CPs to write, and write
// them to the ticked blocks. Each block that took its CPs is named by the description's
// controller type (and the type is stored once); then the feature list and the tree are rebuilt
// so the type's nodes appear.
class formConfigLoad : public pages::PageSkeleton
{
    Q_OBJECT

public:
    static formConfigLoad *Load();

    void ShowForm(
        const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead, qint16 iExtra);

    void btnRead_Click() override { }
    void btnSelect_Click();
    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    bool CustomQueryUnload(qint16 = 3) override { return true; }
    datapoints::DisplayedCpItems *GetDisplayedCpItems() override { return nullptr; }
    void SyncDbToCurrentView() override { }

    QString ChosenFile() const { return m_file; }

    QPushButton *btnSelect = nullptr;
    QPlainTextEdit *txtFileInfo = nullptr;
    std::array<QCheckBox *, 4> chkWriteDefault {};
    QLabel *lblMatrixInfo = nullptr;
    std::array<QLabel *, 2> lblMatrix {};

protected:
    void DefineItems() override;
    void FinishEntry() override;
    bool WriteChanges() override;

private:
    friend class pages::PageSkeleton;
    formConfigLoad();

    void CheckIniFile();
    void ShowMatrixInfo();
    void chkWriteDefault_Click(int box);

    QString m_file;
    std::optional<controllerfile::ControllerDescription>
        m_description; // the snapshot being written
};

} // namespace controller
