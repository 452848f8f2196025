/*
 * Answers questions about users and groups from two sources: the system's user and group database,
 * and the groups this process actually holds. Names and list membership go through entryOf, while
 * ProcessHoldsGroup asks the kernel; MembershipPending is true where the two disagree.
 */
#include "runtime/GroupName.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace rt {

namespace {

// Looks `id` up with a reentrant getter, growing the buffer as it asks.
template <typename Entry, typename Getter>
std::optional<Entry> entryOf(unsigned id, int sizeHint, Getter get, std::vector<char>& buffer) {
    // sysconf gives -1 where it knows no size, and 16384 bytes are tried first.
    long size = ::sysconf(sizeHint);
    buffer.assign(static_cast<std::size_t>(size > 0 ? size : 16384), '\0');
    Entry entry {};
    Entry* found = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles until it reaches 1 MiB. An unknown
    // id leaves `found` null.
    while (get(id, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // The entry's strings point into `buffer`, which the caller must keep as long as it uses them.
    return found != nullptr ? std::optional<Entry>(entry) : std::nullopt;
}

template <typename Entry, typename Getter>
std::string nameOf(unsigned id, int sizeHint, Getter get, char* Entry::*name) {
    std::vector<char> buffer;
    const std::optional<Entry> found = entryOf<Entry>(id, sizeHint, get, buffer);
    return found ? std::string((*found).*name) : std::to_string(id);
}

}  // namespace

std::string GroupName(gid_t gid) { return nameOf<group>(gid, _SC_GETGR_R_SIZE_MAX, ::getgrgid_r, &group::gr_name); }

std::string UserName(uid_t uid) { return nameOf<passwd>(uid, _SC_GETPW_R_SIZE_MAX, ::getpwuid_r, &passwd::pw_name); }

bool ListedInGroup(uid_t uid, gid_t gid) {
    std::vector<char> buffer;
    const std::optional<passwd> user = entryOf<passwd>(uid, _SC_GETPW_R_SIZE_MAX, ::getpwuid_r, buffer);
    if (!user)
        return false;
    std::vector<gid_t> listed(64);
    int size = static_cast<int>(listed.size());
    // When the list is too short, getgrouplist writes the needed count to `size`. Retrying only if
    // that exceeds the room given keeps another failure from looping.
    while (::getgrouplist(user->pw_name, user->pw_gid, listed.data(), &size) == -1 &&
           size > static_cast<int>(listed.size()))
        listed.resize(static_cast<std::size_t>(size));
    listed.resize(static_cast<std::size_t>(std::max(size, 0)));
    return std::find(listed.begin(), listed.end(), gid) != listed.end();
}

bool ProcessHoldsGroup(gid_t gid) {
    if (gid == ::getegid())
        return true;
    // Asked with 0, getgroups only counts; if the count differs on the second call, the answer is
    // false.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> held(static_cast<std::size_t>(std::max(count, 0)));
    return count > 0 && ::getgroups(count, held.data()) == count &&
           std::find(held.begin(), held.end(), gid) != held.end();
}

bool MembershipPending(gid_t gid) { return !ProcessHoldsGroup(gid) && ListedInGroup(::geteuid(), gid); }

}  // namespace rt
