#pragma once

#include "model/Axes.h"

#include <array>
#include <cstdint>

// The axles of a group that count for its centre: the carrying ones, or all
// of them when lifted axles are included. Kept in a table of 15 places, as
// many as a group may hold.
class CountedAxles {
public:
    CountedAxles(const Axes& group, bool IncludeLifted);

    std::int32_t Count() const noexcept { return count_; }
    // Distance of the i-th counted axle, 1-based.
    std::int32_t Distance(std::int32_t i) const;
    // Item number in the group of the i-th counted axle, 1-based.
    std::int32_t ItemNr(std::int32_t i) const;

    // Sum over i = 1 .. k-1 of (k - i) * (x(i+1) - x(i)): k times the mean
    // distance measured from the first counted axle. Whole numbers.
    std::int32_t SpacingSumFromFirst() const;
    // Sum over i = 1 .. k-1 of i * (x(i+1) - x(i)): k times the distance from
    // the mean to the last counted axle. Whole numbers.
    std::int32_t SpacingSumToLast() const;

private:
    static constexpr int kPlaces = 15;
    std::array<std::int32_t, kPlaces> distance_{};
    std::array<std::int32_t, kPlaces> itemNr_{};
    std::int32_t count_ = 0;
};
