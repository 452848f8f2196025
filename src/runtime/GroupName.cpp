#include "runtime/GroupName.h"

#include <cerrno>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace rt {

namespace {

// Looks `id` up with a reentrant getter, growing the buffer as it asks.
template <typename Entry, typename Getter>
std::string nameOf(unsigned id, int sizeHint, Getter get, char* Entry::*name) {
    long size = ::sysconf(sizeHint);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    Entry entry {};
    Entry* found = nullptr;
    while (get(id, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found != nullptr ? std::string(found->*name) : std::to_string(id);
}

}  // namespace

std::string GroupName(gid_t gid) { return nameOf<group>(gid, _SC_GETGR_R_SIZE_MAX, ::getgrgid_r, &group::gr_name); }

std::string UserName(uid_t uid) { return nameOf<passwd>(uid, _SC_GETPW_R_SIZE_MAX, ::getpwuid_r, &passwd::pw_name); }

}  // namespace rt
