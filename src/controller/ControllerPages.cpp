#include "controller/ControllerPages.h"

#include "controller/formControllerRecHb.h"
#include "shell/PageDispatch.h"

void InstallControllerPages()
{
    RegisterPageEntry(PageId::formControllerRecHb_ShowForm, [](PageArgs &a) {
        formControllerRecHb::Load()->ShowForm(a.obj, a.bWrite, a.bRead, a.Identity, a.Number);
    });
}
