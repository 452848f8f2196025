/*
 * Runs Validate over a table of vehicle inputs and compares the first failure it reports: the
 * editor tab, the title and text ids, and the field to focus. Each row starts from a fresh Input
 * that valid() builds for its type and the row's own function alters, so rows do not affect each
 * other. A row must get past the checks that come before the one it expects, which is why some
 * change several values. A second test looks only at which fields Input::ForType marks as shown.
 */
#include "vehicles/VehicleInputChecks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace VehicleInputChecks;

// A valid vehicle of each type group, as the editor shows its fields; each
// case below changes one or two values of it.
Input valid(int type) {
    const bool semi = (type >= 9 && type <= 13) || type == 26;
    const bool standard = type >= 9 && type <= 11;
    // With two rear axles this makes two, three or four axles in all. A semi-trailer uses one
    // distance per axle, the others one fewer, so type 9 uses two of the distances set below,
    // types 12 and 1 three.
    const int nf = standard ? 0 : (type == 12 || type == 13 || type == 26) ? 1 : 2;
    const int nr = 2;
    Input in = Input::ForType(type, nf, nr);
    in.name = "Vehicle";
    in.code = "C1";
    // Front and rear axle counts, front empty and laden, rear empty, the load that telescoping
    // needs, rear laden.
    in.axLoads = {nf, nr, 3000, 7000, 4000, 4500, 18000};
    in.pinLoads = {3000, 12000};
    // VO, VZHK, HKAZ min, HKAZ max, NEK, KUIL, VAS, HKVA, VZBAK, BAK
    in.measures = {1400, 3000, 13000, 13000, 3000, 3000, 1500, 1500, 1500, 8000};
    if (semi) {
        // Wheel positions: front axle under the neck, rear axles behind the well.
        in.distances = {3000, 6000, 1310, 1310};
        // Both axles are rear ones, at 7000 and 7000 + 1310 = 8310 from the kingpin, well before
        // HKAZ min at 13000.
        if (standard)
            in.distances = {7000, 1310, 1310};
    } else {
        in.distances = {1350, 3600, 1350};
        if (type >= 14 && type <= 16)
            in.distances = {1000, 4500, 1310};
    }
    return in;
}

// `change` is a plain function pointer, so its lambdas cannot capture. With tab -1 the title, text
// and focus are not compared. An empty focus on a failing row demands that the failure names no
// field, as when both axle counts are hidden.
struct Case {
    const char* what;
    int type;
    void (*change)(Input&);
    int tab;   // -1: passes
    int title;
    int text;
    std::optional<FieldRef> focus;
};

const FieldRef kAx[7] = {{FieldKind::AxLoad, 0}, {FieldKind::AxLoad, 1}, {FieldKind::AxLoad, 2}, {FieldKind::AxLoad, 3},
                         {FieldKind::AxLoad, 4}, {FieldKind::AxLoad, 5}, {FieldKind::AxLoad, 6}};
FieldRef m(int i) { return {FieldKind::Measure, i}; }
// Axle distances are named from a1 but stored from 0, so a(2) is distances[1].
FieldRef a(int k) { return {FieldKind::AxDistance, k - 1}; }

