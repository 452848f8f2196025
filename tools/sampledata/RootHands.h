#pragma once

#include "runtime/AdministratorsLinks.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

// Every change root makes inside what --group shares, made through the
// descriptors the tool judged and never by a name looked up again: a member
// may swap any name in a folder he writes at any moment. Each change is
// told in words with why it was made, and each mode, owner and access list
// changed is kept so that a failure later in the run can put it back.
namespace RootHands {

class Hands {
public:
    Hands();
    Hands(const Hands&) = delete;
    Hands& operator=(const Hands&) = delete;
    ~Hands();

    // Each returns empty where the change was made, else the words of what
    // stopped it (nothing of it is then left changed). `path` names the
    // entry in what the tool says; `why` says why it is changed.

    // Removes `name` in the held folder `folder` where it is still the
    // entry `judged`.
    QString Remove(int folder, const std::string& name, const QString& path, const struct stat& judged,
                   const QString& why);

    // Gives the regular file `name` in the held folder `folder` (judged
    // as `judged`, with several names) a file of its own under that name:
    // read through its own descriptor, written under a free name made in the
    // same folder, given the original's owner, group and mode, then renamed
    // over the name.
    // `placed`, where given, gets the copy as put in place.
    QString CopyInPlace(int folder, const std::string& name, const QString& path, const struct stat& judged,
                        const QString& why, struct stat* placed = nullptr);

    // Replaces the access list of the regular file or folder `held`
    // (O_PATH) by the list its own owner, group and other entries make, and
    // drops a folder's default list.
    QString ClearAccessLists(int held, const QString& path, const struct stat& judged, const QString& why);

    // Gives `held` (O_PATH) the group `group` (none where -1) and the mode
    // `mode`: 0, or the errno. The change is told only where `why` is given.
    int Change(int held, gid_t group, mode_t mode, const QString& path, const QString& why = {});

    // Every mode, owner and access list this run changed, back as it
    // was, the last change first; what cannot go back is said in words
    // (empty where all went back). A copy put in place and a removed link
    // stay.
    QString PutBack();
    // The changes are kept: nothing is put back when the run goes on.
    void Keep();

    // Each change made, with why.
    const QStringList& Told() const { return told_; }

private:
    struct Undo;
    std::vector<std::unique_ptr<Undo>> undo_;
    QStringList told_;
};

// Gives what `fd` holds (opened with O_PATH, no link followed) the group
// `group` (none where -1) and the mode `mode`, through the descriptor,
// whatever its name leads to meanwhile: 0, or the errno.
int ChangeHeld(int fd, gid_t group, mode_t mode);

// The held O_PATH descriptor `held`, opened again to read (a folder as a
// folder) without blocking on a pipe or taking a terminal; -1 with errno
// where it cannot be, or where what it reaches is not `judged` (EBUSY).
int Reopen(int held, const struct stat& judged);

// The bits the access list of `held` (O_PATH, still `judged`) gives its
// owner, its group's own entry and others, as a mode: false where it
// cannot be read.
bool OwnBits(int held, const struct stat& judged, mode_t& bits);

}  // namespace RootHands
