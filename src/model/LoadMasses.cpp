/*
 * Appends one share and sets its mass; a duplicate key stores nothing.
 */
#include "model/LoadMasses.h"

LoadMass& LoadMasses::Add(std::int32_t ExtraMass, std::string_view sKey) {
    LoadMass& share = Append(sKey);
    share.ExtraMass = ExtraMass;
    return share;
}
