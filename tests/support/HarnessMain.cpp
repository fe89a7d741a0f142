#include "InstallPages.h"
#include "support/TestRunner.h"

// The main of tests of the plug-in: the tree and the pages are installed, as at start-up.
int main(int argc, char *argv[])
{
    return RunTests(argc, argv, &vardek::InstallPages);
}
