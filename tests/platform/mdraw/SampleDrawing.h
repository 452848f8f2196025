#pragma once

#include "platform/mdraw/Drawing.h"

#include <QString>

// A small drawing with a group of groups, texts, a polyline and a picture
// file inserted into it, shared by the file and rendering tests.
namespace mdraw::test {

// Writes a picture file (a little crate) that the sample inserts.
void WriteCratePicture(const QString& path);
// Fills d (page 6000 x 4000); inserts the crate from cratePath.
void BuildSample(Drawing& d, const QString& cratePath);

}  // namespace mdraw::test
