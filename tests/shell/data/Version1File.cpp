/*
 * Builds the vehicles and the table that the import tests write as old databases. EveryType takes
 * the axle counts from the schema, VoertuigTable turns vehicles into rows whose values must stand
 * in the order of the columns, and Write puts that one table into a Jet file.
 */
#include "Version1File.h"

#include "shell/data/Schema.h"

namespace Version1File {

std::vector<Vehicle> EveryType() {
    std::vector<Vehicle> vehicles;
    for (const WelkaSchema::VehicleTypeRow& t : WelkaSchema::VehicleTypes()) {
        const QString number = QString::number(t.number);
        vehicles.push_back({t.number, QStringLiteral("Typ %1 Müller").arg(number), QStringLiteral("V1-") + number,
                            t.frontAxles, t.rearAxles, 1000 + t.number});
    }
    // Positions are the type less one: 16 is type 17.
    vehicles[0].name = QStringLiteral("Zugmaschine \"Bär\"");
    vehicles[0].code = QStringLiteral("ZM-4X2-01");   // the sample tractor's code
    vehicles[16].code = QStringLiteral("O'Neil 1");
    vehicles[13].name = QStringLiteral("Anhänger Größe 'XL'");
    return vehicles;
}

JetFile::Table VoertuigTable(const std::vector<Vehicle>& vehicles) {
    using JetFile::Type;
    JetFile::Table table{QStringLiteral("Voertuig"),
                         {{QStringLiteral("voe-nummer"), Type::Long, 0, true},
                          {QStringLiteral("vty-nummer"), Type::Integer},
                          {QStringLiteral("voe-naam"), Type::Text, 50},
                          {QStringLiteral("voe-IDCode"), Type::Text, 50}},
                         {}};
    for (const char* column : WelkaSchema::VehicleDataColumns())
        table.columns.push_back({QString::fromLatin1(column), Type::Long});
    std::int64_t number = 0;
    for (const Vehicle& v : vehicles) {
        std::vector<JetFile::Value> row{++number, std::int64_t{v.type}, v.name, v.code};
        // Zeros fill all data columns first, so that a row is as long as the column list; position
        // 4 is the first of them.
        for (std::size_t i = 0; i < WelkaSchema::VehicleDataColumns().size(); ++i)
            row.emplace_back(std::int64_t{0});
        row[4] = v.front;
        row[5] = v.rear;
        row[4 + 18] = v.bak;   // Voe-LenBak
        // Axles have one distance fewer than their number: four give 1310, 1320 and 1330. The
        // limit of 15 also ends the loop for huge counts.
        for (std::int64_t axle = 1; axle < v.front + v.rear && axle <= 15; ++axle)
            row[static_cast<std::size_t>(4 + 19 + axle - 1)] = std::int64_t{1300 + 10 * axle};
        table.rows.push_back(row);
    }
    return table;
}

void Write(const QString& path, JetFile::Version version, const std::vector<Vehicle>& vehicles,
           const QString& password) {
    JetFile::Write(path, version, {VoertuigTable(vehicles)}, password);
}

}  // namespace Version1File
