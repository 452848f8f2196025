// Semi-trailers of every type, and lifting and lowering trailer axles.
#include "DrawingTestSupport.h"

#include "drawing/mdDrawing.h"
#include "model/Combination.h"
#include "model/DrawbarTrailer.h"

#include <cmath>

using namespace drawingtest;
namespace md = mdDrawing;

namespace {

// Adds trailer data and shape searches. Coordinates in these tests are counted from K, the
// kingpin's x, which is the margin of 750 plus the offset given to the drawer, and from R, the
// road level.
class SemiTrailerTest : public DrawingTest {
protected:
    // Minimum and maximum length are equal, so the trailer does not telescope until a test raises
    // HKAZMax. This must be done after the call, which sets both. The extended rear load is 500
    // above the empty one, and the picture takes that 500 off the front support.
    static void fill(Trailer& t, float type) {
        t.VehicleType = type;
        t.VO = 1500;
        t.HKAZMin = t.HKAZMax = 12000;
        t.Neck = 3000;
        t.FifthWheelLoadEmpty = 6000;
        t.FifthWheelLoadLoaded = 12000;
        t.RearAxLoadEmpty = 7200;
        t.RearAxLoadExtended = 7700;
        t.RearAxLoadLoaded = 24000;
    }
    // Matches when one of the corners equals the point, whichever comes first in the outline;
    // lineFrom below looks at the first point only.
    const mdraw::DrawObject* polygonWith(QPointF p, std::uint32_t fill) const {
        for (const auto* o : all())
            if (o->type == mdraw::kClosedPolyline && o->style.fillColor == fill)
                for (const QPointF& q : o->points)
                    if (q == p)
                        return o;
        return nullptr;
    }
    const mdraw::DrawObject* lineFrom(QPointF p) const {
        for (const auto* o : all())
            if (o->type == mdraw::kPolyline && !o->points.empty() && o->points.front() == p)
                return o;
        return nullptr;
    }
    // The picture as the vehicle view draws it.
    void picture(Trailer& t) {
        // The page is 1500 + 12000 + 1500 = 15000 wide for the filled trailer. The trailer is
        // shifted by its front overhang, so K is 750 + 1500 = 2250 and the front edge falls on the
        // margin.
        PicturePage(t.VO + t.HKAZMin + 1500);
        md::DrawTrailer(drawing, t, t.VO, false);
    }
    // The picture's road lies at two thirds of the page height, here 15000 / 3 * 2 = 10000.
    double roadOfPicture(const Trailer& t) const { return std::round((t.VO + t.HKAZMin + 1500) / 3.0 * 2); }
};

TEST_F(SemiTrailerTest, FlatTrailerPictureWorkedExample) {
    Trailer t;
    fill(t, 9);
    t.RearAxes.Add(9000, "");
    picture(t);
    const double K = 750 + 1500;
    const double R = roadOfPicture(t);
    // The drawer moves the static road level to the picture's road while it works and must put
    // 9500 back, or the next calculation view would be drawn at the wrong height.
    EXPECT_EQ(Layout::RoadLevelY, 9500);
    EXPECT_EQ(t.LoadLevel, R - 1350);
    // With K 2250 and R 10000 the deck runs at height 8650 from x 14250 back to 750.
    const auto* deck = polygonWith({K + 12000, R - 1350}, 255);
    ASSERT_NE(deck, nullptr);
    EXPECT_EQ(deck->points[1], QPointF(K - 1500, R - 1350));
    for (const char* text : {"12,000", "1,500", "9,000", "6,000 - 12,000", "7,200 - 24,000"})
        EXPECT_TRUE(hasText(text)) << text;
    // The label spans the single axle plus half a tyre of 500 on both sides, from K + 8500 to K +
    // 9500.
    const auto* label = lineFrom({K + 8500, R + 750 - 90});
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->points[2], QPointF(K + 9500, R + 750));
    EXPECT_EQ(bounds(t.RearAxes.Item(1).ObjectNr).bottom, R);
    EXPECT_EQ(object(t.ObjectNr).name, "Trailer");
    EXPECT_EQ(t.ObjectEnd, 0);
}

