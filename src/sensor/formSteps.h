#pragma once

#include "pages/PageSkeleton.h"

namespace sensor {

// The send-heartbeat interval of a sensor block's output NV: one byte of seconds, 1 to 254.
class formSteps : public pages::PageSkeleton
{
    Q_OBJECT

public:
    static formSteps *Load();

    // iFirstBlockItem: LonMark item of the first sensor block; iFirstNvIndex: device NV index of
    // its output NV. Together with the block's index they give the NV that owns the CP.
    void ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead,
        qint16 iFirstBlockItem, qint16 iFirstNvIndex);

    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;

protected:
    formSteps(const QString &name, qint16 typeIndex, int headerTextId, int labelTag);
    void DefineItems() override;

private:
    friend class pages::PageSkeleton;
    formSteps();

    const qint16 m_typeIndex;
    const int m_headerTextId;
    qint16 m_firstBlockItem = 2;
    qint16 m_firstNvIndex = 4;
};

// Its twin for the receive-monitoring interval. No tree node leads to it.
class formRecHrtBt : public formSteps
{
    Q_OBJECT

public:
    static formRecHrtBt *Load();

private:
    friend class pages::PageSkeleton;
    formRecHrtBt();
};

} // namespace sensor