// Rows at a limit show on which side it falls. HKAZ min equal to the deck length is refused: for
// type 13 that is NEK + KUIL + VAS = 3000 + 3000 + 1500 = 7500, for type 15 HKVA + NEK = 1500 +
// 3000 = 4500. HKAZ max is lowered along with it, or the vehicle would also telescope. The last
// axle exactly at HKAZ min is refused too: 7000 + 1310 = 8310 for type 9, and 1500 + 1000 + 4500 +
// 1310 = 8310 for type 14.
const Case kCases[] = {
    {"tractor valid", 1, [](Input&) {}, -1, 0, 0, {}},
    {"lorry valid", 17, [](Input&) {}, -1, 0, 0, {}},
    {"flat semi-trailer valid", 9, [](Input&) {}, -1, 0, 0, {}},
    {"low-loader valid", 11, [](Input& in) { in.distances[0] = 7000; }, -1, 0, 0, {}},
    {"jeep dolly valid", 12, [](Input&) {}, -1, 0, 0, {}},
    {"drawbar trailer valid", 14, [](Input&) {}, -1, 0, 0, {}},
    {"blank name", 1, [](Input& in) { in.name = "   "; }, 0, 8002, 8003, FieldRef{FieldKind::General, 0}},
    {"blank code", 9, [](Input& in) { in.code = " "; }, 0, 8037, 8038, FieldRef{FieldKind::General, 1}},
    {"code of another vehicle", 9, [](Input& in) { in.code = " TAKEN "; }, 0, 8047, 8048, FieldRef{FieldKind::General, 1}},
    {"front count 0 (dolly)", 12, [](Input& in) { in.axLoads[0] = 0; }, 1, 8006, 8007, kAx[0]},
    {"rear count 0", 14, [](Input& in) { in.axLoads[1] = 0; }, 1, 8008, 8009, kAx[1]},
    {"16 axles, front shown", 14, [](Input& in) { in.axLoads = {7, 9, 3000, 7000, 4000, 4500, 18000}; }, 1, 8004, 8005, kAx[0]},
    {"16 axles, only rear shown", 9, [](Input& in) { in.axLoads[0] = 7; in.axLoads[1] = 9; }, 1, 8004, 8005, kAx[1]},
    {"16 axles, counts hidden", 1, [](Input& in) { in.axLoads[0] = 8; in.axLoads[1] = 8; }, 1, 8004, 8005, {}},
    {"front empty 0", 1, [](Input& in) { in.axLoads[2] = 0; }, 1, 8010, 8011, kAx[2]},
    {"front laden below empty", 17, [](Input& in) { in.axLoads[3] = 2999; }, 1, 8012, 8013, kAx[3]},
    {"laden equal to empty passes", 17, [](Input& in) { in.axLoads[3] = 3000; in.axLoads[6] = 4000; }, -1, 0, 0, {}},
    {"rear laden below empty", 9, [](Input& in) { in.axLoads[6] = 100; }, 1, 8012, 8013, kAx[6]},
    {"hidden front loads ignored", 9, [](Input& in) { in.axLoads[2] = 0; in.axLoads[3] = 0; }, -1, 0, 0, {}},
    {"telescoping needs its load", 9, [](Input& in) { in.measures[3] = 14000; in.axLoads[5] = 0; }, 1, 8010, 8011, kAx[5]},
    {"no telescoping, no load needed", 9, [](Input& in) { in.axLoads[5] = 0; }, -1, 0, 0, {}},
    {"kingpin empty 0", 10, [](Input& in) { in.pinLoads[0] = 0; }, 2, 8014, 8015, FieldRef{FieldKind::PinLoad, 0}},
    {"kingpin laden below empty", 26, [](Input& in) { in.pinLoads[1] = 2000; }, 2, 8016, 8017, FieldRef{FieldKind::PinLoad, 1}},
    {"kingpin hidden for tractors", 1, [](Input& in) { in.pinLoads = {0, 0}; }, -1, 0, 0, {}},
    {"VO 0", 1, [](Input& in) { in.measures[0] = 0; }, 3, 8018, 8019, m(0)},
    {"KUIL 0 refused on type 11", 11, [](Input& in) { in.measures[5] = 0; }, 3, 8018, 8019, m(5)},
    {"KUIL 0 accepted on type 13", 13, [](Input& in) { in.measures[5] = 0; in.distances = {3000, 6000, 1310, 1310}; }, -1, 0, 0, {}},
    {"VZBAK below VO", 17, [](Input& in) { in.measures[8] = 1399; }, 3, 8039, 8040, m(8)},
    {"VZBAK equal to VO passes", 17, [](Input& in) { in.measures[8] = 1400; }, -1, 0, 0, {}},
    {"HKVA below VO", 14, [](Input& in) { in.measures[7] = 1000; }, 3, 8035, 8036, m(7)},
    {"HKAZ max below min", 9, [](Input& in) { in.measures[3] = 12000; }, 3, 8024, 8025, m(3)},
    {"VZHK below VO", 1, [](Input& in) { in.measures[1] = 1000; }, 3, 8020, 8021, m(1)},
    {"deck: HKAZ min = NEK (type 10)", 10, [](Input& in) { in.measures[2] = in.measures[3] = 3000; }, 3, 8026, 8032, m(2)},
    {"deck: HKAZ min = NEK+KUIL (type 12)", 12, [](Input& in) { in.measures[2] = in.measures[3] = 6000; }, 3, 8026, 8031, m(2)},
    {"deck: type 13", 13, [](Input& in) { in.measures[2] = in.measures[3] = 7500; }, 3, 8026, 8030, m(2)},
    {"deck: type 14", 14, [](Input& in) { in.measures[2] = in.measures[3] = 1500; }, 3, 8026, 8029, m(2)},
    {"deck: type 15", 15, [](Input& in) { in.measures[2] = in.measures[3] = 4500; }, 3, 8026, 8028, m(2)},
    {"deck: type 16", 16, [](Input& in) { in.measures[2] = in.measures[3] = 7500; }, 3, 8026, 8027, m(2)},
    {"axle distance 0", 1, [](Input& in) { in.distances[1] = 0; }, 4, 8022, 8023, a(2)},
    {"hidden distance ignored", 1, [](Input& in) { in.distances[5] = 0; }, -1, 0, 0, {}},
    {"lorry too short for its axles", 17, [](Input& in) { in.measures[9] = 4700; }, 4, 8043, 8044, a(1)},
    {"drawbar axles beyond HKAZ min", 14, [](Input& in) { in.measures[2] = in.measures[3] = 8310; }, 4, 8043, 8046, a(1)},
    {"semi-trailer axles beyond HKAZ min", 9, [](Input& in) { in.measures[2] = in.measures[3] = 8310; }, 4, 8043, 8045, a(1)},
    {"type 10: NEK beyond a1", 10, [](Input& in) { in.measures[4] = 4000; in.distances = {3900, 1310, 1310}; }, 4, 8051, 8052, a(1)},
    {"type 10: NEK = a1 passes", 10, [](Input& in) { in.measures[4] = 4000; in.distances = {4000, 1310, 1310}; }, -1, 0, 0, {}},
    {"type 12: NEK before the front group", 12, [](Input& in) { in.distances[0] = 3100; }, 4, 8051, 8052, a(1)},
    {"type 12: rear group too far forward", 12, [](Input& in) { in.distances[1] = 2000; }, 4, 8051, 8053, a(2)},
    {"type 16 example", 16,
     [](Input& in) {
         // The front group passes, a1 = 1000 being within NEK = 2000, and so does the deck, 1500 +
         // 2000 + 3500 = 7000 against an HKAZ min of 9000. The rear group fails: its first axle is
         // 1000 + 3000 = 4000 behind the first axle, short of NEK + KUIL = 5500.
         in.distances = {1000, 3000, 1300};
         in.measures[4] = 2000;
         in.measures[5] = 3500;
         in.measures[2] = in.measures[3] = 9000;
     },
     4, 8051, 8053, a(2)},
    {"type 15: NEK before the front group", 15, [](Input& in) { in.measures[4] = 900; }, 4, 8051, 8052, a(1)},
};

