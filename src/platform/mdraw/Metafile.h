#pragma once

#include "platform/mdraw/DrawObject.h"

#include <QByteArray>

#include <memory>
#include <vector>

// Windows metafiles (.wmf, with or without the placeable header), read for
// insertion into a drawing. Only the common records are taken: lines,
// polylines, polygons, rectangles, ellipses, arcs and pies with their pens
// and brushes, under the window origin and extent; texts, bitmaps, chords
// and other records are passed over, and those of them that draw are
// counted. Metafiles come from anywhere, so every record size, count and
// object index is checked and damaged data are refused.
namespace mdraw {

// True when the data begin like a Windows metafile.
bool LooksLikeMetafile(const QByteArray& data);

// What a reading of a metafile passed over, for telling the user.
struct MetafileLeftOut {
    int texts = 0;
    int bitmaps = 0;
    int chords = 0;
    int otherShapes = 0;  // regions, pixels and flood fills
    bool noShapes = false;  // refused: nothing in it could be taken
};

// The shapes of the metafile in its window's coordinates (y downwards),
// back to front. Throws rt::Error(kErrBadFile) for damaged data and for a
// metafile without any shape that can be taken; `leftOut`, when given, says
// what was passed over (also for the latter).
std::vector<std::unique_ptr<DrawObject>> ReadMetafile(const QByteArray& data, MetafileLeftOut* leftOut = nullptr);

}  // namespace mdraw
