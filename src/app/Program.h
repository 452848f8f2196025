#pragma once

struct MainWindowServices;

// The whole program after its QApplication exists: start-up, the main window
// shown maximised, the event loop and shutdown. Returns the exit code: 1
// when the start ended on a refusal, else 0 (also when a signal ended it,
// at a refusal's message too).
int RunProgram();

// The real start-up, shutdown and views that the main window is made with.
MainWindowServices ProgramServices();
