/*
 * Copies the distances and item numbers of a group's counted axles into tables once, so later
 * changes to the group do not show. The accessors and both spacing sums read only these tables.
 */
#include "model/CountedAxles.h"

#include "runtime/Convert.h"
#include "runtime/Error.h"

#include <cstddef>

CountedAxles::CountedAxles(const Axes& group, bool IncludeLifted) {
    // Advances for skipped axles too, so ItemNr still gives the place in the group.
    std::int32_t itemNr = 0;
    for (const Ax& axle : group) {
        ++itemNr;
        if (axle.Lifted && !IncludeLifted)
            continue;
        if (count_ == kPlaces)
            rt::raise(rt::kSubscriptOutOfRange);
        distance_[static_cast<std::size_t>(count_)] = axle.Distance;
        itemNr_[static_cast<std::size_t>(count_)] = itemNr;
        ++count_;
    }
}

std::int32_t CountedAxles::Distance(std::int32_t i) const {
    if (i < 1 || i > count_)
        rt::raise(rt::kSubscriptOutOfRange);
    return distance_[static_cast<std::size_t>(i - 1)];
}

std::int32_t CountedAxles::ItemNr(std::int32_t i) const {
    if (i < 1 || i > count_)
        rt::raise(rt::kSubscriptOutOfRange);
    return itemNr_[static_cast<std::size_t>(i - 1)];
}

std::int32_t CountedAxles::SpacingSumFromFirst() const {
    std::int32_t sum = 0;
    // Distances 0, 1300 and 2600 give 2 * 1300 + 1 * 1300 = 3900; a single axle gives 0.
    for (std::int32_t i = 1; i < count_; ++i)
        sum = rt::Add32(sum, rt::Mul32(count_ - i, rt::Sub32(Distance(i + 1), Distance(i))));
    return sum;
}

std::int32_t CountedAxles::SpacingSumToLast() const {
    std::int32_t sum = 0;
    for (std::int32_t i = 1; i < count_; ++i)
        sum = rt::Add32(sum, rt::Mul32(i, rt::Sub32(Distance(i + 1), Distance(i))));
    return sum;
}
