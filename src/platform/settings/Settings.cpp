#include "platform/settings/Settings.h"

#include "platform/steps/Look.h"
#include "platform/steps/StepWriter.h"
#include "platform/steps/Walk.h"

#include "runtime/AdministratorsLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

constexpr const char* kFolder = "welka2000";
constexpr const char* kUserFile = "user.conf";
constexpr const char* kMachineFile = "machine.conf";

QString fileIn(const QString& dir, const char* name) {
    return QDir(dir).filePath(QString::fromLatin1(kFolder) + u'/' + QString::fromLatin1(name));
}

// The folders XDG_CONFIG_DIRS names, or the system's; `ignored` gets the
// entries that are no full path, which the base directory rules pass over.
QStringList systemConfigDirs(QStringList* ignored = nullptr) {
    QStringList dirs;
    const QString env = qEnvironmentVariable("XDG_CONFIG_DIRS");
    for (const QString& dir : env.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
        else if (ignored)
            *ignored << dir;
    }
    if (dirs.isEmpty())
        dirs << QStringLiteral("/etc/xdg");
    return dirs;
}

// "Software\A\B" -> "Software/A/B", the group path of the key.
QString groupOf(const QString& keyPath) {
    QString group = keyPath;
    group.replace(u'\\', u'/');
    return group;
}

// Ini files read a text with commas as a list; give back the text.
QString textOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

bool trustedOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

// Whose hands a settings file is taken from.
enum class Hands {
    // The installation's: nobody but root and this user may have changed
    // anything on the way.
    Installation,
    // The user's own: no other user's folder or link on the way.
    User,
    // Any folder: no other user's link on the way. The program's start
    // judges the machine-wide file as Installation before it reads a value,
    // while the sample-data tool reads a member's settings by a rule of its own.
    Links,
};

// Where the way to a settings file ended.
struct Way {
    enum class End { Missing, Open, Refused, Failed };
    End end = End::Missing;
    rt::OpenFolder file;     // Open: the file, opened for reading
    struct stat seen {};     // Open: what `file` is
    rt::OpenFolder folder;   // Open, or Missing with only the file's name missing: the folder holding it
    struct stat folderSeen {};
    std::string name;        // the file's name in `folder`
    Refusal refusal;         // Refused
    int error = 0;           // Failed: the system's error
    QString firstLink;       // the first link met, if any
    QString reached;         // the file's own path, once its folder was reached
};

// Root and this user: whom a settings file is taken from.
steps::Trusted trustedHands() { return steps::Trusted{{0, ::geteuid()}}; }

QString shownPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Walks to a settings file by the one walk of a way (steps::Walk), judging
// each entry by the folder it is taken from, and opens the file in the
// folder that walk holds.
class WayWalk {
public:
    // `make`: the folders missing on the way are made (for a write), each
    // in the folder judged before it.
    WayWalk(const QString& file, Hands hands, bool make = false, bool hold = false)
        : file_(file), hands_(hands), make_(make), hold_(hold), walk_(QFile::encodeName(file).toStdString()) {}

    Way run() {
        walk();
        return std::move(way_);
    }

private:
    // False where the walk ended before the file was opened.
    bool walk() {
        if (!walk_.Held())
            return fail(walk_.Error());
        while (walk_.Next()) {
            if (walk_.Name() == ".")
                continue;
            const std::string at = walk_.EntryPath();
            if (!walk_.Exists()) {
                const int error = walk_.Error();
                // Nothing is made, or told missing, in a folder refused.
                if (!judgeStep(nullptr, at))
                    return false;
                if (error != ENOENT)
                    return fail(error, at);
                if (walk_.Last())
                    return missing(at);
                if (!make_ || !walk_.Make(0755))
                    return fail(make_ && errno != ENOENT ? errno : ENOENT, at);
            }
            const struct stat seen = walk_.Seen();
            if (!judgeStep(&seen, at))
                return false;
            if (S_ISLNK(seen.st_mode)) {
                if (!follow(seen, at))
                    return false;
                continue;
            }
            if (walk_.Last())
                return open(seen, at);
            if (!S_ISDIR(seen.st_mode))
                return refuse(Refusal::Cause::NotFolder, at, seen);
            if (!walk_.Enter())
                return fail(errno, at);
            if (hold_)
                steps::Hold(walk_.FolderPath(), walk_.Folder());
        }
        return refuse(Refusal::Cause::NotRegular, walk_.FolderPath(), walk_.FolderSeen());
    }

