#pragma once

#include "datapoints/INvForm.h"

// A page that does nothing: test pages override only what they watch.
using FormStub = datapoints::SilentNvForm;
