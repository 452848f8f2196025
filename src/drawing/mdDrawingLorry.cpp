// The rigid lorry, vehicle types 17 to 25.
#include "drawing/CabVehicleParts.h"
#include "drawing/DrawingSupport.h"
#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"

#include "model/Lorry.h"
#include "platform/mdraw/Drawing.h"
#include "runtime/Convert.h"

namespace mdDrawing {

using namespace detail;

// Draws the lorry as one group, from the wheels up to the cab, platform and chassis. The
// calculation view adds load brackets, whose object numbers are kept on the axle sets, and a
// load-point marker. The picture adds dimensions, extension lines and axle annotations instead.
// The drawn load level and the number of the group are written back to the lorry in both views.
void DrawLorry(mdraw::Drawing& drawing, Lorry& lorry, std::int32_t x, bool calcView) {
    RunDrawer(drawing, [&] {
        constexpr std::int16_t T = kLargeTyre;
        const Coord F = Coord{x} + Layout::DrawingFrontX;

        drawing.NewGroup(0);
        drawing.ObjectAttribute(QStringLiteral("Vehicle"), QStringLiteral("Front"));
        drawing.ObjectName(QStringLiteral("Lorry"));
        OpenCurrentGroup(drawing);
        const Coord R = calcView ? Layout::RoadLevelY : PictureRoadY(drawing);

        // Carried from the front set into the rear set, so the rear spacings continue from the
        // last front axle.
        Coord running = F + lorry.VO;
        DrawSpacedWheels(drawing, lorry.FrontAxes, running, L(R), QStringLiteral("FW"), nullptr);
        if (calcView) {
            lorry.FrontAxes.ObjectNr = DrawAxleLoadBracket(drawing, L(F + lorry.VO), L(running), T);
            SetTextOf(drawing, lorry.FrontAxes.ObjectNr, Fmt(lorry.FrontAxLoadEmpty), drawing.CurrentObject());
        }
        // Preset so that the rear bracket has a defined start even if the call below leaves it
        // untouched.
        Coord firstRear = running;
        DrawSpacedWheels(drawing, lorry.RearAxes, running, L(R), QStringLiteral("RW"), &firstRear);
        if (calcView) {
            lorry.RearAxes.ObjectNr = DrawAxleLoadBracket(drawing, L(firstRear), L(running), T);
            SetTextOf(drawing, lorry.RearAxes.ObjectNr, Fmt(lorry.RearAxLoadEmpty), drawing.CurrentObject());
        }

        const CabBox cab = InsertCab(drawing, QStringLiteral("LorryCabine"), F, R, T * 10 / 5.0, T / 6.0 * 3);
        const Coord H = cab.bottom - cab.top;
        const Coord W = cab.right - cab.left;
        // The floor lies 16/65 of the cab height above the cab's bottom edge, as y grows downward.
        // A cab 2600 high gives 41600 / 65 = 640.
        const Coord floorY = rt::CLng(cab.bottom - rt::Mul32(static_cast<std::int32_t>(H), 16) / 65.0);
        const Coord platformFront = F + lorry.VZBak;
        const Coord platformEnd = platformFront + lorry.Bak;
        const Coord chassisStart = rt::CLng(F + W / 3.0);

        drawing.AddObject(kRectangle, L(F + 200), L(floorY), L(F + W - 300), L(floorY - 400));
        drawing.FillColor(kBlack);
        drawing.ObjectAction(2);

        AddPoly(drawing, kLine, {{chassisStart, floorY}, {platformEnd, floorY}});
        // Stored as a y position in the drawing, not as a height above the road.
        lorry.LoadLevel = L(floorY);
        drawing.LineWidth(5);
        drawing.ObjectAction(2);

        AddPoly(drawing, kLine, {{platformFront, floorY - 2500}, {platformFront, floorY}});
        drawing.LineWidth(5);
        AddPoly(drawing, kLine, {{platformEnd, floorY}, {platformEnd, floorY - 2500}});
        drawing.LineWidth(5);

        FilledShape(drawing,
                    {{chassisStart, floorY}, {platformEnd, floorY}, {platformEnd, floorY + 200},
                     {chassisStart, floorY + 200}},
                    kRed, true);

        if (!calcView) {
            DrawDimension(drawing, L(F), L(floorY - 2250), lorry.VZBak, Fmt(lorry.VZBak), true);
            DrawDimension(drawing, L(platformFront), L(floorY - 2250), lorry.Bak, Fmt(lorry.Bak), true);
            DrawDimension(drawing, L(F), L(R + 250), lorry.VO, Fmt(lorry.VO), false);
            // The lengths are worked out from `top`, so the lines end at fixed heights over the
            // road wherever the floor lies. With the floor at R - 1000, top is R - 3750; the first
            // line is 4250 long and ends at R + 500, the others are 2500 long and end at R - 1250.
            const Coord top = floorY - 2750;
            DrawExtensionLine(drawing, L(F), L(top), static_cast<double>(R + 500 - top));
            DrawExtensionLine(drawing, L(platformFront), L(top), static_cast<double>(R - 1250 - top));
            DrawExtensionLine(drawing, L(platformEnd), L(top), static_cast<double>(R - 1250 - top));
            DrawSpacedAxleAnnotations(drawing, lorry.FrontAxes, lorry.RearAxes, F + lorry.VO, R,
                                      EmptyAndLaden(lorry.FrontAxLoadEmpty, lorry.FrontAxLoadLoaded),
                                      EmptyAndLaden(lorry.RearAxLoadEmpty, lorry.RearAxLoadLoaded));
        } else {
            // Start and length cancel the floor height out, so the marker ends at R - 1250, like
            // the platform's extension lines in the picture.
            DrawLoadPointMarker(drawing, L(platformFront), L(floorY - 3750), static_cast<double>(R - floorY + 2500));
        }

        // The object that is current after this step is the one stored as ObjectNr, so the step
        // has to come before the read.
        drawing.Navigate(4);
        lorry.ObjectNr = drawing.CurrentObject();
        drawing.Selected(false);
        drawing.GroupOpen(false);
    });
}

}  // namespace mdDrawing