    bool fail(int error, const std::string& at = {}) {
        way_.end = error == ENOENT ? Way::End::Missing : Way::End::Failed;
        way_.error = error;
        if (walk_.Last() && !at.empty())
            way_.reached = shownPath(at);
        return false;
    }

    // Only the file's own name is missing: its folder is held for a write.
    bool missing(const std::string& at) {
        fail(ENOENT, at);
        holdFolder();
        return false;
    }

    void holdFolder() {
        way_.folderSeen = walk_.FolderSeen();
        way_.name = walk_.Name();
        way_.folder = walk_.TakeFolder();
    }

    bool refuse(Refusal::Cause cause, const std::string& at, const struct stat& seen) {
        way_.end = Way::End::Refused;
        way_.refusal.cause = cause;
        way_.refusal.file = file_;
        way_.refusal.at = shownPath(at);
        way_.refusal.owner = seen.st_uid;
        way_.refusal.kind = seen.st_mode & S_IFMT;
        way_.refusal.size = seen.st_size;
        return false;
    }

    // The folder held and the entry `at` taken from it (nullptr: none
    // there), by the one rule every judge of a way applies.
    bool judgeStep(const struct stat* entry, const std::string& at) {
        if (hands_ == Hands::Links)
            return true;
        const steps::Trusted trusted = trustedHands();
        const struct stat& folder = walk_.FolderSeen();
        if (!trusted.Holds(folder.st_uid))
            return refuse(Refusal::Cause::OthersFolder, walk_.FolderPath(), folder);
        if (hands_ != Hands::Installation)
            return true;
        const steps::Writers writers = steps::WritersOf(walk_.Folder(), folder);
        if (steps::JudgeStep(folder, writers, entry, trusted) == steps::Step::Held)
            return true;
        // In a sticky folder only the entry, not in those hands, is refused.
        if (entry == nullptr || !(folder.st_mode & S_ISVTX))
            return refuse(Refusal::Cause::OpenFolder, walk_.FolderPath(), folder);
        return refuse(S_ISLNK(entry->st_mode)  ? Refusal::Cause::OthersLink
                      : S_ISDIR(entry->st_mode) ? Refusal::Cause::OthersFolder
                                                : Refusal::Cause::OthersFile,
                      at, *entry);
    }

    // Takes the link `at` to what its text names.
    bool follow(const struct stat& link, const std::string& at) {
        if (way_.firstLink.isEmpty())
            way_.firstLink = shownPath(at);
        const steps::Walk::Followed followed = walk_.Follow();
        if (followed == steps::Walk::Followed::TooMany)
            return refuse(Refusal::Cause::Loop, QFile::encodeName(way_.firstLink).toStdString(), link);
        if (!trustedOwner(link.st_uid))
            return refuse(Refusal::Cause::OthersLink, at, link);
        return followed == steps::Walk::Followed::Yes || fail(errno, at);
    }

