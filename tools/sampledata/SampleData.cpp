/*
 * Builds the contents of a sample data folder: tables of vehicles and loads held in code become
 * database rows, and drawing, load picture and cab picture files are written beside the database.
 * CreateDataFolder resolves the folder's name, and FillDataFolder then makes or closes the folder,
 * creates the database, fills it inside one transaction and writes the files last. The folder is
 * worked on through open descriptors kept in the resolved name, so later steps depend on the
 * earlier ones having opened it. The position of a value carries meaning in two places: vehicle
 * values are matched to database columns by index, and load definitions to their pictures by
 * index.
 */
#include "SampleData.h"

#include "InstallationWay.h"
#include "LoadPictures.h"
#include "RootHands.h"
#include "drawing/CabPicture.h"
#include "platform/dao/Dao.h"
#include "runtime/Error.h"
#include "shell/data/DataFiles.h"
#include "shell/data/Schema.h"

#include "runtime/GroupName.h"
#include "runtime/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace SampleData {

namespace {

// Builds the 34 data columns from named values.
struct Chassis {
    // Every field starts at 0, so a vehicle sets just the values it has and the remaining columns
    // are stored as 0.
    int nf = 0, nr = 0;
    int frontEmpty = 0, frontLaden = 0, rearEmpty = 0, rearTelescoped = 0, rearLaden = 0;
    int kingpinEmpty = 0, kingpinLaden = 0;
    int vo = 0, vzhk = 0, hkazMin = 0, hkazMax = 0, neck = 0, bed = 0, vas = 0, hkva = 0, vzbak = 0, bak = 0;
    // Holds nf + nr - 1 values for tractors, lorries and drawbar trailers, and nf + nr for
    // semi-trailers, whose first value starts at the kingpin.
    std::vector<int> distances;

