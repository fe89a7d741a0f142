#pragma once

namespace sensor {

// Registers the entries of the sensor and node pages with the page dispatch.
void InstallSensorPages();

} // namespace sensor
