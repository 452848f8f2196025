/*
 * Copies one user's settings file into a new folder tree beside a data folder, in two phases: a
 * judgement that changes nothing, then the copying. Judge leaves open descriptors and the file's
 * stat in Held; Act reads and writes through them, so renaming a path in between does not redirect
 * the work. PutBack undoes a finished copy and relies on what Act recorded. The free functions
 * below do the reading, placing and removing on plain descriptors and report failure as words,
 * which Act turns into an exception.
 */
#include "SettingsCopy.h"

#include "RootHands.h"

#include "platform/steps/Walk.h"
#include "runtime/Error.h"
#include "runtime/GroupName.h"
#include "runtime/Text.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsCopy {

using InstallationWay::Shown;

namespace {

QString cause(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Far beyond any settings file: not read into root's memory.
constexpr off_t kMostSettings = 1 << 20;

}  // namespace

// What Judge finds out and Act and PutBack use later. settingsStat is the baseline against which
// ReadSettings checks that the file has not changed since.
struct Beside::Held {
    rt::OpenFolder above, settings;
    struct stat settingsStat {};
    std::string etcName;
    QString folder, settingsPath;
    bool placed = false;
};

// Constructor and destructor are defined here because unique_ptr needs the complete Held to delete
// it, and the header only declares that type.
Beside::Beside() : held_(std::make_unique<Held>()) {}
Beside::~Beside() = default;

// Built from the folder Judge stored, so it means nothing before Judge has run. With the data
// folder /srv/data it gives /srv/data-etc/welka2000/machine.conf.
QString Beside::SettingsFile() const { return held_->folder + QStringLiteral("-etc/welka2000/machine.conf"); }

QString Beside::Judge(const InstallationWay::JudgedFolder& judged, const rt::OpenFolder& above,
                      const QString& settingsFile, uid_t owner) {
    Held& h = *held_;
    h.folder = judged.path;
    h.settingsPath = settingsFile;
    const QString etc = judged.path + QStringLiteral("-etc");
    const auto refuse = [&](const QString& what) {
        return QStringLiteral("The settings %1 are the user %2's own, and every member's program reads the machine-wide "
                              "settings only from a file of root's: the tool would put root's copy of them beside %3, "
                              "in %4; but %5. Nothing was changed.")
            .arg(Shown(settingsFile), Shown(QString::fromStdString(rt::UserName(owner))), Shown(judged.path),
                 Shown(etc), what);
    };
    struct stat seen {};
    // A duplicate of its own, so the folder stays held however long the caller keeps its
    // descriptor.
    h.above.reset(::fcntl(above.fd(), F_DUPFD_CLOEXEC, 0));
    if (h.above.fd() < 0 || ::fstat(h.above.fd(), &seen) != 0)
        return refuse(QStringLiteral("the folder that holds it cannot be reached: %1").arg(cause(errno)));
    if (const QString doubt = steps::WhyNot(steps::Judge(etc, steps::Use::Made, InstallationWay::RootAlone()));
        !doubt.isEmpty())
        return refuse(QStringLiteral("root alone does not hold the way there: %1").arg(doubt));
    // Only the last name, in the file system's encoding: the later calls resolve it against the
    // held folder, not along the whole path.
    h.etcName = QFile::encodeName(QFileInfo(etc).fileName()).toStdString();
    // Only ENOENT counts as free. As no link is followed, even a link that leads nowhere takes the
    // name.
    if (::fstatat(h.above.fd(), h.etcName.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return refuse(QStringLiteral("%1 exists already, and the tool writes over nothing: check what it holds and set "
                                     "it aside, then run --group again")
                          .arg(Shown(etc)));
    // Her file, one name at a time: a link only where root or she made it.
    steps::Walk walk(QFile::encodeName(settingsFile).toStdString());
    while (walk.Held() && walk.Next()) {
        if (!walk.Exists())
            return refuse(QStringLiteral("%1 cannot be looked at: %2").arg(Shown(QFile::decodeName(walk.EntryPath().c_str())),
                                                                           cause(walk.Error())));
        const struct stat& entry = walk.Seen();
        // This test comes before the one for the last name, so the settings file's own name may be
        // a link too, under the same rule of ownership. The owner is checked before the link is
        // followed.
        if (S_ISLNK(entry.st_mode)) {
            if (entry.st_uid != 0 && entry.st_uid != owner)
                return refuse(QStringLiteral("%1 is a link of the user %2")
                                  .arg(Shown(QFile::decodeName(walk.EntryPath().c_str())),
                                       Shown(QString::fromStdString(rt::UserName(entry.st_uid)))));
            if (walk.Follow() != steps::Walk::Followed::Yes)
                return refuse(QStringLiteral("the link %1 cannot be followed").arg(Shown(QFile::decodeName(walk.EntryPath().c_str()))));
            continue;
        }
        if (!walk.Last()) {
            if (walk.Dot() ? !walk.Enter() : (!S_ISDIR(entry.st_mode) || !walk.Enter()))
                return refuse(QStringLiteral("%1 is no folder it can enter").arg(Shown(QFile::decodeName(walk.EntryPath().c_str()))));
            continue;
        }
        // O_PATH holds the file without opening it for reading. Device and inode must match what
        // the walk saw, or another file took the name between the look and the open.
        h.settings.reset(::openat(walk.Folder(), walk.Name().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (h.settings.fd() < 0 || ::fstat(h.settings.fd(), &h.settingsStat) != 0 ||
            h.settingsStat.st_ino != entry.st_ino || h.settingsStat.st_dev != entry.st_dev)
            return refuse(QStringLiteral("the settings file changed while it was looked at"));
        break;
    }
    if (h.settings.fd() < 0)
        return refuse(QStringLiteral("the settings file cannot be reached: %1").arg(cause(walk.Error())));
    // A second hard link would let the same file be changed through a path that was not walked
    // here.
    if (!S_ISREG(h.settingsStat.st_mode) || h.settingsStat.st_nlink != 1 || h.settingsStat.st_uid != owner)
        return refuse(QStringLiteral("it is not a regular file of hers with one name"));
    return {};
}

// Needs a Judge that returned empty. The whole content is read before anything is made, so a file
// that cannot be read leaves the disk untouched.
void Beside::Act() {
    Held& h = *held_;
    const auto fail = [&](const QString& what) {
        throw rt::Error(75, QStringLiteral("Cannot put root's copy of the settings beside %1: %2.")
                                .arg(Shown(h.folder), what)
                                .toStdString());
    };
    QByteArray content;
    if (const QString why = ReadSettings(h.settings.fd(), h.settingsStat, Shown(h.settingsPath), content);
        !why.isEmpty())
        fail(why);
    if (const QString why = PlaceSettings(h.above.fd(), h.etcName, SettingsFile(), content); !why.isEmpty())
        fail(why);
    // Set only after PlaceSettings succeeded; a failed one has cleaned up after itself, and
    // PutBack must then remove nothing.
    h.placed = true;
    told_ << QStringLiteral("Copied the settings %1 to %2, root's, beside the data folder: every member's program "
                            "reads the machine-wide settings only from a file of root's.")
                 .arg(Shown(h.settingsPath), Shown(SettingsFile()));
}

QString Beside::PutBack() {
    Held& h = *held_;
    if (!h.placed)
        return {};
    if (QString left = RemoveSettings(h.above.fd(), h.etcName, SettingsFile()); !left.isEmpty())
        return left;
    h.placed = false;
    return {};
}

// An O_PATH descriptor cannot be read from, hence the reopening. `content` must come in empty:
// bytes are appended and its total size is compared at the end. After a refusal it may hold part
// of the file.
QString ReadSettings(int held, const struct stat& judged, const QString& shown, QByteArray& content) {
    const rt::OpenFolder source(RootHands::Reopen(held, judged));
    struct stat s {};
    if (source.fd() < 0 || ::fstat(source.fd(), &s) != 0)
        return QStringLiteral("the settings file %1 cannot be read: %2").arg(shown, cause(errno));
    // Exactly 1048576 bytes still pass, one more is refused before any reading.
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
        // The size seen above may be outdated by now, so the limit is applied to what really
        // arrived; memory use exceeds it by one buffer at most.
        if (content.size() > kMostSettings)
            return QStringLiteral("the settings file %1 grew while it was read").arg(shown);
    }
    // What was read is the file as it was looked at, or nothing is taken.
    struct stat after {};
    // The sizes reveal a file cut or extended; the modification time is there for a rewrite of the
    // same length, also one made between Judge and this read.
    if (::fstat(source.fd(), &after) != 0 || after.st_size != content.size() || after.st_size != judged.st_size ||
        after.st_mtim.tv_sec != judged.st_mtim.tv_sec || after.st_mtim.tv_nsec != judged.st_mtim.tv_nsec)
        return QStringLiteral("the settings file %1 changed while it was looked at").arg(shown);
    return {};
}

// `shown` serves the messages only; the work goes through `above` and `etc`.
QString PlaceSettings(int above, const std::string& etc, const QString& shown, const QByteArray& content) {
    const QString welka = QFileInfo(shown).path();
    const QString etcShown = QFileInfo(welka).path();
    // Fails with EEXIST if the name was taken since the judgement. Nothing is made yet, so this
    // return needs no undo.
    if (::mkdirat(above, etc.c_str(), 0755) != 0)
        return QStringLiteral("the settings folder %1 cannot be made: %2; the copy writes over nothing")
            .arg(Shown(etcShown), cause(errno));
    const rt::OpenFolder etcFolder(::openat(above, etc.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    rt::OpenFolder welkaFolder;
    bool welkaMade = false, fileMade = false;
    // Removes from the inside out, since AT_REMOVEDIR takes only empty folders; the flags tell how
    // far the making got. The error comes in as a value because the unlinkat calls may overwrite
    // errno.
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
    // The umask cuts the mode given to mkdirat: 0755 under 077 becomes 0700, which would shut
    // other users out. So 0755 is asked for again through the held descriptor.
    if (welkaFolder.fd() < 0 || RootHands::ChangeHeld(welkaFolder.fd(), static_cast<gid_t>(-1), 0755) != 0)
        return undo(welka, errno);
    // Private from its creation, so there is no moment when others could open the password. O_EXCL
    // refuses a name that already exists.
    const rt::OpenFolder copy(
        ::openat(welkaFolder.fd(), "machine.conf", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (copy.fd() < 0)
        return undo(shown, errno);
    fileMade = true;
    // write may take fewer bytes than offered, so each round goes on from where the last one
    // stopped.
    for (qsizetype written = 0; written < content.size();) {
        const ssize_t put = ::write(copy.fd(), content.constData() + written, static_cast<size_t>(content.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return undo(shown, errno);
        written += put;
    }
    // fsync brings out write errors the kernel had put off, while undo can still remove the copy.
    if (::fchmod(copy.fd(), 0600) != 0 || ::fsync(copy.fd()) != 0)
        return undo(shown, errno);
    return {};
}

QString RemoveSettings(int above, const std::string& etc, const QString& shown) {
    const rt::OpenFolder etcFolder(::openat(above, etc.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Without the outer folder no second open is tried, so errno still tells why the first one
    // failed.
    const rt::OpenFolder welkaFolder(
        etcFolder.fd() < 0 ? -1 : ::openat(etcFolder.fd(), "welka2000", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // From the inside out, stopping at the first failure. A folder that holds anything else is not
    // empty and stays.
    if (welkaFolder.fd() < 0 || ::unlinkat(welkaFolder.fd(), "machine.conf", 0) != 0 ||
        ::unlinkat(etcFolder.fd(), "welka2000", AT_REMOVEDIR) != 0 || ::unlinkat(above, etc.c_str(), AT_REMOVEDIR) != 0)
        return QStringLiteral("The settings copy %1 could not be removed: %2.").arg(Shown(shown), cause(errno));
    return {};
}

}  // namespace SettingsCopy
