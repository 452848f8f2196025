#pragma once

#include <cstddef>

#include <sys/types.h>

namespace rt::wholefile {

// The calls through which the writer reserves room on the disk, puts bytes
// there and closes what it wrote, for a test to make a disk fail where no
// real one does.
struct DiskCalls {
    int (*reserve)(int fd, off_t size);  // 0 or the errno
    ssize_t (*write)(int fd, const void* bytes, std::size_t size);
    int (*close)(int fd);
};
extern DiskCalls diskCalls;

}  // namespace rt::wholefile