    bool open(const struct stat& seen, const std::string& at) {
        way_.reached = shownPath(at);
        if (!S_ISREG(seen.st_mode))
            return refuse(Refusal::Cause::NotRegular, at, seen);
        const int fd =
            ::openat(walk_.Folder(), walk_.Name().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return fail(errno, at);
        way_.file.reset(fd);
        if (::fstat(fd, &way_.seen) != 0)
            return fail(errno, at);
        if (!S_ISREG(way_.seen.st_mode))
            return refuse(Refusal::Cause::NotRegular, at, way_.seen);
        if (hands_ == Hands::Installation && !trustedOwner(way_.seen.st_uid))
            return refuse(Refusal::Cause::OthersFile, at, way_.seen);
        // The last name by the rule of the folders: its content may be
        // another user's where he may write it.
        if (hands_ == Hands::Installation) {
            const steps::Writers writers = steps::WritersOf(fd, way_.seen);
            if (!steps::FileHeld(way_.seen, writers, trustedHands())) {
                refuse(Refusal::Cause::OpenFile, at, way_.seen);
                way_.refusal.group = writers.group;
                way_.refusal.everyone = writers.everyone;
                way_.refusal.listed = writers.listed;
                way_.refusal.gid = way_.seen.st_gid;
                way_.refusal.users = writers.users;
                return false;
            }
        }
        if (way_.seen.st_size > kLargestSettingsFile)
            return refuse(Refusal::Cause::TooLarge, at, way_.seen);
        way_.end = Way::End::Open;
        holdFolder();
        return true;
    }

    QString file_;
    Hands hands_;
    bool make_ = false;
    bool hold_ = false;
    steps::Walk walk_;
    Way way_;
};

Way examine(const QString& file, Hands hands, bool make = false, bool hold = false) {
    return WayWalk(file, hands, make, hold).run();
}

// The machine-wide file as root's set-up tool holds it for its run: the
// way read by (any folder, no other user's link) and the way written by
// (judged as the installation's), each walked once.
struct HeldMachine {
    QString file;
    Way read;
    Way write;
};
std::recursive_mutex& heldGuard() {
    static std::recursive_mutex guard;
    return guard;
}
std::optional<HeldMachine>& heldMachine() {
    static std::optional<HeldMachine> held;
    return held;
}

// The file a held way names, opened anew in the folder it holds, after a
// write put a new one there.
void reopenIn(Way& way) {
    if (way.folder.fd() < 0 || way.end == Way::End::Refused)
        return;
    way.file.reset(::openat(way.folder.fd(), way.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (way.file.fd() < 0 || ::fstat(way.file.fd(), &way.seen) != 0 || !S_ISREG(way.seen.st_mode)) {
        way.end = way.file.fd() < 0 && errno == ENOENT ? Way::End::Missing : Way::End::Failed;
        way.error = errno;
        way.file.reset(-1);
        return;
    }
    way.end = Way::End::Open;
}

void holdMachine(const QString& file, bool make) {
    const std::lock_guard<std::recursive_mutex> lock(heldGuard());
    Way write = examine(file, Hands::Installation, make, true);
    heldMachine() = HeldMachine{file, examine(file, Hands::Links, false, true), std::move(write)};
}

// A file's values, parsed once while it stays the same file.
struct Parsed {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};
    QHash<QString, QString> values;   // "group/key" -> text

    bool sameAs(const struct stat& s) const {
        return device == s.st_dev && inode == s.st_ino && size == s.st_size &&
               modified.tv_sec == s.st_mtim.tv_sec && modified.tv_nsec == s.st_mtim.tv_nsec &&
               changed.tv_sec == s.st_ctim.tv_sec && changed.tv_nsec == s.st_ctim.tv_nsec;
    }
};

// The bytes read through the descriptor, in a file of memory that the store
// parses by name. Its time is one no file had before, so that the store's
// own cache of that name never gives an earlier file's values.
std::optional<QHash<QString, QString>> parse(int fd, off_t size) {
    static std::atomic<long> stamp{0};
    rt::OpenFolder copy(::memfd_create("welka-settings", MFD_CLOEXEC));
    if (copy.fd() < 0)
        return std::nullopt;
    std::vector<char> bytes(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // Grown since it was judged: no longer the file judged.
    if (got > static_cast<std::size_t>(size))
        return std::nullopt;
    for (std::size_t put = 0; put < got;) {
        const ssize_t n = ::write(copy.fd(), bytes.data() + put, got - put);
        if (n <= 0)
            return std::nullopt;
        put += static_cast<std::size_t>(n);
    }
    const timespec times[2] = {{0, UTIME_OMIT}, {++stamp, 0}};
    if (::futimens(copy.fd(), times) != 0)
        return std::nullopt;
    QSettings store(QStringLiteral("/proc/self/fd/%1").arg(copy.fd()), QSettings::IniFormat);
    // Lines the INI form cannot take read as what it can take; a store
    // that cannot be read at all gives nothing.
    if (store.status() == QSettings::AccessError)
        return std::nullopt;
    QHash<QString, QString> values;
    for (const QString& key : store.allKeys())
        values.insert(key, textOf(store.value(key)));
    return values;
}

// The values of the file a way opened.
std::optional<QHash<QString, QString>> valuesOf(const Way& way) {
    static std::mutex guard;
    static QHash<QString, Parsed> parsed;   // by the file's path
    const std::lock_guard<std::mutex> lock(guard);
    Parsed& known = parsed[way.reached];
    if (known.sameAs(way.seen))
        return known.values;
    std::optional<QHash<QString, QString>> values = parse(way.file.fd(), way.seen.st_size);
    if (!values) {
        parsed.remove(way.reached);
        return std::nullopt;
    }
    known = {way.seen.st_dev, way.seen.st_ino, way.seen.st_size, way.seen.st_mtim, way.seen.st_ctim, *values};
    return values;
}

std::optional<QHash<QString, QString>> valuesOf(const QString& file, Hands hands) {
    const Way way = examine(file, hands);
    if (way.end != Way::End::Open)
        return std::nullopt;
    return valuesOf(way);
}

std::optional<QString> valueIn(const std::optional<QHash<QString, QString>>& values, const QString& group,
                               const QString& key) {
    if (!values)
        return std::nullopt;
    const auto found = values->constFind(group + u'/' + key);
    if (found == values->constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QString> readValue(const QString& file, Hands hands, const QString& group, const QString& key) {
    return valueIn(valuesOf(file, hands), group, key);
}

// What `use` makes of the machine-wide file's way for reading: the one
// held, or one walked now.
template <class Use>
auto withMachineWay(Use&& use) {
    {
        const std::lock_guard<std::recursive_mutex> lock(heldGuard());
        if (heldMachine())
            return use(heldMachine()->read);
    }
    const Way way = examine(MachineSettingsFile(), Hands::Links);
    return use(way);
}

std::optional<QHash<QString, QString>> machineValues() {
    return withMachineWay([](const Way& way) -> std::optional<QHash<QString, QString>> {
        if (way.end != Way::End::Open)
            return std::nullopt;
        return valuesOf(way);
    });
}

struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool operator==(const Ownership&) const = default;
};

Ownership ownershipOf(const struct stat& s) { return {s.st_uid, s.st_gid, static_cast<mode_t>(s.st_mode & 07777)}; }

// The file's text with the value set, as the store writes it: the store
// works on a copy in a private folder of this process, never on the file.
std::optional<QByteArray> withValue(const QByteArray& before, const QString& group, const QString& key,
                                    const QString& data) {
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        return std::nullopt;
    const QString copy = scratch.filePath(QStringLiteral("settings.conf"));
    {
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly) || out.write(before) != before.size() || !out.flush())
            return std::nullopt;
    }
    {
        QSettings store(copy, QSettings::IniFormat);
        if (store.status() == QSettings::AccessError)
            return std::nullopt;
        store.beginGroup(group);
        store.setValue(key, data);
        store.endGroup();
        store.sync();
        // Lines the form cannot take are dropped, as when the store is read.
        if (store.status() == QSettings::AccessError)
            return std::nullopt;
    }
    QFile in(copy);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return in.readAll();
}

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype put = 0; put < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + put, static_cast<std::size_t>(bytes.size() - put));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        put += n;
    }
    return true;
}

