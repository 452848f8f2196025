#pragma once

#include <QImage>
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

// The axles' Distance values of both sets, as the group's vehicle object
// counts them, from the counts nF, nR and the distances d1-d15.
struct AxleSets {
    std::vector<std::int32_t> front;
    std::vector<std::int32_t> rear;
};
// Error 9 when the counts name a distance outside d1-d15.
AxleSets Axles(int type, int nF, int nR, const std::array<std::int32_t, 15>& d);

// Sizes the page and draws the row's vehicle on it (no fit, no note).
// Fails with an rt::Error before anything is drawn when a column the
// picture needs is empty or the counts do not fit; the drawing procedures
// report their own errors.
void Draw(mdraw::Drawing& drawing, const ColumnValue& column);

// The picture of a vehicle type for the editor: a typical vehicle of the
// type with its dimensions and supports, 315 x 175 pixels.
QImage TypePicture(int type);

}  // namespace VehiclePicture
