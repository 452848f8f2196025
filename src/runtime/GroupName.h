#pragma once

#include <string>

#include <sys/types.h>

namespace rt {

// The name of the group `gid`, or its number where the system has no name
// for it, for a command line a message offers (chgrp takes either).
std::string GroupName(gid_t gid);

}  // namespace rt
