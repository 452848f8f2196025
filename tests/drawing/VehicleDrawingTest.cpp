// The rigid lorry, the tractor and the drawbar trailers, and drawers that
// fail part-way.
#include "DrawingTestSupport.h"

#include "drawing/mdDrawing.h"
#include "model/Combination.h"
#include "model/DrawbarTrailer.h"
#include "model/Lorry.h"

using namespace drawingtest;
namespace md = mdDrawing;

namespace {

// Adds filled vehicles and a search by an outline's first corner. Each fill method appends axles,
// so it is meant for a fresh vehicle; a second call would double them.
class VehicleDrawingTest : public DrawingTest {
protected:
    static void fillLorry(Lorry& lorry) {
        lorry.VehicleType = 20;
        lorry.VO = 1400;
        lorry.VZBak = 2300;
        lorry.Bak = 7200;
        addAxles(lorry.FrontAxes, {0});
        // The lorry's second rear distance counts from the axle before it, not from the front axle
        // as the first does: the axles lie at 3500 and 3500 + 1350 = 4850.
        addAxles(lorry.RearAxes, {3500, 1350});
        lorry.FrontAxLoadEmpty = 6500;
        lorry.FrontAxLoadLoaded = 8000;
        lorry.RearAxLoadEmpty = 9800;
        lorry.RearAxLoadLoaded = 19000;
    }
    static void fillTruck(Truck& truck) {
        truck.VehicleType = 1;
        truck.VO = 1400;
        truck.VZHK = 3000;
        addAxles(truck.FrontAxes, {0});
        addAxles(truck.RearAxes, {3600});
        truck.FrontAxLoadEmpty = 6000;
        truck.FrontAxLoadLoaded = 7500;
        truck.RearAxLoadEmpty = 3500;
        truck.RearAxLoadLoaded = 11500;
    }
    static void fillFlatTrailer(Trailer& trailer) {
        trailer.VehicleType = 9;
        trailer.VO = 1500;
        trailer.HKAZMin = trailer.HKAZMax = 12000;
        // The trailer's axles are each measured from the kingpin, unlike those of the lorry.
        addAxles(trailer.RearAxes, {7000, 8310, 9620});
        trailer.FifthWheelLoadEmpty = 6000;
        trailer.FifthWheelLoadLoaded = 12000;
        trailer.RearAxLoadEmpty = 7200;
        trailer.RearAxLoadExtended = 7700;
        trailer.RearAxLoadLoaded = 24000;
    }
    // Minimum and maximum length differ by 3000, so this trailer telescopes unless a test makes
    // them equal. The extended rear load is 500 above the empty one.
    static void fillDrawbar(DrawbarTrailer& trailer, float type) {
        trailer.VehicleType = type;
        trailer.HKAV = 3000;
        trailer.VO = 1000;
        trailer.HKAZMin = 9000;
        trailer.HKAZMax = 12000;
        trailer.Neck = 2000;
        trailer.Bed = 3000;
        addAxles(trailer.FrontAxes, {0});
        addAxles(trailer.RearAxes, {4000, 5310});
        trailer.FrontAxLoadEmpty = 3000;
        trailer.FrontAxLoadLoaded = 9000;
        trailer.RearAxLoadEmpty = 4000;
        trailer.RearAxLoadExtended = 4500;
        trailer.RearAxLoadLoaded = 18000;
    }
    // A cab picture twice as wide as high.
    void flatCab() {
        // Replaces the picture written during set-up, so it has to run before the vehicle is
        // drawn. The known proportions make the expected cab box independent of the standard
        // picture.
        mdraw::Drawing cab;
        cab.AddObject(mdraw::kRectangle, 0, 0, 1000, 500);
        cab.Navigate(13);
        cab.SaveFile(Layout::CabPicturePath, 3);
    }
    // Only the outline's first corner is compared, so the checks also fix the order in which the
    // corners are drawn.
    const mdraw::DrawObject* polygonStartingAt(QPointF p, std::uint32_t fill) const {
        for (const auto* o : all())
            if (o->type == mdraw::kClosedPolyline && o->style.fillColor == fill && !o->points.empty() &&
                o->points.front() == p)
                return o;
        return nullptr;
    }
    // Counts all boxes since the test began, so a test with several failures expects a rising
    // number.
    std::size_t shownMessages() const { return MessageBoxScript::ShownBoxes().size(); }
};

TEST_F(VehicleDrawingTest, LorryCalculationView) {
    flatCab();
    Lorry lorry;
    fillLorry(lorry);
    md::DrawLorry(drawing, lorry, 0, true);

    // The lorry's load level is 746 above the road, at 8754; the load point text further down is
    // placed from it.
    EXPECT_EQ(lorry.LoadLevel, 9500 - 746);
    const auto& group = object(lorry.ObjectNr);
    EXPECT_EQ(group.name, "Lorry");
    EXPECT_EQ(group.parent, &drawing.Root());
    EXPECT_EQ(textOf(lorry.FrontAxes.ObjectNr), "6,500");
    EXPECT_EQ(textOf(lorry.RearAxes.ObjectNr), "9,800");
    // Rear bracket from the outer edge of rear axle 1 to that of rear axle 2.
    const auto& rearLegs = object(lorry.RearAxes.ObjectNr).parent->children;
    // The left leg is at 750 + 1400 + 3500 - 500 = 5150 and the right one at 750 + 1400 + 4850 +
    // 500 = 7500.
    EXPECT_EQ(rearLegs[0]->points.front().x(), 750 + 1400 + 3500 - 500);
    EXPECT_EQ(rearLegs[2]->points.front().x(), 750 + 1400 + 3500 + 1350 + 500);
    EXPECT_EQ(bounds(lorry.RearAxes.Item(2).ObjectNr).left, 750 + 1400 + 3500 + 1350 - 500);

    const auto* cab = named("LorryCabine");
    ASSERT_NE(cab, nullptr);
    const mdraw::Box cabBox = mdraw::Bounds(*cab);
    EXPECT_EQ(cabBox.left, 750);
    EXPECT_EQ(cabBox.right, 2750);
    EXPECT_EQ(cabBox.bottom, 9000);
    const mdraw::Box lp = mdraw::Bounds(*textObject("LP"));
    // The text ends 3750 above the load level, at 5004. The tolerance allows for bounds in whole
    // units.
    EXPECT_NEAR(lp.bottom, 9500 - 746 - 3750, 0.5);
    EXPECT_EQ(texts().size(), 3u);  // two brackets and "LP"
    EXPECT_TRUE(noGroupOpen());
}

TEST_F(VehicleDrawingTest, LorryPictureOnItsOwnRoad) {
    Lorry lorry;
    fillLorry(lorry);
    // The page is 11000 square, so the road comes at two thirds of it, 7333 after rounding.
    PicturePage(2300 + 7200 + 1500);
    md::DrawLorry(drawing, lorry, 0, false);
    const std::int32_t road = 7333;  // 11000 / 3 * 2
    // The picture's road is used only while drawing; the static level is back at 9500 afterwards.
    EXPECT_EQ(Layout::RoadLevelY, 9500);
    EXPECT_EQ(bounds(lorry.FrontAxes.Item(1).ObjectNr).bottom, road);
    // The picture labels its loads with ranges and draws no brackets, so the set has no bracket
    // number.
    EXPECT_EQ(lorry.FrontAxes.ObjectNr, 0);
    EXPECT_FALSE(hasText("LP"));
    // The second blank after the dash is part of the text as drawn, and the search needs an exact
    // match.
    EXPECT_TRUE(hasText("6,500 -  8,000"));
    EXPECT_TRUE(hasText("9,800 -  19,000"));
    for (const char* t : {"2,300", "7,200", "1,400", "3,500", "1,350"})
        EXPECT_TRUE(hasText(t)) << t;
    // One front axle: its label is 1000 wide, centred on the axle.
    const auto* label = textObject("6,500 -  8,000");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->points.front().x(), 750 + 1400);
    const auto* rearLabel = textObject("9,800 -  19,000");
    // The rear label is centred between the two axles: 5650 + 1350 / 2 = 6325.
    EXPECT_EQ(rearLabel->points.front().x(), 750 + 1400 + 3500 + 675);
    EXPECT_EQ(mdraw::Bounds(*rearLabel).top, road + 1250);
    EXPECT_EQ(object(lorry.ObjectNr).name, "Lorry");
}

