#pragma once

#include "platform/dialogs/MsgBox.h"

#include <exception>
#include <utility>

// Runs an event handler or command; whatever failure is left is shown as the
// general message ("description [number]") instead of ending the program.
template <class Handler>
void Guarded(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& e) {
        vb::ShowUnexpected(e);
    }
}
