#pragma once

#include <QRect>
#include <QWidget>

#include <cmath>

// Window layouts, control sizes and mouse positions are given in twips; the
// screen has 15 twips per pixel. Header only, so every platform control and
// view may use it without a link of its own.
namespace twips {

inline constexpr double kPerPixel = 15.0;

inline int ToPixels(double twips) { return static_cast<int>(std::lround(twips / kPerPixel)); }
inline double FromPixels(int pixels) { return pixels * kPerPixel; }

// Places a control by its left, top, width and height in twips.
inline void Place(QWidget& control, double left, double top, double width, double height) {
    control.setGeometry(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
}
inline double Top(const QWidget& control) { return FromPixels(control.y()); }
inline void SetTop(QWidget& control, double top) { control.move(control.x(), ToPixels(top)); }

}  // namespace twips