TEST_F(SemiTrailerTest, TelescopingTextsInThePicture) {
    // The length grows by 2000, so the axle distance becomes 9,000 - 11,000, while the gap of
    // 1,310 between the axles stays. Extending puts 500 more on the rear axles, and the fifth
    // wheel's empty load drops from 6,000 to 5,500.
    for (float type : {9.0f, 10.0f, 11.0f}) {
        Trailer t;
        fill(t, type);
        t.HKAZMax = 14000;
        t.Bed = 4000;
        t.RearAxes.Add(9000, "");
        t.RearAxes.Add(10310, "");
        picture(t);
        EXPECT_TRUE(hasText("6,000 / 5,500 - 12,000")) << type;
        EXPECT_TRUE(hasText("12,000 - 14,000")) << type;
        EXPECT_TRUE(hasText("9,000 - 11,000")) << type;
        EXPECT_TRUE(hasText("1,310")) << type;
        EXPECT_TRUE(hasText("7,200 / 7,700 - 24,000")) << type;
        // Even a telescoping trailer is drawn as one piece in the picture; the split belongs to
        // the calculation view.
        EXPECT_EQ(t.ObjectEnd, 0);
        EXPECT_EQ(t.ExtendObject, 0);
    }
    // Each picture clears the page, so only type 11, the last of the loop, is left to search.
    EXPECT_TRUE(hasText("4,000 - 6,000"));  // the low-loader's bed
}

// The two views judge the lengths differently: the calculation view splits a trailer only when the
// maximum is the larger, while the picture writes a pair here although the maximum is the smaller.
TEST_F(SemiTrailerTest, ShorterMaximumStillShowsPairs) {
    Trailer t;
    fill(t, 9);
    t.HKAZMax = 11000;
    t.RearAxes.Add(9000, "");
    md::DrawFlatTrailer(drawing, t, 3000, true);
    EXPECT_EQ(t.ObjectEnd, 0);  // whole, not split
    picture(t);
    EXPECT_TRUE(hasText("12,000 - 11,000"));
}

TEST_F(SemiTrailerTest, NoRearAxles) {
    // Without rear axles the label collapses onto the kingpin and is only one tyre wide, so the
    // margin shows half the tyre size: 500 for type 9 and 400 for type 10.
    for (auto [type, margin] : {std::pair{9.0f, 500.0}, std::pair{10.0f, 400.0}}) {
        Trailer t;
        fill(t, type);
        picture(t);
        const double K = 750 + 1500;
        EXPECT_NE(lineFrom({K - margin, roadOfPicture(t) + 750 - 90}), nullptr) << type;
        EXPECT_EQ(textObject("7,200 - 24,000")->points.front().x(), K);
    }
}

TEST_F(SemiTrailerTest, SplitAndTelescopedInTheCalculationView) {
    // At 0 the extending piece exists but has no width; at 600 it spans that length and everything
    // behind it moves along.
    for (std::int32_t extended : {0, 600}) {
        drawing.Clear();
        Trailer t;
        fill(t, 9);
        t.HKAZMax = 14000;
        t.Extended = extended;
        t.RearAxes.Add(9000, "");
        t.RearAxes.Add(10310, "");
        md::DrawFlatTrailer(drawing, t, 3000, true);
        const double K = 750 + 3000;
        // The maximum of 14000 is above the minimum of 12000, so the trailer is split in two
        // groups, and ObjectEnd holds the number of the rear one.
        ASSERT_GT(t.ObjectEnd, 0);
        EXPECT_EQ(object(t.ObjectNr).name, "Front of Trailer");
        EXPECT_EQ(object(t.ObjectEnd).name, "Rear of Trailer");
        EXPECT_EQ(object(t.ExtendObject).attributes,
                  (std::vector<std::pair<QString, QString>>{{"Vehicle", "Extendor"}}));
        EXPECT_EQ(bounds(t.ExtendObject).left, K + 1800);
        EXPECT_EQ(bounds(t.ExtendObject).right, K + 1800 + extended);
        // With 600 the first rear wheel starts at 3750 + 9000 - 500 + 600 = 12850.
        EXPECT_EQ(bounds(t.RearAxes.Item(1).ObjectNr).left, K + 9000 - 500 + extended);
        // Two steps up from the bracket's text: first the bracket group, then the rear group. The
        // bracket has to be in there to move with its axles.
        EXPECT_EQ(object(t.RearAxes.ObjectNr).parent->parent->number, t.ObjectEnd);
        // The calculation view starts with the empty load alone, not the range of the picture.
        EXPECT_EQ(textOf(t.RearAxes.ObjectNr), "7,200");
        // The type-9 marker lies in the front group.
        EXPECT_EQ(textObject("LP")->parent->number, t.ObjectNr);
        EXPECT_TRUE(noGroupOpen());
    }
}

