#pragma once

// Start-up and shutdown of the program; the main window is their only caller.
namespace mdMain {

// Reads the user settings, shows the splash, chooses the data folder, opens
// the database and offers the one-time import. False after a failure whose
// message has been shown; nothing is then written.
bool Startup();
// Starts opening the database (choosing the data folder, deriving the key,
// checking the file) on a worker thread, so that the key derivation runs
// while the main window is built. Startup takes its result where it would
// open the database itself: the same messages, in the same order.
void BeginOpeningDatabase();
// Waits for an opening that Startup did not take and closes what it opened.
void DropEarlyOpening();
// Closes the database and writes the two user settings.
void Shutdown();
// Deletes the temporary load pictures of this run.
void DeleteTempFiles();

}  // namespace mdMain
