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
    RegisterPageEntry(PageId::formControllerInOut_ShowControllerInOut, [](PageArgs &a) {
        formControllerInOut::Load()->ShowControllerInOut(a.obj, a.bWrite, a.bRead, a.Flag);
    });
    RegisterPageEntry(PageId::formControllerInState_ShowForm, [](PageArgs &a) {
        formControllerInState::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Element, a.Identity);
    });
    RegisterPageEntry(PageId::formControllerOutState_ShowForm, [](PageArgs &a) {
        formControllerOutState::Load()->ShowForm(
            a.obj, a.bWrite, a.bRead, a.Identity, a.Element, a.Number);
    });
    RegisterPageEntry(PageId::formControllerRecHb_ShowForm, [](PageArgs &a) {
        formControllerRecHb::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Identity, a.Number);
    });
    RegisterPageEntry(PageId::formControllerTransitState_ShowForm, [](PageArgs &a) {
        formControllerTransitState::Load()->ShowForm(
            a.obj, a.bWrite, a.bRead, a.Identity, a.Number);
    });
    RegisterPageEntry(PageId::formConfigLoad_ShowForm,
        [](PageArgs &a) { formConfigLoad::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Number); });
}
