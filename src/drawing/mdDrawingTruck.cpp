// Tractor units, vehicle types 1 to 8, alone and with their semi-trailer.
#include "drawing/CabVehicleParts.h"
#include "drawing/DrawingSupport.h"
#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"

#include "model/Combination.h"
#include "platform/mdraw/Drawing.h"
#include "runtime/Convert.h"

namespace mdDrawing {

using namespace detail;

namespace {

// Tyre diameter of the tractor's wheels. Brackets, chassis end, cab height and cab lift are all
// derived from it, so they follow when the tyre size changes.
constexpr std::int16_t T = kLargeTyre;

// The tractor without its closing step; its group stays open and is returned.
// With a combination the brackets and the fifth-wheel tick are drawn too.
std::int32_t DrawTractorBody(mdraw::Drawing& drawing, Truck& truck, std::int32_t x, Coord R, bool combination,
                     const Trailer* trailer) {
    // F is the front of the vehicle on the drawing and K the point VZHK behind it, where the
    // coupling parts are drawn. DrawTruck computes both again for its dimension lines, so the
    // formulas must stay the same in both places.
    const Coord F = Coord{x} + Layout::DrawingFrontX;
    const Coord K = F + truck.VZHK;

    drawing.NewGroup(0);
    const std::int32_t group = drawing.CurrentObject();
    drawing.ObjectAttribute(QStringLiteral("Vehicle"), QStringLiteral("Front"));
    OpenCurrentGroup(drawing);

    // Starts at the first front axle. After each DrawSpacedWheels call it is read as the last axle
    // drawn, which gives the right end of the bracket.
    Coord running = F + truck.VO;
    DrawSpacedWheels(drawing, truck.FrontAxes, running, L(R), QStringLiteral("FW"), nullptr);
    if (combination) {
        truck.FrontAxes.ObjectNr = DrawAxleLoadBracket(drawing, L(F + truck.VO), L(running), T);
        SetTextOf(drawing, truck.FrontAxes.ObjectNr, Fmt(truck.FrontAxLoadEmpty), group);
    }
    // Filled through the pointer with the first rear axle, because running has already moved on to
    // the last one when the bracket is drawn.
    Coord firstRear = running;
    DrawSpacedWheels(drawing, truck.RearAxes, running, L(R), QStringLiteral("RW"), &firstRear);
    if (combination) {
        truck.RearAxes.ObjectNr = DrawAxleLoadBracket(drawing, L(firstRear), L(running), T);
        SetTextOf(drawing, truck.RearAxes.ObjectNr, Fmt(truck.RearAxLoadEmpty), group);
    }
    const Coord lastRear = running;

    // Half the tyre size in a combination, three sevenths for a truck alone: a tyre of 1050 gives
    // 525 against 450. The divisors are floating-point, so nothing is cut off.
    const double lift = combination ? T / 6.0 * 3 : T / 7.0 * 3;
    const CabBox cab = InsertCab(drawing, QStringLiteral("Truck"), F, R, T * 11 / 5.0, lift);
    // Y grows downwards, so C lies 1050 above the road. The chassis beam hangs 200 below this line
    // and the parts on the chassis stand on it.
    const Coord C = R - 1050;
    const Coord W = cab.right - cab.left;
    const Coord A = cab.left;
    // The chassis has to reach past whichever lies further back, the coupling point or the last
    // rear axle. With K at 4000 and the last axle at 4600 it ends at 4600 plus half a tyre.
    const Coord E = K >= lastRear ? K : lastRear;

    FilledShape(drawing, {{E + T / 2, C}, {A + 200, C}, {A + 200, C + 200}, {E + T / 2, C + 200}}, kRed, true);

    drawing.AddObject(kRectangle, L(A + 200), L(C), L(A + W - 300), L(C - 400));
    drawing.FillColor(kBlack);
    drawing.ObjectAction(2);

    if (combination) {
        // The coupling block widens from 100 at the bottom to 200 at the top. Its foot starts 20
        // below C, inside the chassis beam, so no gap shows between them.
        FilledShape(drawing, {{K - 50, C + 20}, {K + 50, C + 20}, {K + 100, C - 100}, {K - 100, C - 100}}, kBlack,
                    true);
        // Mode 0 gives a single tick instead of a bracket, hence K for both ends. The trailer is
        // dereferenced next, so a caller that asks for a combination must pass one.
        truck.FifthWheelObjectNr = DrawAxleLoadBracket(drawing, L(K), L(K), 0);
        SetTextOf(drawing, truck.FifthWheelObjectNr, Fmt(trailer->FifthWheelLoadEmpty), group);
        return group;
    }
    // Without a trailer the foot narrows upwards from 200 to 100 and carries a plate 400 wide and
    // 10 thick.
    FilledShape(drawing,
                {{K - 100, C + 20}, {K + 100, C + 20}, {K + 50, C - 100}, {K + 200, C - 100}, {K + 200, C - 110},
                 {K - 200, C - 110}, {K - 200, C - 100}, {K - 50, C - 100}},
                kBlack, true);
    return group;
}

}  // namespace

void DrawTruckCombination(mdraw::Drawing& drawing, Combination& combination, std::int32_t x) {
    Truck& truck = combination.FrontTruck;
    Trailer& trailer = combination.RearTrailer;
    const bool drawn = RunDrawer(drawing, [&] {
        // The body leaves its group open and returns its number. Making the group current first
        // lets the name and the closing apply to the whole tractor and not to the part drawn last.
        drawing.CurrentObject(DrawTractorBody(drawing, truck, x, Layout::RoadLevelY, true, &trailer));
        truck.ObjectNr = drawing.CurrentObject();
        drawing.ObjectName(QStringLiteral("Truck"));
        drawing.Selected(false);
        drawing.GroupOpen(false);
    });
    if (!drawn)
        return;

    // Unlike K in DrawTractorBody, this position leaves out DrawingFrontX. A false result ends the
    // method before any trailer is drawn.
    std::int32_t trailerX = 0;
    if (!RunDrawer(drawing, [&] { trailerX = L(Coord{x} + truck.VZHK); }))
        return;
    // Whole numbers this small compare exactly as float. For a type not listed the tractor stays
    // on the drawing alone.
    const float type = trailer.VehicleType;
    if (type == 9)
        DrawFlatTrailer(drawing, trailer, trailerX, true);
    else if (type == 10)
        DrawSemiLowLoaderTrailer(drawing, trailer, trailerX, true);
    else if (type == 11)
        DrawLowLoaderTrailer(drawing, trailer, trailerX, true);
    else if (type == 12)
        DrawJeepdollyTrailer(drawing, trailer, trailerX, true);
    else if (type == 13)
        DrawInterdollyTrailer(drawing, trailer, trailerX, true);
    else if (type == 26)
        DrawCompensatingGooseneckTrailer(drawing, trailer, trailerX, true);
}

// The calculation view uses the fixed road level and gets the bare vehicle. The other view takes
// its road height from the drawing and adds dimensions and axle annotations.
void DrawTruck(mdraw::Drawing& drawing, Truck& truck, std::int32_t x, bool calcView) {
    RunDrawer(drawing, [&] {
        const Coord R = calcView ? Layout::RoadLevelY : PictureRoadY(drawing);
        DrawTractorBody(drawing, truck, x, R, false, nullptr);
        if (!calcView) {
            const Coord F = Coord{x} + Layout::DrawingFrontX;
            const Coord K = F + truck.VZHK;
            const Coord C = R - 1050;
            DrawDimension(drawing, L(F), L(C - 2450), truck.VZHK, Fmt(truck.VZHK), true);
            DrawDimension(drawing, L(F), L(R + 250), truck.VO, Fmt(truck.VO), false);
            // The extension lines start 3800 above the road. The front one is 4300 long and
            // crosses both dimensions, ending 500 below the road; the one at K is 2800 long and
            // stops 1000 above it, just under C.
            const Coord top = C - 2750;
            DrawExtensionLine(drawing, L(F), L(top), static_cast<double>(R + 500 - top));
            DrawExtensionLine(drawing, L(K), L(top), static_cast<double>(R - 1000 - top));
            DrawSpacedAxleAnnotations(drawing, truck.FrontAxes, truck.RearAxes, F + truck.VO, R,
                                      EmptyAndLaden(truck.FrontAxLoadEmpty, truck.FrontAxLoadLoaded),
                                      EmptyAndLaden(truck.RearAxLoadEmpty, truck.RearAxLoadLoaded));
        }
        drawing.Navigate(4);
        truck.ObjectNr = drawing.CurrentObject();
        drawing.Selected(false);
        drawing.GroupOpen(false);
    });
}

}  // namespace mdDrawing