TEST_F(SemiTrailerTest, CompensatingGooseneckTexts) {
    Trailer t;
    // Type 26 carries front axles as well, so the 500 that moves to the rear is taken from both
    // the kingpin and the front axles.
    fill(t, 26);
    t.HKAZMax = 16000;
    t.FrontAxLoadEmpty = 2000;
    t.FrontAxLoadLoaded = 10000;
    t.FifthWheelLoadEmpty = 5000;
    t.FifthWheelLoadLoaded = 15000;
    t.FrontAxes.Add(7000, "");
    t.RearAxes.Add(9000, "");
    t.RearAxes.Add(10310, "");
    picture(t);
    // The length grows by 4000, so the front axle goes from 7,000 to 11,000. The rear axles move
    // just as far, which leaves the gap of 9000 - 7000 = 2,000 a single value.
    EXPECT_TRUE(hasText("7,000 - 11,000"));
    EXPECT_TRUE(hasText("2,000"));
    EXPECT_FALSE(hasText("2,000 - 6,000"));
    // ΔE 500, kingpin share 10000 / 18000.
    EXPECT_TRUE(hasText("5,000 / 4,722 - 15,000"));
    EXPECT_TRUE(hasText("2,000 / 1,778 - 10,000"));

    Trailer fixed;
    fill(fixed, 26);
    fixed.FrontAxes.Add(7000, "");
    fixed.RearAxes.Add(9000, "");
    fixed.FrontAxLoadEmpty = 2000;
    fixed.FrontAxLoadLoaded = 10000;
    picture(fixed);
    // This type writes its length as a pair even if both values are equal, but its loads then have
    // no extended value between the slashes.
    EXPECT_TRUE(hasText("12,000 - 12,000"));
    EXPECT_TRUE(hasText("6,000 - 12,000"));
    EXPECT_TRUE(hasText("2,000 - 10,000"));
}

TEST_F(SemiTrailerTest, CompensatingGooseneckSplitCarriesFrontAxlesInTheRearGroup) {
    Trailer t;
    fill(t, 26);
    t.HKAZMax = 16000;
    t.Extended = 600;
    t.FrontAxLoadEmpty = 2000;
    t.FrontAxLoadLoaded = 10000;
    t.FrontAxes.Add(7000, "");
    t.RearAxes.Add(9000, "");
    md::DrawCompensatingGooseneckTrailer(drawing, t, 0, true);
    const double K = 750;
    // The extending piece starts behind the neck, at 750 + 3000 + 1000 = 4750.
    EXPECT_EQ(bounds(t.ExtendObject).left, K + 3000 + 1000);
    // The front axles sit behind the extending piece, so they belong to the rear group and move
    // with it: their left edge is at 750 + 7000 - 400 + 600 = 7950.
    EXPECT_EQ(object(t.FrontAxes.Item(1).ObjectNr).parent->number, t.ObjectEnd);
    EXPECT_EQ(bounds(t.FrontAxes.Item(1).ObjectNr).left, K + 7000 - 400 + 600);
    EXPECT_EQ(textOf(t.FrontAxes.ObjectNr), "2,000");
    EXPECT_EQ(t.LoadLevel, 9500 - 900);
}