// The offset must move everything sideways by the same amount. A part placed without it would
// stretch the box, so both edges are compared, and the load level, being a height, must not
// change.
TEST_F(VehicleDrawingTest, LorryShiftsWithItsOffset) {
    Lorry a;
    fillLorry(a);
    md::DrawLorry(drawing, a, 0, true);
    Lorry b;
    fillLorry(b);
    md::DrawLorry(drawing, b, 1234, true);
    const mdraw::Box boxA = bounds(a.ObjectNr);
    const mdraw::Box boxB = bounds(b.ObjectNr);
    EXPECT_EQ(boxB.left - boxA.left, 1234);
    EXPECT_EQ(boxB.right - boxA.right, 1234);
    EXPECT_EQ(a.LoadLevel, b.LoadLevel);
}

TEST_F(VehicleDrawingTest, CombinationBracketsTickAndTrailer) {
    // The two distances put the kingpin before and behind the rear axle, which lies at 750 + 1400
    // + 3600 = 5750: K is 3750 in the first round and 6750 in the second.
    for (std::int32_t vzhk : {3000, 6000}) {
        drawing.Clear();
        Combination combination;
        fillTruck(combination.FrontTruck);
        combination.FrontTruck.VZHK = vzhk;
        fillFlatTrailer(combination.RearTrailer);
        md::DrawTruckCombination(drawing, combination, 0);
        const Truck& truck = combination.FrontTruck;
        const std::int32_t K = 750 + vzhk;

        EXPECT_EQ(object(truck.ObjectNr).name, "Truck");
        EXPECT_EQ(textOf(truck.FrontAxes.ObjectNr), "6,000");
        EXPECT_EQ(textOf(truck.RearAxes.ObjectNr), "3,500");
        // The fifth wheel's load happens to equal the front axle's, so the texts are read by
        // object number; a search by text could not tell them apart.
        EXPECT_EQ(textOf(truck.FifthWheelObjectNr), "6,000");
        // The fifth wheel is a point and not a set of axles, so it gets the single tick straight
        // below the kingpin.
        EXPECT_EQ(object(truck.FifthWheelObjectNr).parent->children[0]->points,
                  (std::vector<QPointF>{{double(K), 10350}, {double(K), 10500}}));
        EXPECT_EQ(bounds(truck.FifthWheelObjectNr).top, 10550);
        // The chassis ends half a tyre behind the last rear axle or the kingpin.
        const double end = std::max(K, 750 + 1400 + 3600) + 500;
        EXPECT_NE(polygonStartingAt({end, 9500 - 1050}, 255), nullptr) << vzhk;
        // The cab has the same name as the tractor's group. A search by name would return the
        // group first, so only the group's children are looked at.
        const mdraw::DrawObject* cab = nullptr;
        for (const auto& c : object(truck.ObjectNr).children)
            if (c->name == "Truck")
                cab = c.get();
        ASSERT_NE(cab, nullptr);
        EXPECT_EQ(mdraw::Bounds(*cab).bottom, 9000);

        const Trailer& trailer = combination.RearTrailer;
        EXPECT_EQ(bounds(trailer.RearAxes.Item(1).ObjectNr).left, K + 7000 - 500);
        EXPECT_EQ(textOf(trailer.RearAxes.ObjectNr), "7,200");
        const auto& root = drawing.Root().children;
        // Tractor and trailer are separate top-level groups, drawn in that order.
        ASSERT_EQ(root.size(), 2u);
        EXPECT_EQ(root[0]->number, truck.ObjectNr);
        EXPECT_EQ(root[1]->number, trailer.ObjectNr);
        EXPECT_TRUE(noGroupOpen());
    }
}

