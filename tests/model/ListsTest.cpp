/*
 * Checks the lists that hold axles, loads and load shares, and the starting state of the vehicle
 * classes that contain them. Items are numbered from 1, may also be found by key, and stay at a
 * fixed address while others come and go, though their numbers shift when an earlier item is
 * removed. A placed load and its shares sit in separate lists and are matched by number, so
 * removing a load means removing the same number from each share list.
 */
#include "ModelTestSupport.h"
#include "model/Axes.h"
#include "model/Combination.h"
#include "model/DrawbarTrailer.h"
#include "model/LoadMasses.h"
#include "model/Lorry.h"
#include "model/VehicleLoads.h"

#include <gtest/gtest.h>

#include <vector>

namespace {


TEST(KeyedLists, ItemsKeepTheOrderOfAddingAndMoveUpOnRemove) {
    LoadMasses shares;
    EXPECT_EQ(shares.Count(), 0);
    shares.Add(10, "");
    shares.Add(20);
    shares.Add(30, "");
    ASSERT_EQ(shares.Count(), 3);
    EXPECT_EQ(shares.Item(1).ExtraMass, 10);
    EXPECT_EQ(shares.Item(2).ExtraMass, 20);
    EXPECT_EQ(shares.Item(3).ExtraMass, 30);

    // The items behind a removed one move up, 20 from number 2 to number 1, so a number kept from
    // before a Remove may point to another item.
    shares.Remove(1);
    ASSERT_EQ(shares.Count(), 2);
    EXPECT_EQ(shares.Item(1).ExtraMass, 20);

    std::vector<std::int32_t> seen;
    // Iteration has to visit items in the same order as their numbers.
    for (const LoadMass& share : shares)
        seen.push_back(share.ExtraMass);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{20, 30}));
}

TEST(KeyedLists, KeysAddressItemsAndBadAddressesFail) {
    Axes axes;
    Ax& first = axes.Add(100, "A");
    axes.Add(200, "");
    // Comparing addresses shows that Add and Item both hand out the stored axle itself, not a
    // copy.
    EXPECT_EQ(&axes.Item("A"), &first);
    // A refused key must leave the list as it was, hence the count of 2 below.
    EXPECT_EQ(errorOf([&] { axes.Add(300, "A"); }), rt::kDuplicateKey);
    EXPECT_EQ(axes.Count(), 2);

    // Valid numbers run from 1 to Count. A number outside that range and an unknown key raise
    // different errors.
    EXPECT_EQ(errorOf([&] { axes.Item(0); }), rt::kSubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { axes.Item(3); }), rt::kSubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { axes.Remove(3); }), rt::kSubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { axes.Item("B"); }), rt::kInvalidCall);
    EXPECT_EQ(errorOf([&] { axes.Item(""); }), rt::kInvalidCall);

    axes.Remove("A");
    EXPECT_EQ(axes.Count(), 1);
    EXPECT_EQ(axes.Item(1).Distance, 200);
    // The key is free again.
    axes.Add(300, "A");
    EXPECT_EQ(axes.Item("A").Distance, 300);
}

TEST(KeyedLists, ItemsStayInPlaceWhileOthersComeAndGo) {
    LoadMasses shares;
    LoadMass& kept = shares.Add(7);
    // A hundred additions would force contiguous storage to reallocate, which would leave the
    // reference in kept dangling.
    for (int i = 0; i < 100; ++i)
        shares.Add(i);
    // Number 2 is the first share added by the loop, so kept remains number 1.
    shares.Remove(2);
    kept.ExtraMass = 8;
    EXPECT_EQ(shares.Item(1).ExtraMass, 8);
}

TEST(KeyedLists, CopiesAreDeep) {
    Lorry a;
    a.FrontAxes.Add(0);
    // Copying a lorry must duplicate its axles; if the two shared them, the change to b would show
    // up in a.
    Lorry b = a;
    b.FrontAxes.Item(1).Distance = 500;
    EXPECT_EQ(a.FrontAxes.Item(1).Distance, 0);
}

TEST(Axes, AddCreatesALoweredAxleWithoutDrawingObject) {
    Axes axes;
    const Ax& axle = axes.Add(4200, "");
    EXPECT_EQ(axle.Distance, 4200);
    EXPECT_FALSE(axle.Lifted);
    EXPECT_EQ(axle.ObjectNr, 0);
    // The loaders' three-argument form.
    const Ax& loaded = axes.Add(0, 0, "");
    EXPECT_EQ(loaded.Distance, 0);
    EXPECT_EQ(axes.Count(), 2);
}

