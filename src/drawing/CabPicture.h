#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The cab picture that the lorry and tractor drawings insert: a cab seen from
// the left, front at the left, drawn from the control's primitives with its
// top-left corner at the origin, about 2000 wide and 2680 high, with an arch
// over the front wheel so that the wheel shows through.
namespace CabPicture {

inline constexpr const char* kFileName = "QPTruck.QMV";
// Its size in drawing units; a missing picture is drawn as an outline in
// these proportions.
inline constexpr std::int32_t kWidth = 2000;
inline constexpr std::int32_t kHeight = 2680;

// Writes the picture as an insertable picture file (SaveFile mode 3).
void Write(const QString& path);
// The bytes Write writes.
QByteArray FileData();

}  // namespace CabPicture
