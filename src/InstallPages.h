#pragma once

namespace vardek {

// Installs the main window for the layers below it and registers the info window's and every
// page folder's pages with the page dispatch. The start-up calls it once, before Main; calling it
// again changes nothing. A new page folder adds its own install function here.
void InstallPages();

} // namespace vardek
