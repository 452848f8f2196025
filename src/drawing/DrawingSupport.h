#pragma once

#include "platform/mdraw/Drawing.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <vector>

class Axes;

// Helpers shared by the vehicle drawing sources; not part of the module's
// interface.
namespace mdDrawing::detail {

// Coordinates are worked out in 64 bits and narrowed when handed to the
// control, so a vehicle too long for 32-bit drawing units fails with an
// overflow instead of wrapping.
using Coord = std::int64_t;
std::int32_t L(Coord value);

struct Pt {
    Coord x;
    Coord y;
};

using mdraw::kMoveFlags;
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kRed = 0x0000FF;
inline constexpr std::uint32_t kGreen = 0x008000;
inline constexpr std::uint32_t kBlue = 0xFF0000;
inline constexpr std::uint32_t kGreyText = 0x80000011;

enum ObjectType : int {
    kLine = 1,
    kRectangle = 2,
    kEllipse = 4,
    kPolyline = 8,
    kPolygon = 9,
    kText = 10,
};

// Adds a line, polyline or closed polyline through the points: the first two
// go to AddObject, the rest to AddPoints.
void AddPoly(mdraw::Drawing& drawing, int type, std::initializer_list<Pt> points);
void AddPoly(mdraw::Drawing& drawing, int type, const std::vector<Pt>& points);
// A filled outline of line width 0 in the given colour, optionally sent
// behind the others.
void FilledShape(mdraw::Drawing& drawing, const std::vector<Pt>& points, std::uint32_t fill, bool sendBack);
// An open line of width 0 through the points, optionally sent back.
void OpenLine(mdraw::Drawing& drawing, const std::vector<Pt>& points, bool sendBack);

// "###,##0".
QString Fmt(double value);
// One size unit per 1000 drawing units of width.
double DrawingTextSize(mdraw::Drawing& drawing);
// Road of a vehicle picture: two thirds of the drawing's height.
std::int32_t PictureRoadY(mdraw::Drawing& drawing);

// Sets the text of the text object `textNr` and makes `restore` current again.
void SetTextOf(mdraw::Drawing& drawing, std::int32_t textNr, const QString& text, std::int32_t restore);

// Makes the current group open and remembers it for the running drawer, so
// that a failure can close it again.
void OpenCurrentGroup(mdraw::Drawing& drawing);

// Runs one vehicle type's drawing. On an error it closes every group opened
// meanwhile, restores the object that was current on entry and shows
// "description [number]"; returns false then.
template <typename Body>
bool RunDrawer(mdraw::Drawing& drawing, Body&& body);

class DrawerScope {
public:
    explicit DrawerScope(mdraw::Drawing& drawing);
    ~DrawerScope();
    DrawerScope(const DrawerScope&) = delete;
    DrawerScope& operator=(const DrawerScope&) = delete;

    void Opened(std::int32_t group);
    // Closes what was opened and puts the entry object back; never throws.
    void Unwind() noexcept;
    static DrawerScope* Active();

private:
    mdraw::Drawing& drawing_;
    std::int32_t entryObject_;
    std::vector<std::int32_t> opened_;
    DrawerScope* outer_;
};

void ReportDrawingError(const std::exception& error);

template <typename Body>
bool RunDrawer(mdraw::Drawing& drawing, Body&& body) {
    DrawerScope scope(drawing);
    try {
        body();
        return true;
    } catch (const std::exception& error) {
        scope.Unwind();
        ReportDrawingError(error);
        return false;
    }
}

// Axle positions of the first and last carrying axle (Ax::Distance), both -1
// when none carries.
struct CarryingSpan {
    std::int32_t first = -1;
    std::int32_t last = -1;
    bool found = false;
};
CarryingSpan FindCarryingSpan(const Axes& axes);

}  // namespace mdDrawing::detail
