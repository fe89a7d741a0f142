#pragma once

// Installs the object tree into the shell and every page folder's pages into the page dispatch.
// The start-up calls it once, before Main; calling it again changes nothing. A new page folder
// adds its own install function here.
void InstallPages();
