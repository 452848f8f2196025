#pragma once

#include <QString>

#include <cstdint>

#include <fcntl.h>

// The temporary copies of the load pictures placed on the calculation
// drawing. They live in a private folder of the running program (mode 0700,
// "welka-" and six characters in the temporary folder, holding a file "pid"
// with the process id), named "wlk" + five digits + ".tmp" from the
// counter, each created exclusively, and the folder is removed at exit.
namespace LoadTempFiles {

// Start-up: the counter is 1 and no copy exists yet.
void Reset();
// The number the next copy will take (TempFileCounter).
std::int32_t TempFileCounter();
// The name a copy with number n has: <folder>/wlk00001.tmp for 1.
QString LoadTempFile(std::int32_t n);
// Copies `source` to the next name and returns the name; the counter goes
// up whether the copy succeeded or not. `ok` tells whether the copy is
// complete (a failed copy leaves no file behind). Fails with 6 (overflow)
// after 32767 copies in one run. With `folder` an open folder, the source
// is the last name of `source` in it.
QString MakeCopy(const QString& source, bool* ok = nullptr, int folder = AT_FDCWD);
// Exit: deletes the copies 1 .. TempFileCounter - 1 and the folder.
void DeleteAll();
// The private folder, made when first needed.
QString Folder();
// Start-up: removes this user's folders left by runs whose process is gone
// (a folder without a readable process id is left alone).
void RemoveLeftOvers();

}  // namespace LoadTempFiles
