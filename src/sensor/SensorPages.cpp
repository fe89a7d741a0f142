#include "sensor/SensorPages.h"

#include "sensor/formBSensorInOut.h"
#include "sensor/formFacadeDir.h"
#include "sensor/formJVD.h"
#include "sensor/formLNF1.h"
#include "sensor/formSensorTastenfunktion.h"
#include "sensor/formSteps.h"
#include "sensor/formTime.h"
#include "sensor/formVersion.h"
#include "shell/PageDispatch.h"

void InstallSensorPages()
{
    RegisterPageEntry(PageId::formSteps_ShowForm, [](PageArgs &a) {
        formSteps::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number, a.Offset);
    });
    RegisterPageEntry(PageId::formBSensorInOut_ShowSensorInOut,
        [](PageArgs &a) { formBSensorInOut::Load()->ShowSensorInOut(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(PageId::formVersion_ShowVersion,
        [](PageArgs &a) { formVersion::Load()->ShowVersion(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(PageId::formFacadeDir_ShowForm,
        [](PageArgs &a) { formFacadeDir::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number); });
    // Shading tables.
    RegisterPageEntry(PageId::formLNF1_ShowForm,
        [](PageArgs &a) { formLNF1::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number); });
    RegisterPageEntry(PageId::formJVD_ShowForm,
        [](PageArgs &a) { formJVD::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number); });
    // The clock page and the key function page.
    RegisterPageEntry(PageId::formTime_ShowUhrzeit,
        [](PageArgs &a) { formTime::Load()->ShowUhrzeit(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(PageId::formSensorTastenfunktion_ShowForm,
        [](PageArgs &a) { formSensorTastenfunktion::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
}
