#pragma once

#include "platform/Registry.h"
#include "platformwidgets/Dialogs.h"