TEST_F(VehicleDrawingTest, TractorPicture) {
    Truck truck;
    fillTruck(truck);
    PicturePage(7000);
    md::DrawTruck(drawing, truck, 0, false);
    // Two thirds of the page of 7000, rounded.
    const std::int32_t road = 4667;
    // In the picture the group has no name, so the search for "Truck" below finds the cab.
    EXPECT_EQ(object(truck.ObjectNr).name, "");
    EXPECT_EQ(truck.FrontAxes.ObjectNr, 0);
    EXPECT_EQ(truck.FifthWheelObjectNr, 0);
    EXPECT_EQ(bounds(truck.RearAxes.Item(1).ObjectNr).bottom, road);
    const auto* cab = named("Truck");
    ASSERT_NE(cab, nullptr);
    EXPECT_EQ(mdraw::Bounds(*cab).bottom, road - 429);
    EXPECT_EQ(mdraw::Bounds(*cab).right - mdraw::Bounds(*cab).left, 2200);
    for (const char* t : {"3,000", "1,400", "3,600", "6,000 -  7,500", "3,500 -  11,500"})
        EXPECT_TRUE(hasText(t)) << t;
}

// Checks the length of the block at the end of the drawbar. Of the three cases only the longest
// HKAV gives 1200; 2501 still gives 1000, the same as 2000.
TEST_F(VehicleDrawingTest, DrawbarBlockLength) {
    struct Case {
        std::int32_t hkav, vo, d;
    };
    for (const Case& c : {Case{3000, 1000, 1200}, Case{2000, 1000, 1000}, Case{2501, 1000, 1000}}) {
        drawing.Clear();
        DrawbarTrailer trailer;
        fillDrawbar(trailer, 14);
        // Equal lengths keep the trailer in one piece.
        trailer.HKAZMax = trailer.HKAZMin;
        trailer.HKAV = c.hkav;
        trailer.VO = c.vo;
        md::DrawDrawbarTrailer(drawing, trailer, 0, true);
        const double A = 750 + c.hkav;
        const auto* bar = polygonStartingAt({A, 9500 - 860}, 0);
        ASSERT_NE(bar, nullptr);
        // For the first case the outline starts at 3750, its second corner is at 3750 - 1200 =
        // 2550, and its fourth is at the margin of 750, where the drawbar begins.
        EXPECT_EQ(bar->points[1].x(), A - c.d) << c.hkav;
        EXPECT_EQ(bar->points[3], QPointF(750, 9500 - 860 - 260));
    }
}

