/*
 * Carries a termination signal from the handler into Qt's event loop through a non-blocking pipe.
 * Install makes the pipe, ties its read end to a notifier and registers the handler last, so the
 * descriptors are valid before a signal can use them.
 */
#include "shell/EndSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace EndSignals {

namespace {

int pipeFds[2] = {-1, -1};

// Only async-signal-safe calls here.
void handler(int) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

}  // namespace

void Install(std::function<void()> onSignal) {
    // A second call finds the pipe open and keeps the first callback.
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, onSignal = std::move(onSignal)] {
        char bytes[16];
        // Empties the pipe; with nothing left, the non-blocking read fails and ends the loop.
        while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
        }
        // Off before the callback, so that a signal of another kind cannot start it again from a
        // nested event loop.
        notifier->setEnabled(false);
        onSignal();
    });

    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: a second signal, if the orderly end hangs, ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int number : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(number, &action, nullptr);
}

}  // namespace EndSignals
