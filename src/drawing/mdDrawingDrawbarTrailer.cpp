// Drawbar trailers, vehicle types 14 (flat), 15 (semi low-loader) and 16
// (low-loader).
#include "drawing/DrawingSupport.h"
#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"

#include "model/DrawbarTrailer.h"
#include "platform/mdraw/Drawing.h"
#include "runtime/Convert.h"

#include <vector>

namespace mdDrawing {

using namespace detail;

namespace {

// Draws all three types; only heights, outlines and a few labels differ. A split drawing becomes a
// front group, an extension piece with the load point marker, and a rear group, drawn at the
// shortest length and pulled apart at the end. Otherwise everything goes into one group, with
// dimensions and load labels in the picture.
void DrawDrawbarTrailerOfType(mdraw::Drawing& drawing, DrawbarTrailer& tr, std::int32_t x, bool calcView, int type) {
    const bool flat = type == 14;
    const bool named = flat;
    const std::int16_t T = flat ? kLargeTyre : kSmallTyre;
    // split decides how the drawing is built and needs the calculation view; telescopes decides
    // only whether the picture's load labels show a second value for the extended trailer.
    const bool split = calcView && tr.HKAZMin < tr.HKAZMax;
    const bool telescopes = tr.HKAZMax != tr.HKAZMin;

    drawing.NewGroup(0);
    drawing.ObjectAttribute(QStringLiteral("Vehicle"), QStringLiteral("Front"));
    OpenCurrentGroup(drawing);

    const Coord R = calcView ? Layout::RoadLevelY : PictureRoadY(drawing);
    // Absolute x values, growing towards the rear. With x 0, DrawingFrontX 750, HKAV 3000 and VO
    // 1000, X0 is 750, A 3750 and F 2750. Both axle sets count their distances from A, and E is
    // the rear end at the shortest length.
    const Coord X0 = Coord{x} + Layout::DrawingFrontX;
    const Coord A = X0 + tr.HKAV;
    const Coord F = A - tr.VO;
    const Coord E = X0 + tr.HKAZMin;
    const Coord N = A + tr.Neck;
    const Coord B = N + tr.Bed;
    // Height of the load floor, which is later stored as LoadLevel. With the road at 9500 type 14
    // gets 8300; type 16 gets 8700 in one piece but 8600 when split.
    const Coord LL = type == 14 ? R - 1200 : (type == 16 && !split ? R - 800 : R - 900);
    const Coord Y = flat ? R - 860 : R - 660;
    // The drawbar keeps its full height from A forward over D, the larger of VO and 40 percent of
    // HKAV, so it never narrows behind the front edge F. HKAV 3000 gives 1200: VO 1000 yields D
    // 1200, VO 1500 yields 1500.
    const double q = rt::Mul32(tr.HKAV, 40) / 100.0;
    const Coord D = q >= tr.VO ? Coord{rt::CLng(q)} : Coord{tr.VO};

    DrawAxles(drawing, tr.FrontAxes, L(A), T, QStringLiteral("FW"), calcView);
    if (calcView) {
        // DrawAxles makes a bracket only in the calculation view, and ObjectNr is then the number
        // of its text.
        drawing.CurrentObject(tr.FrontAxes.ObjectNr);
        drawing.Text(Fmt(tr.FrontAxLoadEmpty));
    }
    // Rear end of the front part; front axle 1 always exists.
    const Coord lastFront = A + tr.FrontAxes.Item(tr.FrontAxes.Count()).Distance;
    // The joint between front and rear part: 1500 behind the last front axle on the flat type,
    // 1000 behind the neck's end on the others.
    const Coord P = flat ? lastFront + 1500 : N + 1000;
    const Coord markerX = flat ? F : N;

    // Called after the body has been sent back, so the drawbar, sent back later, ends up behind
    // the body, and both lie behind the wheels.
    auto drawbar = [&] {
        FilledShape(drawing,
                    {{A, Y}, {A - D, Y}, {X0 + 100, Y - 260}, {X0, Y - 260}, {X0, Y - 220}, {X0 + 100, Y - 220},
                     {A - D, Y + 140}, {A, Y + 140}},
                    kBlack, true);
    };
    // Reads LoadLevel, so that must be set before the call. The line is 4000 high and ends on the
    // load floor: level 8300 gives 4300 to 8300.
    auto loadPointMarker = [&] {
        DrawLoadPointMarker(drawing, L(markerX), L(Coord{tr.LoadLevel} - 4000), 4000);
    };

    std::vector<Pt> frontPart;
    std::vector<Pt> rearPart;
    std::vector<Pt> onePiece;
    // frontPart and rearPart share the edge at P, so together they show the same outline as
    // onePiece while nothing is extended. A change to one outline has to be made in the others
    // too.
    if (type == 14) {
        frontPart = {{P, LL}, {F, LL}, {F, LL + 160}, {P, LL + 160}};
        rearPart = {{E, LL}, {P, LL}, {P, LL + 160}, {E - 240, LL + 160}, {E - 140, LL + 460}, {E, LL + 460}};
        onePiece = {{E, LL}, {F, LL}, {F, LL + 160}, {E - 240, LL + 160}, {E - 140, LL + 460}, {E, LL + 460}};
    } else if (type == 15) {
        frontPart = {{P, LL},           {N, LL},          {N - 500, LL - 110}, {F, LL - 110},
                     {F, LL - 10},      {N - 550, LL - 10}, {N - 75, LL + 200}, {P, LL + 200}};
        rearPart = {{E - 240, LL},       {P, LL},          {P, LL + 200},  {E - 240, LL + 200},
                    {E - 140, LL + 500}, {E, LL + 500},    {E, LL + 100}};
        onePiece = {{E - 240, LL},      {N, LL},           {N - 500, LL - 110}, {F, LL - 110},
                    {F, LL - 10},       {N - 550, LL - 10}, {N - 75, LL + 200}, {E - 240, LL + 200},
                    {E - 140, LL + 500}, {E, LL + 500},     {E, LL + 100}};
    } else {
        frontPart = {{P, LL},           {N, LL},          {N - 500, LL - 210}, {F, LL - 210},
                     {F, LL - 60},      {N - 550, LL - 60}, {N - 75, LL + 300}, {P, LL + 300}};
        // The bed between N and B lies at LL, while the decks before and behind it are 210 higher
        // and are reached by slopes 500 long.
        rearPart = {{E - 240, LL - 210}, {B + 500, LL - 210}, {B, LL},           {P, LL},
                    {P, LL + 300},       {B + 75, LL + 300},  {B + 500, LL - 60}, {E - 240, LL - 60},
                    {E - 140, LL + 240}, {E, LL + 240},       {E, LL - 110}};
        onePiece = {{E - 240, LL - 210}, {B + 500, LL - 210}, {B, LL},            {N, LL},
                    {N - 500, LL - 210}, {F, LL - 210},       {F, LL - 60},       {N - 550, LL - 60},
                    {N - 75, LL + 300},  {B + 75, LL + 300},  {B + 500, LL - 60}, {E - 240, LL - 60},
                    {E - 140, LL + 240}, {E, LL + 240},       {E, LL - 110}};
    }

    if (split) {
        tr.LoadLevel = L(LL);
        FilledShape(drawing, frontPart, kRed, true);
        drawbar();
        // Back to the front group, which has to be current while its number is read, its name is
        // set and it is closed.
        drawing.Navigate(4);
        tr.ObjectNr = drawing.CurrentObject();
        if (named)
            drawing.ObjectName(QStringLiteral("Front of Trailer"));
        drawing.Selected(false);
        drawing.GroupOpen(false);

        // The extension piece starts with no width at P and is stretched at the end of this
        // function. y grows downwards, so top is its lower edge. For type 14 with LL 8300 it spans
        // 8340 to 8420, inside the frame's 8300 to 8460.
        const Coord top = type == 14 ? LL + 120 : (type == 15 ? LL + 160 : LL + 200);
        const Coord bottom = type == 16 ? LL + 60 : LL + 40;
        drawing.AddObject(kRectangle, L(P), L(top), L(P), L(bottom));
        drawing.ObjectAttribute(QStringLiteral("Vehicle"), QStringLiteral("Extendor"));
        if (named)
            drawing.ObjectName(QStringLiteral("Extensor"));
        drawing.FillColor(kBlack);
        tr.ExtendObject = drawing.CurrentObject();
        drawing.ObjectAction(2);
        // Drawn between the two groups, so the marker stays in place when the rear group is moved.
        loadPointMarker();

        // Wheels, bracket and rear outline are all drawn while this group is open, so one
        // MoveObject can shift them together.
        drawing.NewGroup(0);
        drawing.ObjectAttribute(QStringLiteral("Vehicle"), QStringLiteral("Rear"));
        OpenCurrentGroup(drawing);
    }

    DrawAxles(drawing, tr.RearAxes, L(A), T, QStringLiteral("RW"), calcView);
    if (calcView)
        SetTextOf(drawing, tr.RearAxes.ObjectNr, Fmt(tr.RearAxLoadEmpty), tr.RearAxes.ObjectNr);

    if (split) {
        if (type != 14)
            tr.LoadLevel = L(LL);
        FilledShape(drawing, rearPart, kRed, true);
        drawing.Navigate(4);
        tr.ObjectEnd = drawing.CurrentObject();
        if (named)
            drawing.ObjectName(QStringLiteral("Rear of Trailer"));
    } else {
        tr.LoadLevel = L(LL);
        FilledShape(drawing, onePiece, kRed, true);
        drawbar();
        if (calcView) {
            loadPointMarker();
        } else {
            const QString sep = type == 16 ? QStringLiteral(" -  ") : QStringLiteral(" - ");
            QString length = Fmt(tr.HKAZMin);
            if (tr.HKAZMin < tr.HKAZMax)
                length += sep + Fmt(tr.HKAZMax);
            // The overall length lies higher than the partial lengths, which share one row 1000
            // above the load floor. VO and the axle spacings go below the road. The first number
            // of a telescoping length is the shortest, as in "6,000 - 7,500".
            DrawDimension(drawing, L(X0), L(Y - 2000), tr.HKAZMin, length, true);
            DrawDimension(drawing, L(X0), L(LL - 1000), tr.HKAV, Fmt(tr.HKAV), true);
            if (type != 14)
                DrawDimension(drawing, L(A), L(LL - 1000), tr.Neck, Fmt(tr.Neck), true);
            if (type == 16)
                DrawDimension(drawing, L(N), L(LL - 1000), tr.Bed, Fmt(tr.Bed), true);
            DrawDimension(drawing, L(F), L(R + 250), tr.VO, Fmt(tr.VO), false);

            auto extension = [&](Coord at, Coord from, Coord to) {
                DrawExtensionLine(drawing, L(at), L(from), static_cast<double>(to - from));
            };
            extension(X0, Y - 2750, R + 500);
            extension(A, Y - 1750, R);
            if (type != 14)
                extension(N, Y - 1750, R - 750);
            if (type == 16)
                extension(B, Y - 1750, R - 750);
            extension(F, Y - 250, R + 500);
            extension(E, Y - 2750, flat ? R - 1020 : R - 750);

            // p is the distance of the last axle dimensioned and xa its absolute x. Both carry on
            // from the front loop into the rear one, so the first rear dimension starts at the
            // last front axle. Front distances 0 and 1300 and a rear one at 5000 give spans of
            // 1300 and 3700.
            Coord p = 0;
            Coord xa = A;
            extension(A, R - 500, R + 500);
            for (std::int32_t k = 2; k <= tr.FrontAxes.Count(); ++k) {
                const Coord d = tr.FrontAxes.Item(k).Distance;
                const Coord s = d - p;
                DrawDimension(drawing, L(xa), L(R + 250), L(s), Fmt(static_cast<double>(s)), false);
                p = d;
                xa = A + p;
                extension(xa, R - 500, R + 500);
            }
            QString front = Fmt(tr.FrontAxLoadEmpty);
            // The total empty weight stays the same when extended, so the front loses what the
            // rear gains. Front 4,000, rear 3,500 and rear extended 3,800 give 4,000 - 300, shown
            // as "4,000 / 3,700".
            if (telescopes)
                front += QStringLiteral(" / ") +
                         Fmt(static_cast<double>(Coord{tr.FrontAxLoadEmpty} -
                                                 (Coord{tr.RearAxLoadExtended} - tr.RearAxLoadEmpty)));
            front += QStringLiteral(" - ") + Fmt(tr.FrontAxLoadLoaded);
            // The label reaches half a tyre beyond the first and last axle. With T 1000 and the
            // last axle 1300 behind A it starts at A - 500 and is 2300 wide, ending at A + 1800.
            DrawAxleLoadLabel(drawing, L(A - T / 2), L(xa - A + T), L(R + 750), 500, front);

            // Becomes the x of the first rear axle in the loop; without rear axles the label stays
            // at the last front axle.
            Coord G = xa;
            for (std::int32_t k = 1; k <= tr.RearAxes.Count(); ++k) {
                const Coord d = tr.RearAxes.Item(k).Distance;
                const Coord s = d - p;
                QString text = Fmt(static_cast<double>(s));
                // Extending changes only the gap before the first rear axle, as the rear axles
                // move together. A gap of 3700 and 1500 of travel give "3,700 -  5,200".
                if (k == 1 && tr.HKAZMin < tr.HKAZMax)
                    text += QStringLiteral(" -  ") + Fmt(static_cast<double>(s + tr.HKAZMax - tr.HKAZMin));
                DrawDimension(drawing, L(xa), L(R + 250), L(s), text, false);
                p = d;
                xa = A + p;
                extension(xa, R - 500, R + 500);
                if (k == 1)
                    G = xa;
            }
            QString rear = Fmt(tr.RearAxLoadEmpty);
            if (telescopes)
                rear += QStringLiteral(" / ") + Fmt(tr.RearAxLoadExtended);
            rear += QStringLiteral(" - ") + Fmt(tr.RearAxLoadLoaded);
            DrawAxleLoadLabel(drawing, L(G - T / 2), L(xa - G + T), L(R + 750), 500, rear);
        }
        drawing.Navigate(4);
        tr.ObjectNr = drawing.CurrentObject();
        if (named)
            drawing.ObjectName(QStringLiteral("Trailer"));
    }
    drawing.Selected(false);
    drawing.GroupOpen(false);

    // Only a split drawing has a rear group and an extension piece of its own.
    if (split && tr.Extended >= 1) {
        // The rear was drawn at the shortest length. It moves back by Extended, and the extension
        // piece keeps its left edge at P while its right edge moves as far, filling the gap. With
        // Extended 800 the piece is 800 wide. The group is closed by now, so it moves as a whole.
        drawing.CurrentObject(tr.ObjectEnd);
        drawing.MoveObject(tr.Extended, 0, kMoveFlags);
        drawing.CurrentObject(tr.ExtendObject);
        drawing.SetObjectBounds(drawing.ObjectLeft(), drawing.ObjectTop(),
                                L(Coord{drawing.ObjectRight()} + tr.Extended), drawing.ObjectBottom(), 0);
    }
}

}  // namespace

// A type other than 14, 15 or 16 draws nothing and raises no error.
void DrawDrawbarTrailer(mdraw::Drawing& drawing, DrawbarTrailer& trailer, std::int32_t x, bool calcView) {
    const float type = trailer.VehicleType;
    auto draw = [&] {
        if (type == 14)
            DrawFlatDrawbarTrailer(drawing, trailer, x, calcView);
        else if (type == 15)
            DrawSemiLowLoaderDrawbarTrailer(drawing, trailer, x, calcView);
        else if (type == 16)
            DrawLowLoaderDrawbarTrailer(drawing, trailer, x, calcView);
    };
    if (calcView) {
        draw();
        return;
    }
    // The type drawer works out the same road itself; the guard serves code that reads
    // Layout::RoadLevelY during the call, and must live until draw returns.
    Layout::RoadLevelGuard road(PictureRoadY(drawing));
    draw();
}

// The result of RunDrawer is dropped, so a caller cannot tell a failed drawing from a finished one
// by the return.
void DrawFlatDrawbarTrailer(mdraw::Drawing& drawing, DrawbarTrailer& trailer, std::int32_t x, bool calcView) {
    RunDrawer(drawing, [&] { DrawDrawbarTrailerOfType(drawing, trailer, x, calcView, 14); });
}

void DrawSemiLowLoaderDrawbarTrailer(mdraw::Drawing& drawing, DrawbarTrailer& trailer, std::int32_t x,
                                     bool calcView) {
    RunDrawer(drawing, [&] { DrawDrawbarTrailerOfType(drawing, trailer, x, calcView, 15); });
}

void DrawLowLoaderDrawbarTrailer(mdraw::Drawing& drawing, DrawbarTrailer& trailer, std::int32_t x, bool calcView) {
    RunDrawer(drawing, [&] { DrawDrawbarTrailerOfType(drawing, trailer, x, calcView, 16); });
}

}  // namespace mdDrawing