TEST_F(SemiTrailerTest, InterdollyWithAndWithoutBed) {
    const double K = 750 + 2000;
    const double R = 9500;
    {
        Trailer t;
        fill(t, 13);
        t.VAS = 2500;
        t.FrontAxes.Add(4000, "");
        t.RearAxes.Add(11000, "");
        // Without a bed the load point comes at the end of the neck, 3000 behind the kingpin, and
        // the deck line runs from just before it to the rear at K + 12000.
        md::DrawInterdollyTrailer(drawing, t, 2000, true);
        EXPECT_EQ(t.LoadLevel, R - 900);
        EXPECT_NEAR(textObject("LP")->points.front().x(), K + 3000, 1);
        EXPECT_NE(lineFrom({K + 3000 - 20, R - 555}), nullptr);
        EXPECT_EQ(lineFrom({K + 3000 - 20, R - 555})->points.back(), QPointF(K + 12000, R - 555));
        // The front load was not set, and this drawer leaves the bracket's text empty in that
        // case; the jeep dolly writes "0".
        EXPECT_EQ(textOf(t.FrontAxes.ObjectNr), "");  // empty front load
        // Dimension texts belong to the picture and are absent from the calculation view.
        EXPECT_FALSE(hasText("4,000"));
    }
    drawing.Clear();
    {
        Trailer t;
        fill(t, 13);
        t.VAS = 2500;
        t.HKAZMax = 14000;
        t.FrontAxes.Add(4000, "");
        t.RearAxes.Add(11000, "");
        md::DrawInterdollyTrailer(drawing, t, 2000, true);
        const mdraw::Box extensor = bounds(t.ExtendObject);
        // The piece starts at the neck plus VAS, 3000 + 2500 = 5500 behind the kingpin.
        EXPECT_EQ(extensor.left, K + 5500);
        EXPECT_EQ(extensor.top, R - 870);
        EXPECT_EQ(extensor.bottom, R - 770);
        // The front axle at 4000 is ahead of the extending piece, so it stays in the front group,
        // unlike that of type 26.
        EXPECT_EQ(object(t.FrontAxes.Item(1).ObjectNr).parent->number, t.ObjectNr);
    }
    drawing.Clear();
    {
        Trailer t;
        fill(t, 13);
        t.VAS = 2500;
        t.Bed = 3000;
        t.FrontAxLoadEmpty = 3000;
        t.FrontAxes.Add(4000, "");
        t.RearAxes.Add(11000, "");
        md::DrawInterdollyTrailer(drawing, t, 2000, true);
        // A bed changes the load level from 900 to 550 above the road and moves the load point to
        // K + 5500. The bed's far corner is then 3000 further back.
        EXPECT_EQ(t.LoadLevel, R - 550);
        EXPECT_NEAR(textObject("LP")->points.front().x(), K + 5500, 1);
        const auto* body = polygonWith({K + 5500 + 3000, R - 550}, 255);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(textOf(t.FrontAxes.ObjectNr), "3,000");
    }
}

// The kingpin's place on the dolly follows from the load capacities. The front axles can take
// 24000 - 4000 = 20000 and the fifth wheel 13000 - 3000 = 10000, so the kingpin lies at 20000 /
// 30000 of the 1500 to the front axle, which is 1000.
TEST_F(SemiTrailerTest, JeepDollyPlacesTheKingpinOnTheDolly) {
    Trailer t;
    fill(t, 12);
    t.Bed = 4000;
    t.FrontAxLoadEmpty = 4000;
    t.FrontAxLoadLoaded = 24000;
    t.FifthWheelLoadEmpty = 3000;
    t.FifthWheelLoadLoaded = 13000;
    t.FrontAxes.Add(1500, "");
    t.RearAxes.Add(10000, "");
    md::DrawJeepdollyTrailer(drawing, t, 0, true);
    const double K = 750;
    const double R = 9500;
    // The kingpin's outline is centred on K + 1000: its upper corner is 50 before that, and its
    // lower corners are 100 to either side.
    const auto* kingpin = polygonWith({K + 950, R - 1430}, 0);
    ASSERT_NE(kingpin, nullptr);
    EXPECT_EQ(kingpin->points[2], QPointF(K + 1100, R - 1330));
    EXPECT_EQ(kingpin->points[3], QPointF(K + 900, R - 1330));
    EXPECT_NE(polygonWith({K + 500, R - 1700}, 255), nullptr);
    const auto* dolly = polygonWith({K + 2167, R - 750}, 0xFF0000);
    ASSERT_NE(dolly, nullptr);
    EXPECT_EQ(bounds(t.FrontAxes.Item(1).ObjectNr).right - bounds(t.FrontAxes.Item(1).ObjectNr).left, 1000);
    EXPECT_EQ(textOf(t.FrontAxes.ObjectNr), "4,000");

    drawing.Clear();
    t.FrontAxLoadEmpty = 0;
    md::DrawJeepdollyTrailer(drawing, t, 0, true);
    // The same trailer with an empty front load of 0 still gets a text, "0".
    EXPECT_EQ(textOf(t.FrontAxes.ObjectNr), "0");
}

