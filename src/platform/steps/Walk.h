#pragma once

#include "runtime/AdministratorsLinks.h"

#include <deque>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace steps {

// A way from "/" one name at a time, as the kernel walks it, but never
// letting the kernel follow a link or block on what it opens: each folder
// is held open (O_PATH) and each entry looked at in it as it stands. The
// judges of a way decide at each step and say how the walk goes on; what
// they judge is what the walk holds, whatever the names lead to meanwhile.
class Walk {
public:
    // Holds "/"; a path that is not absolute (or a root that cannot be
    // held) leaves the walk failed at once (Held() false, errno in Error()).
    explicit Walk(const std::string& path);
    // Goes on from the folder `from` (seen as `seen`, named `fromPath`),
    // which the caller holds as the way so far, through `rest`.
    Walk(rt::OpenFolder from, const struct stat& seen, const std::string& fromPath, std::vector<std::string> rest);

    bool Held() const { return folder_.fd() >= 0; }
    // The next name, its entry looked at: false when none is left.
    bool Next();

    // The step: the entry Name() in the folder held.
    const std::string& Name() const { return name_; }
    bool Dot() const { return name_ == "." || name_ == ".."; }
    // No name is left after this one.
    bool Last() const { return rest_.empty(); }
    int Folder() const { return folder_.fd(); }
    const struct stat& FolderSeen() const { return folderSeen_; }
    const std::string& FolderPath() const { return folderPath_; }
    std::string EntryPath() const;
    // The entry as it stands, a link not followed; where it cannot be
    // looked at, Error() says why.
    bool Exists() const { return exists_; }
    const struct stat& Seen() const { return seen_; }
    int Error() const { return error_; }

    // The entry, a folder (or "." or ".."), becomes the folder held. False
    // where it cannot be opened, or (EAGAIN) is no longer what was seen.
    bool Enter();
    // The missing entry is made a folder of `mode` and looked at again.
    bool Make(mode_t mode);
    // The entry, a link, is walked by its text in its place: at most 40
    // links in one way, as the kernel allows. Unreadable: errno says why
    // (EAGAIN where the link was replaced while it was read).
    enum class Followed { Yes, TooMany, Unreadable };
    Followed Follow();

    // The folder held, handed over; the walk holds nothing after it.
    rt::OpenFolder TakeFolder() { return std::move(folder_); }

private:
    bool toRoot();

    std::deque<std::string> rest_;
    rt::OpenFolder folder_;
    struct stat folderSeen_ {};
    std::string folderPath_;
    std::string name_;
    struct stat seen_ {};
    bool exists_ = false;
    int error_ = 0;
    int hops_ = 0;
};

}  // namespace steps