// The bytes of the file a way opened, as judged.
std::optional<QByteArray> bytesOf(const Way& way) {
    QByteArray bytes(static_cast<qsizetype>(way.seen.st_size), '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(way.file.fd(), bytes.data() + got, static_cast<std::size_t>(bytes.size() - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += n;
    }
    return bytes;
}

// The store is written where its way was judged, in the folder that way
// holds open: a new file made there (never over a name), given the old
// file's owner, group and mode through its descriptor (the machine-wide
// file given to a group holds the database key), then renamed over the old
// one in that same folder. Nobody can swap a name on the way between the
// judgement and the write. A way refused, or a folder that is not this
// user's own for his settings, is written nothing.
bool writeThrough(const Way& way, Hands hands, const QString& group, const QString& key, const QString& data) {
    // A store that cannot be read as it is must not be rewritten from nothing.
    const bool exists = way.end == Way::End::Open;
    if (!exists && !(way.end == Way::End::Missing && way.folder.fd() >= 0))
        return false;
    if (hands == Hands::User && way.folderSeen.st_uid != ::geteuid())
        return false;
    std::optional<Ownership> before;
    QByteArray old;
    if (exists) {
        before = ownershipOf(way.seen);
        // Only its owner (or root) can write a file and keep it the owner's.
        if (before->owner != ::geteuid() && ::geteuid() != 0)
            return false;
        const std::optional<QByteArray> bytes = bytesOf(way);
        if (!bytes)
            return false;
        old = *bytes;
    }
    const std::optional<QByteArray> text = withValue(old, group, key, data);
    if (!text)
        return false;

    const int folder = way.folder.fd();
    std::string temporary;
    rt::OpenFolder made;
    for (int attempt = 0; attempt < 100 && made.fd() < 0; ++attempt) {
        temporary = "." + way.name + "." + QByteArray::number(QRandomGenerator::global()->generate(), 36).toStdString();
        // In place of a file, private until it has that file's owner and
        // mode; a new file gets the mode the store would give it (umask).
        made.reset(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            exists ? 0600 : 0666));
        if (made.fd() < 0 && errno != EEXIST)
            return false;
    }
    if (made.fd() < 0)
        return false;
    const auto undo = [&] {
        ::unlinkat(folder, temporary.c_str(), 0);
        return false;
    };
    struct stat now {};
    if (!writeAll(made.fd(), *text) || ::fstat(made.fd(), &now) != 0)
        return undo();
    const Ownership wanted = before.value_or(ownershipOf(now));
    if ((now.st_uid != wanted.owner || now.st_gid != wanted.group) && ::fchown(made.fd(), wanted.owner, wanted.group) != 0)
        return undo();
    if (::fchmod(made.fd(), wanted.mode) != 0 || ::fsync(made.fd()) != 0 || ::fstat(made.fd(), &now) != 0 ||
        ownershipOf(now) != wanted)
        return undo();
    // The name must still be what was judged: the file read, or none.
    struct stat there {};
    const bool present = ::fstatat(folder, way.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    if (present != exists || (exists && !sameFile(there, way.seen)))
        return undo();
    if (::renameat(folder, temporary.c_str(), folder, way.name.c_str()) != 0)
        return undo();
    struct stat placed {};
    return ::fstatat(folder, way.name.c_str(), &placed, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(placed, now);
}

bool writeValue(const QString& file, Hands hands, const QString& group, const QString& key, const QString& data) {
    return writeThrough(examine(file, hands, true), hands, group, key, data);
}

std::optional<OthersLink> othersLinkTo(const QString& file) {
    const rt::FileFailure refused = rt::OthersLinkOnTheWay(QFile::encodeName(file).toStdString());
    if (refused.part != rt::FileFailure::Part::OthersLink)
        return std::nullopt;
    return OthersLink{QFile::decodeName(refused.link.c_str()), refused.owner};
}

std::optional<Refusal> refusalOf(const QString& file, Hands hands) {
    Way way = examine(file, hands);
    if (way.end != Way::End::Refused)
        return std::nullopt;
    return std::move(way.refusal);
}

}  // namespace

