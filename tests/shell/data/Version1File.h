#pragma once

#include "JetFile.h"

#include <QString>

#include <vector>

// Databases of the previous program version: the table Voertuig with its
// columns as version 1 defined them, in a Jet 3 or Jet 4 file with a
// database password.
namespace Version1File {

struct Vehicle {
    int type;
    QString name;
    QString code;
    std::int64_t front;   // Voe-AantalVoorassen
    std::int64_t rear;    // Voe-AantalAchterassen
    std::int64_t bak;     // Voe-LenBak
};

// One vehicle of every type 1 to 26, with umlauts and quotes in names and codes.
std::vector<Vehicle> EveryType();

JetFile::Table VoertuigTable(const std::vector<Vehicle>& vehicles);
void Write(const QString& path, JetFile::Version version, const std::vector<Vehicle>& vehicles,
           const QString& password = QStringLiteral("31415926"));

}  // namespace Version1File