TEST_F(VehicleDrawingTest, DrawbarSplitAndTelescoped) {
    // As with the semi-trailer, an extension of 0 still gives two groups and a piece of no width.
    for (std::int32_t extended : {0, 1500}) {
        drawing.Clear();
        DrawbarTrailer trailer;
        fillDrawbar(trailer, 14);
        trailer.Extended = extended;
        md::DrawDrawbarTrailer(drawing, trailer, 0, true);
        ASSERT_GT(trailer.ObjectEnd, 0);
        ASSERT_GT(trailer.ExtendObject, 0);
        EXPECT_EQ(object(trailer.ObjectNr).name, "Front of Trailer");
        EXPECT_EQ(object(trailer.ObjectEnd).name, "Rear of Trailer");
        EXPECT_EQ(object(trailer.ExtendObject).name, "Extensor");
        EXPECT_EQ(trailer.LoadLevel, 9500 - 1200);
        const double P = 750 + 3000 + 1500;
        const mdraw::Box piece = bounds(trailer.ExtendObject);
        EXPECT_EQ(piece.left, P);
        EXPECT_EQ(piece.right, P + extended);
        // The first rear wheel starts at 750 + 3000 + 4000 - 500 = 7250, or at 8750 with the
        // extension.
        EXPECT_EQ(bounds(trailer.RearAxes.Item(1).ObjectNr).left, 750 + 3000 + 4000 - 500 + extended);
        EXPECT_EQ(object(trailer.RearAxes.Item(1).ObjectNr).parent->number, trailer.ObjectEnd);
        EXPECT_EQ(textOf(trailer.RearAxes.ObjectNr), "4,000");
        EXPECT_EQ(textOf(trailer.FrontAxes.ObjectNr), "3,000");
        EXPECT_TRUE(noGroupOpen());
    }
}

TEST_F(VehicleDrawingTest, DrawbarPictureTextsAndRoad) {
    struct Case {
        float type;
        const char* length;
        std::int32_t tyre;
    };
    for (const Case& c : {Case{14, "9,000 - 12,000", 1000}, Case{15, "9,000 - 12,000", 800},
                          Case{16, "9,000 -  12,000", 800}}) {
        // Clears the previous type's drawing, so a text can't be found from an earlier round. The
        // page of 10000 puts the road at 6667.
        PicturePage(10000);
        DrawbarTrailer trailer;
        fillDrawbar(trailer, c.type);
        md::DrawDrawbarTrailer(drawing, trailer, 0, false);
        EXPECT_EQ(Layout::RoadLevelY, 9500);
        EXPECT_EQ(trailer.ObjectEnd, 0);
        EXPECT_EQ(trailer.ExtendObject, 0);
        EXPECT_EQ(bounds(trailer.RearAxes.Item(1).ObjectNr).bottom, 6667);
        EXPECT_EQ(bounds(trailer.RearAxes.Item(1).ObjectNr).right - bounds(trailer.RearAxes.Item(1).ObjectNr).left,
                  c.tyre);
        EXPECT_TRUE(hasText(c.length)) << c.type;
        // The rear axle distance grows by the full 3000 of the length, from 4,000 to 7,000.
        EXPECT_TRUE(hasText("4,000 -  7,000")) << c.type;
        // The 500 that the rear axles gain when extended comes off the front axles: 3,000 - 500 =
        // 2,500.
        EXPECT_TRUE(hasText("3,000 / 2,500 - 9,000")) << c.type;
        EXPECT_TRUE(hasText("4,000 / 4,500 - 18,000")) << c.type;
        // Only type 14 names its group in the picture.
        EXPECT_EQ(object(trailer.ObjectNr).name, c.type == 14 ? "Trailer" : "");
    }
    // Not telescoping: single values, two values per label.
    PicturePage(10000);
    DrawbarTrailer plain;
    fillDrawbar(plain, 14);
    // With equal lengths the texts fall back to single values, and the loads lose their extended
    // value.
    plain.HKAZMax = plain.HKAZMin;
    md::DrawDrawbarTrailer(drawing, plain, 0, false);
    EXPECT_TRUE(hasText("9,000"));
    EXPECT_TRUE(hasText("4,000"));
    EXPECT_TRUE(hasText("3,000 - 9,000"));
}

