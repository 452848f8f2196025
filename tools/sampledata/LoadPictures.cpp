/*
 * Draws one of four fixed pictures from rectangles, ellipses, lines and polygons, and returns it
 * in two file forms. Each picture function adds its shapes to the same drawing in a set order,
 * with coordinates that stay inside the shared box. The shape helpers add an object first and
 * style it afterwards, so a new helper should keep that order.
 */
#include "LoadPictures.h"

#include "platform/mdraw/Drawing.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace SampleData {

namespace {

// Red sits in the lowest byte: Rgb(240, 185, 20) gives 0x14B9F0. Nothing is masked, so each part
// must lie in 0 to 255 or it spills into its neighbour.
constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

// Every picture is drawn in a 6000 x 3000 box with its top-left at the origin.
constexpr std::int32_t kWidth = 6000;
constexpr std::int32_t kHeight = 3000;

void Style(mdraw::Drawing& d, std::uint32_t fill, std::uint32_t line = 0, std::int32_t width = 1) {
    d.FillStyle(0);
    d.FillColor(fill);
    d.LineColor(line);
    d.LineWidth(width);
}

void Box(mdraw::Drawing& d, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::uint32_t fill) {
    d.AddObject(mdraw::kRectangle, l, t, r, b);
    Style(d, fill);
}

void Ellipse(mdraw::Drawing& d, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::uint32_t fill) {
    d.AddObject(mdraw::kEllipse, l, t, r, b);
    Style(d, fill);
}

// The first two points go in with AddObject and the others follow as a flat x, y list, so at least
// two points are required. For the four-point boom, `rest` holds 5800, 400, 4700, 1500, and the
// count passed is 2 points, not 4 numbers.
void Polygon(mdraw::Drawing& d, std::initializer_list<std::pair<std::int32_t, std::int32_t>> points,
             std::uint32_t fill) {
    std::vector<std::pair<std::int32_t, std::int32_t>> p(points);
    d.AddObject(mdraw::kClosedPolyline, p[0].first, p[0].second, p[1].first, p[1].second);
    std::vector<std::int32_t> rest;
    for (std::size_t i = 2; i < p.size(); ++i) {
        rest.push_back(p[i].first);
        rest.push_back(p[i].second);
    }
    if (!rest.empty())
        d.AddPoints(2, static_cast<std::int32_t>(p.size() - 2), rest, 0);
    Style(d, fill);
}

void Pallets(mdraw::Drawing& d) {
    const std::uint32_t wood = Rgb(196, 150, 92);
    const std::uint32_t goods = Rgb(222, 206, 170);
    // Five stacks of 1200 fill the width of 6000. The goods are inset by 20 on both sides, which
    // leaves a gap of 40 between neighbours; the last stack's goods end at 5980.
    for (int i = 0; i < 5; ++i) {
        const std::int32_t l = i * 1200;
        Box(d, l + 20, 150, l + 1180, 2850, goods);
        d.AddObject(mdraw::kLine, l + 20, 1500, l + 1180, 1500);
        Box(d, l, 2850, l + 1200, 3000, wood);
    }
}

void Excavator(mdraw::Drawing& d) {
    const std::uint32_t yellow = Rgb(240, 185, 20);
    const std::uint32_t dark = Rgb(60, 60, 60);
    Box(d, 600, 2300, 5200, 3000, dark);                       // tracks
    // Six wheels, centred from 900 to 4900 and 500 wide, span 650 to 5150 and so stay within the
    // tracks.
    for (int x = 900; x <= 4900; x += 800)
        Ellipse(d, x - 250, 2400, x + 250, 2900, Rgb(150, 150, 150));
    Box(d, 1400, 1200, 4600, 2250, yellow);                    // upper carriage
    Box(d, 1500, 300, 2600, 1200, yellow);                     // cab
    Box(d, 1650, 450, 2450, 1000, Rgb(150, 190, 215));         // window
    Polygon(d, {{4300, 1300}, {5500, 200}, {5800, 400}, {4700, 1500}}, yellow);   // boom
    Polygon(d, {{5500, 200}, {6000, 1800}, {5750, 1850}, {5300, 450}}, yellow);   // stick
    Polygon(d, {{5600, 1700}, {6000, 1750}, {5900, 2250}, {5450, 2150}}, dark);   // bucket
}

void Coil(mdraw::Drawing& d) {
    const std::uint32_t steel = Rgb(170, 180, 190);
    Box(d, 0, 2700, kWidth, kHeight, Rgb(120, 90, 60));        // cradle
    // The three ellipses share the centre (3000, 1500), with radii 1500, 700 and 300, and are
    // added from the largest to the smallest.
    Ellipse(d, 1500, 0, 4500, 3000, steel);
    Ellipse(d, 2300, 800, 3700, 2200, Rgb(110, 120, 130));
    Ellipse(d, 2700, 1200, 3300, 1800, Rgb(255, 255, 255));
}

void Container(mdraw::Drawing& d) {
    const std::uint32_t blue = Rgb(30, 90, 150);
    Box(d, 0, 0, kWidth, kHeight, blue);
    // Lines run from x = 300 to 5700; the strict comparison keeps one from falling on the right
    // edge.
    for (std::int32_t x = 300; x < kWidth; x += 300)
        d.AddObject(mdraw::kLine, x, 150, x, kHeight - 150);
    Box(d, 0, 0, 150, 150, Rgb(200, 200, 200));
    Box(d, kWidth - 150, 0, kWidth, 150, Rgb(200, 200, 200));
    Box(d, 0, kHeight - 150, 150, kHeight, Rgb(200, 200, 200));
    Box(d, kWidth - 150, kHeight - 150, kWidth, kHeight, Rgb(200, 200, 200));
}

}  // namespace

LoadPictureFiles MakeLoadPictures(LoadPicture picture) {
    mdraw::Drawing d;
    d.PageWidth(kWidth);
    d.PageHeight(kHeight);
    switch (picture) {
    case LoadPicture::Pallets: Pallets(d); break;
    case LoadPicture::Excavator: Excavator(d); break;
    case LoadPicture::Coil: Coil(d); break;
    case LoadPicture::Container: Container(d); break;
    }
    LoadPictureFiles files;
    files.drawing = d.FileData(mdraw::kFileWholeDrawing);
    // The editable form is taken before this call, the picture form after it; keep the order, as
    // both come from the same drawing object.
    d.Navigate(mdraw::kNavigateAll);
    files.picture = d.FileData(mdraw::kFileChosenAsPicture);
    return files;
}

}  // namespace SampleData
