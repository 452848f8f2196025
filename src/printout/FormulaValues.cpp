/*
 * Computes how a load on a trailer is shared between the axle groups of a tractor and trailer,
 * with or without a dolly that carries. Compute derives the lever arms and then splits the load
 * step by step through Share. Check takes those values and sets them beside the empty loads,
 * column by column, for the printed table.
 */
#include "printout/FormulaValues.h"

#include "model/Combination.h"
#include "model/EquationsForTrekkerEnDollyOpleggerModule.h"
#include "model/EquationsForTrekkerEnStandaardOpleggerModule.h"
#include "model/VehicleLoad.h"
#include "model/WholeVehicleType.h"
#include "runtime/Convert.h"

namespace FormulaMath {

namespace Standard = EquationsForTrekkerEnStandaardOpleggerModule;
namespace Dolly = EquationsForTrekkerEnDollyOpleggerModule;

bool HasDolly(const Trailer& trailer) {
    const std::int32_t type = WholeVehicleType(trailer.VehicleType);
    return type == 12 || type == 13 || type == 26;
}

// Lifted axles are left out, so the result can be 0 even when the trailer has axles. Items are
// numbered from 1.
std::int16_t CarryingAxles(const Trailer& trailer, bool front) {
    const Axes& axes = front ? trailer.FrontAxes : trailer.RearAxes;
    std::int16_t n = 0;
    for (std::int32_t i = 1; i <= axes.Count(); ++i)
        if (!axes.Item(i).Lifted)
            n = rt::Add16(n, 1);
    return n;
}

// A dolly with its axles lifted counts as not carrying, and Compute then treats the combination as
// one without a dolly.
bool DollyCarries(const Trailer& trailer) { return HasDolly(trailer) && CarryingAxles(trailer, true) > 0; }

std::int32_t DollyCentre(const Trailer& trailer) { return rt::CLng(Dolly::FrontGroupCentre(trailer, false)); }

std::int32_t FrontSupportOffset(const Trailer& trailer, std::int32_t dollyCentre) {
    return rt::CLng(Dolly::EffectiveFrontSupportPosition(trailer.FrontAxLoadEmpty, trailer.FrontAxLoadLoaded,
                                                         trailer.FifthWheelLoadEmpty, trailer.FifthWheelLoadLoaded,
                                                         static_cast<float>(dollyCentre)));
}

// With exactly two front axles the arm is taken from midway between them: an arm of 3500 and a
// distance of 1800 give 2600.
std::int32_t TractorFrontToKingpin(const Truck& truck) {
    const std::int32_t arm = rt::Sub32(truck.VZHK, truck.VO);
    if (truck.FrontAxes.Count() != 2)
        return arm;
    return rt::CLng(static_cast<double>(arm) - truck.FrontAxes.Item(2).Distance / 2.0);
}

// The ratio is formed first and in floating point, so no 32-bit product can overflow. The two sums
// must not cancel out, as they are the divisor. Arms may be negative: D1 = -1000, D2 = 9000 and P
// = 8000 give P2 = -1000 and P1 = 9000.
std::int32_t Share(std::int32_t arm, std::int32_t sum1, std::int32_t sum2, std::int32_t value) {
    const double ratio = rt::Divide(arm, rt::Add32(sum1, sum2));
    return rt::CLng(ratio * value);
}

FormulaValues Compute(const Combination& combination, const VehicleLoad& load, std::int32_t drawingFrontX) {
    const Truck& truck = combination.FrontTruck;
    const Trailer& trailer = combination.RearTrailer;
    FormulaValues v;
    v.LoadCentreFromKingpin =
        rt::Add32(rt::Sub32(load.Xpos, rt::Add32(truck.VZHK, drawingFrontX)), load.LoadMiddle);
    v.DollyCarries = DollyCarries(trailer);
    if (v.DollyCarries) {
        v.DollyCentre = DollyCentre(trailer);
        v.FrontSupportOffset = FrontSupportOffset(trailer, v.DollyCentre);
        const std::int32_t wheelbase = rt::CLng(Standard::TractorTheoreticalWheelbase(truck));
        v.D111 = TractorFrontToKingpin(truck);
        v.D112 = rt::Sub32(wheelbase, v.D111);
        // D11 and D12 add up to DollyCentre. With a centre of 4000, an offset of 3000 and P1 =
        // 8000, the dolly takes P12 = 6000 and P11 = 2000 goes on to the tractor.
        v.D11 = v.FrontSupportOffset;
        v.D12 = rt::Sub32(v.DollyCentre, v.FrontSupportOffset);
    } else {
        const std::int32_t wheelbase = rt::CLng(Standard::TractorTheoreticalWheelbase(truck));
        v.D11 = TractorFrontToKingpin(truck);
        v.D12 = rt::Sub32(wheelbase, v.D11);
    }
    // The branch without a carrying dolly does not set FrontSupportOffset, so the value
    // FormulaValues starts with is used here.
    v.D1 = rt::Sub32(v.LoadCentreFromKingpin, v.FrontSupportOffset);
    // D1 and D2 together span the wheelbase less the offset: 8000 with offset 0 and D1 = 3500
    // leaves 4500, and P = 16000 splits into P2 = 7000 and P1 = 9000.
    v.D2 = rt::Sub32(rt::Sub32(Standard::SemiTrailerWheelbase(trailer, false), v.FrontSupportOffset), v.D1);
    v.P = load.LoadWeight;

    v.P2 = Share(v.D1, v.D1, v.D2, v.P);
    v.P1 = Share(v.D2, v.D1, v.D2, v.P);
    v.P12 = Share(v.D11, v.D11, v.D12, v.P1);
    v.P11 = Share(v.D12, v.D12, v.D11, v.P1);
    if (v.DollyCarries) {
        v.P112 = Share(v.D111, v.D112, v.D111, v.P11);
        v.P111 = Share(v.D112, v.D112, v.D111, v.P11);
    }
    return v;
}

CheckTable Check(Combination& combination, const FormulaValues& values) {
    const Truck& truck = combination.FrontTruck;
    const Trailer& trailer = combination.RearTrailer;
    CheckTable t;
    // The columns follow from having a dolly, the cargo figures from whether it carries, so a
    // lifted dolly still gives five columns.
    const bool dolly = HasDolly(trailer);
    t.Columns = dolly ? 5 : 4;
    const int rear = t.Columns - 1;

    t.Empty[0] = rt::Add32(truck.FrontAxLoadEmpty, truck.AddFrontLoad);
    t.Empty[1] = rt::Add32(truck.RearAxLoadEmpty, truck.AddRearLoad);
    t.Empty[2] = rt::Add32(trailer.FifthWheelLoadEmpty, trailer.AddFifthWheelLoad);
    if (dolly)
        t.Empty[3] = rt::Add32(trailer.FrontAxLoadEmpty, trailer.AddFrontLoad);
    t.Empty[rear] = rt::Add32(trailer.RearAxLoadEmpty, trailer.AddRearLoad);

    // The empty fifth wheel load also presses on the tractor, so its front and rear shares are
    // added to columns 0 and 1. Empty[2] has to be complete before this.
    std::int32_t frontShare = 0;
    std::int32_t rearShare = 0;
    if (dolly)
        Dolly::CalcTractorAxleLoadsForKingpinLoad(combination, t.Empty[2], frontShare, rearShare);
    else
        Standard::CalcTractorAxleLoadsForKingpinLoad(combination, t.Empty[2], frontShare, rearShare);
    t.Empty[0] = rt::Add32(t.Empty[0], frontShare);
    t.Empty[1] = rt::Add32(t.Empty[1], rearShare);

    // Column 2 is the load passed on to the tractor and is already contained in columns 0 and 1,
    // so adding up the whole row would count it twice.
    if (values.DollyCarries) {
        t.Cargo[0] = values.P111;
        t.Cargo[1] = values.P112;
        t.Cargo[2] = values.P11;
        t.Cargo[3] = values.P12;
    } else {
        t.Cargo[0] = values.P11;
        t.Cargo[1] = values.P12;
        t.Cargo[2] = values.P1;
    }
    t.Cargo[rear] = values.P2;
    return t;
}

}  // namespace FormulaMath
