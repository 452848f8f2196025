#pragma once

// Start-up and shutdown of the program; the main window is their only caller.
namespace mdMain {

// Reads the user settings, shows the splash, chooses the data folder, opens
// the database and offers the one-time import. False after a failure whose
// message has been shown; nothing is then written.
bool Startup();
// Closes the database and writes the two user settings.
void Shutdown();
// Deletes the temporary load pictures of this run.
void DeleteTempFiles();

}  // namespace mdMain
