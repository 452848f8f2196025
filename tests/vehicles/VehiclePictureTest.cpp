/*
 * Reads rows of column values into four vehicle classes through VehicleRow and compares the
 * Distance of their front and rear axles. The table pins down what that number is measured from,
 * which differs between the classes.
 */
#include "model/DrawbarTrailer.h"
#include "model/Lorry.h"
#include "model/Trailer.h"
#include "model/Truck.h"
#include "runtime/Error.h"
#include "shell/data/VehicleRow.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Axes numbers its items from 1 up to and including Count().
std::vector<std::int32_t> distances(Axes& axes) {
    std::vector<std::int32_t> out;
    for (int i = 1; i <= axes.Count(); ++i)
        out.push_back(axes.Item(i).Distance);
    return out;
}

// The axles' Distance values of both sets of the vehicle picture, by vehicle
// group, from the counts and the distance columns.
TEST(VehiclePictureAxles, DistancesOfBothSets) {
    enum Kind { TractorKind, LorryKind, DrawbarKind, SemiKind };
    struct Case {
        const char* what;
        Kind kind;
        int nF, nR;
        std::vector<std::int32_t> d;
        std::vector<std::int32_t> front, rear;
    };
    // A lorry's axle keeps the spacing to the axle before it, so the second rear one gives 1350.
    // Trailers add the spacings up: 1310 + 5000 = 6310, then 6310 + 1310 = 7620. A semi-trailer's
    // first distance already counts from the kingpin, so its front axle is at 500 and not 0, and
    // the rear ones at 6500 and 7860.
    const Case cases[] = {
        {"tractor 1+1", TractorKind, 1, 1, {3600}, {0}, {3600}},
        {"lorry 2+2: each axle its spacing", LorryKind, 2, 2, {1950, 3500, 1350}, {0, 1950}, {3500, 1350}},
        {"drawbar trailer 2+2: from the first axle", DrawbarKind, 2, 2, {1310, 5000, 1310}, {0, 1310}, {6310, 7620}},
        {"drawbar trailer 1+2: the first rear axle takes d1", DrawbarKind, 1, 2, {5000, 1310}, {0}, {5000, 6310}},
        {"semi-trailer 0+3: from the kingpin", SemiKind, 0, 3, {7000, 1310, 1310}, {}, {7000, 8310, 9620}},
        {"semi-trailer 1+2", SemiKind, 1, 2, {500, 6000, 1360}, {500}, {6500, 7860}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<QString, QVariant> row{{"voe-aantalvoorassen", c.nF}, {"voe-aantalachterassen", c.nR}};
        for (size_t k = 0; k < c.d.size(); ++k)
            row[QStringLiteral("voe-asafstand%1").arg(k + 1)] = c.d[k];
        // Names are looked up in lower case, whatever case the reader asks in, and a column the
        // row lacks reads as 0. The row is captured by reference, so it must outlive the reader.
        const VehicleRow reader([&row](const QString& name) { return row.count(name.toLower()) ? row[name.toLower()] : QVariant(0); },
                                false);
        const auto check = [&c](Axes& front, Axes& rear) {
            EXPECT_EQ(distances(front), c.front);
            EXPECT_EQ(distances(rear), c.rear);
        };
        switch (c.kind) {
        case TractorKind: { Truck v; reader.Read(v); check(v.FrontAxes, v.RearAxes); break; }
        case LorryKind: { Lorry v; reader.Read(v); check(v.FrontAxes, v.RearAxes); break; }
        case DrawbarKind: { DrawbarTrailer v; reader.Read(v); check(v.FrontAxes, v.RearAxes); break; }
        case SemiKind: { Trailer v; reader.Read(v, 0); check(v.FrontAxes, v.RearAxes); break; }
        }
    }
}

}  // namespace
