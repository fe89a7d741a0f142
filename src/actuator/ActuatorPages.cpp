/*
 * Registers one dispatch entry per actuator page key, each a lambda that opens its form when the
 * shell dispatches that key. The form entries pass the page's object and its write and read flags
 * from PageArgs. The motor search tool takes no arguments, and the turn pulse tool passes the
 * number and the object to the turn assistant.
 */
#include "actuator/ActuatorPages.h"

#include "actuator/fSearchMotors.h"
#include "actuator/fWendeAssi.h"
#include "actuator/formActrBlindConfig.h"
#include "actuator/formActrInOut.h"
#include "actuator/formActrSMI.h"
#include "actuator/formActrTiming.h"
#include "actuator/formContactSet.h"
#include "shell/PageDispatch.h"

namespace actuator {

void InstallActuatorPages()
{
    shell::RegisterPageEntry(QStringLiteral("BAcTiming"),
        [](shell::PageArgs &a) { formActrTiming::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
    shell::RegisterPageEntry(QStringLiteral("BAcBehangparameter"), [](shell::PageArgs &a) {
        formActrBlindConfig::Load()->ShowForm(a.obj, a.bWrite, a.bRead);
    });
    shell::RegisterPageEntry(QStringLiteral("BAcDelta"),
        [](shell::PageArgs &a) { formActrSMI::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
    shell::RegisterPageEntry(QStringLiteral("DevContactSet"),
        [](shell::PageArgs &a) { formContactSet::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
    shell::RegisterPageEntry(QStringLiteral("BAcInOut"),
        [](shell::PageArgs &a) { formActrInOut::Load()->ShowActrInOut(a.obj, a.bWrite, a.bRead); });
    // The motor search entry ignores PageArgs and only shows the search window.
    shell::RegisterPageEntry(
        shell::kMotorSearchTool, [](shell::PageArgs &) { fSearchMotors::Show(); });
    // The number comes first here, unlike the form entries, which take the object first.
    shell::RegisterPageEntry(shell::kTurnPulseTool,
        [](shell::PageArgs &a) { fWendeAssi::startTurnAssi(a.Number, a.obj); });
}

} // namespace actuator