    // Flattens the named values into the order WelkaSchema::VehicleDataColumns() is read in: 19
    // fixed values, then up to 15 distances, which makes 34.
    std::array<int, 34> columns() const {
        std::array<int, 34> c{};
        // The order here is the storage order. Swapping two entries still compiles, but puts the
        // values under each other's column names.
        const int head[19] = {nf, nr, frontEmpty, frontLaden, rearEmpty, rearTelescoped, rearLaden,
                              kingpinEmpty, kingpinLaden, vo, vzhk, hkazMin, hkazMax, neck, bed, vas, hkva,
                              vzbak, bak};
        for (int i = 0; i < 19; ++i)
            c[static_cast<size_t>(i)] = head[i];
        // The second bound keeps writes inside the array, and a sixteenth distance would be
        // dropped without an error. Distances {3200, 1350} go to places 19 and 20, while 21 to 33
        // stay 0.
        for (size_t i = 0; i < distances.size() && i < 15; ++i)
            c[19 + i] = distances[i];
        return c;
    }
};

// The many neighbouring int parameters are told apart by position alone, so check a new call
// against this order. Kingpin, trailer and body columns are left at 0.
Vehicle tractor(int type, const char* name, const char* code, int nf, int nr, int fe, int fl, int re,
                int rl, int vo, int vzhk, std::vector<int> a) {
    Chassis s;
    s.nf = nf; s.nr = nr; s.frontEmpty = fe; s.frontLaden = fl; s.rearEmpty = re; s.rearLaden = rl;
    s.vo = vo; s.vzhk = vzhk; s.distances = std::move(a);
    return {type, name, code, s.columns()};
}

// Differs from tractor() in taking vzbak and bak in place of vzhk, which stays 0 for a lorry.
Vehicle lorry(int type, const char* name, const char* code, int nf, int nr, int fe, int fl, int re, int rl,
              int vo, int vzbak, int bak, std::vector<int> a) {
    Chassis s;
    s.nf = nf; s.nr = nr; s.frontEmpty = fe; s.frontLaden = fl; s.rearEmpty = re; s.rearLaden = rl;
    s.vo = vo; s.vzbak = vzbak; s.bak = bak; s.distances = std::move(a);
    return {type, name, code, s.columns()};
}

// Yields 27 vehicles: one for each type from 1 to 26, and a second one of type 9.
// AddGeneratedVehicles needs at least one of each type, so a type must not lose its last entry
// here.
std::vector<Vehicle> makeVehicles() {
    std::vector<Vehicle> v;
    // Tractors: a(k) from axle k to axle k + 1.
    v.push_back(tractor(1, "Sattelzugmaschine 4x2 Fernverkehr", "ZM-4X2-01", 1, 1, 6200, 7500, 3800, 11500, 1400, 4400, {3600}));
    v.push_back(tractor(2, "Sattelzugmaschine 6x2 Nachlaufachse", "ZM-6X2-01", 1, 2, 6500, 8000, 4200, 19000, 1400, 4300, {3200, 1350}));
    v.push_back(tractor(3, "Sattelzugmaschine 6x2/4 Vorlaufachse", "ZM-6X24-01", 1, 2, 6600, 8000, 4300, 19000, 1400, 4500, {3300, 1350}));
    v.push_back(tractor(4, "Schwerlastzugmaschine 6x4", "ZM-6X4-01", 1, 2, 7000, 9000, 5000, 19000, 1450, 4400, {3200, 1400}));
    v.push_back(tractor(5, "Zugmaschine 8x2/4 1+3", "ZM-8X24-13", 1, 3, 7500, 9000, 6500, 27000, 1450, 4700, {3300, 1350, 1350}));
    v.push_back(tractor(6, "Zugmaschine 8x2/4 2+2", "ZM-8X24-22", 2, 2, 10500, 16000, 5500, 19000, 1450, 5600, {1950, 3100, 1400}));
    v.push_back(tractor(7, "Schwerlastzugmaschine 8x4/4 1+3", "ZM-8X44-13", 1, 3, 7800, 9000, 7000, 27000, 1500, 4800, {3400, 1400, 1400}));
    v.push_back(tractor(8, "Schwerlastzugmaschine 8x4/4 2+2", "ZM-8X44-22", 2, 2, 11000, 16000, 6500, 21000, 1500, 5700, {1950, 3200, 1400}));

    // Semi-trailers: a1 from the kingpin to the first axle, then spacings.
    {
        // A trailer of fixed length gives the same value for hkazMin and hkazMax, and for
        // rearEmpty and rearTelescoped.
        Chassis s; s.nr = 3; s.rearEmpty = 5500; s.rearTelescoped = 5500; s.rearLaden = 24000;
        s.kingpinEmpty = 3000; s.kingpinLaden = 12000; s.vo = 1600; s.hkazMin = 12000; s.hkazMax = 12000;
        s.distances = {7700, 1310, 1310};
        v.push_back({9, "Sattelauflieger Plane 13,6 m", "AL-PL-136", s.columns()});
    }
    {
        // The telescoping trailer has a real range, hkazMin 12000 to hkazMax 18000, and its
        // rearTelescoped of 6800 differs from the rearEmpty of 6000.
        Chassis s; s.nr = 3; s.rearEmpty = 6000; s.rearTelescoped = 6800; s.rearLaden = 27000;
        s.kingpinEmpty = 3500; s.kingpinLaden = 12000; s.vo = 1600; s.hkazMin = 12000; s.hkazMax = 18000;
        s.distances = {7700, 1310, 1310};
        v.push_back({9, "Sattelauflieger Plateau teleskopierbar", "AL-TELE-01", s.columns()});
    }
    {
        Chassis s; s.nr = 3; s.rearEmpty = 7000; s.rearTelescoped = 7000; s.rearLaden = 27000;
        s.kingpinEmpty = 5000; s.kingpinLaden = 15000; s.vo = 1600; s.hkazMin = 13500; s.hkazMax = 13500;
        s.neck = 3500; s.distances = {8500, 1360, 1360};
        v.push_back({10, "Semitieflader 3-Achs", "AL-STL-01", s.columns()});
    }
    {
        Chassis s; s.nr = 3; s.rearEmpty = 8000; s.rearTelescoped = 8000; s.rearLaden = 30000;
        s.kingpinEmpty = 6000; s.kingpinLaden = 16000; s.vo = 1500; s.hkazMin = 14500; s.hkazMax = 14500;
        s.neck = 3200; s.bed = 6500; s.distances = {10500, 1360, 1360};
        v.push_back({11, "Tiefbettauflieger Überbreite", "AL-TB-01", s.columns()});
    }
    {
        Chassis s; s.nf = 2; s.nr = 3; s.frontEmpty = 4500; s.frontLaden = 18000; s.rearEmpty = 7000;
        s.rearTelescoped = 7000; s.rearLaden = 27000; s.kingpinEmpty = 1500; s.kingpinLaden = 8000;
        // The dolly stands clear of the tractor's rear axles.
        s.vo = 1000; s.hkazMin = 15000; s.hkazMax = 15000; s.neck = 4500; s.bed = 6000;
        // Added up from the kingpin, the two front axles stand at 3000 and 4400, and the three
        // rear ones at 10600, 11960 and 13320, ahead of the 15000 given for hkazMin.
        s.distances = {3000, 1400, 6200, 1360, 1360};
        v.push_back({12, "Tiefbett mit Jeepdolly 2+3", "AL-JD-01", s.columns()});
    }
    {
        Chassis s; s.nf = 2; s.nr = 4; s.frontEmpty = 5000; s.frontLaden = 20000; s.rearEmpty = 9000;
        s.rearTelescoped = 9000; s.rearLaden = 40000; s.kingpinEmpty = 4000; s.kingpinLaden = 12000;
        s.vo = 1200; s.hkazMin = 18000; s.hkazMax = 18000; s.neck = 3000; s.bed = 5000; s.vas = 3000;
        s.distances = {3500, 1500, 7000, 1500, 1500, 1500};
        v.push_back({13, "Interdolly-Kombination 2+4", "AL-ID-01", s.columns()});
    }
    {
        Chassis s; s.nf = 2; s.nr = 3; s.frontEmpty = 5000; s.frontLaden = 16000; s.rearEmpty = 7000;
        s.rearTelescoped = 8000; s.rearLaden = 24000; s.kingpinEmpty = 4000; s.kingpinLaden = 15000;
        s.vo = 1500; s.hkazMin = 15000; s.hkazMax = 21000; s.neck = 4000;
        s.distances = {4500, 1360, 5000, 1360, 1360};
        v.push_back({26, "Semitieflader mit Ausgleichs-Schwanenhals", "AL-ASH-01", s.columns()});
    }

    // Drawbar trailers: a(k) from axle k to axle k + 1.
    {
        Chassis s; s.nf = 1; s.nr = 1; s.frontEmpty = 2200; s.frontLaden = 9000; s.rearEmpty = 2000;
        s.rearTelescoped = 2000; s.rearLaden = 9000; s.vo = 1200; s.hkva = 2500; s.hkazMin = 9500;
        s.hkazMax = 9500; s.distances = {5000};
        v.push_back({14, "Drehschemelanhänger Plane 2-Achs", "AH-PL-01", s.columns()});
    }
    {
        Chassis s; s.nf = 2; s.nr = 2; s.frontEmpty = 4000; s.frontLaden = 18000; s.rearEmpty = 3500;
        s.rearTelescoped = 3500; s.rearLaden = 18000; s.vo = 1000; s.hkva = 2400; s.hkazMin = 11000;
        s.hkazMax = 11000; s.neck = 2500; s.distances = {1360, 5000, 1360};
        v.push_back({15, "Semitieflader-Anhänger 4-Achs", "AH-STL-01", s.columns()});
    }
    {
        Chassis s; s.nf = 2; s.nr = 3; s.frontEmpty = 5000; s.frontLaden = 20000; s.rearEmpty = 6000;
        s.rearTelescoped = 6000; s.rearLaden = 27000; s.vo = 1000; s.hkva = 2500; s.hkazMin = 13500;
        s.hkazMax = 13500; s.neck = 2000; s.bed = 4500; s.distances = {1360, 6000, 1360, 1360};
        v.push_back({16, "Tieflader-Anhänger 5-Achs", "AH-TL-01", s.columns()});
    }

    // Rigid lorries: a(k) from axle k to axle k + 1.
    v.push_back(lorry(17, "Pritschenwagen 4x2 18 t", "MW-4X2-01", 1, 1, 5000, 7100, 3200, 11500, 1400, 2300, 7200, {4800}));
    v.push_back(lorry(18, "Motorwagen 6x2 Nachlaufachse", "MW-6X2-01", 1, 2, 6500, 8000, 5000, 18000, 1400, 2300, 8000, {4500, 1350}));
    v.push_back(lorry(19, "Motorwagen 6x2/4 1+2", "MW-6X24-12", 1, 2, 6700, 8000, 5200, 19000, 1400, 2300, 8200, {4700, 1350}));
    v.push_back(lorry(20, "Motorwagen 6x2/4 2+1", "MW-6X24-21", 2, 1, 9500, 15000, 4500, 11500, 1400, 2300, 8000, {1900, 4500}));
    v.push_back(lorry(21, "Kipper 6x4", "MW-6X4-01", 1, 2, 7000, 9000, 6000, 21000, 1450, 2300, 6500, {3900, 1350}));
    v.push_back(lorry(22, "Motorwagen 8x2/4 1+3", "MW-8X24-13", 1, 3, 7500, 9000, 7000, 27000, 1450, 2300, 8500, {4200, 1350, 1350}));
    v.push_back(lorry(23, "Motorwagen 8x2/4 2+2", "MW-8X24-22", 2, 2, 11000, 16000, 6000, 19000, 1450, 2300, 8000, {1900, 3900, 1350}));
    v.push_back(lorry(24, "Kranwagen 8x4/4 1+3", "MW-8X44-13", 1, 3, 7800, 9000, 8000, 27000, 1500, 2300, 7000, {4000, 1350, 1350}));
    v.push_back(lorry(25, "Betonmischer 8x4/4 2+2", "MW-8X44-22", 2, 2, 11500, 16000, 7500, 21000, 1500, 2300, 6500, {1900, 3500, 1350}));
    return v;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references and
// pointers to its elements stay valid. AddGeneratedVehicles relies on this when it keeps pointers
// to them.
const std::vector<Vehicle>& Vehicles() {
    static const std::vector<Vehicle> vehicles = makeVehicles();
    return vehicles;
}

// The order of the definitions is part of the contract: AddLoadLibrary returns its numbers in this
// order, and FillDataFolder picks each drawing by the same index. Insert or move an entry only
// together with kPictures there.
const std::vector<LoadDefinition>& LoadLibrary() {
    static const std::vector<LoadDefinition> library{
        {"Europaletten", "Europaletten 1200 x 800 mm, längs geladen",
         {{"1 Palette 1000 kg", 1200, 1000, 1000, 600},
          {"Reihe 3 Paletten quer", 800, 1400, 2400, 400},
          {"Komplettladung 33 Paletten", 13600, 1800, 24000, 6800}}},
        {"Kettenbagger", "Hydraulikbagger auf Raupenfahrwerk,\nSchwerpunkt zum Oberwagen verschoben",
         {{"Kettenbagger 21 t", 9500, 3000, 21000, 4200},
          {"Minibagger 5 t", 5600, 2500, 5200, 2400}}},
        {"Stahlcoils", "Coils in der Coilmulde, Achse quer zur Fahrtrichtung",
         {{"Coil 25 t", 1800, 1800, 25000, 900},
          {"Coil 12 t", 1500, 1500, 12000, 750}}},
        {"Container", "ISO-Container",
         {{"20-Fuß-Container beladen", 6058, 2591, 24000, 3029},
          {"40-Fuß-Container beladen", 12192, 2591, 28000, 6096},
          {"40-Fuß-High-Cube leer", 12192, 2896, 3900, 6096}}},
    };
    return library;
}

// Starts no transaction of its own; FillDataFolder wraps the call in one.
void AddVehicles(dao::Database& db) {
    auto rows = db.OpenRecordset(QStringLiteral("Voertuig"));
    const auto& columns = WelkaSchema::VehicleDataColumns();
    for (const Vehicle& vehicle : Vehicles()) {
        rows->AddNew();
        rows->Fields(QStringLiteral("vty-nummer")) = vehicle.type;
        rows->Fields(QStringLiteral("voe-naam")) = QString::fromUtf8(vehicle.name);
        rows->Fields(QStringLiteral("voe-IDCode")) = QString::fromUtf8(vehicle.code);
        // Pairs column names and values by index, so the schema's list may not be longer than the
        // 34 values of a vehicle and must keep the order of Chassis::columns().
        for (size_t i = 0; i < columns.size(); ++i)
            rows->Fields(QString::fromLatin1(columns[i])) = vehicle.data[i];
        rows->Update();
    }
    rows->Close();
}

// A count of 0 or less adds nothing and returns before the type is looked at, which is what the
// short CreateDataFolder overload uses.
void AddGeneratedVehicles(dao::Database& db, int count, int type) {
    if (count <= 0)
        return;
    if (type < 0 || type > 26)
        throw rt::Error(rt::kInvalidCall, "Vehicle type " + std::to_string(type) + " is not 1 to 26.");
    // Never empty past this point, since each type from 1 to 26 has a sample; the modulo below
    // would otherwise divide by zero.
    std::vector<const Vehicle*> models;
    for (const Vehicle& vehicle : Vehicles())
        if (type == 0 || vehicle.type == type)
            models.push_back(&vehicle);
    std::vector<int> serials(static_cast<size_t>(count));
    std::iota(serials.begin(), serials.end(), 1);
    // The fixed seed gives the same order on each run with the same standard library, so generated
    // folders can be compared. Serials remain a permutation of 1 to count, hence unique within one
    // call.
    std::shuffle(serials.begin(), serials.end(), std::mt19937(20261216));

    auto rows = db.OpenRecordset(QStringLiteral("Voertuig"));
    const auto& columns = WelkaSchema::VehicleDataColumns();
    for (int i = 0; i < count; ++i) {
        // Goes round the models in turn: with type 0, vehicle 27 takes the first of the 27 samples
        // again, and with type 9 its two samples alternate.
        const Vehicle& model = *models[static_cast<size_t>(i) % models.size()];
        // Pads with zeros to five digits, so serial 42 becomes 00042 and the code reads
        // ZM-4X2-01-00042. A serial above 99999 is not cut, it just gets longer.
        const QString serial = QStringLiteral("%1").arg(serials[static_cast<size_t>(i)], 5, 10, QLatin1Char('0'));
        rows->AddNew();
        rows->Fields(QStringLiteral("vty-nummer")) = model.type;
        rows->Fields(QStringLiteral("voe-naam")) = QString::fromUtf8(model.name) + QLatin1Char(' ') + serial;
        rows->Fields(QStringLiteral("voe-IDCode")) = QString::fromUtf8(model.code) + QLatin1Char('-') + serial;
        for (size_t c = 0; c < columns.size(); ++c)
            rows->Fields(QString::fromLatin1(columns[c])) = model.data[c];
        rows->Update();
    }
    rows->Close();
}

// Writes each definition followed by its loads, tied together by ld-number. Those numbers also
// name the drawing files, which is why the caller gets them back.
std::vector<int> AddLoadLibrary(dao::Database& db) {
    std::vector<int> numbers;
    auto drawings = db.OpenRecordset(QStringLiteral("LoadDrawings"));
    auto loads = db.OpenRecordset(QStringLiteral("RealLoads"));
    for (const LoadDefinition& definition : LoadLibrary()) {
        drawings->AddNew();
        // The number is never set here: the code counts on the new row having it as soon as AddNew
        // is done. It is read before Update, while the recordset still stands on that row.
        const QVariant number = drawings->Fields(QStringLiteral("ld-number")).Value();
        drawings->Fields(QStringLiteral("ld-name")) = QString::fromUtf8(definition.name);
        drawings->Fields(QStringLiteral("ld-memo")) = QString::fromUtf8(definition.memo);
        drawings->Update();
        numbers.push_back(number.toInt());
        for (const StoredLoad& load : definition.loads) {
            loads->AddNew();
            loads->Fields(QStringLiteral("ld-number")) = number;
            loads->Fields(QStringLiteral("rld-name")) = QString::fromUtf8(load.name);
            loads->Fields(QStringLiteral("rld-width")) = load.width;
            loads->Fields(QStringLiteral("rld-height")) = load.height;
            loads->Fields(QStringLiteral("rld-weight")) = load.weight;
            loads->Fields(QStringLiteral("rld-middle")) = load.middle;
            loads->Fields(QStringLiteral("rld-keepratio")) = false;
            loads->Update();
        }
    }
    drawings->Close();
    loads->Close();
    return numbers;
}

namespace {

// The folder `name` in the held folder `folder`, opened without following
// a link; -1 where it is none.
int openFolderIn(int folder, const std::string& name) {
    // An O_PATH descriptor serves fstat and the calls that take a folder descriptor, but cannot
    // list the folder or read its attributes, so the methods that need this open it again. With
    // O_DIRECTORY a link in the folder's place fails instead of being opened as itself.
    return ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The error comes as an argument so that the caller reads errno before the work of building the
// message can change it.
[[noreturn]] void cannot(const std::string& what, const QString& path, int error) {
    throw rt::Error(75, "Cannot " + what + " " + rt::ShownName(QFile::encodeName(path).toStdString()) + ": " +
                            std::strerror(error));
}

// Drops the access control lists the new folder held as `folder` took from
// a default list above it, through its descriptor: whatever is made in it
// would take them too. True where it carried any.
bool dropInheritedLists(int folder, const QString& path) {
    struct stat judged {};
    if (::fstat(folder, &judged) != 0)
        cannot("open the folder", path, errno);
    // The descriptor passed in may be an O_PATH one, on which the attribute calls fail, so a
    // readable one for the same folder is needed first.
    const rt::OpenFolder readable(RootHands::Reopen(folder, judged));
    if (readable.fd() < 0)
        cannot("open the folder", path, errno);
    bool carried = false;
    for (const char* list : {"system.posix_acl_access", "system.posix_acl_default"}) {
        // Removing a list that is not there succeeds too: ask first.
        if (::fgetxattr(readable.fd(), list, nullptr, 0) <= 0)
            continue;
        // A list that went away between the question and the removal gives ENODATA. That and a
        // file system without such lists are no failure, but they do not count as carried either.
        if (::fremovexattr(readable.fd(), list) == 0)
            carried = true;
        else if (errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP)
            cannot("remove the access control list it took from the folder above from", path, errno);
    }
    return carried;
}

// Makes the folders `resolved` misses, each in the one held above it; the
// last, the data folder, for its owner only. One made meanwhile (the
// settings written into it) is taken only from root or the runner.
void makeMissing(InstallationWay::DataFolderName& resolved) {
    // The chain starts from the parent held by the resolved name and moves down one descriptor at
    // a time. For missing folders a and b, a is made in the parent and opened, then b is made in
    // a.
    rt::OpenFolder folder = std::move(resolved.parent);
    for (std::size_t at = 0; at < resolved.missing.size(); ++at) {
        const std::string& name = resolved.missing[at];
        const bool last = at + 1 == resolved.missing.size();
        // Each entry must be one real step down: a dot name would stay in place or climb out of
        // the held chain. Without a held parent there is nothing to make the folder in.
        if (name == "." || name == ".." || folder.fd() < 0)
            cannot("make the folder", resolved.path, EINVAL);
        // The umask still applies, so folders on the way get the user's usual rights, while the
        // last one is closed to others from the moment it exists.
        const bool made = ::mkdirat(folder.fd(), name.c_str(), last ? 0700 : 0777) == 0;
        if (!made && errno != EEXIST)
            cannot("make the folder", resolved.path, errno);
        // Must come before the reset below, because the name is built from the parent's
        // descriptor.
        const std::string path = rt::PathInFolder(folder.fd(), name);
        // The argument is evaluated first, so the child is opened through the parent before the
        // parent's descriptor is replaced.
        folder.reset(openFolderIn(folder.fd(), name));
        struct stat s {};
        if (folder.fd() < 0 || ::fstat(folder.fd(), &s) != 0)
            cannot("open the folder", resolved.path, errno);
        // Asked on the opened descriptor, so the answer is about the very folder that will be
        // used, not about whatever bears the name later.
        if (!made && s.st_uid != 0 && s.st_uid != ::geteuid())
            throw rt::Error(75, QStringLiteral("The folder %1 was made by the user %2 while the tool made it; "
                                               "nothing was written there.")
                                    .arg(QString::fromStdString(rt::ShownName(path)),
                                         QString::fromStdString(rt::UserName(s.st_uid)))
                                    .toStdString());
        // Done while the folder is still new, before the database and drawings are put in it. A
        // last folder that already existed keeps its lists.
        if (last && made)
            resolved.listsDropped = dropInheritedLists(folder.fd(), resolved.path);
    }
    // From here the resolved name looks like that of a folder that was there all along: opened is
    // set and nothing is missing.
    resolved.opened = std::move(folder);
    resolved.missing.clear();
}

// Whether the held folder `folder` holds nothing at all.
bool emptyFolder(int folder) {
    // Opening the dot entry turns the O_PATH descriptor into one that can be listed, and leaves
    // the caller's own descriptor untouched.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listed = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (listed == nullptr) {
        // Once fdopendir succeeds, closedir closes the descriptor too; only when it fails must it
        // be closed by hand.
        if (fd >= 0)
            ::close(fd);
        // A folder that cannot be listed counts as not empty, so FillDataFolder leaves its rights
        // alone.
        return false;
    }
    bool empty = true;
    while (const struct dirent* entry = ::readdir(listed))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            empty = false;
    ::closedir(listed);
    return empty;
}

// Makes the file `path` names, new, in the held folder `folder` (its
// folder) with `data`; a name that exists, a link too, is refused.
void writeNew(int folder, const QString& path, const QByteArray& data) {
    // Only the last part of the path is used for making the file; the whole path serves the error
    // messages. Callers must therefore pass the descriptor of the folder that the path really
    // names.
    const std::string name = QFile::encodeName(QFileInfo(path).fileName()).toStdString();
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        cannot("make the file", path, errno);
    qsizetype written = 0;
    // A write may take fewer bytes than asked. If the first takes 4096 of 10000, the next starts
    // at 4096 and asks for 5904. Empty data skips the loop and leaves an empty file.
    while (written < data.size()) {
        const ssize_t part = ::write(fd, data.constData() + written, static_cast<std::size_t>(data.size() - written));
        if (part < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno and would repeat forever, so it is reported as a full
        // disk. The error is kept before close, which can overwrite errno.
        if (part <= 0) {
            const int error = part < 0 ? errno : ENOSPC;
            ::close(fd);
            cannot("write the file", path, error);
        }
        written += part;
    }
    // Some file systems report a failed write only on close, so its result counts as part of
    // writing.
    if (::close(fd) != 0)
        cannot("write the file", path, errno);
}

}  // namespace

bool FillDataFolder(InstallationWay::DataFolderName& resolved, const QString& connect, int generated,
                    int generatedType) {
    // A new folder is its owner's alone, as a shared one is its group's:
    // whoever may read the database's lock file may lock it. A folder found
    // empty (made by an administrator, or before the first run) is taken as
    // one the tool makes.
    const QString& folder = resolved.path;
    // Must be read before makeMissing, which fills in opened and would make every folder look like
    // an existing one.
    const bool made = resolved.opened.fd() < 0;
    if (made)
        makeMissing(resolved);
    // Borrowed: the resolved name owns the descriptor and has to outlive all its uses below.
    const int held = resolved.opened.fd();
    const bool found = !made && emptyFolder(held);
    if (made || found) {
        // Needed for a made folder as well, because makeMissing also accepts one that appeared
        // meanwhile with other rights. A folder that already holds something keeps its mode. The
        // group id of -1 is the usual value for leaving the group as it is.
        if (const int error = InstallationWay::ChangeHeld(held, static_cast<gid_t>(-1), 0700); error != 0) {
            struct stat s {};
            ::fstat(held, &s);
            throw rt::Error(75, QStringLiteral("Cannot close the empty folder %1 to other users (chmod 700): %2. The "
                                               "tool fills only a folder it makes or can close; its owner %3 may run "
                                               "it there.")
                                    .arg(folder, QString::fromLocal8Bit(std::strerror(error)),
                                         QString::fromStdString(rt::UserName(s.st_uid)))
                                    .toStdString());
        }
    }
    const QString drawingsPath = DataFiles::DrawingsFolder(folder);
    // An existing drawings folder is accepted, but the open that follows refuses a link or a file
    // of that name.
    if (::mkdirat(held, DataFiles::kDrawingsFolderName, 0777) != 0 && errno != EEXIST)
        cannot("make the folder", drawingsPath, errno);
    const rt::OpenFolder drawings(openFolderIn(held, DataFiles::kDrawingsFolderName));
    if (drawings.fd() < 0)
        cannot("open the folder", drawingsPath, errno);

    // The engine is given the folder held, not its name: it makes the
    // database (O_EXCL), its lock file and journals there.
    const QString heldName = QString::fromStdString(rt::DescriptorPath(held));
    std::shared_ptr<dao::Database> db;
    try {
        db = WelkaSchema::CreateDatabaseFile(DataFiles::DatabaseFile(heldName), connect);
        // Vehicles and loads are committed together, so an error in any of these steps leaves
        // before CommitTrans. The files are written after the database is closed, as the drawings
        // are named by the numbers it gave.
        db->BeginTrans();
        AddVehicles(*db);
        AddGeneratedVehicles(*db, generated, generatedType);
        const std::vector<int> numbers = AddLoadLibrary(*db);
        db->CommitTrans();
        db->Close();
        // The path is built from the name the user knows, for messages, while the file itself is
        // made in the held folder.
        writeNew(held, DataFiles::CabPictureFile(folder), CabPicture::FileData());
        // LoadLibrary() lists pallets, excavator, coils and containers in this order.
        constexpr LoadPicture kPictures[] = {LoadPicture::Pallets, LoadPicture::Excavator, LoadPicture::Coil,
                                             LoadPicture::Container};
        // Stops at the shorter of the two lists: a fifth load definition would get its database
        // rows but no drawing files until a picture is added for it.
        for (std::size_t i = 0; i < numbers.size() && i < std::size(kPictures); ++i) {
            const LoadPictureFiles files = MakeLoadPictures(kPictures[i]);
            writeNew(drawings.fd(), DataFiles::LoadDrawingFile(folder, numbers[i]), files.drawing);
            writeNew(drawings.fd(), DataFiles::LoadPictureFile(folder, numbers[i]), files.picture);
        }
    } catch (const rt::Error& error) {
        // The engine's words name the folder as it was given.
        throw rt::Error(error.number(), QString::fromStdString(error.description())
                                            .replace(heldName, folder)
                                            .toStdString());
    }
    // True only for a folder that was there, empty, and has now been closed to others; a folder
    // made by this call gives false.
    return found;
}

bool CreateDataFolder(const QString& folder, const QString& connect) {
    return CreateDataFolder(folder, connect, 0, 0);
}

// A relative name is taken from the current directory before it is resolved. A refusal is thrown
// here, before FillDataFolder makes or changes anything.
bool CreateDataFolder(const QString& folder, const QString& connect, int generated, int generatedType) {
    InstallationWay::DataFolderName resolved = InstallationWay::ResolveDataFolder(QDir(folder).absolutePath());
    if (!resolved.refusal.isEmpty())
        throw rt::Error(rt::kFileNotFound, resolved.refusal.toStdString());
    return FillDataFolder(resolved, connect, generated, generatedType);
}

}  // namespace SampleData
