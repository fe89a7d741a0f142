#pragma once

namespace controller {

// Registers the entries of the controller pages with the page dispatch.
void InstallControllerPages();

} // namespace controller
