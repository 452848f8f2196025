#pragma once

#include <functional>

// SIGTERM (logout, kill), SIGHUP (the terminal or session went away) and
// SIGINT (Ctrl+C) end the program the orderly way. The handler only writes
// a byte to a pipe; the event loop reads it and runs the callback on the
// main thread. A second signal of the same kind ends the program at once.
namespace EndSignals {

// Installs the handlers; `onSignal` runs once, from whichever event loop
// runs when the first signal comes.
void Install(std::function<void()> onSignal);

}  // namespace EndSignals
