#pragma once

#include <QString>

#include <cstdint>

namespace mdraw { class Drawing; }
class VehicleLoad;

namespace LoadDrawing {

// Draws placed load number `index` as one group (body, centre-of-gravity
// mark, number) with its top left corner at (Xpos, Ypos), leaves the group
// current and selected and stores its number in load.ObjectNr. A library
// load whose LoadHeight is 0 or less gets the height of its picture's
// proportions. A picture that cannot be read, or has no width or height,
// gives the grey block of a free load instead, so the load is never drawn
// half-built; the number of the error that kept the picture off the page is
// returned (53 when the file is missing), else 0.
std::int32_t DrawLoad(mdraw::Drawing& drawing, VehicleLoad& load, std::int32_t index);

// "01" for load 1: the second and third digit of index + 100.
QString LoadNumberDigits(std::int32_t index);

// In place of an error number: a library picture that reads but has
// nothing drawn, as a definition saved before anything was drawn leaves it.
inline constexpr std::int32_t kEmptyPicture = -1;

// Says why the library load `label` is not added: its picture `file` has
// nothing drawn yet (number kEmptyPicture), or cannot be read (the error's
// number, and `cause` when the file itself could not be read as a regular
// file: what it is, the system's cause).
void TellRefused(const QString& file, const QString& label, std::int32_t number, const QString& cause = {});
// Says that the picture `file` of the load `label` cannot be read: message
// `id` (or `causeId` with `cause`, as for TellRefused) naming both, with
// the number of the error; each picture only once per program run. True
// when told.
bool TellPictureOnce(int id, int causeId, const QString& file, const QString& label, std::int32_t number,
                     const QString& cause);
// A cause for a message that goes on after it: without a closing full stop.
QString CauseText(const QString& cause);

}  // namespace LoadDrawing
