// Wheels, road, axle sets, brackets and the annotation procedures.
#include "DrawingTestSupport.h"

#include "drawing/mdDrawing.h"

using namespace drawingtest;
namespace md = mdDrawing;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PrimitivesTest : public DrawingTest {};

// Checks the three circles of a wheel by their edges. Size 1000 on the road at 9500 has its tyre
// from 8500 to 9500, its left edge at 4500, the rim's left edge at 4685 and the inner circle's top
// at 8845. The lifted wheel of 800 stands on 9400 instead, so its top is 8600. For size 900 both
// insets are 0, so the inner circles share the tyre's edges.
TEST_F(PrimitivesTest, WheelCirclesPerTyreSizeAndLift) {
    struct Case {
        std::int16_t size;
        bool lifted;
        double rimInset, innerInset;
    };
    for (const Case& c : {Case{1000, false, 185, 345}, Case{800, true, 160, 300}, Case{900, false, 0, 0}}) {
        const std::int32_t wheel = md::DrawWheel(drawing, c.size, 5000, 9500, "FW1", c.lifted);
        const auto& group = object(wheel);
        ASSERT_EQ(group.children.size(), 3u);
        EXPECT_EQ(group.name, "FW1");
        // A lifted wheel hangs 100 above the road.
        const double ground = c.lifted ? 9400 : 9500;
        const mdraw::Box tyre = mdraw::Bounds(*group.children[0]);
        EXPECT_EQ(tyre.bottom, ground);
        EXPECT_EQ(tyre.top, ground - c.size);
        EXPECT_EQ(tyre.left, 5000 - c.size / 2);
        EXPECT_EQ(group.children[0]->name, "FW1-Tyre-out");
        EXPECT_EQ(mdraw::Bounds(*group.children[1]).left, tyre.left + c.rimInset);
        EXPECT_EQ(group.children[1]->name, "FW1-Velg");
        EXPECT_EQ(group.children[1]->style.fillColor, 0x80000011u);
        EXPECT_EQ(mdraw::Bounds(*group.children[2]).top, tyre.top + c.innerInset);
        EXPECT_EQ(group.children[2]->name, "FW1-Velg-In");
    }
    EXPECT_TRUE(noGroupOpen());
}

TEST_F(PrimitivesTest, BracketModesPlaceLinesAndTextTop) {
    // The two x values are axle centres and the last argument is the tyre size, so the legs stand
    // half a tyre outside: 5000 - 500 = 4500 and 6310 + 500 = 6810. The stem is in the middle, at
    // 5655.
    const std::int32_t bracket = md::DrawAxleLoadBracket(drawing, 5000, 6310, 1000);
    EXPECT_EQ(object(bracket).name, "Text zelf");
    EXPECT_EQ(object(bracket).parent->name, "Textgroep");
    EXPECT_EQ(object(bracket).text.color, 0x8000u);
    EXPECT_EQ(textOf(bracket), "");
    EXPECT_EQ(bounds(bracket).top, 9500 + 350);
    // The number returned is that of the text, so the lines are reached through its parent group.
    const auto& group = *object(bracket).parent;
    ASSERT_EQ(group.children.size(), 5u);
    EXPECT_EQ(group.children[0]->points, (std::vector<QPointF>{{4500, 9700}, {4500, 9550}}));
    EXPECT_EQ(group.children[1]->points, (std::vector<QPointF>{{4500, 9700}, {6810, 9700}}));
    EXPECT_EQ(group.children[3]->points, (std::vector<QPointF>{{5655, 9700}, {5655, 9800}}));

    // Tyre size 0 gives a single tick below the road in place of the bracket, with the text lower,
    // at 10550 instead of 9850.
    const std::int32_t tick = md::DrawAxleLoadBracket(drawing, 8000, 8000, 0);
    EXPECT_EQ(object(tick).parent->children[0]->points, (std::vector<QPointF>{{8000, 10350}, {8000, 10500}}));
    EXPECT_EQ(bounds(tick).top, 9500 + 1050);

    // Size -1 is the mark for a set with no axle on the road: a line of no length at road level,
    // with the text at the same height as for the tick.
    const std::int32_t none = md::DrawAxleLoadBracket(drawing, 749, 749, -1);
    EXPECT_EQ(object(none).parent->children[0]->points, (std::vector<QPointF>{{749, 9500}, {749, 9500}}));
    EXPECT_EQ(bounds(none).top, 9500 + 1050);
    EXPECT_TRUE(noGroupOpen());
}

