/*
 * Draws a lorry cab out of filled polygons, boxes and lines and delivers it either as a file or as
 * bytes. Both ways start from an empty drawing, run the same drawing routine and save in the same
 * mode, so they yield the same picture. The small helpers each add one object and then style it.
 * Later objects cover earlier ones, which is why the body comes first and its details follow.
 */
#include "drawing/CabPicture.h"

#include "drawing/DrawingSupport.h"

#include "platform/mdraw/Drawing.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace CabPicture {

using mdDrawing::detail::AddPoly;
using mdDrawing::detail::Coord;
using mdDrawing::detail::Pt;

namespace {

// Packs red into the lowest byte, with green and blue above it: Rgb(32, 92, 168) gives 0xA85C20.
// Each part must lie in 0 to 255, or it spills into its neighbours.
constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

constexpr std::uint32_t kBody = Rgb(32, 92, 168);
constexpr std::uint32_t kBodyDark = Rgb(20, 60, 115);
constexpr std::uint32_t kGlass = Rgb(150, 190, 215);
constexpr std::uint32_t kTrim = Rgb(60, 60, 60);
constexpr std::uint32_t kLight = Rgb(255, 236, 150);
constexpr std::uint32_t kOutline = Rgb(15, 15, 15);

constexpr Coord kArchX = 1400;  // over the first front axle
// Must be at least kWidth - kArchX, here 600, or the acos in ArchPoints has no result.
constexpr Coord kArchRadius = 620;

// Points of the wheel arch from the cab's rear edge over the top down to the
// bottom edge in front of the wheel.
std::vector<Pt> ArchPoints() {
    std::vector<Pt> points;
    // The angle at which the circle meets the rear edge: its cosine is 600 / 620, so it is about
    // 0.255 rad and the first point is (2000, 2524).
    const double start = std::acos(static_cast<double>(kWidth - kArchX) / kArchRadius);
    constexpr int steps = 24;
    // The inclusive bound gives 25 points; the last has the angle pi and lands on the bottom edge
    // at (780, 2680). y grows downwards, hence the minus before the sine.
    for (int i = 0; i <= steps; ++i) {
        const double angle = start + (std::numbers::pi - start) * i / steps;
        points.push_back({std::llround(kArchX + kArchRadius * std::cos(angle)),
                          std::llround(kHeight - kArchRadius * std::sin(angle))});
    }
    return points;
}

void Shape(mdraw::Drawing& drawing, int type, const std::vector<Pt>& points, std::uint32_t fill,
           std::uint32_t line, int lineWidth) {
    // The style calls below act on the object just added, so this has to come first.
    AddPoly(drawing, type, points);
    drawing.FillStyle(0);
    drawing.FillColor(fill);
    drawing.LineColor(line);
    drawing.LineWidth(lineWidth);
}

void Box(mdraw::Drawing& drawing, Coord left, Coord top, Coord right, Coord bottom, std::uint32_t fill) {
    drawing.AddObject(mdDrawing::detail::kRectangle, static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                      static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom));
    drawing.FillStyle(0);
    drawing.FillColor(fill);
    drawing.LineColor(kOutline);
    drawing.LineWidth(1);
}

void Line(mdraw::Drawing& drawing, const std::vector<Pt>& points, std::uint32_t colour, int width) {
    // Two points make a plain line, more make a polyline, such as the door outline, which repeats
    // its first point to close itself.
    AddPoly(drawing, points.size() == 2 ? mdDrawing::detail::kLine : mdDrawing::detail::kPolyline, points);
    drawing.LineColor(colour);
    drawing.LineWidth(width);
}

// Draws the picture, chosen whole.
void draw(mdraw::Drawing& drawing) {
    using namespace mdDrawing::detail;
    drawing.PageWidth(static_cast<std::int32_t>(kWidth));
    drawing.PageHeight(static_cast<std::int32_t>(kHeight));
    drawing.DrawingWidth(static_cast<std::int32_t>(kWidth));
    drawing.DrawingHeight(static_cast<std::int32_t>(kHeight));

    // Body: sloping front face, roof, straight rear, arch over the wheel.
    std::vector<Pt> body{{0, kHeight}, {0, 2180}, {40, 2120}, {70, 620}, {150, 160}, {300, 0}, {1940, 0},
                         {kWidth, 70}};
    const std::vector<Pt> arch = ArchPoints();
    // The arch begins on the rear edge below (2000, 70) and ends at (780, 2680), from where the
    // polygon closes along the bottom to (0, 2680). In the opposite order the outline would cross
    // itself.
    body.insert(body.end(), arch.begin(), arch.end());
    Shape(drawing, kPolygon, body, kBody, kOutline, 2);

    // Roof fairing and a stripe along the side.
    Shape(drawing, kPolygon, {{300, 0}, {1940, 0}, {kWidth, 70}, {kWidth, 160}, {220, 160}}, kBodyDark, kOutline, 1);
    Box(drawing, 45, 1840, kWidth, 1910, kBodyDark);

    // Windscreen edge and side window.
    Shape(drawing, kPolygon, {{95, 330}, {150, 230}, {230, 230}, {175, 1050}, {80, 1050}}, kGlass, kOutline, 1);
    Shape(drawing, kPolygon, {{320, 260}, {1180, 260}, {1180, 1060}, {260, 1060}}, kGlass, kOutline, 1);

    // Door, handle and entry step.
    Line(drawing, {{250, 220}, {1230, 220}, {1230, 1880}, {180, 1880}, {250, 220}}, kOutline, 1);
    Box(drawing, 1070, 1180, 1190, 1240, kTrim);
    Box(drawing, 330, 2230, 760, 2300, kTrim);
    Box(drawing, 330, 2480, 760, 2550, kTrim);

    // Air intake behind the door.
    for (Coord y = 1120; y <= 1600; y += 120)
        Line(drawing, {{1380, y}, {1880, y}}, kBodyDark, 2);

    // Bumper and headlamp at the front.
    Box(drawing, 0, 2280, 700, kHeight, kTrim);
    Box(drawing, 20, 2000, 150, 2200, kLight);

    // Mudguard edge along the arch.
    Line(drawing, arch, kOutline, 3);

    drawing.Navigate(13);
}

}  // namespace

void Write(const QString& path) {
    mdraw::Drawing drawing;
    draw(drawing);
    drawing.SaveFile(path, 3);
}

QByteArray FileData() {
    mdraw::Drawing drawing;
    draw(drawing);
    return drawing.FileData(3);
}

}  // namespace CabPicture
