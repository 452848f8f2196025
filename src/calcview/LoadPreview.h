#pragma once

#include <QString>

#include <cstdint>

#include <fcntl.h>

class MDrawPro;

// The preview of a load picture in the load choice and load change dialogs.
namespace LoadPreview {

// Gives the preview control a page of its own proportions, so that drawing
// units map evenly onto its client area.
void FitPage(MDrawPro& preview);

// Empties the preview; with a file, inserts the picture, gives it the load's
// proportions when both length and height are above 0, zooms so that it
// fits with a tenth to spare on each axis, centres it and mirrors it when
// asked. 0 when a picture with width and height is shown; a missing or
// unreadable file shows nothing and gives the number of its error (53 when
// missing); a picture without width or height gives
// LoadDrawing::kEmptyPicture.
// With `folder` an open folder, the file is the last name of `file` in it.
std::int32_t Show(MDrawPro& preview, const QString& file, std::int32_t length, std::int32_t height, bool mirrored,
                  int folder = AT_FDCWD);
void Clear(MDrawPro& preview);

}  // namespace LoadPreview
