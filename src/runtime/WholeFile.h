#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/types.h>

namespace rt {

// Whom a path may lead to through a link in its last component.
enum class Links {
    // A file the program names itself in a folder that others may write
    // (the data folder): a link is never followed, and only a regular file
    // is read or replaced, so that nobody can point the program elsewhere.
    Refuse,
    // A file the user named: a link to a regular file is followed, and the
    // file is written beside its target; a link to anything else is refused.
    // Only a link of root's or of the user's own is followed, and so is every
    // link it leads through: another user's, put where the user writes, could
    // lead to any file he may write.
    FollowToRegular,
};

// Why a file could not be read or written; empty when it was.
struct FileFailure {
    enum class Part {
        None,
        File,           // the file itself, `error`
        Folder,         // the folder took no new file, `error`
        FolderAndFile,  // the folder took no new file (`error`) and the file could not be written in place (`fileError`)
        ReplaceAndFile, // the folder would not let the file be replaced (`error`) and it could not be written in place (`fileError`)
        NotRegular,     // the path leads to something other than a regular file, `kind`
        OthersLink,     // a link of the user `owner`, `link`, was not followed; `viaLink` when not the path itself
    };
    Part part = Part::None;
    int error = 0;
    int fileError = 0;
    // What the failed write left of the file that was there: nothing was
    // there, it holds its old bytes, or it was being written in place and
    // holds part of the new ones.
    enum class Old { None, Kept, Incomplete };
    Old old = Old::None;
    // Not written in place because the file system cannot reserve the space.
    bool unreserved = false;
    // What the path leads to (S_IFIFO, S_IFCHR, ..., S_IFLNK for a link that
    // was not followed, 0 for a link that leads nowhere); `viaLink` when a
    // link led there.
    mode_t kind = 0;
    bool viaLink = false;
    std::string folder;   // for Folder, FolderAndFile and ReplaceAndFile
    std::string link;     // for OthersLink
    uid_t owner = 0;

    explicit operator bool() const { return part != Part::None; }
    static FileFailure Of(Part part, int error) {
        FileFailure failure;
        failure.part = part;
        failure.error = error;
        return failure;
    }
    // None for 0.
    static FileFailure OfFile(int error) { return error == 0 ? FileFailure{} : Of(Part::File, error); }
};

// The cause of a failure in German, for a message that names the file.
std::string FailureCause(const FileFailure& failure);
// What a path leads to that is no regular file, in German ("eine benannte
// Pipe (FIFO)"), for a message that names it.
std::string KindName(mode_t kind);

// Called with the new file's descriptor before it takes the place of the
// old one, e.g. to give it the group and mode of a shared folder's files.
using PrepareNewFile = std::function<void(int fd)>;

// Writes `data` as the whole new content of the file `path`, or leaves the
// file as it was: the bytes go to a temporary file beside it (beside a
// followed link's target) under a name of the writer's own, locked while it
// is written, are checked and flushed to the disk, and only then is it
// renamed over the file. The new file keeps the mode of the one it
// replaces, or gets the umask's; then `prepare` runs on it, before the
// first byte is written. An existing file the user may not write is
// refused, not replaced. For a file the user named (FollowToRegular): when
// the folder takes no new file, or refuses to let the file be replaced (a
// file of another user in a sticky folder), but the file itself may be
// written, it is written in place, checked as well, once its new size is
// reserved on the disk; a target that is not a regular file
// and no link (a device, a pipe) is written directly, a pipe without a
// reader refused rather than waited for. A link in its last name is
// followed one name at a time, each link on the way by the rule of
// FollowToRegular, before anything is written; the folders of `path`
// itself are taken as they lead. A failure leaves no temporary file.
//
// With `folder` an open folder, the file is the last name of `path` in that
// folder, and everything happens there, whatever the path's folders lead
// to meanwhile; `path` names the file in messages.
FileFailure WriteWholeFile(const std::string& path, std::string_view data, Links links,
                           const PrepareNewFile& prepare = {}, int folder = AT_FDCWD);

// Reads the start of the regular file `path`, at most `limit` bytes, into
// `data`; `more` tells whether the file goes on beyond them. Anything but a
// regular file (a pipe, a device) is refused before it is read; a folder
// gives EISDIR. `folder` as for WriteWholeFile.
FileFailure ReadFileStart(const std::string& path, Links links, std::size_t limit, std::string& data,
                          bool& more, int folder = AT_FDCWD);

// The temporary files of WriteWholeFile are named with this mark and six
// letters or digits: ".welka-saving-aB3xY9". No user names a copy so.
inline constexpr std::string_view kUnfinishedWriteMark = ".welka-saving-";
bool IsUnfinishedWriteName(std::string_view name);

// Removes the temporary file `path` left by a write that never ended: only
// a regular file named as IsUnfinishedWriteName says whose lock no running
// write holds. Returns whether it did. `folder` as for WriteWholeFile.
bool RemoveUnfinishedWrite(const std::string& path, int folder = AT_FDCWD);

}  // namespace rt
