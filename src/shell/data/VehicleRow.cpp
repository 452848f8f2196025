/*
 * Turns one stored vehicle row into a lorry, tractor or trailer object of the model, fetching the
 * stored values by column name through the caller's function. Each Read lays out the axles and
 * fills in loads, lengths and names; the templates hold what two vehicle kinds share. What an
 * axle's Distance means depends on the kind: a gap to the axle before it, or a running position.
 * Nothing here clears an axle set before adding to it.
 */
#include "shell/data/VehicleRow.h"

#include "model/DrawbarTrailer.h"
#include "model/Lorry.h"
#include "model/Trailer.h"
#include "model/Truck.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"

#include <utility>

VehicleRow::VehicleRow(Column column, bool emptyFails) : column_(std::move(column)), emptyFails_(emptyFails) {}

std::int32_t VehicleRow::Long(const QString& name) const {
    const QVariant v = column_(name);
    if (v.isNull()) {
        if (emptyFails_)
            throw rt::Error(rt::kInvalidCall, "Das Fahrzeug hat keinen Wert für " + name.toStdString() + ".");
        return 0;
    }
    return rt::CLng(v.toDouble());
}

// An empty column gives an empty string here, even with emptyFails_ set.
std::string VehicleRow::Text(const char* name) const {
    return column_(QString::fromLatin1(name)).toString().toStdString();
}

float VehicleRow::Type() const { return static_cast<float>(Long("vty-nummer")); }
// CInt narrows to 16 bits and raises an error for a larger stored count instead of wrapping.
std::int16_t VehicleRow::FrontCount() const { return rt::CInt(Long("Voe-AantalVoorassen")); }
std::int16_t VehicleRow::RearCount() const { return rt::CInt(Long("Voe-AantalAchterassen")); }

std::int32_t VehicleRow::A(int n) const {
    if (n < 1 || n > 15)
        rt::raise(rt::kSubscriptOutOfRange);
    return Long(QStringLiteral("voe-Asafstand%1").arg(n));
}

// With 2 front and 2 rear axles and distances 1800, 3200, 1350, the front gets 0 and 1800, the
// rear 3200 and 1350. Front axle 1 is added whatever the count says; a front count of 0 would then
// ask for column 0, which A rejects.
void VehicleRow::SpacedAxles(Axes& front, Axes& rear) const {
    const int f = FrontCount();
    const int r = RearCount();
    front.Add(0, 0, "").Distance = 0;
    for (int k = 2; k <= f; ++k)
        front.Add(0, 0, "").Distance = A(k - 1);
    for (int j = 1; j <= r; ++j)
        rear.Add(0, 0, "").Distance = A(f + j - 1);
}

// Uses the same columns as SpacedAxles but sums them: 1800, 3200, 1350 with 2 front and 2 rear
// axles give 0 and 1800, then 5000 and 6350.
void VehicleRow::DrawbarAxles(Axes& front, Axes& rear) const {
    const int f = FrontCount();
    const int r = RearCount();
    std::int32_t at = 0;
    front.Add(0, 0, "").Distance = 0;
    for (int k = 2; k <= f; ++k)
        front.Add(0, 0, "").Distance = at = rt::Add32(at, A(k - 1));
    for (int j = 1; j <= r; ++j)
        rear.Add(0, 0, "").Distance = at = rt::Add32(at, A(f + j - 1));
}

// The first distance leads from the kingpin to the first axle, so numbering starts at column 1
// even without front axles: 0 front and 3 rear axles with 6000, 1300, 1300 give 6000, 7300 and
// 8600.
void VehicleRow::KingpinAxles(Axes& front, Axes& rear) const {
    const int f = FrontCount();
    const int r = RearCount();
    std::int32_t at = 0;
    for (int k = 1; k <= f; ++k)
        front.Add(0, 0, "").Distance = at = rt::Add32(at, A(k));
    for (int j = 1; j <= r; ++j)
        rear.Add(0, 0, "").Distance = at = rt::Add32(at, A(f + j));
}

bool VehicleRow::AxleCountsValid(bool semiTrailer) const {
    const int f = FrontCount();
    const int r = RearCount();
    if (f < 0 || r < 0)
        return false;
    // The last column read is f + r for a semi-trailer but f + r - 1 for the others, whose first
    // axle needs none. So 2 + 14 axles end at column 15 and pass here for a drawbar trailer,
    // though CheckVehicleCounts allows only 15 axles.
    return semiTrailer ? f + r <= 15 : f >= 1 && f + r <= 16;
}

