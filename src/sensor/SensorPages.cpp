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
    RegisterPageEntry(QStringLiteral("BSeSndHrtbt"), [](PageArgs &a) {
        formSteps::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number, a.Offset);
    });
    RegisterPageEntry(QStringLiteral("BSeInOut"),
        [](PageArgs &a) { formBSensorInOut::Load()->ShowSensorInOut(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(QStringLiteral("NodVersion"),
        [](PageArgs &a) { formVersion::Load()->ShowVersion(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(QStringLiteral("BCoEinstellungenFassade"),
        [](PageArgs &a) { formFacadeDir::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number); });
    // Shading tables: one page for the four table nodes, the table number among the arguments.
    for (const char *word : { "DevLNF1", "DevLNF2", "DevLNF3", "DevLNF4" })
        RegisterPageEntry(QLatin1String(word),
            [](PageArgs &a) { formLNF1::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number); });
    RegisterPageEntry(QStringLiteral("BCoEinstellungenJVD"),
        [](PageArgs &a) { formJVD::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number); });
    // The clock page and the key function page.
    RegisterPageEntry(QStringLiteral("NodUhrzeit"),
        [](PageArgs &a) { formTime::Load()->ShowUhrzeit(a.obj, a.bWrite, a.bRead); });
    RegisterPageEntry(QStringLiteral("BSeTastenfunktion"),
        [](PageArgs &a) { formSensorTastenfunktion::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
}
