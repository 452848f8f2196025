#pragma once

#include "drawing/DrawingSupport.h"

#include <QString>

class Axes;

// Pieces shared by the two vehicles that carry the cab picture: the rigid
// lorry and the tractor.
namespace mdDrawing::detail {

// Wheels of one set whose Ax::Distance is the spacing to the previous axle;
// `running` is the x of the previous axle and ends at the last one. The x of
// the set's first axle goes to firstX when given.
void DrawSpacedWheels(mdraw::Drawing& drawing, Axes& axes, Coord& running, std::int32_t roadY, const QString& prefix,
                      Coord* firstX);

struct CabBox {
    Coord left;
    Coord top;
    Coord right;
    Coord bottom;
};
// Inserts the cab picture, scales it to `width` keeping its proportions and
// moves its top-left corner from the origin to (frontX, roadY - height -
// lift).
CabBox InsertCab(mdraw::Drawing& drawing, const QString& name, Coord frontX, Coord roadY, double width, double lift);

// The vehicle picture's axle ticks, spacing dimensions and the two axle-load
// labels, starting at the first front axle.
void DrawSpacedAxleAnnotations(mdraw::Drawing& drawing, const Axes& front, const Axes& rear, Coord firstAxleX,
                               Coord roadY, const QString& frontText, const QString& rearText);

// "empty -  laden", the text of the cab vehicles' axle-load labels.
QString EmptyAndLaden(std::int32_t empty, std::int32_t laden);

}  // namespace mdDrawing::detail
