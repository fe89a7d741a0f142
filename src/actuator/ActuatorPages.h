#pragma once

namespace actuator {

// Registers the entries of the actuator pages with the page dispatch.
void InstallActuatorPages();

} // namespace actuator
