/*
 * Builds the sample trailer drawing and the crate picture file that is inserted into it.
 * WriteCratePicture has to run first, since BuildSample loads the file from the path it is given.
 * Both work through the current object: AddObject and NewGroup make the new object current, and
 * the setters that follow act on it. Code that opens a group must therefore go back to that group
 * before closing it.
 */
#include "SampleDrawing.h"

#include <QImage>

#include <array>

namespace mdraw::test {
namespace {

// Draws a wheel standing on y = ground as a group of three circles around (x, ground - 500), with
// radii 500, 315 and 155. Called while the trailer group is open, so the wheel becomes a group
// within it. Gives back the group's number and leaves the caller's current object as it was.
std::int32_t wheel(Drawing& d, std::int32_t x, std::int32_t ground, const QString& prefix) {
    const std::int32_t remembered = d.CurrentObject();
    d.NewGroup(0);
    d.ObjectName(prefix);
    d.GroupOpen(true);
    d.AddObject(kEllipse, x - 500, ground - 1000, x + 500, ground);
    d.LineStyle(6);
    d.FillStyle(0);
    d.FillColor(0);
    d.ObjectName(prefix + "-Tyre-out");
    d.AddObject(kEllipse, x - 315, ground - 815, x + 315, ground - 185);
    d.LineStyle(6);
    d.FillColor(0x80000011);
    d.LineWidth(3);
    d.ObjectName(prefix + "-Velg");
    d.AddObject(kEllipse, x - 155, ground - 655, x + 155, ground - 345);
    d.FillColor(0xFFFFFF);
    d.ObjectName(prefix + "-Velg-In");
    // The last circle is current here; GroupOpen(false) has to act on the group, so step up to it
    // first.
    d.Navigate(kNavigateParent);
    const std::int32_t n = d.CurrentObject();
    d.GroupOpen(false);
    d.CurrentObject(remembered);
    return n;
}

}  // namespace

void WriteCratePicture(const QString& path) {
    Drawing crate;
    crate.AddObject(kRectangle, 0, 0, 1200, 800);
    crate.FillColor(0x3399CC);  // brown-ish orange
    crate.LineWidth(2);
    crate.AddObject(kLine, 0, 0, 1200, 800);
    crate.LineWidth(2);
    crate.AddObject(kLine, 0, 800, 1200, 0);
    crate.LineWidth(2);
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(0, 90, 200));
    for (int x = 0; x < 40; ++x)
        logo.setPixelColor(x, 10, Qt::yellow);
    crate.InsertPicture(logo);
    // 400 x 200 keeps the logo's 2 : 1 shape and centres it at (600, 400), the middle of the
    // crate.
    crate.SetObjectBounds(400, 300, 800, 500, 0);
    crate.Navigate(kNavigateAll);
    crate.SaveFile(path, kFileChosenAsPicture);
}

void BuildSample(Drawing& d, const QString& cratePath) {
    d.DrawingWidth(0);
    d.DrawingHeight(0);
    d.Clear();
    d.PageWidth(6000);
    d.PageHeight(4000);
    d.DrawingWidth(6000);
    d.DrawingHeight(4000);

    const std::int32_t road = 3200;
    d.AddObject(kLine, 0, road, 6000, road);
    d.LineColor(0x80000011);
    d.ObjectName("Road-Obj");

    d.NewGroup(0);
    const std::int32_t trailer = d.CurrentObject();
    d.ObjectName("Trailer");
    d.ObjectAttribute("Vehicle", "Rear");
    d.GroupOpen(true);
    // Chassis: a red band under the deck, as a filled closed polyline.
    d.AddObject(kClosedPolyline, 500, 1900, 5500, 1900);
    const std::array<std::int32_t, 4> band{5500, 2100, 500, 2100};
    // The second argument counts points, two numbers each. These two extend the top edge to a band
    // from y 1900 to 2100, and the closed polyline draws the left side itself.
    d.AddPoints(2, 2, band, 0);
    d.FillColor(255);
    d.AddObject(kLine, 500, 1900, 5500, 1900);
    d.LineWidth(5);
    wheel(d, 3800, road, "RW1");
    wheel(d, 4900, road, "RW2");
    d.AddObject(kPolyline, 500, 1900, 300, 2400);
    const std::array<std::int32_t, 2> drawbar{0, 2400};
    d.AddPoints(2, 1, drawbar, 0);
    d.LineWidth(3);
    d.CurrentObject(trailer);
    d.GroupOpen(false);

    // Axle-load text under the rear axles, placed by its top.
    d.AddObject(kText, 4350, road + 150, 4350, road + 150);
    d.TextAlignH(1);
    d.TextAlignV(0);
    d.TextColor(0x8000);
    // 6000 * 24 / 24000 * 4 gives size 24.
    d.FontSize(d.DrawingWidth() * 24 / 24000.0 * 4);
    d.Text("7,500 kg");
    // MoveObject takes distances, not a position. The text has its final height only now, so the
    // distance from its top to y 3350 is worked out last.
    d.MoveObject(0, road + 150 - d.ObjectTop(), 0x3000);

    // The crate picture stands on the deck.
    d.LoadFile(cratePath, kFileInsertPicture);
    d.ObjectAction(kActionAfterInsert);
    d.ObjectName("Lading");
    // The bottom lands on the deck at 1900; the crate is 800 high, so its top comes to 1100.
    d.MoveObject(1500, 1900 - d.ObjectBottom(), 0x3000);

    // A free text and a gravity mark.
    d.AddObject(kText, 200, 200, 200, 200);
    d.FontSize(10);
    d.Text("Sample drawing");
    // A circle with two opposite quarters filled: each part is selected as it is made, then the
    // selection is grouped as one.
    d.AddObject(kEllipse, 2000, 1000, 2499, 1499);
    d.Selected(true);
    d.AddObject(kPie, 2250, 1000, 2499, 1250);
    d.FillColor(0);
    d.Selected(true);
    d.AddObject(kPie, 2250, 1250, 2000, 1499);
    d.FillColor(0);
    d.ObjectAction(kActionMirrorTopBottom);
    d.Selected(true);
    d.CurrentObject(kSelectionObject);
    d.ObjectAction(kActionGroupSelection);
    d.Selected(false);
}

}  // namespace mdraw::test
