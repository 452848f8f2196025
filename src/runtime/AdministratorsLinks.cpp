/*
 * Resolves symbolic links by hand, one name at a time from an open folder descriptor, so that each
 * link's owner can be checked before its text is used. settle looks at a name and hands a link to
 * followLink, which walks the link's text and calls settle again for each folder in it; both share
 * one LinkWalk that counts the links and keeps the reason for a refusal. OthersLinkOnTheWay runs
 * this for each name of a whole path, with a fresh count for each.
 */
#include "runtime/AdministratorsLinks.h"

#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>

namespace rt {

namespace {

using Part = FileFailure::Part;

// As the kernel's own limit on links met in one path.
constexpr int kMaxLinkHops = 40;

// State shared by the calls of one walk, however deeply they nest. refuse records the reason and
// returns false, which each level passes straight up. `trusted` is only a reference and must
// outlive the walk.
struct LinkWalk {
    std::string path;   // as the caller names it
    const LinkOwnerTrusted& trusted;
    int hops = 0;
    FileFailure failure;

    bool refuse(FileFailure refusal) {
        failure = std::move(refusal);
        return false;
    }
};

bool settle(OpenFolder& folder, std::string& name, struct stat& seen, LinkWalk& walk);

// Takes `name` in `folder`, the link `link`, to what its text names: the
// folder of its last name, and that name.
bool followLink(OpenFolder& folder, std::string& name, const struct stat& link, LinkWalk& walk) {
    // The count runs across nested calls, so links that name each other end at the 41st with
    // ELOOP, which also bounds the recursion.
    if (++walk.hops > kMaxLinkHops)
        return walk.refuse(FileFailure::OfFile(ELOOP));
    if (!walk.trusted(link)) {
        FileFailure refusal = FileFailure::Of(Part::OthersLink, 0);
        // The first link met is the one the caller named, so his own path describes it; a later
        // one is known only by the folder reached.
        refusal.viaLink = walk.hops > 1;
        refusal.link = refusal.viaLink ? PathInFolder(folder.fd(), name) : walk.path;
        refusal.owner = link.st_uid;
        return walk.refuse(refusal);
    }
    // Read while the link is known to be the one looked at: a link is never
    // changed in place, only replaced.
    std::vector<char> text(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : PATH_MAX) + 1);
    const ssize_t length = ::readlinkat(folder.fd(), name.c_str(), text.data(), text.size());
    if (length < 0)
        return walk.refuse(FileFailure::OfFile(errno));
    struct stat again {};
    // readlinkat goes by name, so the link could have been replaced after its owner was checked.
    // Another device, inode or owner means the text may be a different link's, and the walk ends
    // with EAGAIN.
    if (static_cast<std::size_t>(length) >= text.size() ||
        ::fstatat(folder.fd(), name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || again.st_dev != link.st_dev ||
        again.st_ino != link.st_ino || again.st_uid != link.st_uid)
        return walk.refuse(FileFailure::OfFile(EAGAIN));
    const std::string target(text.data(), static_cast<std::size_t>(length));
    if (target.empty())
        return walk.refuse(FileFailure::OfFile(ENOENT));
    // An absolute text starts again at the root; a relative one goes on from the folder that holds
    // the link.
    if (target.front() == '/') {
        folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.fd() < 0)
            return walk.refuse(FileFailure::OfFile(errno));
    }
    std::size_t begin = 0;
    // Opens each name followed by a slash and leaves the last: "/srv/data/x" walks through srv and
    // data and ends with x. The empty part before the first slash is skipped.
    for (std::size_t slash = target.find('/'); slash != std::string::npos; slash = target.find('/', begin)) {
        std::string part = target.substr(begin, slash - begin);
        begin = slash + 1;
        if (part.empty())
            continue;
        struct stat seen {};
        if (!settle(folder, part, seen, walk))
            return false;
        // settle has just found that `part` is no link. O_NOFOLLOW makes the opening fail if one
        // has been put there since, and a missing folder fails here too.
        OpenFolder next(::openat(folder.fd(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd() < 0)
            return walk.refuse(FileFailure::OfFile(errno));
        folder = std::move(next);
    }
    // The last name may itself be a link; settle's loop looks at it next. A text ending in a slash
    // names the folder itself, hence ".".
    name = begin < target.size() ? target.substr(begin) : ".";
    return true;
}

// Follows `name` in `folder` while it is a link; `seen` then tells what it
// is, all zero where nothing has that name.
bool settle(OpenFolder& folder, std::string& name, struct stat& seen, LinkWalk& walk) {
    // Each turn looks afresh, because followLink has replaced both `folder` and `name`. A missing
    // name is a success with `seen` cleared, not a failure.
    for (;;) {
        if (::fstatat(folder.fd(), name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return walk.refuse(FileFailure::OfFile(errno));
            seen = {};
            return true;
        }
        if (!S_ISLNK(seen.st_mode))
            return true;
        if (!followLink(folder, name, seen, walk))
            return false;
    }
}

}  // namespace

std::vector<std::string> PathNames(const std::string& path) {
    std::vector<std::string> names;
    std::size_t begin = 0;
    // "/a//b" gives a and b. The end of the path counts as a last slash, after which `begin`
    // passes the size and the loop ends; "." and ".." are kept as names.
    while (begin <= path.size()) {
        std::size_t slash = path.find('/', begin);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > begin)
            names.push_back(path.substr(begin, slash - begin));
        begin = slash + 1;
    }
    return names;
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string PathInFolder(int folder, const std::string& name) {
    char text[PATH_MAX];
    const ssize_t length = ::readlink(DescriptorPath(folder).c_str(), text, sizeof text);
    // readlink adds no terminating zero, so the length bounds the text. If it fails, "." stands in
    // for the folder.
    std::string path = length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string(".");
    if (path.back() != '/')
        path += '/';
    return path + name;
}

FileFailure FollowAdministratorsLinks(OpenFolder& folder, std::string& name, struct stat& seen,
                                      const std::string& path, const LinkOwnerTrusted& trusted) {
    LinkWalk walk{path, trusted, 0, {}};
    // The result can be dropped because a refusal is also kept in walk.failure. After one,
    // `folder` and `name` may stand partway along the walk.
    settle(folder, name, seen, walk);
    return walk.failure;
}

FileFailure OthersLinkOnTheWay(const std::string& path, const LinkOwnerTrusted& trusted) {
    const bool absolute = !path.empty() && path.front() == '/';
    OpenFolder folder(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string walked = absolute ? "" : ".";
    // `name` is a copy because following a link rewrites it, while `walked` keeps the names as the
    // path spelled them.
    for (std::string name : PathNames(path)) {
        if (folder.fd() < 0)
            break;
        walked += '/' + name;
        struct stat seen {};
        FileFailure refused = FollowAdministratorsLinks(folder, name, seen, walked, trusted);
        if (refused.part == FileFailure::Part::OthersLink)
            return refused;
        // A missing name leaves `seen` all zero, which is no directory either, so it ends the walk
        // here as well.
        if (refused || !S_ISDIR(seen.st_mode))
            break;
        folder.reset(::openat(folder.fd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return {};
}

}  // namespace rt
