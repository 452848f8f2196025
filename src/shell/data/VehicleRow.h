#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <string>

class Axes;
class DrawbarTrailer;
class Lorry;
class Trailer;
class Truck;

// One row of table "Voertuig" read into the model's vehicle objects: the
// one reading of a vehicle row, shared by the calculation view and the
// vehicle view's picture. Axles come lowered, share lists empty, nothing
// telescoped; the objects' drawing numbers are left alone.
class VehicleRow {
public:
    // A column of the row by name (Null when empty).
    using Column = std::function<QVariant(const QString& name)>;

    // With emptyFails an empty column that is read fails (error 5) instead of
    // reading as 0.
    VehicleRow(Column column, bool emptyFails);

    // Whole number of a column, half to even.
    std::int32_t Long(const QString& name) const;
    std::int32_t Long(const char* name) const { return Long(QString::fromLatin1(name)); }
    std::string Text(const char* name) const;
    float Type() const;  // vty-nummer
    std::int16_t FrontCount() const;
    std::int16_t RearCount() const;
    // The counts name only distance columns 1 to 15 (a semi-trailer's
    // distances start at the kingpin, the others' at front axle 1).
    bool AxleCountsValid(bool semiTrailer) const;

    // The axle sets need AxleCountsValid; a distance outside the fifteen
    // columns fails with error 9.
    void Read(Lorry& lorry) const;
    void Read(Truck& truck) const;
    void Read(DrawbarTrailer& trailer) const;
    // The floor start of a semi-trailer counts from the tractor front.
    void Read(Trailer& trailer, std::int32_t tractorVZHK) const;

private:
    std::int32_t A(int n) const;  // voe-Asafstand<n>
    // Front axle 1 at 0, then spacings to the previous axle (lorry, tractor).
    void SpacedAxles(Axes& front, Axes& rear) const;
    // Positions behind front axle 1 (drawbar trailer).
    void DrawbarAxles(Axes& front, Axes& rear) const;
    // Positions behind the kingpin (semi-trailer).
    void KingpinAxles(Axes& front, Axes& rear) const;
    template <typename CabVehicle>
    void ReadCabVehicle(CabVehicle& vehicle) const;
    template <typename AnyTrailer>
    void ReadTrailerCommon(AnyTrailer& trailer) const;

    Column column_;
    bool emptyFails_;
};
