#include "controller/ControllerPages.h"

#include "controller/formConfigLoad.h"
#include "controller/formControllerInOut.h"
#include "controller/formControllerInState.h"
#include "controller/formControllerOutState.h"
#include "controller/formControllerRecHb.h"
#include "controller/formControllerTransitState.h"
#include "shell/PageDispatch.h"

void InstallControllerPages()
{
    RegisterPageEntry(QStringLiteral("BCoInOut"), [](PageArgs &a) {
        formControllerInOut::Load()->ShowControllerInOut(a.obj, a.bWrite, a.bRead, a.Flag);
    });
    RegisterPageEntry(QStringLiteral("BCoTypeInput"), [](PageArgs &a) {
        formControllerInState::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Element, a.Identity);
    });
    RegisterPageEntry(QStringLiteral("BCoTypeOutput"), [](PageArgs &a) {
        formControllerOutState::Load()->ShowForm(
            a.obj, a.bWrite, a.bRead, a.Identity, a.Element, a.Number);
    });
    RegisterPageEntry(QStringLiteral("BCoTypeRecHB"), [](PageArgs &a) {
        formControllerRecHb::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Identity, a.Number);
    });
    RegisterPageEntry(QStringLiteral("BCoTypeMatrix"), [](PageArgs &a) {
        formControllerTransitState::Load()->ShowForm(
            a.obj, a.bWrite, a.bRead, a.Identity, a.Number);
    });
    RegisterPageEntry(QStringLiteral("BCoTypeFile"),
        [](PageArgs &a) { formConfigLoad::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number); });
}