TEST_F(SemiTrailerTest, JeepDollyFailuresAreReportedAndCloseTheGroup) {
    Trailer t;
    fill(t, 12);
    t.RearAxes.Add(10000, "");
    // There is no front axle to place the dolly by. The failure does not leave the drawer as an
    // exception; it ends in a message box whose prompt closes with the error number.
    md::DrawJeepdollyTrailer(drawing, t, 0, true);
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().front().prompt.endsWith(" [9]"));
    EXPECT_TRUE(noGroupOpen());

    // Loads no editor accepts (the front group laden far below empty) put
    // the kingpin out of reach: that fails after the dolly outline.
    Trailer z;
    fill(z, 12);
    z.FrontAxes.Add(1500, "");
    z.RearAxes.Add(10000, "");
    // The fifth wheel's capacity is 9999999 and that of the front axles 0 - 9999998, which adds up
    // to 1. The kingpin would then lie at -9999998 * 1500, far below what 32 bits hold.
    z.FifthWheelLoadEmpty = 0;
    z.FifthWheelLoadLoaded = 9999999;
    z.FrontAxLoadEmpty = 9999998;
    md::DrawJeepdollyTrailer(drawing, z, 0, true);
    // The recorded boxes add up over the test, so the second failure makes two.
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 2u);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().back().prompt.endsWith(" [6]"));
    // What was drawn before the failure stays in the drawing.
    EXPECT_NE(polygonWith({750 + 2167, 9500 - 750}, 0xFF0000), nullptr);
    EXPECT_TRUE(noGroupOpen());
}

// Laden loads equal to the empty ones leave nothing to share the front
// support by: the kingpin is drawn halfway to the dolly's axles.
TEST_F(SemiTrailerTest, AJeepDollyWithoutCapacityDrawsItsKingpinHalfway) {
    Trailer t;
    fill(t, 12);
    t.FrontAxes.Add(1500, "");
    t.RearAxes.Add(10000, "");
    // Neither support has capacity left, so their sum is 0 and cannot be divided by. Half of 1500
    // is 750, and the outline's corner is 50 before it.
    t.FifthWheelLoadLoaded = t.FifthWheelLoadEmpty;
    md::DrawJeepdollyTrailer(drawing, t, 0, true);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    EXPECT_NE(polygonWith({750 + 750 - 50, 9500 - 1430}, 0), nullptr);
    EXPECT_TRUE(noGroupOpen());
}

TEST_F(SemiTrailerTest, PictureDispatcherRestoresTheRoad) {
    Trailer t;
    // A type the dispatcher does not know gives an empty drawing, and the road level must still be
    // back at 9500.
    fill(t, 5);
    picture(t);
    EXPECT_TRUE(drawing.Root().children.empty());
    EXPECT_EQ(Layout::RoadLevelY, 9500);
    for (float type : {9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 26.0f}) {
        Trailer each;
        fill(each, type);
        each.Bed = 3000;
        each.VAS = 2000;
        each.FrontAxLoadEmpty = 3000;
        each.FrontAxLoadLoaded = 12000;
        if (type >= 12)
            each.FrontAxes.Add(1500, "");
        each.RearAxes.Add(10000, "");
        picture(each);
        EXPECT_EQ(bounds(each.RearAxes.Item(1).ObjectNr).bottom, roadOfPicture(each)) << type;
        EXPECT_EQ(Layout::RoadLevelY, 9500);
        // A drawer catches its own failures, so without this check one that stopped part-way could
        // go unnoticed.
        EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty()) << type;
    }
}

// ---- lifting and lowering ----

