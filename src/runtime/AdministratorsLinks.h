#pragma once

#include "runtime/WholeFile.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace rt {

// Whether a link is an administrator's: root's or this user's, whom nothing
// needs guarding against. Any other user's, put where this user writes, may
// lead to whatever he may write.
inline bool IsAdministratorsLink(const struct stat& link) { return link.st_uid == 0 || link.st_uid == ::geteuid(); }

// An open folder, closed when it goes.
class OpenFolder {
public:
    OpenFolder() = default;
    explicit OpenFolder(int fd) : fd_(fd) {}
    OpenFolder(OpenFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OpenFolder& operator=(OpenFolder&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder() { reset(-1); }
    int fd() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// The names of `path` between its slashes, empty ones left out.
std::vector<std::string> PathNames(const std::string& path);

// `name` in the open folder `folder`, by the folder's path, for messages.
std::string PathInFolder(int folder, const std::string& name);

// The name by which the kernel reaches what the descriptor `fd` holds and
// nothing else, whatever lies at its own name by now; it opens nothing.
std::string DescriptorPath(int fd);

// Follows `name` in `folder` while it is a link, one name at a time and
// never through a link the kernel would follow on its own: each link, and
// every link on the way to what it names, only where it is an
// administrator's, so that nobody can put his own behind one of root's.
// Then `folder` is the folder of the name reached, `name` that name, and
// `seen` what it is (all zero where nothing has that name). A refusal is
// OthersLink (its owner; `viaLink` and its path past the first link, `path`
// as the caller names it otherwise), or the errno that stopped the walk.
// `trusted` says whose links count as an administrator's.
using LinkOwnerTrusted = std::function<bool(const struct stat& link)>;
FileFailure FollowAdministratorsLinks(OpenFolder& folder, std::string& name, struct stat& seen,
                                      const std::string& path,
                                      const LinkOwnerTrusted& trusted = IsAdministratorsLink);

// Walks `path` (relative to the working folder unless absolute) name by
// name as FollowAdministratorsLinks follows each: the OthersLink refusal of
// the first link on the way, or in a link's text, that `trusted` does not
// trust; else no failure. A name that is missing, no folder or closed ends
// the walk: what lies past it is left for the opening to tell.
FileFailure OthersLinkOnTheWay(const std::string& path, const LinkOwnerTrusted& trusted = IsAdministratorsLink);

}  // namespace rt