// What a lorry and a tractor read alike: the axles spaced from front axle 1,
// the four group loads, the front overhang and the names.
template <typename CabVehicle>
void VehicleRow::ReadCabVehicle(CabVehicle& vehicle) const {
    SpacedAxles(vehicle.FrontAxes, vehicle.RearAxes);
    vehicle.FrontAxLoadEmpty = Long("Voe-DrukVoorasLeeg");
    vehicle.FrontAxLoadLoaded = Long("Voe-DrukVoorasBeladen");
    vehicle.RearAxLoadEmpty = Long("Voe-DrukAchterasLeeg");
    vehicle.RearAxLoadLoaded = Long("Voe-DrukAchterasBeladen");
    vehicle.VO = Long("Voe-LenVooroverbouw");
    vehicle.VehicleType = Type();
    vehicle.VehicleName = Text("voe-naam");
    vehicle.VehicleCode = Text("voe-IDCode");
}

void VehicleRow::Read(Truck& truck) const {
    ReadCabVehicle(truck);
    truck.VZHK = Long("Voe-LenVoorzijdeHartKoppel");
}

// The columns both trailer kinds share: the working loads with their
// database twins, and the lengths of the telescoping body.
template <typename AnyTrailer>
void VehicleRow::ReadTrailerCommon(AnyTrailer& trailer) const {
    // Working load and database twin start out equal, matching the unextended state set at the
    // end.
    trailer.FrontAxLoadEmpty = trailer.FrontAxLoadOrgEmpty = Long("Voe-DrukVoorasLeeg");
    trailer.FrontAxLoadLoaded = trailer.FrontAxLoadOrgLoaded = Long("Voe-DrukVoorasBeladen");
    trailer.RearAxLoadEmpty = trailer.RearAxLoadOrgEmpty = Long("Voe-DrukAchterasLeeg");
    trailer.RearAxLoadLoaded = trailer.RearAxLoadOrgLoaded = Long("Voe-DrukAchterasBeladen");
    trailer.RearAxLoadExtended = trailer.RearAxLoadOrgExtended = Long("Voe-DrukAchterasUitgeschoven");
    trailer.VO = Long("Voe-LenVooroverbouw");
    trailer.HKAZMin = Long("Voe-LenMinHartKoppelAchterzijde");
    trailer.HKAZMax = Long("Voe-LenMaxHartKoppelAchterzijde");
    trailer.Bed = Long("Voe-LenKuil");
    trailer.Neck = Long("Voe-LenNek");
    trailer.VehicleType = Type();
    trailer.VehicleName = Text("voe-naam");
    trailer.VehicleCode = Text("voe-IDCode");
    trailer.Extended = 0;
}

void VehicleRow::Read(Trailer& trailer, std::int32_t tractorVZHK) const {
    KingpinAxles(trailer.FrontAxes, trailer.RearAxes);
    ReadTrailerCommon(trailer);
    trailer.VAS = Long("Voe-LenVoorasstel");
    trailer.FifthWheelLoadEmpty = trailer.FifthWheelLoadOrgEmpty = Long("Voe-DrukKoppelLeeg");
    trailer.FifthWheelLoadLoaded = trailer.FifthWheelLoadOrgLoaded = Long("Voe-DrukKoppelBeladen");
    // Needs Neck, Bed, VO and VAS, so it follows their reading. With tractorVZHK 4000 and VO 1200,
    // no neck gives 2800. A neck of 2000 with VAS 800 gives 6000 when Bed is 0, and 6800
    // otherwise.
    if (trailer.Neck < 1)
        trailer.XLoadStartPosition = rt::Sub32(tractorVZHK, trailer.VO);
    else if (trailer.Bed == 0 && trailer.VAS > 0)
        trailer.XLoadStartPosition = rt::Add32(tractorVZHK, trailer.Neck);
    else
        trailer.XLoadStartPosition = rt::Add32(rt::Add32(tractorVZHK, trailer.Neck), trailer.VAS);
}

void VehicleRow::Read(DrawbarTrailer& trailer) const {
    DrawbarAxles(trailer.FrontAxes, trailer.RearAxes);
    trailer.HKAV = Long("Voe-LenHartKoppelVooras");
    ReadTrailerCommon(trailer);
    // With HKAV 3000, a neck of 1500 gives 4500; without a neck, a VO of 1000 gives 2000.
    trailer.XLoadStartPosition =
        trailer.Neck > 0 ? rt::Add32(trailer.HKAV, trailer.Neck) : rt::Sub32(trailer.HKAV, trailer.VO);
}

void VehicleRow::Read(Lorry& lorry) const {
    ReadCabVehicle(lorry);
    lorry.Bak = Long("Voe-LenBak");
    lorry.VZBak = Long("Voe-LenVoorzijdeBak");
}