TEST(VehicleInputChecks, FirstFailingCheckPerType) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Input in = valid(c.type);
        c.change(in);
        // The lookup matches TAKEN exactly while its row has blanks around the code, so Validate
        // must trim the code before asking.
        const auto failure = Validate(in, [](const QString& code) { return code == "TAKEN"; });
        if (c.tab < 0) {
            EXPECT_FALSE(failure.has_value()) << "title " << (failure ? failure->titleId : 0) << " text "
                                              << (failure ? failure->textId : 0);
            continue;
        }
        // Ends the whole test, since the comparisons below dereference the failure; later rows are
        // then not tried.
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->tab, c.tab);
        EXPECT_EQ(failure->titleId, c.title);
        EXPECT_EQ(failure->textId, c.text);
        EXPECT_EQ(failure->focus, c.focus);
    }
}

TEST(VehicleInputChecks, FieldsShownFollowTheType) {
    // Tractor: counts and telescoped load hidden, VO and VZHK, n-1 distances.
    Input t = Input::ForType(1, 1, 2);
    EXPECT_EQ(t.axLoadShown, (std::array<bool, 7>{false, false, true, true, true, false, true}));
    // The eight values left out are false, so every other measure must be hidden.
    EXPECT_EQ(t.measureShown, (std::array<bool, 10>{true, true}));
    // 1 + 2 axles have two spacings, so a2 is the last one shown.
    EXPECT_TRUE(t.distanceShown[1]);
    EXPECT_FALSE(t.distanceShown[2]);
    // Semi-trailer with a dolly: every load, kingpin, n distances.
    Input s = Input::ForType(12, 2, 2);
    EXPECT_EQ(s.axLoadShown, (std::array<bool, 7>{true, true, true, true, true, true, true}));
    EXPECT_TRUE(s.pinShown[0]);
    EXPECT_TRUE(s.distanceShown[3]);
    EXPECT_FALSE(s.distanceShown[4]);
    // Fifteen axles: a1-a15 for a semi-trailer, a1-a14 otherwise.
    EXPECT_TRUE(Input::ForType(9, 0, 15).distanceShown[14]);
    // 7 + 8 is fifteen axles too, but with no distance from a kingpin there is no a15.
    EXPECT_FALSE(Input::ForType(14, 7, 8).distanceShown[14]);
}

}  // namespace
