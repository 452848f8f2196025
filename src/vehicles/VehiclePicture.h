#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace mdraw { class Drawing; }

// The side view of one vehicle row: a vehicle object of the row's group,
// built from its columns and drawn on a square page by the group's drawing
// procedure.
namespace VehiclePicture {

// A column of the row by name (Null when empty).
using ColumnValue = std::function<QVariant(const QString& column)>;

// Sizes the page and draws the row's vehicle on it (no fit, no note).
// Fails with an rt::Error before anything is drawn when a column the
// picture needs is empty or the counts do not fit; the drawing procedures
// report their own errors.
void Draw(mdraw::Drawing& drawing, const ColumnValue& column);

// The picture of a vehicle type for the editor: a typical vehicle of the
// type, 315 x 175 pixels, its axle distances, dimensions and supports marked
// with the abbreviations and colours of the editor's legend.
QImage TypePicture(int type);
// The drawing of that picture (error 5 for an unknown type).
void TypeDrawing(mdraw::Drawing& drawing, int type);
// The axle layout of a vehicle type for the list bar: the typical vehicle
// without marks, fitted into `size`.
QImage TypeIcon(int type, QSize size);

}  // namespace VehiclePicture
