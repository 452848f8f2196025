/*
 * Decides whether a vehicle's type and axle counts fit together, using the rows of VehicleTypes as
 * the reference.
 */
#include "shell/data/VehicleCounts.h"

#include "shell/data/Schema.h"

namespace WelkaSchema {

std::optional<CountFault> CheckVehicleCounts(std::int64_t type, std::int64_t front, std::int64_t rear) {
    const auto& types = VehicleTypes();
    if (type < 1 || type > static_cast<std::int64_t>(types.size()))
        return CountFault::Type;
    // The range check above keeps this index valid.
    const VehicleTypeRow& row = types[static_cast<size_t>(type - 1)];
    const bool fixed = type <= 8 || (type >= 17 && type <= 25);
    // A front count of 0 in the row marks types 9 to 11. Type 26 is not fixed: 2 and 3 pass, but
    // so do 1 and 14, while 2 and 14 give Sum.
    const bool frontFits = fixed               ? front == row.frontAxles
                           : row.frontAxles == 0 ? front == 0
                                                 : front >= 1 && front <= kMaxAxlesInAll;
    if (!frontFits)
        return CountFault::Front;
    const bool rearFits = fixed ? rear == row.rearAxles : rear >= 1 && rear <= kMaxAxlesInAll;
    if (!rearFits)
        return CountFault::Rear;
    // Both are now within 0..15, so the sum cannot overflow.
    if (front + rear > kMaxAxlesInAll)
        return CountFault::Sum;
    return std::nullopt;
}

}  // namespace WelkaSchema
