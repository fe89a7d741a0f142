#pragma once

// Registers the controller pages with the page dispatch.
void InstallControllerPages();
