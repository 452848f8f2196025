#pragma once

#include <string>

namespace rt {

// The system's cause of a failed file or process call, in German, for the
// messages a user reads. The common causes have fixed texts so that a
// machine without German system messages still shows German; the rest come
// from the C library's German messages where they are installed.
std::string SystemCause(int errnum);

}  // namespace rt
