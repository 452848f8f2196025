#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// Writes `data` as the whole new content of the file `path`, or leaves the
// file as it was: the bytes go to a temporary file in the same folder, are
// checked and flushed to the disk, and only then is it renamed over `path`.
// A target that is not a regular file (a device) is written directly.
// Returns 0, or the errno of the step that failed; a failure leaves no
// temporary file behind.
int WriteWholeFile(const std::string& path, std::string_view data);

// Reads the start of the file `path`, at most `limit` bytes, into `data`;
// `more` tells whether the file goes on beyond them. Returns 0, or the errno
// of the step that failed (a folder gives EISDIR), for a message that names
// the system's cause.
int ReadFileStart(const std::string& path, std::size_t limit, std::string& data, bool& more);

}  // namespace rt