class AxleLiftTest : public SemiTrailerTest {
protected:
    // Builds a tractor with a flat trailer on three axles. The base set-up has to run first, as it
    // provides the page and the layout. The tractor's VZHK of 3000 puts the trailer's kingpin at
    // 750 + 3000 = 3750.
    void SetUp() override {
        SemiTrailerTest::SetUp();
        combination.FrontTruck.VehicleType = 1;
        combination.FrontTruck.VO = 1400;
        combination.FrontTruck.VZHK = 3000;
        combination.FrontTruck.FrontAxes.Add(0, "");
        combination.FrontTruck.RearAxes.Add(3600, "");
        fill(combination.RearTrailer, 9);
        for (std::int32_t d : {7000, 8310, 9620})
            combination.RearTrailer.RearAxes.Add(d, "");
    }
    // Child 0 of a bracket group is the left leg and child 2 the right one. The set's number is
    // read at every call because each toggle draws a new bracket.
    double legX(const Axes& axes, int leg) const {
        return object(axes.ObjectNr).parent->children[static_cast<std::size_t>(leg)]->points.front().x();
    }
    // Counts the brackets in the whole drawing, so that an old one left behind by a toggle shows
    // up.
    int bracketGroups() const {
        int n = 0;
        for (const auto* o : all())
            n += o->name == "Textgroep" ? 1 : 0;
        return n;
    }
    Combination combination;
};

TEST_F(AxleLiftTest, ToggleTwiceRestores) {
    Trailer& t = combination.RearTrailer;
    md::DrawTruckCombination(drawing, combination, 0);
    const double K = 750 + 3000;
    // Selects an object outside the trailer, to see below that a toggle restores the selection.
    drawing.CurrentObject(combination.FrontTruck.ObjectNr);
    const int groups = bracketGroups();

    md::ToggleTrailerAxleLift(drawing, combination, "Rear", 3);
    EXPECT_TRUE(t.RearAxes.Item(3).Lifted);
    EXPECT_EQ(bounds(t.RearAxes.Item(3).ObjectNr).bottom, 9400);
    // Axle 3 no longer carries, so the bracket ends behind axle 2 at 3750 + 8310 + 500 = 12560.
    EXPECT_EQ(legX(t.RearAxes, 2), K + 8310 + 500);
    EXPECT_EQ(object(t.RearAxes.ObjectNr).parent->parent->number, t.ObjectNr);
    // The redrawn bracket has no load text; the toggle itself does not fill one in.
    EXPECT_EQ(textOf(t.RearAxes.ObjectNr), "");
    EXPECT_EQ(bracketGroups(), groups);
    EXPECT_EQ(drawing.CurrentObject(), combination.FrontTruck.ObjectNr);

    // The same call lowers the axle again, and the bracket regains its full width from 10250 to
    // 13870.
    md::ToggleTrailerAxleLift(drawing, combination, "Rear", 3);
    EXPECT_FALSE(t.RearAxes.Item(3).Lifted);
    EXPECT_EQ(bounds(t.RearAxes.Item(3).ObjectNr).bottom, 9500);
    EXPECT_EQ(legX(t.RearAxes, 0), K + 7000 - 500);
    EXPECT_EQ(legX(t.RearAxes, 2), K + 9620 + 500);
    EXPECT_EQ(bracketGroups(), groups);
    EXPECT_TRUE(noGroupOpen());

    // Only "Front" names the front set.
    md::ToggleTrailerAxleLift(drawing, combination, "front", 1);
    // The lower-case name does not match, so axle 1 of the rear set was lifted and the left leg
    // moved to 3750 + 8310 - 500 = 11560.
    EXPECT_TRUE(t.RearAxes.Item(1).Lifted);
    EXPECT_EQ(legX(t.RearAxes, 0), K + 8310 - 500);
}

TEST_F(AxleLiftTest, TelescopedTrailerWorksInItsRearGroup) {
    Trailer& t = combination.RearTrailer;
    t.HKAZMax = 14000;
    t.Extended = 600;
    md::DrawTruckCombination(drawing, combination, 0);
    const double K = 750 + 3000;
    md::ToggleTrailerAxleLift(drawing, combination, "Rear", 1);
    EXPECT_EQ(bounds(t.RearAxes.Item(1).ObjectNr).bottom, 9400);
    // The redrawn bracket must include the 600 of extension: 3750 + 600 + 8310 - 500 = 12160. It
    // also has to land in the rear group, where the wheels are.
    EXPECT_EQ(legX(t.RearAxes, 0), K + 600 + 8310 - 500);
    EXPECT_EQ(object(t.RearAxes.ObjectNr).parent->parent->number, t.ObjectEnd);
    EXPECT_TRUE(noGroupOpen());
}

