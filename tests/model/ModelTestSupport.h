#pragma once

#include "model/Axes.h"
#include "runtime/Error.h"

#include <cstdint>
#include <initializer_list>

namespace modeltest {

// The runtime error number a call fails with, 0 when it succeeds.
template <typename F>
std::int32_t errorNumberOf(F&& f) {
    try {
        f();
    } catch (const rt::Error& e) {
        return e.number();
    }
    return 0;
}

// Appends axles at the given distances.
inline void addAxles(Axes& group, std::initializer_list<std::int32_t> distances) {
    for (std::int32_t d : distances)
        group.Add(d, "");
}

// Lifts the axles at the given 1-based item numbers.
inline void lift(Axes& group, std::initializer_list<std::int32_t> items) {
    for (std::int32_t i : items)
        group.Item(i).Lifted = true;
}

}  // namespace modeltest
