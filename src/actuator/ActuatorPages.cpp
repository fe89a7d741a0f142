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
    RegisterPageEntry(QStringLiteral("BAcTiming"),
        [](PageArgs &a) { formActrTiming::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(QStringLiteral("BAcBehangparameter"),
        [](PageArgs &a) { formActrBlindConfig::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(QStringLiteral("BAcDelta"),
        [](PageArgs &a) { formActrSMI::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(QStringLiteral("DevContactSet"),
        [](PageArgs &a) { formContactSet::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(QStringLiteral("BAcInOut"),
        [](PageArgs &a) { formActrInOut::Load()->ShowActrInOut(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(kMotorSearchTool, [](PageArgs &) { fSearchMotors::Show(); });
    RegisterPageEntry(
        kTurnPulseTool, [](PageArgs &a) { fWendeAssi::startTurnAssi(a.Number, a.obj); });
}