QString UserSettingsFile() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".config"));
    return fileIn(base, kUserFile);
}

// The first folder that holds the file; one where a loop of links or a file
// where a folder belongs stands on the way holds something the
// administrator put there, to be named rather than passed over.
QString MachineSettingsFile() {
    {
        const std::lock_guard<std::recursive_mutex> lock(heldGuard());
        if (heldMachine())
            return heldMachine()->file;
    }
    const QStringList dirs = systemConfigDirs();
    for (const QString& dir : dirs) {
        const QString file = fileIn(dir, kMachineFile);
        struct stat seen {};
        if (steps::StatPath(QFile::encodeName(file).toStdString(), &seen, true) == 0 || errno == ELOOP ||
            errno == ENOTDIR)
            return file;
    }
    return fileIn(dirs.first(), kMachineFile);
}

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue) {
    return readValue(UserSettingsFile(), Hands::User, appName + u'/' + section, key).value_or(defaultValue);
}

bool SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value) {
    return writeValue(UserSettingsFile(), Hands::User, appName + u'/' + section, key, value);
}

int MachineSettingsReadError() {
    return withMachineWay([](const Way& way) { return way.end == Way::End::Failed ? way.error : 0; });
}

bool MachineKeyExists(const QString& keyPath) {
    const std::optional<QHash<QString, QString>> values = machineValues();
    if (!values)
        return false;
    const QString prefix = groupOf(keyPath) + u'/';
    for (auto it = values->constBegin(); it != values->constEnd(); ++it)
        if (it.key().startsWith(prefix))
            return true;
    return false;
}

