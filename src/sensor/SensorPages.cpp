/*
 * Maps page names to the handlers that open them: each RegisterPageEntry call pairs a name with a
 * lambda that loads the page through its Load and passes it the object, the write and read
 * permissions and, where the page takes them, the number and offset from the PageArgs. The
 * handlers keep no state; everything a page needs arrives in the arguments of the call.
 */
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

namespace sensor {

void InstallSensorPages()
{
    shell::RegisterPageEntry(QStringLiteral("BSeSndHrtbt"), [](shell::PageArgs &a) {
        // Only this entry passes a.Offset as well as a.Number.
        formSteps::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number, a.Offset);
    });
    shell::RegisterPageEntry(QStringLiteral("BSeInOut"), [](shell::PageArgs &a) {
        // This page and the version, clock and key function pages take only the object and the two
        // permissions.
        formBSensorInOut::Load()->ShowSensorInOut(a.obj, a.bWrite, a.bRead);
    });
    shell::RegisterPageEntry(QStringLiteral("NodVersion"),
        [](shell::PageArgs &a) { formVersion::Load()->ShowVersion(a.obj, a.bWrite, a.bRead); });
    shell::RegisterPageEntry(QStringLiteral("BCoEinstellungenFassade"), [](shell::PageArgs &a) {
        formFacadeDir::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number);
    });
    // Shading tables: one page for the four table nodes, the table number among the arguments.
    for (const char *word : { "DevLNF1", "DevLNF2", "DevLNF3", "DevLNF4" })
        shell::RegisterPageEntry(QLatin1String(word), [](shell::PageArgs &a) {
            formLNF1::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number);
        });
    shell::RegisterPageEntry(QStringLiteral("BCoEinstellungenJVD"),
        [](shell::PageArgs &a) { formJVD::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number); });
    // The clock page and the key function page.
    shell::RegisterPageEntry(QStringLiteral("NodUhrzeit"),
        [](shell::PageArgs &a) { formTime::Load()->ShowUhrzeit(a.obj, a.bWrite, a.bRead); });
    shell::RegisterPageEntry(QStringLiteral("BSeTastenfunktion"), [](shell::PageArgs &a) {
        formSensorTastenfunktion::Load()->ShowForm(a.obj, a.bWrite, a.bRead);
    });
}

} // namespace sensor