// The bracket runs from the first to the last axle that is not lifted, half a tyre beyond each.
// With axle 1 lifted it starts at 2000 + 1310 - 400 = 2910; with axle 3 lifted it ends at 2000 +
// 1310 + 400 = 3710. A lifted axle in between changes nothing.
TEST_F(PrimitivesTest, AxlesBracketSpansCarryingAxles) {
    struct Case {
        std::vector<bool> lifted;
        double left, right;  // bracket legs, -1 for the no-axle mark
    };
    // Axles at 0, 1310, 2620 behind x 2000; tyre 800.
    for (const Case& c : {Case{{false, false, false}, 1600, 5020}, Case{{true, false, false}, 2910, 5020},
                          Case{{false, true, false}, 1600, 5020}, Case{{false, false, true}, 1600, 3710},
                          Case{{false, true, true}, 1600, 2400}, Case{{true, true, true}, -1, -1}}) {
        Axes axes;
        addAxles(axes, {0, 1310, 2620});
        for (std::size_t i = 0; i < c.lifted.size(); ++i)
            axes.Item(static_cast<std::int32_t>(i + 1)).Lifted = c.lifted[i];
        // The name is passed with spaces around it, yet the wheels are called RW1 and so on, so it
        // is trimmed before the axle number is added.
        md::DrawAxles(drawing, axes, 2000, 800, " RW ", true);
        EXPECT_EQ(object(axes.Item(1).ObjectNr).name, "RW1");
        EXPECT_EQ(bounds(axes.Item(3).ObjectNr).right, 2000 + 2620 + 400);
        const auto& legs = object(axes.ObjectNr).parent->children;
        if (c.left < 0) {
            // With every axle lifted, the mark lies one unit before the set's origin: 2000 - 1 =
            // 1999.
            EXPECT_EQ(legs[0]->points.front(), QPointF(1999, 9500));
            EXPECT_EQ(bounds(axes.ObjectNr).top, 9500 + 1050);
        } else {
            EXPECT_EQ(legs[0]->points.front().x(), c.left);
            EXPECT_EQ(legs[2]->points.front().x(), c.right);
        }
    }
    Axes picture;
    addAxles(picture, {0});
    // Without the bracket flag the wheels are drawn but the set's own object number stays 0.
    md::DrawAxles(drawing, picture, 2000, 1000, "FW", false);
    EXPECT_EQ(picture.ObjectNr, 0);
}

TEST_F(PrimitivesTest, RedrawnBracketReplacesTheOldOne) {
    // Builds a vehicle group by hand, since the bracket must be replaced inside the group that
    // held the old one.
    drawing.NewGroup(0);
    const std::int32_t vehicle = drawing.CurrentObject();
    drawing.GroupOpen(true);
    Axes axes;
    addAxles(axes, {7000, 8310});
    md::DrawAxles(drawing, axes, 750, 1000, "RW", true);
    drawing.CurrentObject(vehicle);
    drawing.GroupOpen(false);
    const std::int32_t oldText = axes.ObjectNr;
    const std::size_t members = object(vehicle).children.size();

    axes.Item(2).Lifted = true;
    // The offset here is 0 although the axles were drawn from 750: this call adds the left margin
    // of 750 itself, while DrawAxles takes the full x.
    md::RedrawAxleLoadBracket(drawing, axes, 0, 1000);
    EXPECT_EQ(drawing.Find(oldText), nullptr);
    EXPECT_EQ(object(axes.ObjectNr).parent->parent, &object(vehicle));
    // One bracket group went and one came, so the member count is the same. A bracket left behind
    // would make it one higher.
    EXPECT_EQ(object(vehicle).children.size(), members);
    // Axle 2 is now lifted, so the right leg moves from behind 8310 to behind 7000, at 750 + 7000
    // + 500 = 8250.
    EXPECT_EQ(object(axes.ObjectNr).parent->children[2]->points.front().x(), 750 + 7000 + 500);
    EXPECT_EQ(drawing.CurrentObject(), vehicle);
    drawing.CurrentObject(vehicle);
    EXPECT_FALSE(drawing.GroupOpen());
}

