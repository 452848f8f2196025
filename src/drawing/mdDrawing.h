#pragma once

#include <QString>

#include <cstdint>

namespace mdraw { class Drawing; }
class Axes;
class Lorry;
class Truck;
class Trailer;
class DrawbarTrailer;
class Combination;

// The vehicle drawings: every vehicle kind and type drawn to scale on a
// drawing control, in drawing units (mm, y down). The procedures take the
// control to draw on first and store the numbers of what they draw in the
// vehicle and axle objects. The x offsets exclude Layout::DrawingFrontX,
// which the procedures add themselves, except where a parameter says it holds
// an absolute x.
//
// The calculation-view flag: true draws the calculation drawing (axle-load
// brackets with the empty loads, the "LP" marker, telescoping parts), false the
// vehicle view's picture (one piece, dimension lines and load labels).
//
// Each procedure that draws one vehicle type traps its own errors: it closes
// the groups it opened, restores the current object, shows "description
// [number]" and returns with what it has drawn. The pieces below it trap
// nothing.
namespace mdDrawing {

// --- wheels, road, axle sets and axle-load brackets ---

// Tyre outer diameters the vehicle drawings use.
inline constexpr std::int16_t kLargeTyre = 1000;
inline constexpr std::int16_t kSmallTyre = 800;

// One wheel standing on roadY (100 higher when lifted), as a group named by
// prefix; returns the group's number.
std::int32_t DrawWheel(mdraw::Drawing& drawing, std::int16_t tyreSize, std::int32_t centreX, std::int32_t roadY,
                       const QString& prefix, bool lifted);
// The road line from x 0 to endX.
void DrawRoad(mdraw::Drawing& drawing, double roadY, double endX);
// The bracket under a group of wheels (mode = tyre size above 0), the tick
// under a fifth wheel (0) or the no-carrying-axle mark (below 0), with its
// empty green text; returns the number of the text. x values are absolute.
std::int32_t DrawAxleLoadBracket(mdraw::Drawing& drawing, std::int32_t firstX, std::int32_t lastX, std::int16_t mode);
// Replaces the set's bracket by one over its carrying axles; xOffset is where
// the set's Ax.Distance values count from, without DrawingFrontX. Sets
// Axes::ObjectNr.
void RedrawAxleLoadBracket(mdraw::Drawing& drawing, Axes& axes, std::int32_t xOffset, std::int16_t tyreSize);
// Every wheel of the set at referenceX + Ax.Distance (referenceX absolute),
// and in the calculation view the set's bracket over its carrying axles.
void DrawAxles(mdraw::Drawing& drawing, Axes& axes, std::int32_t referenceX, std::int16_t tyreSize, const QString& prefix,
               bool calcView);

// --- dimensions, markers and labels (absolute coordinates) ---

void DrawDimension(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Y, std::int32_t Length, const QString& LabelText,
                   bool TextAbove);
// The groups of the printout's formula annotations; `fontSize` lets the
// printout keep their texts readable at its scale.
std::int32_t DrawDimensionGroup(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Y, std::int32_t Length,
                                const QString& LabelText, bool TextAbove, double fontSize = 12);
void DrawExtensionLine(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Y, double Length);
void DrawLoadPointMarker(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Y, double Length);
std::int32_t DrawMarkerGroup(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Y, std::int32_t Length, bool WithArrow,
                             const QString& LabelText, double fontSize = 12);
void DrawPointLoadArrow(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Y, std::int32_t Length,
                        const QString& LabelText);
void DrawAxleLoadLabel(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Width, std::int32_t Y,
                       std::int32_t StemLength, const QString& LabelText);

// --- vehicles ---

// Rigid lorry, types 17 to 25.
void DrawLorry(mdraw::Drawing& drawing, Lorry& lorry, std::int32_t x, bool calcView);
// Tractor with its semi-trailer, calculation view.
void DrawTruckCombination(mdraw::Drawing& drawing, Combination& combination, std::int32_t x);
// Tractor alone, types 1 to 8.
void DrawTruck(mdraw::Drawing& drawing, Truck& truck, std::int32_t x, bool calcView);

// Drawbar trailers, types 14 to 16; the dispatcher draws the picture on a road
// at two thirds of the drawing's height.
void DrawDrawbarTrailer(mdraw::Drawing& drawing, DrawbarTrailer& trailer, std::int32_t x, bool calcView);
void DrawFlatDrawbarTrailer(mdraw::Drawing& drawing, DrawbarTrailer& trailer, std::int32_t x, bool calcView);
void DrawSemiLowLoaderDrawbarTrailer(mdraw::Drawing& drawing, DrawbarTrailer& trailer, std::int32_t x, bool calcView);
void DrawLowLoaderDrawbarTrailer(mdraw::Drawing& drawing, DrawbarTrailer& trailer, std::int32_t x, bool calcView);

// Semi-trailers: x is the kingpin's offset. DrawTrailer is the vehicle
// picture's entry (any calcView is drawn as a picture).
void DrawTrailer(mdraw::Drawing& drawing, Trailer& trailer, std::int32_t x, bool calcView);
void DrawFlatTrailer(mdraw::Drawing& drawing, Trailer& trailer, std::int32_t x, bool calcView);
void DrawSemiLowLoaderTrailer(mdraw::Drawing& drawing, Trailer& trailer, std::int32_t x, bool calcView);
void DrawLowLoaderTrailer(mdraw::Drawing& drawing, Trailer& trailer, std::int32_t x, bool calcView);
void DrawCompensatingGooseneckTrailer(mdraw::Drawing& drawing, Trailer& trailer, std::int32_t x, bool calcView);
void DrawInterdollyTrailer(mdraw::Drawing& drawing, Trailer& trailer, std::int32_t x, bool calcView);
void DrawJeepdollyTrailer(mdraw::Drawing& drawing, Trailer& trailer, std::int32_t x, bool calcView);

// --- lifting and lowering one trailer axle (calculation view) ---

// setName "Front" is the front set, anything else the rear set; axleIndex is
// 1-based. Errors go to the caller after the drawing's state is restored.
void ToggleTrailerAxleLift(mdraw::Drawing& drawing, Combination& combination, const QString& setName,
                           std::int16_t axleIndex);
void ToggleDrawbarTrailerAxleLift(mdraw::Drawing& drawing, DrawbarTrailer& trailer, const QString& setName,
                                  std::int16_t axleIndex);

}  // namespace mdDrawing
