#pragma once

#include "runtime/Error.h"

#include <optional>

// The rt::Error a call raises, nothing when it raises none.
template <typename F>
std::optional<rt::Error> raisedBy(F&& call) {
    try {
        call();
    } catch (const rt::Error& e) {
        return e;
    }
    return std::nullopt;
}

// The number of the rt::Error a call raises, 0 when it raises none.
template <typename F>
int errorOf(F&& call) {
    const std::optional<rt::Error> error = raisedBy(call);
    return error ? error->number() : 0;
}
