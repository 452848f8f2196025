#pragma once

#include <QFont>
#include <QString>

// Text measured with font files that are the same on every machine (the
// metric-compatible Liberation families), so a text's box does not depend
// on the fonts a workstation has installed.
namespace mdraw::text {

// Size of the font that all measures below refer to, in pixels.
inline constexpr double kReferenceSize = 1000.0;

double Advance(const QString& line);
double Ascent();
double Descent();
double LineHeight();
// The font to paint with at the reference size.
QFont ReferenceFont();

}  // namespace mdraw::text
