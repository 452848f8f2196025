#include "platform/steps/Writers.h"

#include "platform/steps/Look.h"

#include "runtime/AdministratorsLinks.h"
#include "runtime/GroupName.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>

namespace steps {

namespace {

// The list as the kernel keeps it: a version, then entries in the kernel's
// order, each little-endian on every machine.
std::optional<std::vector<AclEntry>> entriesOf(const std::vector<unsigned char>& list) {
    constexpr std::size_t kHeader = 4, kEntry = 8;
    if (list.size() < kHeader || (list.size() - kHeader) % kEntry != 0)
        return std::nullopt;
    const auto field = [&list](std::size_t at, std::size_t bytes) {
        quint32 value = 0;
        for (std::size_t i = bytes; i-- > 0;)
            value = (value << 8) | list[at + i];
        return value;
    };
    std::vector<AclEntry> entries;
    for (std::size_t at = kHeader; at + kEntry <= list.size(); at += kEntry)
        entries.push_back({static_cast<quint16>(field(at, 2)), static_cast<quint16>(field(at + 2, 2)), field(at + 4, 4)});
    return entries;
}

// `get(buffer, size)` as getxattr: none where there is no list.
template <typename Get>
std::optional<std::vector<AclEntry>> readList(const Get& get) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0)
        return errno == ENODATA || errno == ENOTSUP ? std::optional(std::vector<AclEntry>{}) : std::nullopt;
    std::vector<unsigned char> list(static_cast<std::size_t>(size));
    if (get(list.data(), list.size()) != size)
        return std::nullopt;
    return entriesOf(list);
}

}  // namespace

std::optional<std::vector<AclEntry>> AclEntries(const QString& path, const char* attribute) {
    // The entry reached one name at a time, as it stands: its name is never
    // handed to the kernel whole.
    const rt::OpenFolder entry(OpenPath(QFile::encodeName(path).toStdString(), false));
    if (entry.fd() < 0)
        return std::nullopt;
    struct stat seen {};
    if (::fstat(entry.fd(), &seen) != 0)
        return std::nullopt;
    if (S_ISLNK(seen.st_mode))   // a link carries no list
        return std::vector<AclEntry>{};
    return AclEntries(entry.fd(), attribute);
}

