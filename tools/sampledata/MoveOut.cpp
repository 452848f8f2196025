/*
 * Moves a judged data folder to a free name under /srv, or leaves it where it is, and puts a copy
 * of its settings in a "-etc" folder beside it. Judge only looks: it picks the names and keeps the
 * parent, the folder and the settings file open in Held. Act relies on that state, so it needs a
 * Judge that returned empty; it places the settings first, then renames the folder or, across file
 * systems, lets Copier copy and compare it before the originals go. Until that copy is accepted, a
 * failure runs PutBack, which reads the stage flags in Held, and throws; afterwards, originals
 * that stay are only reported.
 */
#include "MoveOut.h"

#include "RootHands.h"

#include "runtime/Error.h"
#include "runtime/GroupName.h"
#include "runtime/Text.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MoveOut {

using InstallationWay::Shown;

namespace {

// Callers pass errno in the same expression that reports the failure, before another system call
// can overwrite it.
QString cause(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
QString userOf(uid_t user) { return Shown(QString::fromStdString(rt::UserName(user))); }
// Decoded names serve only the words shown to the user. The system calls get the raw bytes, so a
// name that does not decode cleanly is still copied and removed under its exact name.
QString nameOf(const std::string& name) { return QFile::decodeName(name.c_str()); }

// Device and inode together identify a file while it exists, whatever its name. Size and times are
// left out, so a file that was written to is still the same; callers that care about content
// compare those themselves.
bool same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Far beyond any settings file: not read into root's memory.
constexpr off_t kMostSettings = 1 << 20;
// Folders within folders the copy follows; a data folder holds two.
constexpr int kDeepest = 16;

// The entries of the folder `fd` (opened to read), by name, as they are now.
bool entriesOf(int fd, std::vector<std::pair<std::string, struct stat>>& entries) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // handed over and `fd` stays open for the caller. The duplicate shares its read position with
    // `fd`, which is why the listing is rewound: the same folder is listed several times during a
    // copy, and without it a second listing would start at the end and look empty.
    const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        // Where fdopendir fails it has not taken the duplicate over, so it is closed here.
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    ::rewinddir(dir);
    bool read = true;
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat s {};
        // A link is described itself, not what it points to. An entry that disappears between
        // readdir and this call fails the whole listing, so that no caller works from a partial
        // one.
        if (::fstatat(fd, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) {
            read = false;
            break;
        }
        entries.emplace_back(name, s);
    }
    ::closedir(dir);
    return read;
}

// A folder below `from` (opened to read), opened to read where it is still `judged`.
int openFolder(int from, const std::string& name, const struct stat& judged) {
    // O_NOFOLLOW and O_DIRECTORY refuse a link or a file put at the name since it was listed.
    // Another real folder there would still open, so the opened descriptor is compared with the
    // entry as judged.
    const int fd = ::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat s {};
    if (fd >= 0 && (::fstat(fd, &s) != 0 || !same(s, judged))) {
        ::close(fd);
        // Set after close, which may change errno itself: callers turn errno into words, and a
        // replaced folder reads as busy.
        errno = EBUSY;
        return -1;
    }
    return fd;
}

// Why the tree below `fd` (opened to read) cannot be copied onto another
// file system: a device, a pipe or a socket has no copy, nor does a folder
// that cannot be read. Empty where every entry can.
QString whyNotCopyable(int fd, const QString& path, int depth) {
    // A walk that only reads, depth first, and stops at the first obstacle. It lets a copy be
    // refused before anything is made for it.
    std::vector<std::pair<std::string, struct stat>> entries;
    if (!entriesOf(fd, entries))
        return QStringLiteral("the folder %1 cannot be read: %2").arg(Shown(path), cause(errno));
    for (const auto& [name, s] : entries) {
        const QString inner = path + QLatin1Char('/') + nameOf(name);
        // Links pass whatever they point to, since the copy makes a new link with the same text
        // and does not open the target.
        if (S_ISREG(s.st_mode) || S_ISLNK(s.st_mode))
            continue;
        if (!S_ISDIR(s.st_mode))
            return QStringLiteral("%1 is neither a file, a folder nor a link (a device, a pipe or a socket), which has "
                                  "no copy")
                .arg(Shown(inner));
        if (depth >= kDeepest)
            return QStringLiteral("%1 lies deeper than any data folder's folders").arg(Shown(inner));
        const rt::OpenFolder below(openFolder(fd, name, s));
        if (below.fd() < 0)
            return QStringLiteral("the folder %1 cannot be read: %2").arg(Shown(inner), cause(errno));
        if (QString why = whyNotCopyable(below.fd(), inner, depth + 1); !why.isEmpty())
            return why;
    }
    return {};
}

// The bytes of `from` written to `to` from the start, then compared with
// what `to` holds: 0, or the errno (EIO where the copy differs).
int copyBytes(int from, int to) {
    // Works in two passes: the first reads from the current position of `from` and writes, the
    // second reads both files from offset 0 with pread, which ignores that position. `to` must
    // therefore be open for reading as well, and both descriptors freshly opened.
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        // write may take fewer bytes than offered, so the rest is offered again from where it
        // stopped.
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer + written, static_cast<size_t>(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            written += put;
        }
    }
    // Write errors that the system held back surface here, before the copy is compared and
    // accepted.
    if (::fsync(to) != 0)
        return errno;
    char other[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, at);
        if (got < 0)
            return errno;
        // At the end of `from` one more byte is asked of `to`, which shows a copy that is too
        // long. With 70000 bytes and full reads, the rounds compare 65536 and 4464 bytes, then got
        // is 0 at offset 70000: the copy is right only if back is 0 too.
        const ssize_t back = got == 0 ? ::pread(to, other, 1, at) : ::pread(to, other, static_cast<size_t>(got), at);
        if (back < 0)
            return errno;
        if (back != got || std::memcmp(buffer, other, static_cast<size_t>(got)) != 0)
            return EIO;
        if (got == 0)
            return 0;
        at += got;
    }
}

