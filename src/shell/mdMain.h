#pragma once

#include <exception>

// Start-up and shutdown of the program; the main window is their only caller.
namespace mdMain {

// Reads the user settings, shows the splash, chooses the data folder, opens
// the database and offers the one-time import. False after a failure whose
// message has been shown; nothing is then written.
bool Startup();
// Starts opening the database (choosing the data folder, deriving the key,
// checking the file's header) on a worker thread, so that the key
// derivation runs while the main window is built. Startup takes its result
// where it would open the database itself: the same messages, in the same
// order. The check of the whole file then runs on beside the main window
// until FinishStartup; nothing is written to the database before it.
void BeginOpeningDatabase();
// Waits for the whole-file check of an early opening and does what start-up
// left until it passed (the first writes, the private folder). False after
// a failure whose message has been shown, as Startup; nothing is then
// written. True at once when Startup checked the whole file itself.
bool FinishStartup();
// Waits for an opening that Startup did not take and closes what it opened.
void DropEarlyOpening();
// Tells a failure met while the main window loads its views as start-up
// tells it when start-up could have met it: damage to the database, which
// the views' first reads can meet before the whole-file check does. True
// once its message has been shown; false for any other failure, unshown.
bool StartupFailure(const std::exception& e);
// Closes the database and writes the two user settings.
void Shutdown();
// Deletes the temporary load pictures of this run.
void DeleteTempFiles();

}  // namespace mdMain
