#pragma once

// Registers the entries of the actuator pages with the page dispatch.
void InstallActuatorPages();
