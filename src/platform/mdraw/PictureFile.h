#pragma once

#include "platform/mdraw/DrawObject.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The drawing control's own file format (little-endian, versioned):
//   "WMDRAW\r\n", u16 version, u16 kind (0 whole drawing, 3 picture),
//   i32 page width, page height, drawing width, drawing height, page options,
//   string drawing name, u32 count and the top-level objects, "END.".
// Files come from a folder several workstations write, so the reader checks
// every count, size and value and refuses what it cannot trust.
namespace mdraw {

inline constexpr std::uint16_t kFileVersion = 1;

// What one file or one paste may bring: its size, its pictures and the
// pixels they decode to in all (64 Mpx, 256 MB as 32-bit pixels). Sizes are
// taken from the pictures' headers, so nothing beyond this is decoded.
inline constexpr qint64 kMaxPictureFileSize = 64ll << 20;
inline constexpr std::uint32_t kMaxPictures = 1000;
inline constexpr std::int64_t kMaxPicturePixels = 8192ll * 8192;  // named so in the message

struct PictureContent {
    std::uint16_t kind = 0;
    std::int32_t pageWidth = 0;
    std::int32_t pageHeight = 0;
    std::int32_t drawingWidth = 0;
    std::int32_t drawingHeight = 0;
    std::int32_t pageOptions = 0;
    QString drawingName;
    // Object numbers are 0: the drawing numbers them when it takes them in.
    std::vector<std::unique_ptr<DrawObject>> objects;
};

QByteArray WritePicture(const PictureContent& header, std::span<const DrawObject* const> objects);

// Throws rt::Error(kErrBadFile) with a description of what is wrong.
PictureContent ReadPicture(const QByteArray& data);

}  // namespace mdraw
