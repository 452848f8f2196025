#pragma once

#include <cstdint>
#include <optional>

// The type and axle counts a stored vehicle must have for the views to show
// and calculate it. Rows that come from outside (an exchange file, the
// previous version's database) pass these checks before they are stored;
// the editor keeps its own fields within them.
namespace WelkaSchema {

enum class CountFault {
    Type,    // no vehicle type 1-26
    Front,   // front count wrong for the type
    Rear,    // rear count wrong for the type
    Sum,     // more than 15 axles in all
};

inline constexpr int kMaxAxlesInAll = 15;
// The largest length or load the editor's fields take; none is negative.
inline constexpr std::int32_t kMaxVehicleValue = 9'999'999;

// Wide arguments, so that any stored or read number can be passed as it is.
// The first fault in the order type, front, rear, sum; nothing when usable:
// - types 1-8 and 17-25 (tractors, rigid lorries) have exactly the counts
//   of their VoertuigType row, which the editor neither shows nor changes;
// - the semi-trailers 9-11 have no front axles (the editor hides the count);
// - every other type has at least one front axle, and every type at least
//   one rear axle;
// - front + rear is at most 15.
std::optional<CountFault> CheckVehicleCounts(std::int64_t type, std::int64_t front, std::int64_t rear);

}  // namespace WelkaSchema