TEST_F(PrimitivesTest, DimensionAndMarkers) {
    md::DrawDimension(drawing, 1000, 5000, 3001, "3,001", false);
    const auto* text = textObject("3,001");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->points.front().x(), 2500);  // 2500.5 to even
    // The text keeps 50 from the dimension line, below it here and above it when the last argument
    // is true.
    EXPECT_EQ(mdraw::Bounds(*text).top, 5050);
    md::DrawDimension(drawing, 1000, 5000, 3000, "above", true);
    EXPECT_NEAR(mdraw::Bounds(*textObject("above")).bottom, 4950, 0.5);  // the control reports whole units

    md::DrawExtensionLine(drawing, 100, 0, 1000.5);
    // The half at 1000.5 also goes to the even number, 1000.
    EXPECT_EQ(points(drawing.CurrentObject()).back(), QPointF(100, 1000));

    md::DrawLoadPointMarker(drawing, 3000, 6000, 4000);
    const mdraw::Box lp = mdraw::Bounds(*textObject("LP"));
    EXPECT_NEAR(lp.bottom, 6000, 0.5);
    EXPECT_NEAR((lp.left + lp.right) / 2, 3000, 1);

    md::DrawPointLoadArrow(drawing, 4000, 10250, 500, "6,000");
    // The text starts where the arrow ends: 10250 + 500 = 10750.
    EXPECT_EQ(mdraw::Bounds(*textObject("6,000")).top, 10750);
    EXPECT_EQ(textObject("6,000")->text.color, 255u);
    md::DrawAxleLoadLabel(drawing, 8500, 1000, 10250, 500, "7,000 - 11,000");
    // The label gets its left edge and width, so its text is centred at 8500 + 1000 / 2 = 9000.
    EXPECT_EQ(textObject("7,000 - 11,000")->points.front().x(), 9000);
    EXPECT_EQ(mdraw::Bounds(*textObject("7,000 - 11,000")).top, 10750);

    const std::int32_t plain = md::DrawMarkerGroup(drawing, 100, 100, 500, false, "a");
    const std::int32_t arrow = md::DrawMarkerGroup(drawing, 100, 100, 500, true, "b");
    const std::int32_t dim = md::DrawDimensionGroup(drawing, 100, 100, 500, "c", true);
    EXPECT_EQ(object(plain).children.size(), 2u);
    EXPECT_EQ(object(arrow).children.size(), 3u);
    EXPECT_EQ(object(dim).children.size(), 4u);
    // Deleting a group takes its children along, the text included.
    drawing.DeleteObject(dim);
    EXPECT_FALSE(hasText("c"));
    EXPECT_TRUE(noGroupOpen());
}

TEST_F(PrimitivesTest, RoadRunsFromZero) {
    // The height comes first and the width second. The road starts at x 0, not at the margin of
    // 750 where the vehicles begin.
    md::DrawRoad(drawing, 9500, 9000);
    const auto* road = named("Road-Obj");
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->points, (std::vector<QPointF>{{0, 9500}, {9000, 9500}}));
}

}  // namespace