std::optional<std::vector<AclEntry>> AclEntries(int fd, const char* attribute) {
    // A descriptor opened with O_PATH carries no attributes of its own: the
    // kernel's name for it leads to the very file; without /proc, a folder
    // is opened again through it.
    const std::string held = "/proc/self/fd/" + std::to_string(fd);
    enum class Through { Fd, Proc, Reopened } through = Through::Fd;
    rt::OpenFolder reopened;
    return readList([&](void* buffer, std::size_t size) {
        if (through == Through::Fd) {
            const ssize_t got = ::fgetxattr(fd, attribute, buffer, size);
            if (got >= 0 || errno != EBADF)
                return got;
            through = Through::Proc;
        }
        if (through == Through::Proc) {
            const ssize_t got = ::getxattr(held.c_str(), attribute, buffer, size);
            if (got >= 0 || errno != ENOENT)
                return got;
            reopened.reset(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (reopened.fd() < 0)
                return got;
            through = Through::Reopened;
        }
        return ::fgetxattr(reopened.fd(), attribute, buffer, size);
    });
}

quint16 AclMask(const std::vector<AclEntry>& entries) {
    quint16 mask = 7;
    for (const AclEntry& entry : entries)
        if (entry.tag == kAclMask)
            mask = entry.rights;
    return mask;
}

namespace {

// The users whose primary group each group is. A walk of every user costs
// milliseconds and a start judges many folders: it is read once, and again
// only when the file of local users is another or has changed.
class PrimaryGroups {
public:
    // Whether a user but `user` has `gid` as his primary group.
    bool OthersIn(gid_t gid, const std::string& user) {
        const std::lock_guard<std::mutex> lock(guard_);
        struct stat passwd {};
        if (::stat("/etc/passwd", &passwd) != 0)
            passwd = {};
        if (!read_ || !same(passwd)) {
            users_.clear();
            ::setpwent();
            while (const struct passwd* entry = ::getpwent())
                users_.emplace(entry->pw_gid, entry->pw_name);
            ::endpwent();
            read_ = true;
            passwd_ = passwd;
        }
        const auto [from, to] = users_.equal_range(gid);
        return std::any_of(from, to, [&user](const auto& entry) { return entry.second != user; });
    }

private:
    bool same(const struct stat& s) const {
        return s.st_dev == passwd_.st_dev && s.st_ino == passwd_.st_ino && s.st_size == passwd_.st_size &&
               s.st_mtim.tv_sec == passwd_.st_mtim.tv_sec && s.st_mtim.tv_nsec == passwd_.st_mtim.tv_nsec;
    }

    std::mutex guard_;
    bool read_ = false;
    struct stat passwd_ {};
    std::multimap<gid_t, std::string> users_;
};

PrimaryGroups& primaryGroups() {
    static PrimaryGroups groups;
    return groups;
}

}  // namespace

bool PrivateGroup(gid_t gid, uid_t uid) {
    const struct passwd* owner = ::getpwuid(uid);
    if (owner == nullptr)
        return false;
    const std::string user = owner->pw_name;
    const struct group* group = ::getgrgid(gid);
    if (group == nullptr || user != group->gr_name)
        return false;
    for (char** member = group->gr_mem; *member != nullptr; ++member)
        if (user != *member)
            return false;
    return !primaryGroups().OthersIn(gid, user);
}

namespace {

// The rule on a list read (or not) for what `s` shows. The owner's private
// group is asked after only where its group may write at all.
Writers writersFrom(const std::optional<std::vector<AclEntry>>& list, const struct stat& s) {
    constexpr quint16 kWrite = 2;
    Writers writers;
    const auto groupOthers = [&s] { return !PrivateGroup(s.st_gid, s.st_uid); };
    if (list && list->empty()) {
        writers.group = (s.st_mode & S_IWGRP) && groupOthers();
        writers.everyone = s.st_mode & S_IWOTH;
        return writers;
    }
    writers.listed = true;
    if (!list) {
        writers.everyone = true;   // a list that cannot be read could let anyone in
        return writers;
    }
    const quint16 mask = AclMask(*list);
    for (const AclEntry& entry : *list) {
        if (!(entry.rights & kWrite))
            continue;
        if (entry.tag == kAclUser && (mask & kWrite))
            writers.users.push_back(static_cast<uid_t>(entry.id));
        else if (entry.tag == kAclGroupObj && (mask & kWrite) && !writers.group && groupOthers())
            writers.group = true;
        else if (entry.tag == kAclGroup && (mask & kWrite))
            writers.group = true;
        else if (entry.tag == kAclOther)
            writers.everyone = true;
    }
    return writers;
}

}  // namespace

Writers WritersOf(const QString& path, const struct stat& s) {
    return writersFrom(S_ISLNK(s.st_mode) ? std::optional(std::vector<AclEntry>{})
                                          : AclEntries(path, "system.posix_acl_access"),
                       s);
}

Writers WritersOf(int fd, const struct stat& s) {
    return writersFrom(S_ISLNK(s.st_mode) ? std::optional(std::vector<AclEntry>{})
                                          : AclEntries(fd, "system.posix_acl_access"),
                       s);
}

QString WhoWrites(const Writers& writers, const struct stat& s) {
    QStringList who;
    for (const uid_t user : writers.users)
        who << QStringLiteral("the user %1").arg(QString::fromStdString(rt::UserName(user)));
    if (writers.group)
        who << (writers.listed ? QStringLiteral("a group its access control list names")
                               : QStringLiteral("the group %1").arg(QString::fromStdString(rt::GroupName(s.st_gid))));
    if (writers.everyone)
        who << QStringLiteral("everyone");
    return who.join(QStringLiteral(", "));
}

}  // namespace steps
