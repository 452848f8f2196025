#include "drawing/CabVehicleParts.h"

#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"

#include "model/Axes.h"
#include "platform/mdraw/Drawing.h"
#include "runtime/Convert.h"

namespace mdDrawing::detail {

void DrawSpacedWheels(mdraw::Drawing& drawing, Axes& axes, Coord& running, std::int32_t roadY, const QString& prefix,
                      Coord* firstX) {
    for (std::int32_t i = 1; i <= axes.Count(); ++i) {
        Ax& ax = axes.Item(i);
        const Coord centre = running + ax.Distance;
        if (i == 1 && firstX)
            *firstX = centre;
        ax.ObjectNr = DrawWheel(drawing, kLargeTyre, L(centre), roadY, prefix + QString::number(i), ax.Lifted);
        running = centre;
    }
}

CabBox InsertCab(mdraw::Drawing& drawing, const QString& name, Coord frontX, Coord roadY, double width, double lift) {
    drawing.LoadFile(Layout::CabPictureFile(), 1);
    drawing.ObjectAction(10);
    drawing.ObjectName(name);
    drawing.Selected(false);
    const std::int32_t left = drawing.ObjectLeft();
    const std::int32_t top = drawing.ObjectTop();
    const float scale = rt::CSng(rt::Divide(width, Coord{drawing.ObjectRight()} - left));
    drawing.SetObjectBounds(left, top, rt::CLng(double{scale} * drawing.ObjectRight()),
                            rt::CLng(double{scale} * drawing.ObjectBottom()), 0);
    const Coord height = Coord{drawing.ObjectBottom()} - drawing.ObjectTop();
    drawing.MoveObject(L(frontX), rt::CLng(roadY - height - lift), kMoveFlags);
    return {drawing.ObjectLeft(), drawing.ObjectTop(), drawing.ObjectRight(), drawing.ObjectBottom()};
}

void DrawSpacedAxleAnnotations(mdraw::Drawing& drawing, const Axes& front, const Axes& rear, Coord firstAxleX,
                               Coord roadY, const QString& frontText, const QString& rearText) {
    Coord running = firstAxleX;
    Coord groupStart = running;
    DrawExtensionLine(drawing, L(running), L(roadY - 500), 1000);
    for (std::int32_t i = 2; i <= front.Count(); ++i) {
        const std::int32_t spacing = front.Item(i).Distance;
        DrawDimension(drawing, L(running), L(roadY + 250), spacing, Fmt(spacing), false);
        running += spacing;
        DrawExtensionLine(drawing, L(running), L(roadY - 500), 1000);
    }
    DrawAxleLoadLabel(drawing, L(groupStart - 500), L(running - groupStart + 1000), L(roadY + 750), 500, frontText);

    for (std::int32_t i = 1; i <= rear.Count(); ++i) {
        const std::int32_t spacing = rear.Item(i).Distance;
        DrawDimension(drawing, L(running), L(roadY + 250), spacing, Fmt(spacing), false);
        running += spacing;
        if (i == 1)
            groupStart = running;
        DrawExtensionLine(drawing, L(running), L(roadY - 500), 1000);
    }
    DrawAxleLoadLabel(drawing, L(groupStart - 500), L(running - groupStart + 1000), L(roadY + 750), 500, rearText);
}

QString EmptyAndLaden(std::int32_t empty, std::int32_t laden) {
    return Fmt(empty) + QStringLiteral(" -  ") + Fmt(laden);
}

}  // namespace mdDrawing::detail
