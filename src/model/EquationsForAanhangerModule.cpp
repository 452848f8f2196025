/*
 * Splits one load between the front and rear axle group of a drawbar trailer.
 * CalcDrawbarTrailerAxleLoads drives the rest: it finds the wheelbase and front centre, the rated
 * position if asked for, then the rear total by leverage and the front total as the remainder. The
 * empty loads, including the extra from the extension, go into both totals and are taken off again
 * to leave the load's own shares.
 */
#include "model/EquationsForAanhangerModule.h"

#include "model/CountedAxles.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"

namespace EquationsForAanhangerModule {

namespace {

// A group without a counted axle has no centre: its mean divides by zero.
void RequireCountedAxle(const CountedAxles& axles) {
    if (axles.Count() == 0)
        rt::raise(rt::kDivisionByZero);
}

std::int32_t RearEmptyTotal(const DrawbarTrailer& trailer) {
    return rt::Add32(trailer.AddRearLoad, trailer.RearAxLoadEmpty);
}

std::int32_t FrontEmptyTotal(const DrawbarTrailer& trailer) {
    return rt::Add32(trailer.AddFrontLoad, trailer.FrontAxLoadEmpty);
}

}  // namespace

double DrawbarTrailerWheelbase(const DrawbarTrailer& trailer, bool IncludeLifted) {
    const CountedAxles front(trailer.FrontAxes, IncludeLifted);
    const CountedAxles rear(trailer.RearAxes, IncludeLifted);
    // Both checks come before Distance is read, so an empty group fails as a division by zero and
    // not as a bad subscript.
    RequireCountedAxle(front);
    RequireCountedAxle(rear);
    const std::int32_t nF = front.Count();
    const std::int32_t nR = rear.Count();
    const double frontToLast = rt::Divide(front.SpacingSumToLast(), nF);
    const std::int32_t span = rt::Sub32(rt::Add32(rear.Distance(1), trailer.Extended), front.Distance(nF));
    // Front axles at 0 and 1200, rear axles at 5000 and 6300 and an extension of 500 give 600 +
    // 4300 + 650 = 5550.
    return (frontToLast + span) + rt::Divide(rear.SpacingSumFromFirst(), nR);
}

double DrawbarTrailerFrontGroupCentre(const DrawbarTrailer& trailer, bool IncludeLifted) {
    const CountedAxles front(trailer.FrontAxes, IncludeLifted);
    RequireCountedAxle(front);
    // With axles at 0, 1200 and 2400 and the first one lifted, this is 600, counted from the axle
    // at 1200; the step below makes it 1800.
    double centre = rt::Divide(front.SpacingSumFromFirst(), front.Count());
    // Measured from front axle 1 even when that axle does not count.
    if (!IncludeLifted && trailer.FrontAxes.Item(1).Lifted)
        centre += front.Distance(1);
    return centre;
}

double RatedLoadPosition(const DrawbarTrailer& trailer, float Wheelbase, float FrontCentre) {
    // The payload room of each group sets the lever: 9000 rear and 3000 front on a wheelbase of
    // 6000 put the load 4500 behind the front centre.
    const std::int32_t deltaRear = rt::Sub32(trailer.RearAxLoadLoaded, RearEmptyTotal(trailer));
    const std::int32_t deltaFront = rt::Sub32(trailer.FrontAxLoadLoaded, FrontEmptyTotal(trailer));
    return rt::Divide(static_cast<double>(Wheelbase) * deltaRear, rt::Add32(deltaRear, deltaFront)) + FrontCentre;
}

double RearAxleLoad(const DrawbarTrailer& trailer, std::int32_t LoadWeight, std::int32_t Position, float Wheelbase,
                    float FrontCentre) {
    // A load ahead of the front centre has a negative lever, which takes weight off the rear
    // group.
    const double moment = (Position - static_cast<double>(FrontCentre)) * LoadWeight;
    return rt::Divide(moment, Wheelbase) + RearEmptyTotal(trailer);
}

std::int32_t FrontAxleLoad(const DrawbarTrailer& trailer, std::int32_t LoadWeight, std::int32_t RearLoad) {
    const std::int32_t empty = rt::Add32(RearEmptyTotal(trailer), FrontEmptyTotal(trailer));
    return rt::Sub32(rt::Add32(empty, LoadWeight), RearLoad);
}

void CalcDrawbarTrailerAxleLoads(const DrawbarTrailer& trailer, std::int32_t LoadWeight, bool UseRatedPosition,
                                 std::int32_t& Position, std::int32_t& FrontExtra, std::int32_t& RearExtra) {
    // Only carrying axles count.
    const float wheelbase = rt::CSng(DrawbarTrailerWheelbase(trailer, false));
    const float frontCentre = rt::CSng(DrawbarTrailerFrontGroupCentre(trailer, false));
    std::int32_t position = Position;
    if (UseRatedPosition)
        position = rt::CLng(RatedLoadPosition(trailer, wheelbase, frontCentre));
    // The total is rounded, not the share alone.
    const std::int32_t rearLoad = rt::CLng(RearAxleLoad(trailer, LoadWeight, position, wheelbase, frontCentre));
    const std::int32_t frontLoad = FrontAxleLoad(trailer, LoadWeight, rearLoad);
    const std::int32_t rearExtra = rt::Sub32(rearLoad, RearEmptyTotal(trailer));
    const std::int32_t frontExtra = rt::Sub32(frontLoad, FrontEmptyTotal(trailer));
    // Written only after the last calculation, so an error raised earlier leaves the caller's
    // values as they were.
    Position = position;
    RearExtra = rearExtra;
    FrontExtra = frontExtra;
}

}  // namespace EquationsForAanhangerModule