// Owner, group, mode and times of `judged` given to what `fd` holds.
int keepRights(int fd, const struct stat& judged) {
    // The owner goes before the mode, because a change of owner can clear the set-user and
    // set-group bits that fchmod then restores. The mask drops the file type: 0100640 becomes
    // 0640. It must run after the content is written, or for a folder after its entries are made,
    // since both would move the modification time again.
    const struct timespec times[2] = {judged.st_atim, judged.st_mtim};
    if (::fchown(fd, judged.st_uid, judged.st_gid) != 0 || ::fchmod(fd, judged.st_mode & 07777) != 0 ||
        ::futimens(fd, times) != 0)
        return errno;
    return 0;
}

// A copy of a data folder onto another file system, through descriptors:
// what it makes is kept in order, to be removed through its held folders
// where the copy stops.
class Copier {
public:
    // Copies the folder `from` (opened to read), `path`, into the new
    // folder `to` (opened to read), `target`: empty, or words.
    QString CopyFolder(int from, const QString& path, int to, const QString& target, int depth) {
        // The listing is taken before any entry is copied, and its stat values are the reference
        // for all later checks: a file written to during the copy differs from them in Unchanged.
        std::vector<std::pair<std::string, struct stat>> entries;
        if (!entriesOf(from, entries))
            return QStringLiteral("%1 cannot be read: %2").arg(Shown(path), cause(errno));
        for (const auto& [name, s] : entries) {
            const QString inner = path + QLatin1Char('/') + nameOf(name);
            const QString copy = target + QLatin1Char('/') + nameOf(name);
            QString why;
            if (S_ISDIR(s.st_mode) && depth < kDeepest)
                why = copyFolder(from, name, s, inner, to, copy, depth);
            else if (S_ISREG(s.st_mode))
                why = copyFile(from, name, s, inner, to, copy);
            else if (S_ISLNK(s.st_mode))
                why = copyLink(from, name, s, inner, to, copy);
            else
                why = QStringLiteral("%1 has no copy: it is no file, folder or link").arg(Shown(inner));
            if (!why.isEmpty())
                return why;
        }
        // Recorded only once all entries are copied. Subfolders have been recorded by their own
        // calls by then, so copied_ holds each folder after the folders inside it, the order
        // RemoveOriginals needs.
        copied_.push_back({from, path, std::move(entries)});
        return {};
    }

    // Removes what the copy made, the last first, through the folders held
    // for it: empty, or the words of what stayed.
    QString Undo() {
        // A folder is recorded before what is made in it, so going backwards empties it before its
        // own turn. AT_REMOVEDIR removes only empty folders: one that gained a foreign file stays
        // and is named. A failure does not stop the loop, so as much as possible goes.
        QStringList stayed;
        for (auto made = made_.rbegin(); made != made_.rend(); ++made)
            if (::unlinkat(made->in->fd(), made->name.c_str(), made->folder ? AT_REMOVEDIR : 0) != 0)
                stayed << Shown(made->path);
        made_.clear();
        if (stayed.isEmpty())
            return {};
        return QStringLiteral("What the tool made could not all be removed: %1.").arg(stayed.join(QStringLiteral(", ")));
    }

