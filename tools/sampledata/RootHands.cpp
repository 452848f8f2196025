/*
 * Changes rights, access lists and names inside a shared tree while others may be working in it,
 * by comparing what a descriptor or name reaches with the stat taken when the entry was judged.
 * Hands::Change and ClearAccessLists store the former state in undo_, each with a descriptor of
 * its own; Remove and CopyInPlace store none and cannot be taken back. PutBack replays undo_ from
 * the newest entry, Keep drops it, and a run is meant to end with one of the two. What was done is
 * collected as sentences in told_, which neither of them clears.
 */
#include "RootHands.h"

#include "runtime/Text.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace RootHands {

namespace {

// The lists are saved and restored as the raw bytes of these attributes, so putting one back needs
// no parsing and loses no entry.
constexpr const char* kAccessList = "system.posix_acl_access";
constexpr const char* kDefaultList = "system.posix_acl_default";

QString shown(const QString& path) { return QString::fromStdString(rt::ShownName(path.toStdString())); }
QString cause(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
// The file type bits are cut off: 0100640 is shown as 0640.
QString modeText(mode_t mode) { return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0')); }

// Device and inode number name the entry; the type is compared as well because a freed number can
// be given to a new entry of another kind. Mode bits and owner are left out, so a change of rights
// alone does not make it a different entry.
bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

QString notJudged(const QString& path) {
    return QStringLiteral("%1 is no longer the entry the tool judged: it was removed or replaced while the tool ran, "
                          "and the tool changes nothing through such a name.")
        .arg(shown(path));
}

// The list `name` on `fd` as its bytes; `present` false where it has none.
bool readList(int fd, const char* name, QByteArray& bytes, bool& present) {
    present = false;
    const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
    // No list, or a file system without such lists, is a good answer with `present` false; other
    // errors are failures.
    if (size < 0)
        return errno == ENODATA || errno == ENOTSUP;
    bytes.resize(static_cast<int>(size));
    // If the list grew since its size was asked, this call fails and so does the read; if it
    // shrank, the resize below cuts the buffer to what came.
    const ssize_t read = ::fgetxattr(fd, name, bytes.data(), static_cast<std::size_t>(bytes.size()));
    if (read < 0)
        return false;
    bytes.resize(static_cast<int>(read));
    present = true;
    return true;
}

int writeList(int fd, const char* name, const QByteArray& bytes, bool present) {
    if (present)
        return ::fsetxattr(fd, name, bytes.constData(), static_cast<std::size_t>(bytes.size()), 0) == 0 ? 0 : errno;
    // A list that is already gone is the state wanted, so it counts as success.
    return ::fremovexattr(fd, name) == 0 || errno == ENODATA ? 0 : errno;
}

// The mode bits the list `acl` gives its owner, its group (the group's own
// entry, not the mask) and others.
bool ownBits(acl_t acl, mode_t& mode) {
    // For owner rw-, a named user rwx, group r--, mask rwx and others none, this gives 0600 | 0040
    // = 0640. The mode from stat would show 0670, because its group bits hold the mask once there
    // is a mask.
    mode = 0;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t permissions;
        if (acl_get_tag_type(entry, &tag) != 0 || acl_get_permset(entry, &permissions) != 0)
            return false;
        int shift = -1;
        if (tag == ACL_USER_OBJ)
            shift = 6;
        else if (tag == ACL_GROUP_OBJ)
            shift = 3;
        else if (tag == ACL_OTHER)
            shift = 0;
        // Named users, named groups and the mask keep the shift -1 and add nothing.
        if (shift < 0)
            continue;
        const mode_t bits = (acl_get_perm(permissions, ACL_READ) == 1 ? 4 : 0) |
                            (acl_get_perm(permissions, ACL_WRITE) == 1 ? 2 : 0) |
                            (acl_get_perm(permissions, ACL_EXECUTE) == 1 ? 1 : 0);
        mode |= bits << shift;
    }
    return true;
}

}  // namespace

int Reopen(int held, const struct stat& judged) {
    // Other kinds are turned away before the open, since opening a device or a pipe can itself
    // have effects.
    if (!S_ISREG(judged.st_mode) && !S_ISDIR(judged.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (S_ISDIR(judged.st_mode) ? O_DIRECTORY : 0);
    // An O_PATH descriptor cannot be read from; opening its /proc name gives a readable one for
    // the same inode without looking up the entry's own name.
    const int fd = ::open(rt::DescriptorPath(held).c_str(), flags);
    if (fd < 0)
        return -1;
    struct stat s {};
    if (::fstat(fd, &s) != 0 || !sameEntry(s, judged)) {
        ::close(fd);
        // Set after close, which may change errno. Undo::Reopened tells a replaced entry from
        // other failures by this value.
        errno = EBUSY;
        return -1;
    }
    return fd;
}

// One change to take back: Rights uses `group` and `mode`, Lists uses the saved bytes. Its own
// descriptor keeps the inode within reach even if the entry is renamed or removed meanwhile.
struct Hands::Undo {
    enum class Kind { Rights, Lists } kind;
    rt::OpenFolder fd;
    QString path;
    gid_t group = 0;
    mode_t mode = 0;
    QByteArray access, defaults;
    bool hadAccess = false, hadDefaults = false;

    // What `held` holds, opened again to change: null, and `refused` says
    // why, where it cannot be or is no longer the entry judged.
    static std::unique_ptr<Undo> Reopened(Kind kind, int held, const QString& path, const struct stat& judged,
                                          const QString& cannot, QString& refused) {
        auto undo = std::make_unique<Undo>();
        undo->kind = kind;
        undo->path = path;
        undo->fd.reset(Reopen(held, judged));
        if (undo->fd.fd() >= 0)
            return undo;
        refused = errno == EBUSY ? notJudged(path) : cannot + cause(errno) + QLatin1Char('.');
        return nullptr;
    }
};

Hands::Hands() = default;
Hands::~Hands() = default;

int Hands::Change(int held, gid_t group, mode_t mode, const QString& path, const QString& why) {
    struct stat before {};
    if (::fstat(held, &before) != 0)
        return errno;
    auto undo = std::make_unique<Undo>();
    undo->kind = Undo::Kind::Rights;
    // A duplicate, so the caller may close `held` while the undo lives on.
    undo->fd.reset(::fcntl(held, F_DUPFD_CLOEXEC, 0));
    undo->path = path;
    undo->group = before.st_gid;
    undo->mode = before.st_mode & 07777;
    if (undo->fd.fd() < 0)
        return errno;
    // Decides only whether the change is told; the rights are set in either case. A group of -1
    // means "leave it" and is no change.
    const bool changes = (group != static_cast<gid_t>(-1) && group != before.st_gid) || (mode & 07777) != undo->mode;
    const int error = ChangeHeld(held, group, mode);
    // Kept also where it failed half-way: the group may have changed.
    undo_.push_back(std::move(undo));
    if (error == 0 && changes && !why.isEmpty())
        told_ << QStringLiteral("Changed the mode of %1 from %2 to %3: %4")
                     .arg(shown(path), modeText(before.st_mode), modeText(mode), why);
    return error;
}

// The group goes first because changing it can clear set-id bits, which the mode then sets again.
int ChangeHeld(int fd, gid_t group, mode_t mode) {
    // No fchmod on an O_PATH descriptor: its /proc name reaches the inode
    // itself, and opens nothing.
    if ((group != static_cast<gid_t>(-1) && ::fchownat(fd, "", static_cast<uid_t>(-1), group, AT_EMPTY_PATH) != 0) ||
        ::chmod(rt::DescriptorPath(fd).c_str(), mode) != 0)
        return errno;
    return 0;
}

QString Hands::Remove(int folder, const std::string& name, const QString& path, const struct stat& judged,
                      const QString& why) {
    struct stat now {};
    // The owner is compared on top of sameEntry, so an entry that changed hands since it was
    // judged is not removed.
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(now, judged) ||
        now.st_uid != judged.st_uid)
        return notJudged(path);
    // Without AT_REMOVEDIR this removes no folder; the call fails and the system's words are
    // returned.
    if (::unlinkat(folder, name.c_str(), 0) != 0)
        return QStringLiteral("Cannot remove %1: %2.").arg(shown(path), cause(errno));
    told_ << QStringLiteral("Removed %1: %2").arg(shown(path), why);
    return {};
}

// The file's other names keep the old inode, so later changes of rights under this name no longer
// reach them.
QString Hands::CopyInPlace(int folder, const std::string& name, const QString& path, const struct stat& judged,
                           const QString& why, struct stat* placed) {
    const QString cannot = QStringLiteral("Cannot give %1 a file of its own: ").arg(shown(path));
    // O_NOFOLLOW and O_NONBLOCK matter if the name was swapped: a link is refused and a pipe does
    // not hang the run before the checks below turn it away.
    const rt::OpenFolder source(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat s {};
    if (source.fd() < 0 || ::fstat(source.fd(), &s) != 0 || !sameEntry(s, judged) || !S_ISREG(s.st_mode))
        return notJudged(path);
    // A free name in the same folder, never one that exists.
    std::string made;
    rt::OpenFolder copy;
    for (int n = 1; n < 1000 && copy.fd() < 0; ++n) {
        made = ".welka-copy-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        // O_EXCL makes a taken name fail with EEXIST, and the next number is tried, up to 999.
        // Mode 0600 keeps the content from other users until the original's mode is set at the
        // end.
        copy.reset(::openat(folder, made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (copy.fd() < 0 && errno != EEXIST)
            return cannot + cause(errno) + QLatin1Char('.');
    }
    if (copy.fd() < 0)
        return cannot + QStringLiteral("the folder holds no free name for the copy.");
    struct stat madeStat {};
    ::fstat(copy.fd(), &madeStat);
    // What the copy made goes again where it stops, found as the one made.
    const auto dropCopy = [&](const QString& stopped) {
        // The name is removed only if it still leads to the inode made here; something put there
        // by someone else stays.
        struct stat there {};
        if (::fstatat(folder, made.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && sameEntry(there, madeStat))
            ::unlinkat(folder, made.c_str(), 0);
        return cannot + stopped;
    };
    for (char buffer[65536];;) {
        const ssize_t got = ::read(source.fd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return dropCopy(cause(errno) + QLatin1Char('.'));
        if (got == 0)
            break;
        // A write may take less than asked: if 40000 of 65536 bytes went out, the next round
        // writes the remaining 25536.
        for (ssize_t at = 0; at < got;) {
            const ssize_t put = ::write(copy.fd(), buffer + at, static_cast<std::size_t>(got - at));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return dropCopy(cause(errno) + QLatin1Char('.'));
            at += put;
        }
    }
    struct stat after {};
    // Size and modification time, down to the nanosecond, must match those from before the first
    // read; otherwise the copy could mix old and new content.
    if (::fstat(source.fd(), &after) != 0 || after.st_size != s.st_size || after.st_mtim.tv_sec != s.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != s.st_mtim.tv_nsec)
        return dropCopy(QStringLiteral("it changed while it was copied; run --group again once nobody works."));
    // Owner first: a change of owner takes the set-id bits the mode gives.
    if (::fchown(copy.fd(), s.st_uid, s.st_gid) != 0 || ::fchmod(copy.fd(), s.st_mode & 07777) != 0 ||
        ::fsync(copy.fd()) != 0)
        return dropCopy(cause(errno) + QLatin1Char('.'));
    struct stat now {};
    // Looked up again because copying takes time: a file newly put under this name must not be
    // overwritten by a copy of the old one.
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(now, judged)) {
        dropCopy({});
        return notJudged(path);
    }
    // Both names are in one folder, so the rename swaps the file in one step and the name is never
    // missing.
    if (::renameat(folder, made.c_str(), folder, name.c_str()) != 0)
        return dropCopy(cause(errno) + QLatin1Char('.'));
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(now, madeStat))
        return QStringLiteral("The copy of %1 was put in its place, but the name no longer leads to it: someone "
                              "replaced it right after. Check what %1 is now, and run --group again.")
            .arg(shown(path));
    // `now` was read after the rename and carries the final owner and mode, while madeStat still
    // shows the 0600 the copy began with.
    if (placed)
        *placed = now;
    told_ << QStringLiteral("Gave %1 a file of its own (a copy, owner, group and mode kept): %2").arg(shown(path), why);
    return {};
}

QString Hands::ClearAccessLists(int held, const QString& path, const struct stat& judged, const QString& why) {
    const QString cannot = QStringLiteral("Cannot remove the access control list of %1: ").arg(shown(path));
    QString refused;
    auto undo = Undo::Reopened(Undo::Kind::Lists, held, path, judged, cannot, refused);
    if (!undo)
        return refused;
    const int fd = undo->fd.fd();
    const bool folder = S_ISDIR(judged.st_mode);
    // Another name may lie outside the share: that inode is not the tool's to change.
    if (struct stat now {}; !folder && (::fstat(fd, &now) != 0 || now.st_nlink != 1))
        return notJudged(path);
    // Both lists are saved before anything changes. Only folders can have a default list.
    if (!readList(fd, kAccessList, undo->access, undo->hadAccess) ||
        (folder && !readList(fd, kDefaultList, undo->defaults, undo->hadDefaults)))
        return cannot + cause(errno) + QLatin1Char('.');
    if (undo->hadAccess) {
        const acl_t acl = acl_get_fd(fd);
        mode_t bits = 0;
        if (acl == nullptr)
            return cannot + cause(errno) + QLatin1Char('.');
        const bool read = ownBits(acl, bits);
        acl_free(acl);
        // Merely removing the attribute would leave the mask as the group's rights. In the example
        // at ownBits that is 0670, where setting a list made from the bits gives 0640.
        const acl_t minimal = read ? acl_from_mode(bits) : nullptr;
        if (minimal == nullptr)
            return cannot + QStringLiteral("its entries cannot be read.");
        const int set = acl_set_fd(fd, minimal);
        // Saved at once, since acl_free may change errno before the message is built.
        const int error = errno;
        acl_free(minimal);
        if (set != 0)
            return cannot + cause(error) + QLatin1Char('.');
    }
    const bool dropped = folder && undo->hadDefaults && ::fremovexattr(fd, kDefaultList) != 0 && errno != ENODATA;
    const int error = errno;
    // The returns above come before any change, so they need no undo. From here the access list
    // may be replaced, and the undo is kept even if dropping the default list failed.
    undo_.push_back(std::move(undo));
    if (dropped)
        return cannot + cause(error) + QLatin1Char('.');
    told_ << QStringLiteral("Removed the access control list of %1: %2").arg(shown(path), why);
    return {};
}

QString Hands::PutBack() {
    QStringList failed;
    // Newest first, so an entry changed twice ends at its first state: after 0644 to 0660 to 0600,
    // it goes back to 0660 and then to 0644. One failure does not stop the rest.
    for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) {
        const Undo& u = **undo;
        int error = 0;
        switch (u.kind) {
        case Undo::Kind::Rights:
            error = ChangeHeld(u.fd.fd(), u.group, u.mode);
            break;
        case Undo::Kind::Lists:
            error = writeList(u.fd.fd(), kAccessList, u.access, u.hadAccess);
            if (error == 0 && u.hadDefaults)
                error = writeList(u.fd.fd(), kDefaultList, u.defaults, u.hadDefaults);
            break;
        }
        if (error != 0)
            failed << QStringLiteral("%1 (%2)").arg(shown(u.path), cause(error));
    }
    // Emptied even where something failed, which also closes the descriptors; a second call finds
    // nothing to do.
    undo_.clear();
    if (failed.isEmpty())
        return {};
    return QStringLiteral("What the tool changed could not all be put back: %1.").arg(failed.join(QStringLiteral(", ")));
}

// Ends the chance to put changes back and closes the descriptors held for it.
void Hands::Keep() { undo_.clear(); }

bool OwnBits(int held, const struct stat& judged, mode_t& bits) {
    const rt::OpenFolder fd(Reopen(held, judged));
    if (fd.fd() < 0)
        return false;
    // A file without an extended list still yields one, made from its mode, so this works for
    // plain entries too. The result matches the mode ClearAccessLists would leave.
    const acl_t acl = acl_get_fd(fd.fd());
    if (acl == nullptr)
        return false;
    const bool read = ownBits(acl, bits);
    acl_free(acl);
    return read;
}

}  // namespace RootHands
