#include "support/TestRunner.h"

// The main of tests below the plug-in's shell.
int main(int argc, char *argv[])
{
    return RunTests(argc, argv, nullptr);
}
