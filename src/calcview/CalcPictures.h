#pragma once

class QImage;

// The calculation view's own pictures.
namespace CalcPictures {

// Shown before the first vehicle is chosen, 721 x 708.
QImage StartPicture();
// The logo at the left end of the page's bottom band, 167 x 31, on a
// transparent ground.
QImage Logo();

}  // namespace CalcPictures
