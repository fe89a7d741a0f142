/*
 * Registers six page entries under their names with the page dispatch. Each entry loads its form
 * and calls its show method with the page arguments that form uses.
 */
#include "controller/ControllerPages.h"

#include "controller/formConfigLoad.h"
#include "controller/formControllerInOut.h"
#include "controller/formControllerInState.h"
#include "controller/formControllerOutState.h"
#include "controller/formControllerRecHb.h"
#include "controller/formControllerTransitState.h"
#include "shell/PageDispatch.h"

namespace controller {

void InstallControllerPages()
{
    shell::RegisterPageEntry(QStringLiteral("BCoInOut"), [](shell::PageArgs &a) {
        // The in/out page takes Flag and no identity. The input page takes Element before
        // Identity, and the output page Identity before Element.
        formControllerInOut::Load()->ShowControllerInOut(a.obj, a.bWrite, a.bRead, a.Flag);
    });
    shell::RegisterPageEntry(QStringLiteral("BCoTypeInput"), [](shell::PageArgs &a) {
        formControllerInState::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Element, a.Identity);
    });
    shell::RegisterPageEntry(QStringLiteral("BCoTypeOutput"), [](shell::PageArgs &a) {
        formControllerOutState::Load()->ShowForm(
            a.obj, a.bWrite, a.bRead, a.Identity, a.Element, a.Number);
    });
    shell::RegisterPageEntry(QStringLiteral("BCoTypeRecHB"), [](shell::PageArgs &a) {
        formControllerRecHb::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Identity, a.Number);
    });
    shell::RegisterPageEntry(QStringLiteral("BCoTypeMatrix"), [](shell::PageArgs &a) {
        formControllerTransitState::Load()->ShowForm(
            a.obj, a.bWrite, a.bRead, a.Identity, a.Number);
    });
    shell::RegisterPageEntry(QStringLiteral("BCoTypeFile"), [](shell::PageArgs &a) {
        // The file page takes Number but no identity.
        formConfigLoad::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number);
    });
}

} // namespace controller
