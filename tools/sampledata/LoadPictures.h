#pragma once

#include <QByteArray>

// The drawings of the sample load library: an editable drawing (QD) and an
// insertable picture (QP) per load definition, drawn from the drawing
// control's primitives so they are reproducible.
namespace SampleData {

// Which picture a definition gets, by its place in LoadLibrary().
enum class LoadPicture { Pallets, Excavator, Coil, Container };

// The bytes of a definition's QD file (the editable drawing) and QP file
// (the insertable picture).
struct LoadPictureFiles {
    QByteArray drawing, picture;
};
LoadPictureFiles MakeLoadPictures(LoadPicture picture);

}  // namespace SampleData
