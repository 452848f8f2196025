// Wheels, the road, axle sets and axle-load brackets.
#include "drawing/DrawingSupport.h"
#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"

#include "model/Axes.h"
#include "platform/mdraw/Drawing.h"
#include "runtime/Convert.h"
#include "runtime/Text.h"

namespace mdDrawing {

using namespace detail;

namespace {

// Distances from the tyre's outline inwards, applied on all four sides so that the three circles
// keep one centre.
struct WheelInsets {
    Coord rim;
    Coord innerRim;
};

// A large tyre gets a rim 370 smaller in diameter and an inner part 690 smaller, twice the inset
// each time. Any other size has no insets, so the three circles coincide.
WheelInsets InsetsFor(std::int16_t tyreSize) {
    switch (tyreSize) {
    case kLargeTyre:
        return {185, 345};
    case kSmallTyre:
        return {160, 300};
    default:
        return {0, 0};
    }
}

void WheelPart(mdraw::Drawing& drawing, Coord left, Coord top, Coord right, Coord bottom, const QString& name,
               std::uint32_t fill, int lineWidth) {
    drawing.AddObject(kEllipse, L(left), L(top), L(right), L(bottom));
    drawing.LineStyle(6);
    drawing.LineColor(kBlack);
    drawing.ObjectBackColor(kWhite);
    drawing.FillStyle(0);
    drawing.FillColor(fill);
    drawing.LineWidth(lineWidth);
    drawing.ObjectName(name);
    drawing.Selected(false);
}

}  // namespace

// Draws a wheel as its own group standing on the road, or 100 above it when lifted, and returns
// the group's number. The caller's current object is put back, so wheels can be drawn in a row
// without losing the place.
std::int32_t DrawWheel(mdraw::Drawing& drawing, std::int16_t tyreSize, std::int32_t centreX, std::int32_t roadY,
                       const QString& prefix, bool lifted) {
    const Coord ground = lifted ? Coord{roadY} - 100 : Coord{roadY};
    const std::int32_t remembered = drawing.CurrentObject();
    drawing.NewGroup(0);
    drawing.ObjectName(prefix);
    OpenCurrentGroup(drawing);

    // One rounded half serves both sides, which keeps the wheel centred on its axle. With an odd
    // tyre size the width can therefore differ by one from the height, which uses the full size.
    const Coord half = rt::CLng(tyreSize / 2.0);
    const Coord left = centreX - half;
    const Coord right = centreX + half;
    const Coord top = ground - tyreSize;
    const WheelInsets inset = InsetsFor(tyreSize);
    // Drawn from the outside inwards, because each later circle has to lie on top of the larger
    // one before it.
    WheelPart(drawing, left, top, right, ground, prefix + QStringLiteral("-Tyre-out"), kBlack, 0);
    WheelPart(drawing, left + inset.rim, top + inset.rim, right - inset.rim, ground - inset.rim,
              prefix + QStringLiteral("-Velg"), kGreyText, 3);
    WheelPart(drawing, left + inset.innerRim, top + inset.innerRim, right - inset.innerRim, ground - inset.innerRim,
              prefix + QStringLiteral("-Velg-In"), kWhite, 0);

    // Steps from the last circle up to the wheel's group. Its number must be read before the
    // remembered object becomes current again.
    drawing.Navigate(4);
    const std::int32_t wheel = drawing.CurrentObject();
    drawing.GroupOpen(false);
    drawing.CurrentObject(remembered);
    return wheel;
}

// Both ends share one rounded height, so the line stays level. The current object is not restored
// here, unlike in DrawWheel.
void DrawRoad(mdraw::Drawing& drawing, double roadY, double endX) {
    const std::int32_t y = rt::CLng(roadY);
    drawing.AddObject(kLine, 0, y, rt::CLng(endX), y);
    drawing.ObjectBackColor(kWhite);
    drawing.LineColor(kGreyText);
    drawing.LineWidth(0);
    drawing.FillStyle(0);
    drawing.Selected(false);
    drawing.ObjectName(QStringLiteral("Road-Obj"));
    drawing.Navigate(4);
}

// A positive mode is a tyre size and gives a full bracket, zero gives a tick at lastX, and a
// negative mode gives only a line without length. The result is the number of the text, not of the
// group; callers fill the text through it and RedrawAxleLoadBracket climbs from it to the group.
std::int32_t DrawAxleLoadBracket(mdraw::Drawing& drawing, std::int32_t firstX, std::int32_t lastX, std::int16_t mode) {
    const Coord road = Layout::RoadLevelY;
    const std::int32_t remembered = drawing.CurrentObject();
    drawing.NewGroup(0);
    OpenCurrentGroup(drawing);

    Coord textX = lastX;
    Coord textTop = road + 1050;
    if (mode > 0) {
        // The bracket reaches half a tyre beyond the outer axles. For axles at 5000 and 6300 with
        // a tyre of 1000 it runs from 4500 to 6800, and its stem and text stand at 5650.
        const Coord a = rt::CLng(firstX - mode / 2.0);
        const Coord b = rt::CLng(lastX + mode / 2.0);
        const Coord m = rt::CLng((Coord{firstX} + lastX) / 2.0);
        // Left leg, bar, right leg and the stem down to the text, which starts 50 below the stem.
        for (const auto& [p, q] : {std::pair{Pt{a, road + 200}, Pt{a, road + 50}},
                                   std::pair{Pt{a, road + 200}, Pt{b, road + 200}},
                                   std::pair{Pt{b, road + 200}, Pt{b, road + 50}},
                                   std::pair{Pt{m, road + 200}, Pt{m, road + 300}}}) {
            AddPoly(drawing, kLine, {p, q});
            drawing.LineWidth(0);
        }
        textX = m;
        textTop = road + 350;
    } else if (mode == 0) {
        // The tick ends 50 above the default text height, so text under a tick sits lower than
        // text under a bracket.
        AddPoly(drawing, kLine, {{lastX, road + 850}, {lastX, road + 1000}});
        drawing.LineWidth(0);
    } else {
        // Nothing to span, but the group is still built in the same way, so the text exists and
        // can be found.
        AddPoly(drawing, kLine, {{lastX, road}, {lastX, road}});
        drawing.LineWidth(0);
    }

    drawing.AddObject(kText, L(textX), L(textTop), L(textX), L(textTop));
    drawing.TextAlignH(1);
    drawing.TextAlignV(0);
    drawing.TextColor(kGreen);
    drawing.Text(QString());
    drawing.FontSize(DrawingTextSize(drawing));
    // The font size can shift the box, so the top is brought back afterwards. A top at 1380 where
    // 1350 was asked for moves by -30.
    drawing.MoveObject(0, L(textTop - drawing.ObjectTop()), kMoveFlags);

    // Taken before Navigate, which makes the enclosing group current for its own name.
    const std::int32_t text = drawing.CurrentObject();
    drawing.ObjectName(QStringLiteral("Text zelf"));
    drawing.Navigate(4);
    drawing.ObjectName(QStringLiteral("Textgroep"));
    drawing.GroupOpen(false);
    drawing.CurrentObject(remembered);
    return text;
}

// Axle distances count from referenceX. Items are numbered from 1, and the same number ends the
// wheel's name, so prefix "FW" gives FW1, FW2 and so on. Each wheel's object number is stored in
// its axle.
void DrawAxles(mdraw::Drawing& drawing, Axes& axes, std::int32_t referenceX, std::int16_t tyreSize, const QString& prefix,
               bool calcView) {
    const QString name = QString::fromStdString(rt::Trim(prefix.toStdString()));
    for (std::int32_t i = 1; i <= axes.Count(); ++i) {
        Ax& ax = axes.Item(i);
        ax.ObjectNr = DrawWheel(drawing, tyreSize, L(Coord{referenceX} + ax.Distance), Layout::RoadLevelY,
                                name + QString::number(i), ax.Lifted);
    }
    if (!calcView)
        return;
    // Mode -1 stands for no carrying span. The axle set then still receives a text number, only
    // without a visible bracket.
    const CarryingSpan span = FindCarryingSpan(axes);
    axes.ObjectNr = DrawAxleLoadBracket(drawing, L(Coord{referenceX} + span.first),
                                        L(Coord{referenceX} + span.last),
                                        span.found ? tyreSize : std::int16_t{-1});
}

// Replaces the load bracket after the carrying axles have changed. The axle set must hold the text
// number of an earlier bracket, and xOffset excludes DrawingFrontX, which is added here. The new
// text is empty until the caller fills it.
void RedrawAxleLoadBracket(mdraw::Drawing& drawing, Axes& axes, std::int32_t xOffset, std::int16_t tyreSize) {
    const std::int32_t remembered = drawing.CurrentObject();
    const std::int32_t oldText = axes.ObjectNr;
    drawing.CurrentObject(oldText);
    // The way up is from text to bracket to the group that holds it. Both numbers are needed
    // before the deletion, since it removes the object the climb starts from.
    drawing.Navigate(4);
    const std::int32_t bracket = drawing.CurrentObject();
    drawing.Navigate(4);
    const std::int32_t holder = drawing.CurrentObject();

    drawing.DeleteObject(bracket);
    drawing.CurrentObject(holder);
    // Opened so that the new bracket is created inside the same holder. The earlier state is kept,
    // because the holder may have been open already.
    const bool holderWasOpen = drawing.GroupOpen();
    drawing.GroupOpen(true);
    // The holding group's state is put back even when the new bracket fails.
    try {
        const CarryingSpan span = FindCarryingSpan(axes);
        const Coord reference = Coord{xOffset} + Layout::DrawingFrontX;
        axes.ObjectNr = DrawAxleLoadBracket(drawing, L(reference + span.first), L(reference + span.last),
                                            span.found ? tyreSize : std::int16_t{-1});
    } catch (...) {
        drawing.CurrentObject(holder);
        drawing.GroupOpen(holderWasOpen);
        throw;
    }
    drawing.CurrentObject(holder);
    drawing.GroupOpen(holderWasOpen);
    // The bracket and its old text are gone; the holder stays current then.
    if (remembered != bracket && remembered != oldText)
        drawing.CurrentObject(remembered);
}

}  // namespace mdDrawing