TEST_F(AxleLiftTest, GooseneckFrontSetMovesWithTheExtension) {
    Trailer& t = combination.RearTrailer;
    t.RearAxes.Remove(3);
    fill(t, 26);
    // Set after the call to fill, which would put the maximum back to 12000.
    t.HKAZMax = 14000;
    t.Extended = 600;
    t.FrontAxLoadEmpty = 2000;
    t.FrontAxLoadLoaded = 10000;
    t.FrontAxes.Add(5000, "");
    t.FrontAxes.Add(6310, "");
    md::DrawTruckCombination(drawing, combination, 0);
    const double K = 750 + 3000;
    md::ToggleTrailerAxleLift(drawing, combination, "Front", 1);
    // On this type the front set lies behind the extending piece, so it gets the 600 too: 3750 +
    // 600 + 6310 - 400 = 10260.
    EXPECT_EQ(legX(t.FrontAxes, 0), K + 600 + 6310 - 400);
    md::ToggleTrailerAxleLift(drawing, combination, "Front", 2);
    // Both front axles are now up, so the no-axle mark is drawn one unit before the set's origin,
    // which itself has moved by the extension.
    EXPECT_EQ(object(t.FrontAxes.ObjectNr).parent->children[0]->points.front(), QPointF(K + 600 - 1, 9500));
    EXPECT_EQ(bounds(t.FrontAxes.ObjectNr).top, 9500 + 1050);
    EXPECT_TRUE(noGroupOpen());
}

// Kingpin distance and extension together are 33000, more than the 32767 a 16-bit value can hold.
// The right leg must still come out at 42560 without an error box.
TEST_F(AxleLiftTest, OffsetsBeyondSixteenBits) {
    Trailer& t = combination.RearTrailer;
    combination.FrontTruck.VZHK = 31000;
    t.HKAZMax = 14000;
    t.Extended = 2000;
    md::DrawTruckCombination(drawing, combination, 0);
    md::ToggleTrailerAxleLift(drawing, combination, "Rear", 3);
    EXPECT_EQ(legX(t.RearAxes, 2), 750 + 31000 + 2000 + 8310 + 500);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
}

TEST_F(AxleLiftTest, DrawbarTrailerToggle) {
    DrawbarTrailer d;
    d.VehicleType = 15;
    d.HKAV = 3000;
    d.VO = 1000;
    d.HKAZMin = 9000;
    d.HKAZMax = 11000;
    d.Extended = 1500;
    d.Neck = 2000;
    d.FrontAxes.Add(0, "");
    d.FrontAxes.Add(1310, "");
    d.RearAxes.Add(5000, "");
    d.RearAxes.Add(6310, "");
    md::DrawDrawbarTrailer(drawing, d, 0, true);
    md::ToggleDrawbarTrailerAxleLift(drawing, d, "Rear", 2);
    // Distances count from 750 + HKAV = 3750. Rear axle 2 is lifted, so the bracket ends behind
    // axle 1 at 3750 + 1500 + 5000 + 400 = 10650.
    EXPECT_EQ(legX(d.RearAxes, 2), 750 + 3000 + 1500 + 5000 + 400);
    EXPECT_EQ(object(d.RearAxes.ObjectNr).parent->parent->number, d.ObjectEnd);
    md::ToggleDrawbarTrailerAxleLift(drawing, d, "Front", 1);
    // The front set stays in place when this trailer extends, so the 1500 is not added: 3750 +
    // 1310 - 400 = 4660.
    EXPECT_EQ(legX(d.FrontAxes, 0), 750 + 3000 + 1310 - 400);
    EXPECT_EQ(bounds(d.FrontAxes.Item(1).ObjectNr).bottom, 9400);

    // The set has two axles. A wrong axle number reaches the caller as an exception, where a
    // failing drawer shows a box instead, and no group may be left open on the way out.
    EXPECT_THROW(md::ToggleDrawbarTrailerAxleLift(drawing, d, "Front", 3), rt::Error);
    EXPECT_TRUE(noGroupOpen());
}

}  // namespace
