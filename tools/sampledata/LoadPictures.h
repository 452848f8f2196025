#pragma once

#include <QString>

// The drawings of the sample load library: an editable drawing (QD) and an
// insertable picture (QP) per load definition, drawn from the drawing
// control's primitives so they are reproducible.
namespace SampleData {

// Which picture a definition gets, by its place in LoadLibrary().
enum class LoadPicture { Pallets, Excavator, Coil, Container };

// Writes the QD and QP files of load definition `ldNumber` into the
// Drawings folder of `dataPath`.
void WriteLoadPictures(const QString& dataPath, int ldNumber, LoadPicture picture);

}  // namespace SampleData
