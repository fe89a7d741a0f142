#include "actuator/ActuatorPages.h"

#include "actuator/formContactSet.h"
#include "shell/PageDispatch.h"

void InstallActuatorPages()
{
    RegisterPageEntry(PageId::formContactSet_ShowForm,
        [](PageArgs &a) { formContactSet::Load()->ShowForm(a.obj, a.bWrite, a.bRead); });
}
