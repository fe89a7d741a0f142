#pragma once

// Runs the process's tests in a home of its own: the settings, the registry stand-in and the
// LonWorks folder all live in a temporary folder, never in the real home directory. Time is
// virtual and dialogs are scripted. setUp (may be null) runs once the application exists.
int RunTests(int argc, char *argv[], void (*setUp)());
