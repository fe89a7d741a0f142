#pragma once

#include "pages/PageSkeleton.h"

namespace sensor {

// The orientation of the facade a controller block shades, edited in whole degrees 0 to 359.
class formFacadeDir : public pages::PageSkeleton
{
    Q_OBJECT

public:
    static formFacadeDir *Load();

    // iFirstBlockItem is kept and not used further.
    void ShowForm(
        const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead, qint16 iFirstBlockItem);

    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;

protected:
    void DefineItems() override;

private:
    friend class pages::PageSkeleton;
    formFacadeDir();

    qint16 m_firstBlockItem = 8;
};

} // namespace sensor
