#pragma once

#include <QColor>

#include <cstdint>

namespace mdraw {

// A colour as the control takes it: RGB with red in the low byte, or a
// system colour 0x800000nn, which follows the application's palette.
QColor ToQColor(std::uint32_t color);

}  // namespace mdraw
