#pragma once

struct MainWindowServices;

// The whole program after its QApplication exists: start-up, the main window
// shown maximised, the event loop and shutdown. Returns the exit code.
int RunProgram();

// The real start-up, shutdown and views that the main window is made with.
MainWindowServices ProgramServices();