TEST_F(VehicleDrawingTest, UnknownTypeDrawsNothing) {
    DrawbarTrailer trailer;
    // Type 3 is not a drawbar trailer the drawer knows, so nothing is added and the road level is
    // unchanged.
    fillDrawbar(trailer, 3);
    PicturePage(10000);
    md::DrawDrawbarTrailer(drawing, trailer, 0, false);
    EXPECT_TRUE(drawing.Root().children.empty());
    EXPECT_EQ(Layout::RoadLevelY, 9500);
}

TEST_F(VehicleDrawingTest, FailingDrawerClosesItsGroupsAndReports) {
    // A platform past the 32-bit coordinates: the lorry fails after its
    // wheels and cab.
    Lorry lorry;
    fillLorry(lorry);
    // The largest 32-bit value: adding a positive offset to it no longer fits.
    lorry.Bak = 2147483647;
    // Gives the drawing a selected object, so that it can be seen to be selected again after the
    // failure.
    drawing.AddObject(mdraw::kLine, 0, 0, 1, 1);
    const std::int32_t before = drawing.CurrentObject();
    md::DrawLorry(drawing, lorry, 0, true);
    ASSERT_EQ(shownMessages(), 1u);
    const auto& box = MessageBoxScript::ShownBoxes().front();
    EXPECT_TRUE(box.prompt.endsWith(" [6]")) << box.prompt.toStdString();
    EXPECT_EQ(box.buttons, vb::vbOKOnly);
    EXPECT_EQ(drawing.CurrentObject(), before);
    // The vehicle does not get a group number after a failure, although its wheels keep theirs.
    EXPECT_EQ(lorry.ObjectNr, 0);
    EXPECT_NE(lorry.RearAxes.Item(2).ObjectNr, 0);  // what was drawn stays
    EXPECT_TRUE(noGroupOpen());

    // A failing tractor draws no semi-trailer.
    Combination combination;
    fillTruck(combination.FrontTruck);
    // With the margin of 750 added, the kingpin lies 250 past the largest value.
    combination.FrontTruck.VZHK = 2147483647 - 500;
    fillFlatTrailer(combination.RearTrailer);
    md::DrawTruckCombination(drawing, combination, 0);
    // Just one box more than before: the combination stops at the tractor and does not try the
    // trailer.
    EXPECT_EQ(shownMessages(), 2u);
    EXPECT_EQ(combination.RearTrailer.ObjectNr, 0);
    EXPECT_TRUE(noGroupOpen());

    // A wheel past the 32-bit coordinates fails inside its own open group.
    DrawbarTrailer trailer;
    fillDrawbar(trailer, 15);
    // The wheel's centre still fits, at 3750 plus the distance, which is 100 below the limit. Half
    // the tyre of 800 then takes its right edge 300 past it, so the failure comes after the
    // wheel's group was opened.
    trailer.RearAxes.Item(2).Distance = 2147483647 - 3750 - 100;
    md::DrawDrawbarTrailer(drawing, trailer, 0, true);
    ASSERT_EQ(shownMessages(), 3u);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().back().prompt.endsWith(" [6]"));
    // Both the wheel's group and the trailer's group around it must have been closed.
    EXPECT_TRUE(noGroupOpen());
}

}  // namespace
