/*
 * Places the wheels, the cab and the axle annotations of vehicles whose axle distances are
 * spacings from one axle to the next. A running x is carried from axle to axle, so the front set
 * has to be handled before the rear one. The cab comes from a picture file; where that cannot be
 * used, a plain outline takes its place and goes through the same naming, scaling and moving. The
 * name of the last picture file reported as unreadable is kept between calls.
 */
#include "drawing/CabVehicleParts.h"

#include "drawing/CabPicture.h"

#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"

#include "model/Axes.h"
#include "platform/mdraw/Drawing.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/strings/ResStrings.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"

#include <QDir>

namespace mdDrawing::detail {

// With running at 1000 and distances 1400 and 1300 the wheels land at 2400 and 3700, and running
// ends at 3700, ready for the next set. An empty set leaves running and firstX as they were.
void DrawSpacedWheels(mdraw::Drawing& drawing, Axes& axes, Coord& running, std::int32_t roadY, const QString& prefix,
                      Coord* firstX) {
    for (std::int32_t i = 1; i <= axes.Count(); ++i) {
        Ax& ax = axes.Item(i);
        const Coord centre = running + ax.Distance;
        if (i == 1 && firstX)
            *firstX = centre;
        // The wheel's object number is kept in its axle, which is why axes is not const.
        ax.ObjectNr = DrawWheel(drawing, kLargeTyre, L(centre), roadY, prefix + QString::number(i), ax.Lifted);
        running = centre;
    }
}

namespace {

constexpr int kCabPictureUnreadable = 8722;
constexpr int kCabPictureRefused = 8726;

// The cab picture that cannot be read is reported once, not on every redraw.
QString reportedCabFile;

// Inserts the cab picture; false, with nothing left behind, when it is
// missing, unreadable or has no extent.
bool InsertCabPicture(mdraw::Drawing& drawing, const QString& file) {
    // The object to return to when the insert fails, so that the caller carries on from the state
    // it had before.
    const std::int32_t before = drawing.CurrentObject();
    std::int32_t inserted = mdraw::kNoObject;
    try {
        drawing.LoadFile(file, mdraw::kFileInsertPicture);
        inserted = drawing.CurrentObject();
        drawing.ObjectAction(mdraw::kActionAfterInsert);
        // InsertCab divides by the width, so a picture less than one unit wide or high is of no
        // use; it is removed without a message.
        if (drawing.ObjectRight() - drawing.ObjectLeft() >= 1 && drawing.ObjectBottom() - drawing.ObjectTop() >= 1)
            return true;
        drawing.DeleteObject(inserted);
    } catch (const rt::Error& e) {
        // Deletes only what this call inserted: a failure inside LoadFile leaves inserted at
        // kNoObject, and a load that made no new object leaves it equal to before.
        if (inserted != mdraw::kNoObject && inserted != before && drawing.Find(inserted))
            drawing.DeleteObject(inserted);
        // Only the latest name is kept, so a different file is reported anew, and so is the first
        // one if it fails again after that.
        if (reportedCabFile != file) {
            reportedCabFile = file;
            // What stands there instead, where the file could not be read as one.
            const QString cause = QString::fromStdString(drawing.LastReadCause());
            const QString text = cause.isEmpty()
                                     ? LoadResString(kCabPictureUnreadable).arg(QDir::toNativeSeparators(file))
                                     : LoadResString(kCabPictureRefused).arg(QDir::toNativeSeparators(file), cause);
            vb::MsgBox(text + QStringLiteral(" [") + QString::number(e.number()) + QLatin1Char(']'),
                       vb::vbExclamation | vb::vbOKOnly);
        }
    }
    drawing.CurrentObject(before);
    return false;
}

}  // namespace

CabBox InsertCab(mdraw::Drawing& drawing, const QString& name, Coord frontX, Coord roadY, double width, double lift) {
    if (!InsertCabPicture(drawing, Layout::CabPictureFile())) {
        // A plain outline of the size and place the picture would have had,
        // so that the rest of the vehicle is drawn as always.
        drawing.AddObject(kRectangle, 0, 0, L(static_cast<Coord>(width)),
                          rt::CLng(width * CabPicture::kHeight / CabPicture::kWidth));
        drawing.FillStyle(1);
        drawing.LineColor(kBlack);
        drawing.LineWidth(2);
    }
    drawing.ObjectName(name);
    drawing.Selected(false);
    const std::int32_t left = drawing.ObjectLeft();
    const std::int32_t top = drawing.ObjectTop();
    // Scaling the right and bottom edges scales the size only because the top-left corner is at
    // the origin. For width 2500 a picture of 2000 by 2680 gets the scale 1.25 and the corner
    // (2500, 3350).
    const float scale = rt::CSng(rt::Divide(width, Coord{drawing.ObjectRight()} - left));
    drawing.SetObjectBounds(left, top, rt::CLng(double{scale} * drawing.ObjectRight()),
                            rt::CLng(double{scale} * drawing.ObjectBottom()), 0);
    // Measured after the resize, so that the rounded height counts. With roadY 6000, height 3350
    // and lift 100 the top comes to 2550.
    const Coord height = Coord{drawing.ObjectBottom()} - drawing.ObjectTop();
    drawing.MoveObject(L(frontX), rt::CLng(roadY - height - lift), kMoveFlags);
    return {drawing.ObjectLeft(), drawing.ObjectTop(), drawing.ObjectRight(), drawing.ObjectBottom()};
}

void DrawSpacedAxleAnnotations(mdraw::Drawing& drawing, const Axes& front, const Axes& rear, Coord firstAxleX,
                               Coord roadY, const QString& frontText, const QString& rearText) {
    Coord running = firstAxleX;
    Coord groupStart = running;
    DrawExtensionLine(drawing, L(running), L(roadY - 500), 1000);
    // Starts at the second axle, because the first one's Distance is already part of the x that
    // DrawSpacedWheels reports as firstX.
    for (std::int32_t i = 2; i <= front.Count(); ++i) {
        const std::int32_t spacing = front.Item(i).Distance;
        DrawDimension(drawing, L(running), L(roadY + 250), spacing, Fmt(spacing), false);
        running += spacing;
        DrawExtensionLine(drawing, L(running), L(roadY - 500), 1000);
    }
    DrawAxleLoadLabel(drawing, L(groupStart - 500), L(running - groupStart + 1000), L(roadY + 750), 500, frontText);

    // Starts at 1, because the first rear Distance is the gap from the last front axle, where
    // running now stands.
    for (std::int32_t i = 1; i <= rear.Count(); ++i) {
        const std::int32_t spacing = rear.Item(i).Distance;
        DrawDimension(drawing, L(running), L(roadY + 250), spacing, Fmt(spacing), false);
        running += spacing;
        if (i == 1)
            groupStart = running;
        DrawExtensionLine(drawing, L(running), L(roadY - 500), 1000);
    }
    // With the first axle at 1400, one front axle and rear distances 3600 and 1300, the rear axles
    // are at 5000 and 6300. The label gets 4500 and 2300, which reaches 500 beyond the group on
    // both sides.
    DrawAxleLoadLabel(drawing, L(groupStart - 500), L(running - groupStart + 1000), L(roadY + 750), 500, rearText);
}

QString EmptyAndLaden(std::int32_t empty, std::int32_t laden) {
    return Fmt(empty) + QStringLiteral(" -  ") + Fmt(laden);
}

}  // namespace mdDrawing::detail
