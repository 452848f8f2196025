#pragma once

// The whole program after its QApplication exists: start-up, the main window
// shown maximised, the event loop and shutdown. Returns the exit code.
int RunProgram();
