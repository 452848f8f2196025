/*
 * Works out a trailer's group loads for the axles that are not lifted, by balancing forces and
 * moments. Each run starts from the Org loads, so repeated lifting and lowering does not add up
 * rounding errors. Extended is set to 0 and then to HKAZMax - HKAZMin while wheelbases and group
 * centres are worked out, and the results go into the trailer at the end. The Lifted flags must be
 * up to date before a call, because the axle counts come from them.
 */
#include "calcview/TrailerLiftValues.h"

#include "model/DrawbarTrailer.h"
#include "model/EquationsForAanhangerModule.h"
#include "model/EquationsForTrekkerEnDollyOpleggerModule.h"
#include "model/EquationsForTrekkerEnStandaardOpleggerModule.h"
#include "model/Trailer.h"
#include "runtime/Convert.h"

#include <cstdint>

namespace {

using rt::CLng;
using rt::CSng;
using rt::Divide;
using rt::Mul32;

// Puts the extension back on every way out.
template <typename T>
class ExtensionGuard {
public:
    // Must be created before Extended is first changed: the value found here is the one put back,
    // also when a failing Divide leaves the block early.
    explicit ExtensionGuard(T& trailer) : trailer_(trailer), saved_(trailer.Extended) {}
    ~ExtensionGuard() { trailer_.Extended = saved_; }
    ExtensionGuard(const ExtensionGuard&) = delete;
    ExtensionGuard& operator=(const ExtensionGuard&) = delete;

private:
    T& trailer_;
    std::int32_t saved_;
};

std::int32_t carrying(const Axes& axes) {
    std::int32_t n = 0;
    for (const Ax& ax : axes)
        if (!ax.Lifted)
            ++n;
    return n;
}

// The laden group load shrinks in proportion to the carrying axles.
std::int32_t ladenShare(std::int32_t orgLoaded, std::int32_t count, std::int32_t carryingCount) {
    // 10000 over 3 axles with 2 carrying gives 6666.67, rounded once at the end to 6667. A group
    // without axles fails in Divide.
    return CLng(Divide(orgLoaded, count) * carryingCount);
}

void recomputeStandard(Trailer& t) {
    namespace S = EquationsForTrekkerEnStandaardOpleggerModule;
    const std::int32_t fullExtension = rt::Sub32(t.HKAZMax, t.HKAZMin);
    std::int32_t rearEmpty = 0;
    std::int32_t rearExtended = 0;
    {
        ExtensionGuard<Trailer> guard(t);
        t.Extended = 0;
        const std::int32_t B = S::SemiTrailerWheelbase(t, true);
        const std::int32_t b = S::SemiTrailerWheelbase(t, false);
        // Load times wheelbase is kept, so a shorter wheelbase raises the rear load: 6000 at 7800
        // becomes 6500 at 7200.
        rearEmpty = CLng(Divide(Mul32(t.RearAxLoadOrgEmpty, B), b));
        t.Extended = fullExtension;
        const std::int32_t B2 = S::SemiTrailerWheelbase(t, true);
        const std::int32_t b2 = S::SemiTrailerWheelbase(t, false);
        rearExtended = CLng(Divide(Mul32(t.RearAxLoadOrgExtended, B2), b2));
    }
    const std::int32_t rearLoaded = ladenShare(t.RearAxLoadOrgLoaded, t.RearAxes.Count(), carrying(t.RearAxes));
    // The empty weight does not change, so the fifth wheel loses what the rear group gains: 2000 +
    // 6000 - 6500 leaves 1500.
    const std::int32_t kingpinEmpty =
        rt::Sub32(rt::Add32(t.FifthWheelLoadOrgEmpty, t.RearAxLoadOrgEmpty), rearEmpty);

    t.RearAxLoadEmpty = rearEmpty;
    t.FifthWheelLoadEmpty = kingpinEmpty;
    t.RearAxLoadExtended = rearExtended;
    t.RearAxLoadLoaded = rearLoaded;
}

// Solves three unknown empty loads from three conditions: they add up to W, their moment is W
// times the centre of gravity, and the kingpin load is a straight line of the front load.
void recomputeDolly(Trailer& t) {
    namespace D = EquationsForTrekkerEnDollyOpleggerModule;
    const std::int32_t type = CLng(t.VehicleType);
    const std::int32_t E = rt::Sub32(t.HKAZMax, t.HKAZMin);
    const std::int32_t W = rt::Add32(rt::Add32(t.FifthWheelLoadOrgEmpty, t.FrontAxLoadOrgEmpty), t.RearAxLoadOrgEmpty);
    const std::int32_t nF = carrying(t.FrontAxes);
    const std::int32_t nR = carrying(t.RearAxes);
    const std::int32_t frontReserve = rt::Sub32(t.FrontAxLoadOrgLoaded, t.FrontAxLoadOrgEmpty);
    const std::int32_t kingpinReserve = rt::Sub32(t.FifthWheelLoadOrgLoaded, t.FifthWheelLoadOrgEmpty);

    std::int32_t frontLoaded = 0, rearEmpty = 0, frontEmpty = 0, rearExtended = 0;
    {
        ExtensionGuard<Trailer> guard(t);
        t.Extended = 0;
        const std::int32_t P = CLng(D::FrontGroupCentre(t, true));
        const std::int32_t Q = CLng(D::RearGroupCentre(t, true));
        std::int32_t p = CLng(D::FrontGroupCentre(t, false));
        const std::int32_t q = CLng(D::RearGroupCentre(t, false));

        // Slope of that line: with reserves of 4000 on the kingpin and 8000 on the front group,
        // the kingpin takes 0.5 for each 1 in front.
        const float r = CSng(Divide(kingpinReserve, frontReserve));
        const float c = CSng(Divide(rt::Add32(Mul32(t.RearAxLoadOrgEmpty, Q), Mul32(t.FrontAxLoadOrgEmpty, P)), W));
        // Kingpin load where the line meets a front load of 0. Front 2000 empty and 10000 laden
        // with kingpin 3000 and 7000 give (10000 * 3000 - 7000 * 2000) / 8000 = 2000.
        const float k0 = CSng(Divide(rt::Sub32(Mul32(t.FrontAxLoadOrgLoaded, t.FifthWheelLoadOrgEmpty),
                                               Mul32(t.FifthWheelLoadOrgLoaded, t.FrontAxLoadOrgEmpty)),
                                     frontReserve));
        // The slope scaled to the carrying axles: with one of two front axles left, 0.5 becomes 1.
        // With none left it is 0, which avoids dividing by nF.
        const float v = nF < 1 ? 0.0F
                               : CSng(Divide(Mul32(t.FrontAxes.Count(), kingpinReserve), Mul32(nF, frontReserve)));
        const double v1 = static_cast<double>(v) + 1.0;

        frontLoaded = CLng(Divide(Mul32(nF, t.FrontAxLoadOrgLoaded), t.FrontAxes.Count()));
        // Comes from putting front = (W - rear - k0) / v1 into front * p + rear * q = W * c and
        // solving for rear.
        rearEmpty = CLng(Divide(W * (v1 * c - p) + static_cast<double>(k0) * p, v1 * q - p));
        frontEmpty = nF < 1 ? 0 : CLng(Divide(W - rearEmpty - static_cast<double>(k0), v1));

        t.Extended = E;
        // What the rear group loses by extending is split between front group and kingpin as 1 to
        // r. With r at 0.5, a loss of 900 puts 600 on the front.
        const std::int32_t Fx =
            CLng(Divide(rt::Sub32(t.RearAxLoadOrgEmpty, t.RearAxLoadOrgExtended), static_cast<double>(r) + 1.0) +
                 t.FrontAxLoadOrgEmpty);
        // P and Q were taken at Extended 0, so the extension is added by hand: to the rear centre
        // in each case, to the front centre for type 26 alone.
        const std::int32_t d = type == 26 ? E : 0;
        const float cx = CSng(Divide(rt::Add32(Mul32(rt::Add32(Q, E), t.RearAxLoadOrgExtended),
                                               Mul32(rt::Add32(P, d), Fx)),
                                     W));
        if (type == 26)
            p = CLng(D::FrontGroupCentre(t, false));
        const std::int32_t q2 = CLng(D::RearGroupCentre(t, false));
        rearExtended = CLng(Divide(W * (v1 * cx - p) + static_cast<double>(k0) * p, v1 * q2 - p));
    }
    const std::int32_t rearLoaded = ladenShare(t.RearAxLoadOrgLoaded, t.RearAxes.Count(), nR);
    // Taken as the remainder, so that the three empty loads add up to W despite rounding.
    const std::int32_t kingpinEmpty = rt::Sub32(rt::Sub32(W, rearEmpty), frontEmpty);

    t.FrontAxLoadLoaded = frontLoaded;
    t.RearAxLoadEmpty = rearEmpty;
    t.FrontAxLoadEmpty = frontEmpty;
    t.FifthWheelLoadEmpty = kingpinEmpty;
    t.RearAxLoadExtended = rearExtended;
    t.RearAxLoadLoaded = rearLoaded;
}

}  // namespace

