#pragma once

#include "runtime/Error.h"

// The number of the rt::Error a call raises, 0 when it raises none.
template <typename F>
int errorOf(F&& call) {
    try {
        call();
    } catch (const rt::Error& e) {
        return e.number();
    }
    return 0;
}
