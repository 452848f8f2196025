#pragma once

#include "runtime/AdministratorsLinks.h"

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

// Looks at an entry named by its full path without handing the kernel that
// path: the name is walked one entry at a time (steps::Walk), from the
// nearest folder the run holds, or from "/". Root's set-up tool holds the
// folders its walks reached for the whole run (Hold), so what it looks at
// later is taken from the folders it judged, whatever their names lead to
// meanwhile, and a member who swaps a folder on the way cannot steer the
// kernel's own walk of a long name.
namespace steps {

// Keeps a copy of `fd` (a folder, or any entry, opened O_PATH) as what
// `path` names for the rest of the process; a later Hold of the same path
// replaces it.
void Hold(const std::string& path, int fd);
// Forgets every folder held (for a run that starts over, and for tests).
void ReleaseHeld();
// Whether `path` names a folder held that is not `seen`: a walk that
// meets another folder there than the run holds is no longer on the way
// judged (Walk::Enter then fails with EAGAIN).
bool HeldElsewhere(const std::string& path, const struct stat& seen);

// The entry `path` names: its folder held and its own name there, seen as
// it stands. Links are followed as the kernel would (at the last name only
// where `followLast`); `reached` is the path the walk took to it.
struct Looked {
    rt::OpenFolder folder;
    std::string name;
    std::string reached;
    struct stat seen {};
    int error = 0;   // 0 where the entry was seen
    bool Exists() const { return error == 0; }
};
Looked Look(const std::string& path, bool followLast);

// stat(2) (`followLast`) or lstat(2) of `path`, walked as Look does: 0, or
// -1 with errno set.
int StatPath(const std::string& path, struct stat* seen, bool followLast);
// The entry opened O_PATH (and, where not `followLast`, a link itself):
// fd -1 with errno set where it cannot be.
rt::OpenFolder OpenPath(const std::string& path, bool followLast);
// The path with every link on it followed: empty where it leads nowhere.
std::string RealPath(const std::string& path);
// The text of the link `path`: empty where it is none.
std::string LinkText(const std::string& path);
// getxattr(2) of the entry reached (a link itself where not `followLast`).
ssize_t AttributeOf(const std::string& path, const char* attribute, void* buffer, std::size_t size, bool followLast);

}  // namespace steps
