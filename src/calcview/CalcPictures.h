#pragma once

class QImage;

// The calculation view's own pictures.
namespace CalcPictures {

// Shown before the first vehicle is chosen, 721 x 708.
QImage StartPicture();
// Starts drawing the start picture on a worker thread, so that it is drawn
// while the main window is built; the next StartPicture takes it.
void PrepareStartPicture();
// Waits for a prepared start picture that was not taken.
void DropStartPicture();
// The logo at the left end of the page's bottom band, 167 x 31, on a
// transparent ground.
QImage Logo();

}  // namespace CalcPictures
