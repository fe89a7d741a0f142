#pragma once

// Registers the entries of the sensor and node pages with the page dispatch.
void InstallSensorPages();
