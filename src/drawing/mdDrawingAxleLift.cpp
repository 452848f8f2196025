// Lifting and lowering one trailer axle in the calculation drawing.
#include "drawing/DrawingSupport.h"
#include "drawing/mdDrawing.h"

#include "model/Combination.h"
#include "model/DrawbarTrailer.h"
#include "platform/mdraw/Drawing.h"

namespace mdDrawing {

using namespace detail;

namespace {

// Moves the axle's wheel 100 up or down inside `group`, flips its flag and
// redraws the set's bracket. The current object and its open state are put
// back on every path; an error then goes to the caller.
void ToggleAxle(mdraw::Drawing& drawing, Axes& axes, std::int16_t axleIndex, std::int32_t group, Coord xOffset,
                std::int16_t tyreSize) {
    const std::int32_t remembered = drawing.CurrentObject();
    const bool rememberedOpen = drawing.GroupOpen();
    bool groupOpened = false;
    // Closes the group only while groupOpened says it is still open, then selects the entry
    // object. The open state is read from whichever object is current, so it can be compared only
    // after that selection.
    auto restore = [&] {
        if (groupOpened) {
            drawing.CurrentObject(group);
            drawing.GroupOpen(false);
        }
        drawing.CurrentObject(remembered);
        if (drawing.GroupOpen() != rememberedOpen)
            drawing.GroupOpen(rememberedOpen);
    };
    try {
        drawing.CurrentObject(group);
        drawing.GroupOpen(true);
        groupOpened = true;
        Ax& ax = axes.Item(axleIndex);
        drawing.CurrentObject(ax.ObjectNr);
        // The flag is set after the move, so a failing MoveObject leaves it as it was. y grows
        // downwards, so -100 lifts the wheel.
        const bool lifted = !ax.Lifted;
        drawing.MoveObject(0, lifted ? -100 : 100, kMoveFlags);
        ax.Lifted = lifted;
        // The wheel is current now, so the group has to be selected before it can be closed. The
        // flag must be flipped before the bracket is redrawn, as the bracket spans only the
        // carrying axles.
        drawing.CurrentObject(group);
        drawing.GroupOpen(false);
        groupOpened = false;
        RedrawAxleLoadBracket(drawing, axes, L(xOffset), tyreSize);
    } catch (...) {
        // A second error while restoring is swallowed, so that the throw below passes on the first
        // one.
        try {
            restore();
        } catch (...) {
        }
        throw;
    }
    restore();
}

}  // namespace

void ToggleTrailerAxleLift(mdraw::Drawing& drawing, Combination& combination, const QString& setName,
                           std::int16_t axleIndex) {
    Trailer& trailer = combination.RearTrailer;
    const float type = trailer.VehicleType;
    const bool front = setName == QStringLiteral("Front");
    Coord xOffset = combination.FrontTruck.VZHK;
    std::int16_t tyre = kSmallTyre;
    std::int32_t group = trailer.ObjectNr;
    if (front) {
        if (type == 12)
            tyre = kLargeTyre;
        // Type 26 is the one type here whose front set shifts with the extension as well.
        if (type == 26)
            xOffset += trailer.Extended;
    } else {
        if (type == 9)
            tyre = kLargeTyre;
        // The rear set shifts with the extension, and its wheels are looked up in the group
        // ObjectEnd when the two lengths differ, otherwise in ObjectNr.
        xOffset += trailer.Extended;
        if (trailer.HKAZMax != trailer.HKAZMin)
            group = trailer.ObjectEnd;
    }
    ToggleAxle(drawing, front ? trailer.FrontAxes : trailer.RearAxes, axleIndex, group, xOffset, tyre);
}

void ToggleDrawbarTrailerAxleLift(mdraw::Drawing& drawing, DrawbarTrailer& trailer, const QString& setName,
                                  std::int16_t axleIndex) {
    const bool front = setName == QStringLiteral("Front");
    const std::int16_t tyre = trailer.VehicleType == 14 ? kLargeTyre : kSmallTyre;
    // Both sets count their distances from HKAV. With HKAV 5000 and Extended 800 the front bracket
    // is worked out from 5000, the rear one from 5800.
    Coord xOffset = trailer.HKAV;
    std::int32_t group = trailer.ObjectNr;
    if (!front) {
        xOffset += trailer.Extended;
        if (trailer.HKAZMax != trailer.HKAZMin)
            group = trailer.ObjectEnd;
    }
    ToggleAxle(drawing, front ? trailer.FrontAxes : trailer.RearAxes, axleIndex, group, xOffset, tyre);
}

}  // namespace mdDrawing
