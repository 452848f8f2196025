#pragma once

class DrawbarTrailer;
class Trailer;

// The working empty, extended and laden group loads of a trailer after an
// axle was lifted or lowered, worked out from the database values for the
// axles that carry now. Every value is computed before any is stored: data
// that make a divisor zero fail with division by zero (11) and leave the
// trailer as it was. Extended is the same afterwards as before.
namespace TrailerLiftValues {

void RecomputeDrawbarTrailer(DrawbarTrailer& trailer);
// Types 9 to 11 without a front group, 12, 13 and 26 with a dolly; other
// types are left alone.
void RecomputeSemiTrailer(Trailer& trailer);

}  // namespace TrailerLiftValues
