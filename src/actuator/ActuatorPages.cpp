#include "actuator/ActuatorPages.h"

#include "actuator/fSearchMotors.h"
#include "actuator/fWendeAssi.h"
#include "actuator/formActrBlindConfig.h"
#include "actuator/formActrInOut.h"
#include "actuator/formActrSMI.h"
#include "actuator/formActrTiming.h"
#include "actuator/formContactSet.h"
#include "shell/PageDispatch.h"

void InstallActuatorPages()
{
    RegisterPageEntry(PageId::formActrTiming_ShowForm,
        [](PageArgs &a) { formActrTiming::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(PageId::formActrBlindConfig_ShowForm,
        [](PageArgs &a) { formActrBlindConfig::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(PageId::formActrSMI_ShowForm,
        [](PageArgs &a) { formActrSMI::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(PageId::formContactSet_ShowForm,
        [](PageArgs &a) { formContactSet::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(PageId::formActrInOut_ShowActrInOut,
        [](PageArgs &a) { formActrInOut::Load()->ShowActrInOut(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(PageId::fSearchMotors_Show, [](PageArgs &) { fSearchMotors::Show(); });
    RegisterPageEntry(PageId::fWendeAssi_startTurnAssi,
        [](PageArgs &a) { fWendeAssi::startTurnAssi(a.Number, a.obj); });
}