std::optional<QString> MachineValue(const QString& keyPath, const QString& valueName) {
    return valueIn(machineValues(), groupOf(keyPath), valueName);
}

bool SetMachineValue(const QString& keyPath, const QString& valueName, const QString& data) {
    // Written only where nobody but root and this user may change the way.
    const std::lock_guard<std::recursive_mutex> lock(heldGuard());
    if (!heldMachine())
        return writeValue(MachineSettingsFile(), Hands::Installation, groupOf(keyPath), valueName, data);
    HeldMachine& held = *heldMachine();
    if (held.write.folder.fd() < 0) {
        // No folder to write in was reached: the write makes the way, which
        // is held from then on.
        const bool written = writeValue(held.file, Hands::Installation, groupOf(keyPath), valueName, data);
        holdMachine(held.file, false);
        return written;
    }
    const bool written = writeThrough(held.write, Hands::Installation, groupOf(keyPath), valueName, data);
    // The file written, in the folder held, is the one held from now on:
    // the name is not walked again.
    reopenIn(held.write);
    reopenIn(held.read);
    return written;
}

void HoldMachineSettings(const QString& file, bool makeFolders) { holdMachine(file, makeFolders); }

void ReleaseMachineSettings() {
    const std::lock_guard<std::recursive_mutex> lock(heldGuard());
    heldMachine().reset();
}

int HeldMachineSettingsFile() {
    const std::lock_guard<std::recursive_mutex> lock(heldGuard());
    if (!heldMachine()) {
        errno = ENOENT;
        return -1;
    }
    const Way& way = heldMachine()->write;
    // A way refused is no missing file: nothing of it may be changed.
    if (way.folder.fd() < 0) {
        errno = way.end == Way::End::Refused ? EPERM : way.error ? way.error : ENOENT;
        return -1;
    }
    return ::openat(way.folder.fd(), way.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

QStringList HeldMachineSettingsLeftovers() {
    const std::lock_guard<std::recursive_mutex> lock(heldGuard());
    if (!heldMachine())
        return {};
    const Way& way = heldMachine()->write.folder.fd() >= 0 ? heldMachine()->write : heldMachine()->read;
    if (way.folder.fd() < 0)
        return {};
    const int listed = ::openat(way.folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (entries == nullptr) {
        if (listed >= 0)
            ::close(listed);
        return {};
    }
    const std::string prefix = "." + way.name + ".";
    const QString folder = QFileInfo(heldMachine()->file).path();
    QStringList left;
    while (const struct dirent* entry = ::readdir(entries))
        if (std::string name = entry->d_name; name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
            left << folder + u'/' + QFile::decodeName(name.c_str());
    ::closedir(entries);
    left.sort();
    return left;
}


std::optional<OthersLink> MachineSettingsOthersLink() { return othersLinkTo(MachineSettingsFile()); }

std::optional<Refusal> MachineSettingsRefusal() { return MachineSettingsRefusalAt(MachineSettingsFile()); }

std::optional<Refusal> MachineSettingsRefusalAt(const QString& file) {
    if (const std::optional<OthersLink> link = othersLinkTo(file)) {
        Refusal refusal;
        refusal.file = file;
        refusal.at = link->link;
        refusal.owner = link->owner;
        return refusal;
    }
    return refusalOf(file, Hands::Installation);
}

MachineSettingsPlaces MachineSettingsSearch() {
    MachineSettingsPlaces places;
    for (const QString& dir : systemConfigDirs(&places.ignored))
        places.files << fileIn(dir, kMachineFile);
    return places;
}

bool MachineSettingsExist() {
    return withMachineWay([](const Way& way) { return way.end != Way::End::Missing; });
}

std::optional<Refusal> UserSettingsRefusal() { return refusalOf(UserSettingsFile(), Hands::User); }

std::optional<LinkedFile> MachineSettingsLink() {
    return withMachineWay([](const Way& way) -> std::optional<LinkedFile> {
        if (way.firstLink.isEmpty() || way.reached.isEmpty())
            return std::nullopt;
        return LinkedFile{way.firstLink, way.reached};
    });
}

}  // namespace settings
