#pragma once

#include "pages/PageSkeleton.h"

class QLineEdit;

namespace sensor {

// The device's major and minor version, read from the node object and shown as read. Writes
// nothing.
class formVersion : public pages::PageSkeleton
{
    Q_OBJECT

public:
    static formVersion *Load();

    QLineEdit *txtShowVersion[2];
    QLabel *lblVersion[2]; // "lblVersion(2)" and "lblVersion(3)"

    void ShowVersion(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead);

    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;

protected:
    void DefineItems() override;
    bool WriteChanges() override { return true; }

private:
    friend class pages::PageSkeleton;
    formVersion();
};

} // namespace sensor