TEST(VehicleLoads, AddStoresItsArguments) {
    VehicleLoads loads;
    // The order is image number, width, height, weight, middle, X, Y, object number, key. The
    // nonzero values all differ, so two of them swapped would be noticed.
    const VehicleLoad& load = loads.Add(0, 2400, 0, 1500, 1200, 3750, 8000, 17, "");
    EXPECT_EQ(load.ImageFileNr, 0);  // a free block
    EXPECT_EQ(load.LoadWidth, 2400);
    EXPECT_EQ(load.LoadHeight, 0.0);  // no given height
    EXPECT_EQ(load.LoadWeight, 1500);
    EXPECT_EQ(load.LoadMiddle, 1200);
    EXPECT_EQ(load.Xpos, 3750);
    EXPECT_EQ(load.Ypos, 8000);
    EXPECT_EQ(load.ObjectNr, 17);
    // These last three fields have no argument in Add and must start out empty.
    EXPECT_EQ(load.FirstLegendaRow, 0);
    EXPECT_TRUE(load.sImageFile.empty());
    EXPECT_FALSE(load.Mirrored);

    // The largest image number that fits in signed 16 bits is still accepted.
    EXPECT_EQ(loads.Add(32767, 1, 1, 1, 1, 1, 1, 1).ImageFileNr, 32767);
}

TEST(VehicleLoads, ImageNumberOutsideSixteenBitsOverflowsAndAddsNothing) {
    VehicleLoads loads;
    // One step past either end of -32768 to 32767 must raise an error instead of wrapping, and no
    // half-made load may remain in the list.
    EXPECT_EQ(errorOf([&] { loads.Add(32768, 1, 1, 1, 1, 1, 1, 1, ""); }), rt::kOverflow);
    EXPECT_EQ(errorOf([&] { loads.Add(-32769, 1, 1, 1, 1, 1, 1, 1, ""); }), rt::kOverflow);
    EXPECT_EQ(loads.Count(), 0);
}

TEST(VehicleLoads, DeletingALoadWithItsSharesKeepsThePairing) {
    VehicleLoads placed;
    Combination combination;
    Trailer& trailer = combination.RearTrailer;
    // Weights and shares are multiples of i, so a value tells which load it was added for.
    for (std::int32_t i = 1; i <= 3; ++i) {
        placed.Add(i, 1000, 1000, 100 * i, 500, 0, 0, 0);
        trailer.FrontLoadMass.Add(0);
        trailer.RearLoadMass.Add(10 * i);
        trailer.FifthWheelLoadMass.Add(20 * i);
    }
    // The same number goes from all four lists. What was load 3 is then number 2 everywhere:
    // weight 300, shares 30 and 60. Leaving out one list would pair load 3 with the share of load
    // 2.
    placed.Remove(2);
    trailer.FrontLoadMass.Remove(2);
    trailer.RearLoadMass.Remove(2);
    trailer.FifthWheelLoadMass.Remove(2);
    EXPECT_EQ(placed.Item(2).LoadWeight, 300);
    EXPECT_EQ(trailer.RearLoadMass.Item(2).ExtraMass, 30);
    EXPECT_EQ(trailer.FifthWheelLoadMass.Item(2).ExtraMass, 60);
    EXPECT_EQ(trailer.FrontLoadMass.Count(), 2);
}

TEST(VehicleClasses, NewObjectsStartEmpty) {
    const Truck truck;
    // Recalculate starts set while the calculated fields are 0, so a new truck's zeros come marked
    // as due for calculation.
    EXPECT_TRUE(truck.Recalculate);
    EXPECT_EQ(truck.CalcWB, 0);
    EXPECT_EQ(truck.CalcVO, 0);
    EXPECT_EQ(truck.CalcKD_B1, 0);
    EXPECT_EQ(truck.CalcKD_B2, 0);
    EXPECT_EQ(truck.AddFrontLoad, 0);

    const Combination combination;
    EXPECT_TRUE(combination.FrontTruck.Recalculate);
    EXPECT_EQ(combination.FrontTruck.FrontAxes.Count(), 0);
    EXPECT_EQ(combination.RearTrailer.RearAxes.Count(), 0);
    EXPECT_EQ(combination.RearTrailer.FifthWheelLoadMass.Count(), 0);

    const DrawbarTrailer drawbar;
    EXPECT_EQ(drawbar.Extended, 0);
    EXPECT_EQ(drawbar.AddRearLoad, 0);

    Lorry lorry;
    lorry.VehicleType = 20;
    EXPECT_EQ(lorry.VehicleType, 20);
}

}  // namespace
