#pragma once
// Opens the window and runs it until it is closed.

namespace tarvik::window {

// Answers the exit status. Without a display to open the window on, says so in one line on
// the standard error and points to the command line, instead of aborting.
int RunWindow(int argc, char** argv);

}  // namespace tarvik::window
