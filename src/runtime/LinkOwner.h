#pragma once

#include <sys/stat.h>
#include <unistd.h>

namespace rt {

// Whether a link is an administrator's: root's or this user's, whom nothing
// needs guarding against. Any other user's may lead to whatever this user
// may write.
inline bool IsAdministratorsLink(const struct stat& link) { return link.st_uid == 0 || link.st_uid == ::geteuid(); }

}  // namespace rt