    // Removes the originals of what was copied, each only where it is still
    // the entry copied, the deepest first: empty, or the words of what stayed.
    QString RemoveOriginals() {
        // The folders were finished deepest first; their entries go in that order.
        for (const Listed& folder : copied_) {
            std::vector<std::pair<std::string, struct stat>> now;
            if (!entriesOf(folder.fd, now))
                return QStringLiteral("%1 cannot be read: %2").arg(Shown(folder.path), cause(errno));
            // The recorded entries are removed, not those found now. A file added since the copy
            // is left alone, and the folder around it then fails to be removed as not empty.
            for (const auto& [name, s] : folder.entries) {
                const QString inner = folder.path + QLatin1Char('/') + nameOf(name);
                struct stat seen {};
                // Only the identity is compared here: removing the contents of a subfolder has
                // already changed its modification time, so comparing times would refuse every
                // folder that was not empty.
                if (::fstatat(folder.fd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !same(seen, s))
                    return QStringLiteral("%1 was replaced while the tool copied it").arg(Shown(inner));
                if (::unlinkat(folder.fd, name.c_str(), S_ISDIR(s.st_mode) ? AT_REMOVEDIR : 0) != 0)
                    return QStringLiteral("%1 cannot be removed: %2").arg(Shown(inner), cause(errno));
            }
        }
        return {};
    }

    // Whether each folder copied still holds what was copied, no more.
    QString Unchanged() const {
        for (const Listed& folder : copied_) {
            std::vector<std::pair<std::string, struct stat>> now;
            if (!entriesOf(folder.fd, now))
                return QStringLiteral("%1 cannot be read: %2").arg(Shown(folder.path), cause(errno));
            // Names are unique within a folder, so equal counts and a match for each present entry
            // mean the two sets are equal. Three entries copied and four present is a change at
            // once; three and three with one renamed fails on the new name. The access time is not
            // compared, since copying may have changed it.
            bool unchanged = now.size() == folder.entries.size();
            for (std::size_t i = 0; unchanged && i < now.size(); ++i) {
                bool found = false;
                for (const auto& [name, s] : folder.entries)
                    found = found || (name == now[i].first && same(s, now[i].second) &&
                                      s.st_size == now[i].second.st_size &&
                                      s.st_mtim.tv_sec == now[i].second.st_mtim.tv_sec &&
                                      s.st_mtim.tv_nsec == now[i].second.st_mtim.tv_nsec);
                unchanged = found;
            }
            if (!unchanged)
                return QStringLiteral("%1 changed while the tool copied it").arg(Shown(folder.path));
        }
        return {};
    }

    // The new folder `name` in `in`, named `path`, kept to be removed.
    int MakeFolder(const std::shared_ptr<rt::OpenFolder>& in, const std::string& name, const QString& path) {
        // Only root can enter the new folder at first; keepRights opens it to its real owner and
        // mode once it is filled. On failure the result is -1 with errno set for the caller.
        if (::mkdirat(in->fd(), name.c_str(), 0700) != 0)
            return -1;
        // Recorded before it is opened, so that Undo removes the folder even where the opening
        // fails.
        made_.push_back({in, name, path, true});
        return ::openat(in->fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }

private:
    // One thing the copy made, removable by `name` within the held folder `in`. The shared pointer
    // keeps that folder open until Undo; `path` is only for words.
    struct Made {
        std::shared_ptr<rt::OpenFolder> in;
        std::string name;
        QString path;
        bool folder;
    };
    // One source folder that was copied whole, with its entries as listed beforehand. `fd` is not
    // owned: sources_ keeps the subfolders open, and the caller of the outermost CopyFolder must
    // keep its `from` open as long as the Copier is used.
    struct Listed {
        int fd;
        QString path;
        std::vector<std::pair<std::string, struct stat>> entries;
    };

    // One level of the recursion with CopyFolder, which calls it for a subfolder and is called
    // back for the contents. `s` is the entry as listed; both the opening and the rights depend on
    // it.
    QString copyFolder(int from, const std::string& name, const struct stat& s, const QString& inner, int to,
                       const QString& copy, int depth) {
        auto source = std::make_shared<rt::OpenFolder>(openFolder(from, name, s));
        if (source->fd() < 0)
            return QStringLiteral("%1 cannot be read: %2").arg(Shown(inner), cause(errno));
        sources_.push_back(source);
        auto target = std::make_shared<rt::OpenFolder>(MakeFolder(held(to), name, copy));
        if (target->fd() < 0)
            return QStringLiteral("%1 cannot be made: %2").arg(Shown(copy), cause(errno));
        // Must come before the recursion: held() finds the new folder here by its descriptor when
        // files are made in it.
        targets_.push_back(target);
        if (QString why = CopyFolder(source->fd(), inner, target->fd(), copy, depth + 1); !why.isEmpty())
            return why;
        // After the contents, because each entry made in the folder changes its modification time.
        if (const int error = keepRights(target->fd(), s); error != 0)
            return QStringLiteral("%1 cannot be given the owner, group and mode of %2: %3")
                .arg(Shown(copy), Shown(inner), cause(error));
        return {};
    }

    QString copyFile(int from, const std::string& name, const struct stat& s, const QString& inner, int to,
                     const QString& copy) {
        // O_NONBLOCK keeps the opening from waiting forever on a pipe put at the name since the
        // listing, and O_NOCTTY keeps a terminal from becoming the controlling one. The comparison
        // below then refuses whatever is not the listed file.
        const rt::OpenFolder source(
            ::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat seen {};
        if (source.fd() < 0 || ::fstat(source.fd(), &seen) != 0)
            return QStringLiteral("%1 cannot be read: %2").arg(Shown(inner), cause(errno));
        if (!same(seen, s))
            return QStringLiteral("%1 was replaced while the tool copied it").arg(Shown(inner));
        // O_EXCL makes the call fail on a name that exists, so what is recorded in made_ is the
        // copy's own. It is opened to read too, for the comparison in copyBytes, and is private to
        // root until keepRights.
        const rt::OpenFolder target(
            ::openat(to, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (target.fd() < 0)
            return QStringLiteral("%1 cannot be made: %2").arg(Shown(copy), cause(errno));
        // Recorded before the bytes are copied, so that a copy that stops halfway is removed by
        // Undo.
        made_.push_back({held(to), name, copy, false});
        if (const int error = copyBytes(source.fd(), target.fd()); error != 0)
            return error == EIO ? QStringLiteral("the copy %1 differs from %2").arg(Shown(copy), Shown(inner))
                                : QStringLiteral("%1 cannot be copied to %2: %3").arg(Shown(inner), Shown(copy), cause(error));
        if (const int error = keepRights(target.fd(), s); error != 0)
            return QStringLiteral("%1 cannot be given the owner, group and mode of %2: %3")
                .arg(Shown(copy), Shown(inner), cause(error));
        return {};
    }

    QString copyLink(int from, const std::string& name, const struct stat& s, const QString& inner, int to,
                     const QString& copy) {
        // Another user's links were removed before the move: one now is new.
        if (s.st_uid != 0)
            return QStringLiteral("%1 is a link of the user %2 that was put there while the tool ran")
                .arg(Shown(inner), userOf(s.st_uid));
        char text[4096];
        // readlinkat cuts a long text silently and adds no end mark. A length of 4095, all the
        // room offered, may be a cut text and is refused; 4094 is the longest accepted, and the
        // terminator is set by hand.
        const ssize_t length = ::readlinkat(from, name.c_str(), text, sizeof text - 1);
        if (length < 0 || length >= static_cast<ssize_t>(sizeof text) - 1)
            return QStringLiteral("the link %1 cannot be read").arg(Shown(inner));
        text[length] = '\0';
        // The text was read by name, not through a descriptor, so the name is looked at again
        // afterwards: only if it is still the listed link does the text belong to it.
        struct stat seen {};
        if (::fstatat(from, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !same(seen, s))
            return QStringLiteral("%1 was replaced while the tool copied it").arg(Shown(inner));
        if (::symlinkat(text, to, name.c_str()) != 0)
            return QStringLiteral("%1 cannot be made: %2").arg(Shown(copy), cause(errno));
        made_.push_back({held(to), name, copy, false});
        // Acts on the link itself. Without AT_SYMLINK_NOFOLLOW the owner of the link's target
        // would change.
        if (::fchownat(to, name.c_str(), s.st_uid, s.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
            return QStringLiteral("%1 cannot be given the owner of %2: %3").arg(Shown(copy), Shown(inner), cause(errno));
        return {};
    }

    // The held folder behind the descriptor `fd`, shared by what is made in it.
    std::shared_ptr<rt::OpenFolder> held(int fd) {
        // A folder made by copyFolder is found by its descriptor number. Another one, such as the
        // outermost target, is duplicated, so that it stays open for Undo however long the caller
        // keeps its own.
        for (const auto& target : targets_)
            if (target->fd() == fd)
                return target;
        auto kept = std::make_shared<rt::OpenFolder>(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        targets_.push_back(kept);
        return kept;
    }

    // In the order of making, which Undo follows backwards.
    std::vector<Made> made_;
    std::vector<Listed> copied_;
    // Held for the life of the Copier, since copied_ and the lookup in held() use the bare
    // descriptor numbers: a folder closed early could have its number reused for another.
    std::vector<std::shared_ptr<rt::OpenFolder>> sources_, targets_;
};

}  // namespace

// For /srv/data this gives /srv/data-etc/welka2000/machine.conf, the same shape that PlaceSettings
// builds and RemoveSettings takes apart.
QString SettingsBeside(const QString& folder) { return folder + QStringLiteral("-etc/welka2000/machine.conf"); }

// What Judge found and Act works on. Names are relative to the held descriptors, `name` to
// `parent`, `targetName` and `etcName` to `srv`, so a path renamed in between does not lead Act
// elsewhere. Where the folder stays, `srv` is a duplicate of `parent`, and Act places the settings
// in both cases through the same field.
struct Move::Held {
    rt::OpenFolder parent, srv, folder, settings;
    struct stat folderStat {}, settingsStat {}, srvStat {};
    std::string name, targetName, etcName;
    QString path, settingsPath;
    // `stays` is the choice given to Judge. The other three are the stages Act has passed and
    // decide what PutBack undoes; `copied` marks the point of no return.
    bool stays = false, settingsPlaced = false, moved = false, copied = false;
};

Move::Move() : held_(std::make_unique<Held>()) {}
// Defined here because the unique_ptr needs the complete Held to delete it.
Move::~Move() = default;

// Returns empty when Act may run, otherwise the full words of the refusal. The steps go from the
// folder's identity to the target names, the settings and last the walk through the tree, so the
// cheap checks refuse first.
QString Move::Judge(const InstallationWay::JudgedFolder& judged, const QString& settingsFile, const QString& why,
                   bool folderStays) {
    Held& h = *held_;
    why_ = why;
    h.stays = folderStays;
    h.path = judged.path;
    h.folderStat = judged.folderStat;
    h.name = QFile::encodeName(QFileInfo(judged.path).fileName()).toStdString();
    const QString nothing = QStringLiteral(" Nothing was changed.");
    // Every refusal goes through here and ends by saying that nothing was changed, so Judge must
    // stay free of anything that writes.
    const auto refuse = [&](const QString& what) {
        if (folderStays)
            return QStringLiteral("The tool would put root's copy of the settings beside %1, as %2; but %3.%4")
                .arg(Shown(judged.path), why, what, nothing);
        return QStringLiteral("The tool would move %1 out, to a free name in %2, as %3; but %4.%5")
            .arg(Shown(judged.path), QString::fromLatin1(kSrv), why, what, nothing);
    };
    // The parent as it holds the folder judged: the move takes the name out of it.
    h.parent.reset(::open(QFile::encodeName(QFileInfo(judged.path).path()).constData(),
                          O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Act will rename whatever `name` means in the held parent. It must therefore be the judged
    // folder itself, not something put at that path since.
    struct stat s {};
    if (h.parent.fd() < 0 || ::fstatat(h.parent.fd(), h.name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same(s, judged.folderStat))
        return refuse(QStringLiteral("%1 is no longer the folder judged").arg(Shown(judged.path)));
    h.folder.reset(::fcntl(judged.folder.fd(), F_DUPFD_CLOEXEC, 0));
    if (folderStays) {
        // The settings go beside the folder, in its parent, which root alone must hold.
        h.srv.reset(::fcntl(h.parent.fd(), F_DUPFD_CLOEXEC, 0));
        target_ = judged.path;
        h.targetName = h.name;
        h.etcName = h.name + "-etc";
        // Only ENOENT proves the name free. Any other error leaves it unknown and is refused like
        // a name that exists.
        struct stat taken {};
        if (::fstatat(h.srv.fd(), h.etcName.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            return refuse(QStringLiteral("%1 exists already, and the tool writes over nothing: check what it holds and "
                                         "set it aside, then run --group again")
                              .arg(Shown(target_ + QStringLiteral("-etc"))));
        if (const QString doubt = steps::WhyNot(
                steps::Judge(target_ + QStringLiteral("-etc"), steps::Use::Made, InstallationWay::RootAlone()));
            !doubt.isEmpty())
            return refuse(QStringLiteral("root alone may not hold the way to %1: %2")
                              .arg(Shown(target_ + QStringLiteral("-etc")), doubt));
        return judgeSettings(judged, settingsFile, refuse);
    }
    // /srv on a way root alone holds, as every name the tool makes there.
    const QString srv = QString::fromLatin1(kSrv);
    h.srv.reset(::open(kSrv, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (h.srv.fd() < 0 || ::fstat(h.srv.fd(), &h.srvStat) != 0)
        return refuse(QStringLiteral("%1 cannot be opened: %2").arg(srv, cause(errno)));
    const QString base = QFileInfo(judged.path).fileName();
    // Tries the folder's own name, then numbered ones up to 99: for "data" it is data, data-2,
    // data-3 and so on. The name and its "-etc" partner must both be free, so data is passed over
    // if only data-etc exists. target_ must be empty on entry, as a set one ends the loop at once.
    for (int n = 1; n < 100 && target_.isEmpty(); ++n) {
        const QString name = base + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const QByteArray encoded = QFile::encodeName(name);
        struct stat taken {};
        if (::fstatat(h.srv.fd(), encoded.constData(), &taken, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
            ::fstatat(h.srv.fd(), (encoded + "-etc").constData(), &taken, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT) {
            target_ = srv + QLatin1Char('/') + name;
            h.targetName = encoded.toStdString();
            h.etcName = (encoded + "-etc").toStdString();
        }
    }
    if (target_.isEmpty())
        return refuse(QStringLiteral("%1 holds no free name for it").arg(srv));
    for (const QString& made : {target_, target_ + QStringLiteral("-etc")})
        if (const QString doubt = steps::WhyNot(steps::Judge(made, steps::Use::Made, InstallationWay::RootAlone()));
            !doubt.isEmpty())
            return refuse(QStringLiteral("root alone may not hold the way to %1: %2").arg(Shown(made), doubt));
    if (QString doubt = judgeSettings(judged, settingsFile, refuse); !doubt.isEmpty())
        return doubt;
    // A rename cannot cross file systems, so the need for a copy is foreseen from the device
    // numbers and obstacles are reported while nothing has been made. Act walks the tree again
    // before copying, since it may have changed, and since a rename can also fail with EXDEV
    // between two mounts of one file system.
    if (h.srvStat.st_dev != judged.folderStat.st_dev) {
        // Another file system: copied, so everything in it must have a copy.
        const rt::OpenFolder readable(RootHands::Reopen(judged.folder.fd(), judged.folderStat));
        if (readable.fd() < 0)
            return refuse(QStringLiteral("%1 cannot be read: %2").arg(Shown(judged.path), cause(errno)));
        if (const QString cannot = whyNotCopyable(readable.fd(), judged.path, 0); !cannot.isEmpty())
            return refuse(QStringLiteral("%1 lies on another file system, where the tool copies it, and %2")
                              .arg(srv, cannot));
    }
    return {};
}

// Shared by both ways through Judge, which pass their own `refuse`. It records settingsStat,
// against which ReadSettings later checks size and modification time.
QString Move::judgeSettings(const InstallationWay::JudgedFolder& judged, const QString& settingsFile,
                            const std::function<QString(const QString&)>& refuse) {
    Held& h = *held_;
    // The settings as judged, held to be read when they are copied.
    h.settingsPath = settingsFile;
    h.settings.reset(::open(QFile::encodeName(settingsFile).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (h.settings.fd() < 0 || ::fstat(h.settings.fd(), &h.settingsStat) != 0)
        return refuse(QStringLiteral("the settings file %1 cannot be opened: %2").arg(Shown(settingsFile), cause(errno)));
    // O_NOFOLLOW with O_PATH opens a link itself, so a link ends here as no regular file. The
    // count of one excludes a hard link, through which the same file would also be reachable under
    // another name.
    if (!S_ISREG(h.settingsStat.st_mode) || h.settingsStat.st_nlink != 1 ||
        (h.settingsStat.st_uid != 0 && h.settingsStat.st_uid != judged.folderStat.st_uid))
        return refuse(QStringLiteral("the settings file %1 is not a regular file of root's or of %2 with one name")
                          .arg(Shown(settingsFile), userOf(judged.folderStat.st_uid)));
    return {};
}

// Leaves `moved` holding the data folder at its final place, or throws after undoing what it can.
// told_ collects what was done, for the caller to report.
void Move::Act(rt::OpenFolder& moved) {
    Held& h = *held_;
    const QString settingsCopy = SettingsFile();
    // Does not return: it puts back what the stage flags name, then throws, so code after a call
    // to it may rely on the check having passed. The account in told_ is dropped only when nothing
    // is left behind; otherwise it remains true in part and is kept.
    const auto fail = [&](const QString& what) {
        QString words = h.stays ? QStringLiteral("Cannot put root's copy of the settings beside %1: %2.")
                                      .arg(Shown(h.path), what)
                                : QStringLiteral("Cannot move %1 to %2: %3.").arg(Shown(h.path), Shown(target_), what);
        if (const QString left = PutBack(); !left.isEmpty())
            words += QLatin1Char(' ') + left;
        else {
            words += QStringLiteral(" The folder is where it was, and nothing the tool made for it is left.");
            told_.clear();
        }
        throw rt::Error(75, words.toStdString());
    };
    // The settings come first, while the folder is still untouched: a failure here has only the
    // new "-etc" folder to remove, and once the folder arrives its settings are already beside it.
    QByteArray content;
    if (const QString why = ReadSettings(h.settings.fd(), h.settingsStat, Shown(h.settingsPath), content);
        !why.isEmpty())
        fail(why);
    if (const QString why = PlaceSettings(h.srv.fd(), h.etcName, settingsCopy, content); !why.isEmpty())
        fail(why);
    h.settingsPlaced = true;
    if (h.stays) {
        told_ << QStringLiteral("Copied the settings %1 to %2, root's, beside the data folder: %3")
                     .arg(Shown(h.settingsPath), Shown(settingsCopy), why_);
        moved.reset(::fcntl(h.folder.fd(), F_DUPFD_CLOEXEC, 0));
        return;
    }
    told_ << QStringLiteral("Copied the settings to %1, root's, beside the folder's new place: every member's "
                            "program reads them only from a file of root's.")
                 .arg(Shown(settingsCopy));
    // One rename between the held folders, never over a name that exists.
    if (::renameat2(h.parent.fd(), h.name.c_str(), h.srv.fd(), h.targetName.c_str(), RENAME_NOREPLACE) == 0) {
        // Set before the arrival is checked, so that a failing check makes PutBack move the thing
        // back to the old name.
        h.moved = true;
        struct stat arrived {};
        if (::fstatat(h.srv.fd(), h.targetName.c_str(), &arrived, AT_SYMLINK_NOFOLLOW) != 0 ||
            !same(arrived, h.folderStat))
            fail(QStringLiteral("what arrived there is not the folder judged: %1 was replaced while the tool moved it")
                     .arg(Shown(h.path)));
        moved.reset(::openat(h.srv.fd(), h.targetName.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat now {};
        if (moved.fd() < 0 || ::fstat(moved.fd(), &now) != 0 || !same(now, h.folderStat))
            fail(QStringLiteral("%1 was replaced after the move").arg(Shown(target_)));
        told_ << QStringLiteral("Moved %1 to %2: %3").arg(Shown(h.path), Shown(target_), why_);
        return;
    }
    // errno is still that of renameat2. Only EXDEV leads on to the copy; a target name taken
    // meanwhile, for example, gives EEXIST and ends here.
    if (errno != EXDEV)
        fail(cause(errno));
    // Another file system: a copy through descriptors, compared, and only
    // then the originals removed.
    const rt::OpenFolder source(RootHands::Reopen(h.folder.fd(), h.folderStat));
    if (source.fd() < 0)
        fail(QStringLiteral("%1 cannot be read: %2").arg(Shown(h.path), cause(errno)));
    if (const QString cannot = whyNotCopyable(source.fd(), h.path, 0); !cannot.isEmpty())
        fail(cannot);
    // Declared after `source`, and so destroyed before it: the Copier keeps the bare descriptor of
    // `source` in its records.
    Copier copier;
    const auto srv = std::make_shared<rt::OpenFolder>(::fcntl(h.srv.fd(), F_DUPFD_CLOEXEC, 0));
    rt::OpenFolder target(copier.MakeFolder(srv, h.targetName, target_));
    // Removes the partial copy before fail removes the settings and throws. The reason is already
    // in words when this is called, so the system calls in Undo cannot alter it.
    const auto stop = [&](const QString& why) {
        const QString left = copier.Undo();
        fail(left.isEmpty() ? why : why + QStringLiteral(". ") + left);
    };
    if (target.fd() < 0)
        stop(QStringLiteral("%1 cannot be made: %2").arg(Shown(target_), cause(errno)));
    if (QString why = copier.CopyFolder(source.fd(), h.path, target.fd(), target_, 1); !why.isEmpty())
        stop(QStringLiteral("%1 lies on another file system, and the copy stopped: %2").arg(QString::fromLatin1(kSrv), why));
    // The outermost folder is made here and not by copyFolder, so its rights are given here, again
    // after it is filled.
    if (const int error = keepRights(target.fd(), h.folderStat); error != 0)
        stop(QStringLiteral("%1 cannot be given the owner, group and mode of %2: %3")
                 .arg(Shown(target_), Shown(h.path), cause(error)));
    // copyBytes proved each file only at the moment it was copied. This looks at all folders once
    // more at the end, so a file changed after its turn stops the move while the originals are
    // still whole.
    if (const QString changed = copier.Unchanged(); !changed.isEmpty())
        stop(changed);
    struct stat s {};
    if (::fstatat(h.parent.fd(), h.name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0 || !same(s, h.folderStat))
        stop(QStringLiteral("%1 was replaced while the tool copied it").arg(Shown(h.path)));
    // From here the copy is the data folder.
    h.copied = true;
    moved.reset(::openat(h.srv.fd(), h.targetName.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    told_ << QStringLiteral("Copied %1 to %2, on another file system, and compared the copy: %3")
                 .arg(Shown(h.path), Shown(target_), why_);
    // Failures are told and no longer thrown, because the copy is already in use and undoing it
    // could lose data. The outermost folder is removed only if empty, so a file added late keeps
    // it in place.
    QString removed = copier.RemoveOriginals();
    if (removed.isEmpty() && ::unlinkat(h.parent.fd(), h.name.c_str(), AT_REMOVEDIR) != 0)
        removed = QStringLiteral("%1 cannot be removed: %2").arg(Shown(h.path), cause(errno));
    told_ << (removed.isEmpty() ? QStringLiteral("Removed the originals in %1.").arg(Shown(h.path))
                                : QStringLiteral("The originals in %1 were not all removed (%2): remove them once you "
                                                 "have checked them; the share uses the copy.")
                                      .arg(Shown(h.path), removed));
}

// Returns empty when nothing is left over, otherwise words for each thing that stayed. Flags are
// cleared as their step is undone, so a second call does not repeat it.
QString Move::PutBack() {
    Held& h = *held_;
    QStringList left;
    if (h.moved) {
        struct stat s {};
        // RENAME_NOREPLACE applies on the way back too: if something new took the old name, the
        // folder stays at the target and the user is told of both.
        if (::fstatat(h.srv.fd(), h.targetName.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 &&
            ::renameat2(h.srv.fd(), h.targetName.c_str(), h.parent.fd(), h.name.c_str(), RENAME_NOREPLACE) == 0)
            h.moved = false;
        else
            left << QStringLiteral("%1 could not be moved back to %2 (%3): check what lies at each name.")
                        .arg(Shown(target_), Shown(h.path), cause(errno));
    }
    if (h.copied)
        left << QStringLiteral("The copy in %1 stays: the originals are gone.").arg(Shown(target_));
    // After a copy the settings stay, since they belong to the folder that is now in use.
    if (h.settingsPlaced && !h.copied) {
        if (const QString stayed = RemoveSettings(h.srv.fd(), h.etcName, SettingsFile()); !stayed.isEmpty())
            left << stayed;
        else
            h.settingsPlaced = false;
    }
    return left.join(QLatin1Char(' '));
}

// `content` must be empty on entry: bytes are appended to it and its size is then compared with
// that of the file. After a failure it may hold a part and must not be used.
QString ReadSettings(int held, const struct stat& judged, const QString& shown, QByteArray& content) {
    const rt::OpenFolder source(RootHands::Reopen(held, judged));
    struct stat s {};
    if (source.fd() < 0 || ::fstat(source.fd(), &s) != 0)
        return QStringLiteral("the settings file %1 cannot be read: %2").arg(shown, cause(errno));
    // Refuses a large file before reading. The limit is 1048576 bytes, and a file of exactly that
    // size passes.
    if (s.st_size > kMostSettings)
        return QStringLiteral("the settings file %1 holds %2 bytes, far more than any settings file")
            .arg(shown)
            .arg(s.st_size);
    for (char buffer[65536];;) {
        const ssize_t got = ::read(source.fd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return QStringLiteral("the settings file %1 cannot be read: %2").arg(shown, cause(errno));
        if (got == 0)
            break;
        content.append(buffer, static_cast<int>(got));
        // The size seen above may be out of date, so the limit is kept in the loop as well; a
        // growing file can exceed it by one buffer at most before this stops it.
        if (content.size() > kMostSettings)
            return QStringLiteral("the settings file %1 grew while it was read").arg(shown);
    }
    // What was read is the file as it was looked at, or nothing is taken.
    struct stat after {};
    // Three sizes must agree: now, as read, and as judged. If 300 bytes were judged and one was
    // appended since, both 301 values differ from 300. The modification time catches a rewrite of
    // the same length.
    if (::fstat(source.fd(), &after) != 0 || after.st_size != content.size() || after.st_size != judged.st_size ||
        after.st_mtim.tv_sec != judged.st_mtim.tv_sec || after.st_mtim.tv_nsec != judged.st_mtim.tv_nsec)
        return QStringLiteral("the settings file %1 changed while it was looked at").arg(shown);
    return {};
}

// Builds folder, folder and file, each inside the held one before it. `etc` is the name used for
// the calls and `shown` the full path for words; both must mean the same place.
QString PlaceSettings(int above, const std::string& etc, const QString& shown, const QByteArray& content) {
    const QString welka = QFileInfo(shown).path();
    const QString etcShown = QFileInfo(welka).path();
    // A failure here returns without undo, since a folder that already exists is not this
    // function's to remove. The mode given is cut by the umask: under 077 the folder would be 0700
    // and closed to other users, so 0755 is asked for again on the held folder.
    if (::mkdirat(above, etc.c_str(), 0755) != 0)
        return QStringLiteral("the settings folder %1 cannot be made: %2; the copy writes over nothing")
            .arg(Shown(etcShown), cause(errno));
    const rt::OpenFolder etcFolder(::openat(above, etc.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    rt::OpenFolder welkaFolder;
    bool welkaMade = false, fileMade = false;
    // Removes only what the flags say was made, innermost first, because a folder must be empty to
    // go. `error` is a copy taken at the call, so the unlinkat calls cannot change the reported
    // cause.
    const auto undo = [&](const QString& what, int error) {
        if (fileMade)
            ::unlinkat(welkaFolder.fd(), "machine.conf", 0);
        if (welkaMade)
            ::unlinkat(etcFolder.fd(), "welka2000", AT_REMOVEDIR);
        ::unlinkat(above, etc.c_str(), AT_REMOVEDIR);
        return QStringLiteral("%1 cannot be made: %2").arg(Shown(what), cause(error));
    };
    // Open to every user, to find the file; only the file is private.
    if (etcFolder.fd() < 0 || RootHands::ChangeHeld(etcFolder.fd(), static_cast<gid_t>(-1), 0755) != 0 ||
        ::mkdirat(etcFolder.fd(), "welka2000", 0755) != 0)
        return undo(welka, errno);
    welkaMade = true;
    welkaFolder.reset(::openat(etcFolder.fd(), "welka2000", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (welkaFolder.fd() < 0 || RootHands::ChangeHeld(welkaFolder.fd(), static_cast<gid_t>(-1), 0755) != 0)
        return undo(welka, errno);
    const rt::OpenFolder copy(
        ::openat(welkaFolder.fd(), "machine.conf", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (copy.fd() < 0)
        return undo(shown, errno);
    // Set before writing, so that a file cut short by a full disk, for example, is removed along
    // with its folders.
    fileMade = true;
    for (qsizetype written = 0; written < content.size();) {
        const ssize_t put = ::write(copy.fd(), content.constData() + written, static_cast<size_t>(content.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return undo(shown, errno);
        written += put;
    }
    // Synced before success is reported, so that a late write error is still undone here.
    if (::fchmod(copy.fd(), 0600) != 0 || ::fsync(copy.fd()) != 0)
        return undo(shown, errno);
    return {};
}

// The reverse of PlaceSettings, for the tree exactly as that made it. Anything added to either
// folder makes its removal fail, and it stays.
QString RemoveSettings(int above, const std::string& etc, const QString& shown) {
    const rt::OpenFolder etcFolder(::openat(above, etc.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const rt::OpenFolder welkaFolder(
        etcFolder.fd() < 0 ? -1 : ::openat(etcFolder.fd(), "welka2000", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The chain stops at the first failure, so errno names that step and the outer folders are not
    // tried.
    if (welkaFolder.fd() < 0 || ::unlinkat(welkaFolder.fd(), "machine.conf", 0) != 0 ||
        ::unlinkat(etcFolder.fd(), "welka2000", AT_REMOVEDIR) != 0 || ::unlinkat(above, etc.c_str(), AT_REMOVEDIR) != 0)
        return QStringLiteral("The settings copy %1 could not be removed: %2.").arg(Shown(shown), cause(errno));
    return {};
}

}  // namespace MoveOut
