/*
 * Reads the bytes once and checks the outcome: a refusal must point at a possible line, and
 * accepted values must pass the schema's own rules and survive being written and read again. The
 * first rule that fails ends the check.
 */
#include "ExchangeFileInvariants.h"

#include "shell/data/Schema.h"
#include "shell/data/VehicleCounts.h"
#include "vehicles/VehicleExchangeFile.h"

namespace test {

std::string ExchangeFileInvariantBroken(const QByteArray& bytes) {
    using namespace VehicleExchangeFile;
    const Contents c = Read(bytes);
    if (c.refusal) {
        if (c.refusal->kind == Refusal::NotExchangeFile)
            return c.refusal->line == 1 ? "" : "a missing marker named another line than 1";
        if (c.refusal->line < 2 || c.refusal->line > kValueCount + 1)
            return "a refusal named line " + std::to_string(c.refusal->line);
        return "";
    }
    const Values& v = c.values;
    const auto& types = WelkaSchema::VehicleTypes();
    // Type numbers start at 1, so type 9 is entry 8; the range tests come first to keep the index
    // valid.
    if (v[2] < 1 || v[2] > static_cast<int>(types.size()) || types[static_cast<size_t>(v[2] - 1)].group != v[1])
        return "accepted group " + std::to_string(v[1]) + " with type " + std::to_string(v[2]);
    if (WelkaSchema::CheckVehicleCounts(v[2], v[3], v[4]))
        return "accepted " + std::to_string(v[3]) + " + " + std::to_string(v[4]) + " axles on type " +
               std::to_string(v[2]);
    for (int i = 5; i <= kValueCount; ++i)
        if (v[static_cast<size_t>(i)] < 0 || v[static_cast<size_t>(i)] > WelkaSchema::kMaxVehicleValue)
            return "accepted value " + std::to_string(i) + " = " + std::to_string(v[static_cast<size_t>(i)]);
    const Contents back = Read(Text(v));
    if (back.refusal || back.values != v)
        return "what was accepted does not write and read back the same";
    return "";
}

}  // namespace test
