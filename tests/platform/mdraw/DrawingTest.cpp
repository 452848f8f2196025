/*
 * Checks mdraw::Drawing, in which most calls act on a current object kept by the drawing.
 * AddObject and NewGroup make the new object current, and while a group is open new objects become
 * its members. Code that builds a group therefore has to go back up to it before closing it.
 * Numbers below kFirstObjectNumber name special targets such as the whole drawing, the selection
 * or the selection's style. Coordinates grow to the right and downwards.
 */
#include "platform/mdraw/Colors.h"
#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Drawing.h"
#include "runtime/Error.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace mdraw;

namespace {

// A box that can be compared and printed in one piece, so a failed check shows all four edges.
struct BoxL {
    std::int32_t left, top, right, bottom;
    bool operator==(const BoxL&) const = default;
};

// Reads the current object, so the caller chooses the object first; for a group or the whole
// drawing the box spans the contents.
BoxL bounds(const Drawing& d) { return {d.ObjectLeft(), d.ObjectTop(), d.ObjectRight(), d.ObjectBottom()}; }

std::ostream& operator<<(std::ostream& os, const BoxL& b) {
    return os << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

// A wheel the way the vehicle drawing builds one: group, open, three
// ellipses, up to the group, close.
std::int32_t drawWheel(Drawing& d, std::int32_t x, std::int32_t ground) {
    // NewGroup and AddObject both change the current object, so the caller's one is kept and
    // restored at the end.
    const std::int32_t remembered = d.CurrentObject();
    d.NewGroup(0);
    d.ObjectName("FW1");
    d.GroupOpen(true);
    d.AddObject(kEllipse, x - 500, ground - 1000, x + 500, ground);
    // The ellipses share the centre at ground - 500: with ground 9500 this one spans 9000 - 315 to
    // 9000 + 315.
    d.AddObject(kEllipse, x - 315, ground - 815, x + 315, ground - 185);
    d.AddObject(kEllipse, x - 155, ground - 655, x + 155, ground - 345);
    // The last ellipse is current here, and GroupOpen(false) must act on the group.
    d.Navigate(kNavigateParent);
    const std::int32_t wheel = d.CurrentObject();
    d.GroupOpen(false);
    d.CurrentObject(remembered);
    return wheel;
}

}  // namespace

TEST(Drawing, NewObjectsAreNumberedFromElevenAndBecomeCurrent) {
    Drawing d;
    const std::int32_t a = d.AddObject(kLine, 0, 0, 10, 10);
    const std::int32_t b = d.AddObject(kRectangle, 0, 0, 10, 10);
    EXPECT_GE(a, kFirstObjectNumber);
    EXPECT_GT(b, a);
    EXPECT_EQ(d.CurrentObject(), b);
    d.DeleteObject(a);
    d.Clear();
    // Numbers are never reused, so a stale number cannot name a new object.
    EXPECT_GT(d.AddObject(kLine, 0, 0, 1, 1), b);
    // A number whose object is gone throws instead of choosing something else.
    EXPECT_THROW(d.CurrentObject(a), rt::Error);
}

TEST(Drawing, NestedGroupsTakeNewObjectsAndNavigateGoesUp) {
    Drawing d;
    d.NewGroup(0);
    const std::int32_t lorry = d.CurrentObject();
    d.GroupOpen(true);
    EXPECT_TRUE(d.GroupOpen());
    // The wheel is built while the lorry is open, so its group becomes a member of the lorry.
    const std::int32_t wheel = drawWheel(d, 2000, 9500);
    // The wheel restored the current object and left the lorry open.
    EXPECT_EQ(d.CurrentObject(), lorry);
    EXPECT_TRUE(d.GroupOpen());
    const std::int32_t line = d.AddObject(kLine, 0, 0, 100, 0);
    d.Navigate(kNavigateParent);
    EXPECT_EQ(d.CurrentObject(), lorry);
    // Closing acts on the current object, which is why the lorry was reached first.
    d.GroupOpen(false);

    // Closed: new objects go to the top level again.
    const std::int32_t road = d.AddObject(kLine, 0, 9500, 5000, 9500);
    d.Navigate(kNavigateParent);
    // The parent of a top-level object is the drawing itself.
    EXPECT_EQ(d.CurrentObject(), kDrawingObject);

    d.CurrentObject(wheel);
    d.Navigate(kNavigateParent);
    EXPECT_EQ(d.CurrentObject(), lorry);
    d.CurrentObject(line);
    d.Navigate(kNavigateParent);
    EXPECT_EQ(d.CurrentObject(), lorry);

    // A closed group can be opened again; objects then join it.
    d.CurrentObject(wheel);
    d.GroupOpen(true);
    const std::int32_t extra = d.AddObject(kLine, 1, 1, 2, 2);
    d.Navigate(kNavigateParent);
    EXPECT_EQ(d.CurrentObject(), wheel);
    d.GroupOpen(false);
    (void)extra;
    (void)road;
}

TEST(Drawing, WalkVisitsTopLevelObjectsThenFallsBelowEleven) {
    Drawing d;
    const std::int32_t a = d.AddObject(kRectangle, 0, 0, 100, 100);
    d.NewGroup(0);
    const std::int32_t g = d.CurrentObject();
    d.GroupOpen(true);
    d.AddObject(kLine, 500, 500, 900, 700);
    d.CurrentObject(g);
    d.GroupOpen(false);
    const std::int32_t c = d.AddObject(kEllipse, -50, 20, 10, 30);

    d.Navigate(kNavigateAll);
    // Choosing everything, opening it and going to the first object starts the walk at the top
    // level.
    d.GroupOpen(true);
    d.Navigate(kNavigateFirst);
    std::vector<std::int32_t> seen;
    BoxL box = bounds(d);
    // After the last object the current number falls below kFirstObjectNumber, which ends the
    // loop.
    while (d.CurrentObject() >= kFirstObjectNumber) {
        seen.push_back(d.CurrentObject());
        box.left = std::min(box.left, d.ObjectLeft());
        box.top = std::min(box.top, d.ObjectTop());
        box.right = std::max(box.right, d.ObjectRight());
        box.bottom = std::max(box.bottom, d.ObjectBottom());
        d.Navigate(kNavigateNext);
    }
    // The line inside the group is not visited; the group stands for it.
    EXPECT_EQ(seen, (std::vector<std::int32_t>{a, g, c}));
    // The left edge comes from the ellipse, the top from the rectangle, and the right and bottom
    // from the line inside the group.
    EXPECT_EQ(box, (BoxL{-50, 0, 900, 700}));
    // Walking chose nothing for the user.
    EXPECT_TRUE(d.SelectedObjects().empty());
}

TEST(Drawing, GroupBoundsAndMoveTakeTheMembers) {
    Drawing d;
    const std::int32_t wheel = drawWheel(d, 2000, 9500);
    d.CurrentObject(wheel);
    EXPECT_EQ(bounds(d), (BoxL{1500, 8500, 2500, 9500}));
    // The first two arguments are distances, not a position: 100 upwards turns 8500 to 9500 into
    // 8400 to 9400.
    d.MoveObject(0, -100, 0x3000);
    EXPECT_EQ(bounds(d), (BoxL{1500, 8400, 2500, 9400}));
}

TEST(Drawing, SetObjectBoundsScalesTheContent) {
    Drawing d;
    d.NewGroup(0);
    const std::int32_t g = d.CurrentObject();
    d.GroupOpen(true);
    d.AddObject(kRectangle, 0, 0, 1000, 500);
    const std::int32_t inner = d.AddObject(kLine, 500, 250, 1000, 500);
    d.CurrentObject(g);
    d.GroupOpen(false);
    // The group grows from 1000 by 500 to 2000 by 1000, a factor of 2 both ways. The inner line's
    // start (500, 250) moves to 100 + 2 * 500 = 1100 and 200 + 2 * 250 = 700.
    d.SetObjectBounds(100, 200, 2100, 1200, 0);
    EXPECT_EQ(bounds(d), (BoxL{100, 200, 2100, 1200}));
    d.CurrentObject(inner);
    EXPECT_EQ(bounds(d), (BoxL{1100, 700, 2100, 1200}));

    // The extension piece stretches at its right edge only.
    const std::int32_t piece = d.AddObject(kRectangle, 5000, 100, 5000, 300);
    // The piece starts with a width of 0, for which no scale factor exists, yet its right edge
    // must move to 5700.
    d.SetObjectBounds(d.ObjectLeft(), d.ObjectTop(), d.ObjectRight() + 700, d.ObjectBottom(), 0);
    d.CurrentObject(piece);
    EXPECT_EQ(bounds(d), (BoxL{5000, 100, 5700, 300}));
}

TEST(Drawing, TextBoxFollowsTextAndFontSizeAtOnce) {
    Drawing d;
    d.AddObject(kText, 1000, 2000, 1000, 2000);
    // The text hangs on the point (1000, 2000): 1 centres it there horizontally and 0 puts its top
    // there.
    d.TextAlignH(1);
    d.TextAlignV(0);
    d.FontSize(24);
    d.Text("");
    const BoxL empty = bounds(d);
    EXPECT_EQ(empty.left, 1000);
    EXPECT_EQ(empty.right, 1000);
    EXPECT_EQ(empty.top, 2000);
    // An empty text has no width but keeps the height of a line.
    EXPECT_GT(empty.bottom, 2000);

    d.Text("12,345 kg");
    const BoxL text = bounds(d);
    EXPECT_EQ(text.top, 2000);
    EXPECT_NEAR((text.left + text.right) / 2.0, 1000, 1);  // centred on the anchor
    EXPECT_GT(text.right - text.left, 1000);
    d.FontSize(12);
    const BoxL half = bounds(d);
    // Half the font size halves the box; the tolerance of 2 leaves room for rounding.
    EXPECT_NEAR(half.right - half.left, (text.right - text.left) / 2.0, 2);
    EXPECT_NEAR(half.bottom - half.top, (text.bottom - text.top) / 2.0, 2);

    // Placed by its top, whatever the font size.
    d.MoveObject(0, 9850 - d.ObjectTop(), 0x3000);
    EXPECT_EQ(d.ObjectTop(), 9850);

    // Bottom-left anchor: the box grows upwards and to the right.
    d.AddObject(kText, 0, 9000, 0, 9000);
    d.TextAlignH(0);
    // With 2 the anchor is the bottom edge, so the bottom stays at 9000 and the height goes
    // upwards.
    d.TextAlignV(2);
    d.Text("A");
    EXPECT_EQ(d.ObjectLeft(), 0);
    EXPECT_EQ(d.ObjectBottom(), 9000);
}

TEST(Drawing, TextMeasuresAreThoseOfTheBundledFont) {
    // Liberation Sans is metric-compatible: these widths are the same on
    // every machine (font size 10 = 200 units per em).
    Drawing d;
    d.AddObject(kText, 0, 0, 0, 0);
    d.FontSize(10);
    d.Text("Alle Angaben in mm, Gewichte in kg");
    // 3213 units are about 16 times the em of 200.
    EXPECT_NEAR(d.ObjectRight() - d.ObjectLeft(), 3213, 2);
    EXPECT_NEAR(d.ObjectBottom() - d.ObjectTop(), 223, 1);
}

TEST(Drawing, FittedTextKeepsItsBox) {
    Drawing d;
    d.AddObject(kText, 50, 50, 450, 450);
    d.Text(" 3");
    d.TextColor(255);
    // From here on the box no longer follows the text, unlike in the tests above.
    d.TextOption(true);
    EXPECT_EQ(bounds(d), (BoxL{50, 50, 450, 450}));
    d.SetObjectBounds(50, 50, 370, 370, 0);
    EXPECT_EQ(bounds(d), (BoxL{50, 50, 370, 370}));
}

TEST(Drawing, QuartersOfTheGravityMark) {
    Drawing d;
    d.AddObject(kPie, 250, 0, 499, 250);
    EXPECT_EQ(bounds(d), (BoxL{250, 0, 499, 250}));
    // The second corner lies to the left of the first; the bounds still come out with left before
    // right.
    d.AddObject(kPie, 250, 250, 0, 499);
    EXPECT_EQ(bounds(d), (BoxL{0, 250, 250, 499}));
    // The flip turns the shape within its box, so only picking can show the difference.
    d.ObjectAction(kActionMirrorTopBottom);
    EXPECT_EQ(bounds(d), (BoxL{0, 250, 250, 499}));
    // After the flip the right angle lies at the top right (250, 250).
    EXPECT_EQ(d.ObjectAt(240, 260, 0), d.CurrentObject());
    // This point is about 339 away from the right angle, beyond the arc's radius of about 250,
    // though inside the box.
    EXPECT_EQ(d.ObjectAt(10, 490, 0), kNoObject);
}

TEST(Drawing, GroupingTheSelectionAndDeletingWithMembers) {
    Drawing d;
    const std::int32_t keep = d.AddObject(kRectangle, 0, 0, 10, 10);
    const std::int32_t body = d.AddObject(kRectangle, 0, 0, 6000, 2500);
    EXPECT_FALSE(d.Selected());  // new objects are not selected
    const std::int32_t mark = d.AddObject(kEllipse, 0, 0, 499, 499);
    d.Selected(true);
    const std::int32_t number = d.AddObject(kText, 50, 50, 450, 450);
    d.Selected(true);
    // The body was not current any more, so it has to be chosen before it can be selected.
    d.CurrentObject(body);
    d.Selected(true);
    // With the selection as current object the action takes the three selected objects together
    // and leaves the new group current.
    d.CurrentObject(kSelectionObject);
    d.ObjectAction(kActionGroupSelection);
    const std::int32_t group = d.CurrentObject();
    EXPECT_GE(group, kFirstObjectNumber);
    EXPECT_EQ(bounds(d), (BoxL{0, 0, 6000, 2500}));
    d.ObjectAttribute("LoadNumber", "07");
    d.ObjectName("Load - 07");
    // Attribute names are found without regard to case.
    EXPECT_EQ(d.ObjectAttribute("loadnumber"), "07");

    d.CurrentObject(mark);
    d.Navigate(kNavigateParent);
    EXPECT_EQ(d.CurrentObject(), group);
    d.CurrentObject(keep);
    // The object left out of the selection is untouched by the grouping.
    EXPECT_FALSE(d.Selected());

    // Deleting a group deletes its members too, while the current object, which is not among them,
    // stays.
    d.DeleteObject(group);
    for (std::int32_t gone : {group, body, mark, number})
        EXPECT_EQ(d.Find(gone), nullptr);
    EXPECT_EQ(d.CurrentObject(), keep);
    d.CurrentObject(keep);
    d.DeleteObject(kCurrentObjectArg);
    // Deleting the current object leaves none current.
    EXPECT_EQ(d.CurrentObject(), kNoObject);
    EXPECT_TRUE(d.Root().children.empty());
}

TEST(Drawing, ZOrderActions) {
    Drawing d;
    const std::int32_t a = d.AddObject(kRectangle, 0, 0, 100, 100);
    const std::int32_t b = d.AddObject(kRectangle, 0, 0, 100, 100);
    const std::int32_t c = d.AddObject(kRectangle, 0, 0, 100, 100);
    // The three rectangles cover each other, so the last one added is hit.
    EXPECT_EQ(d.ObjectAt(50, 50, 0), c);
    d.CurrentObject(a);
    // The order from back to front is now b, c, a.
    d.ObjectAction(kActionToFront);
    EXPECT_EQ(d.ObjectAt(50, 50, 0), a);
    // The selection goes to the back keeping its own order.
    d.CurrentObject(a);
    d.Selected(true);
    d.CurrentObject(c);
    d.Selected(true);
    d.CurrentObject(kSelectionObject);
    d.ObjectAction(kActionToBack);
    EXPECT_EQ(d.ObjectAt(50, 50, 0), b);
    std::vector<std::int32_t> order;
    for (const auto& o : d.Root().children)
        order.push_back(o->number);
    // c lay below a before the action and still does, although a was selected first. Root lists
    // its children from back to front.
    EXPECT_EQ(order, (std::vector<std::int32_t>{c, a, b}));
}

TEST(Drawing, PickingTakesTheTopmostTopLevelObject) {
    Drawing d;
    d.AddObject(kLine, 0, 9500, 20000, 9500);
    const std::int32_t road = d.CurrentObject();
    const std::int32_t wheel = drawWheel(d, 2000, 9500);
    d.AddObject(kRectangle, 5000, 5000, 6000, 6000);
    d.FillStyle(1);  // transparent: only its outline is hit
    const std::int32_t frame = d.CurrentObject();
    EXPECT_EQ(d.ObjectAt(2000, 9000, 1), wheel);  // a member hit picks its group
    // The third argument is the reach: 9502 is 2 away from the road and hit, 9520 is 20 away and
    // missed.
    EXPECT_EQ(d.ObjectAt(10000, 9502, 5), road);
    EXPECT_EQ(d.ObjectAt(10000, 9520, 5), kNoObject);
    // Without a filling the middle of the frame is empty, while a point 2 from its left edge hits
    // the outline.
    EXPECT_EQ(d.ObjectAt(5500, 5500, 5), kNoObject);
    EXPECT_EQ(d.ObjectAt(5002, 5500, 5), frame);
}

TEST(Drawing, PropertiesThroughTheSelectionAndItsStyle) {
    Drawing d;
    d.AddObject(kRectangle, 0, 0, 10, 10);
    d.LineWidth(3);
    d.Selected(true);
    d.AddObject(kRectangle, 0, 0, 10, 10);
    d.LineWidth(5);
    d.Selected(true);
    d.CurrentObject(kSelectionStyleObject);
    // 0 stands for widths that differ within the selection.
    EXPECT_EQ(d.LineWidth(), 0);  // they differ
    // Writing to the style sets both selected objects, so they now agree on 7.
    d.LineWidth(7);
    EXPECT_EQ(d.LineWidth(), 7);
    // With nothing selected the style is that of new objects.
    d.CurrentObject(kSelectionObject);
    // Through the selection object this empties the whole selection.
    d.Selected(false);
    d.CurrentObject(kSelectionStyleObject);
    d.FillStyle(1);
    EXPECT_EQ(d.FillStyle(), 1);
    d.AddObject(kEllipse, 0, 0, 5, 5);
    // The new ellipse is current, so this reads what it took over: the filling set just now and
    // the width 7 set earlier.
    EXPECT_EQ(d.FillStyle(), 1);
    EXPECT_EQ(d.LineWidth(), 7);
}

TEST(Drawing, AddPointsExtendsThePolyline) {
    Drawing d;
    d.AddObject(kClosedPolyline, 0, 0, 1000, 0);
    // The numbers are pairs of x and y: (1000, 200) and (0, 200).
    const std::array<std::int32_t, 4> more{1000, 200, 0, 200};
    d.AddPoints(2, 2, more, 0);
    EXPECT_EQ(bounds(d), (BoxL{0, 0, 1000, 200}));
    // Three points would need six numbers, and the array has four.
    EXPECT_THROW(d.AddPoints(2, 3, more, 0), rt::Error);
    d.AddObject(kRectangle, 0, 0, 1, 1);
    // The current object is now a rectangle, which takes no further points.
    EXPECT_THROW(d.AddPoints(2, 2, more, 0), rt::Error);
}

TEST(Drawing, ColoursAsTheControlTakesThem) {
    // Red is in the lowest byte and blue in the third, so 255 is red, 0xFF0000 is blue and 0x8000
    // is green at 128.
    EXPECT_EQ(ToQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(ToQColor(0x8000), QColor(0, 128, 0));
    // The high bit marks a system colour, which is taken from the palette of the running
    // application.
    EXPECT_EQ(ToQColor(0x80000011), QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
}

TEST(Drawing, WholeDrawingIsObjectFive) {
    Drawing d;
    d.CurrentObject(kDrawingObject);
    d.ObjectName("Main");
    EXPECT_EQ(d.ObjectName(), "Main");
    d.AddObject(kLine, 10, 20, 30, 40);
    d.AddObject(kLine, -10, 0, 5, 5);
    // Adding lines made them current, so the drawing has to be chosen again.
    d.CurrentObject(kDrawingObject);
    // The left and top edges come from the second line, the right and bottom from the first.
    EXPECT_EQ(bounds(d), (BoxL{-10, 0, 30, 40}));
}

TEST(Drawing, RedrawFalseBatchesRepaintsIntoOne) {
    // Overrides the call the drawing makes when it needs a repaint, and counts it.
    struct Counting : Drawing {
        int repaints = 0;
        void DrawingChanged() override { ++repaints; }
    } d;
    d.Redraw(false);
    d.AddObject(kRectangle, 0, 0, 10, 10);
    d.MoveObject(5, 5);
    d.Text("x");
    EXPECT_EQ(d.repaints, 0);
    d.Redraw(true);
    // Three changes made while Redraw was off lead to a single call when it is turned on.
    EXPECT_EQ(d.repaints, 1);
    d.MoveObject(1, 1);
    // With Redraw on, a change is reported at once.
    EXPECT_EQ(d.repaints, 2);
}
