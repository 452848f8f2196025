#pragma once

#include <string>

#include <sys/types.h>

namespace rt {

// The name of the group `gid`, or its number where the system has no name
// for it, for a command line a message offers (chgrp takes either).
std::string GroupName(gid_t gid);
// The name of the user `uid`, or the number where the system has none.
std::string UserName(uid_t uid);
// Whether the system's group list counts the user `uid` in the group `gid`,
// as his primary group or as a member; false where it knows no such user.
bool ListedInGroup(uid_t uid, gid_t gid);
// Whether this process runs with the group `gid`, as its effective group or
// one of its supplementary groups.
bool ProcessHoldsGroup(gid_t gid);
// Whether the system's group list counts this user in the group `gid` while
// this process runs without it: a membership given since he logged in
// holds only from his next login.
bool MembershipPending(gid_t gid);

}  // namespace rt