namespace TrailerLiftValues {

void RecomputeDrawbarTrailer(DrawbarTrailer& t) {
    namespace A = EquationsForAanhangerModule;
    const std::int32_t W = rt::Add32(t.FrontAxLoadOrgEmpty, t.RearAxLoadOrgEmpty);
    const std::int32_t E = rt::Sub32(t.HKAZMax, t.HKAZMin);
    std::int32_t rearEmpty = 0, rearExtended = 0;
    {
        ExtensionGuard<DrawbarTrailer> guard(t);
        t.Extended = 0;
        const std::int32_t B = CLng(A::DrawbarTrailerWheelbase(t, true));
        const float Acentre = CSng(A::DrawbarTrailerFrontGroupCentre(t, true));
        const std::int32_t b = CLng(A::DrawbarTrailerWheelbase(t, false));
        const float a = CSng(A::DrawbarTrailerFrontGroupCentre(t, false));
        // The empty trailer's centre of gravity behind front axle 1.
        const float x = CSng(Divide(Mul32(t.RearAxLoadOrgEmpty, B), W) + static_cast<double>(Acentre));
        // Moments about the present front group: with x at 3000, a at 0, W 8000 and b 5400 the
        // rear gets 4444, which leaves 3556 for the front.
        rearEmpty = CLng(Divide((static_cast<double>(x) - static_cast<double>(a)) * W, b));
        t.Extended = E;
        const std::int32_t B2 = CLng(A::DrawbarTrailerWheelbase(t, true));
        const std::int32_t b2 = CLng(A::DrawbarTrailerWheelbase(t, false));
        rearExtended = CLng(Divide(Mul32(t.RearAxLoadOrgExtended, B2), b2));
    }
    const std::int32_t frontLoaded = ladenShare(t.FrontAxLoadOrgLoaded, t.FrontAxes.Count(), carrying(t.FrontAxes));
    const std::int32_t rearLoaded = ladenShare(t.RearAxLoadOrgLoaded, t.RearAxes.Count(), carrying(t.RearAxes));

    t.RearAxLoadEmpty = rearEmpty;
    t.FrontAxLoadEmpty = rt::Sub32(W, rearEmpty);
    t.RearAxLoadExtended = rearExtended;
    t.FrontAxLoadLoaded = frontLoaded;
    t.RearAxLoadLoaded = rearLoaded;
}

void RecomputeSemiTrailer(Trailer& t) {
    switch (CLng(t.VehicleType)) {
    case 9:
    case 10:
    case 11:
        recomputeStandard(t);
        break;
    case 12:
    case 13:
    case 26:
        recomputeDolly(t);
        break;
    default:
        break;
    }
}

}  // namespace TrailerLiftValues
