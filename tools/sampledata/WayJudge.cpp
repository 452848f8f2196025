// Judges the way the members take to the settings and the data folder, and
// tells root in words, or with a step root alone holds, what to put right.

#include "InstallationWay.h"
#include "Looks.h"
#include "InstallationWayInternal.h"

#include "SettingsChecks.h"
#include "runtime/AdministratorsLinks.h"
#include "runtime/GroupName.h"
#include "runtime/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Looks;

namespace InstallationWay {

using namespace detail;

namespace {

// The settings folder the tool ran with: the one that holds `settingsFile`.
QString settingsFolderOf(const QString& settingsFile) {
    // Goes two folders up, so "/srv/welka-etc/a/b" gives "/srv/welka-etc". That is the folder
    // XDG_CONFIG_DIRS has to name, not the one directly around the file.
    return QFileInfo(QFileInfo(settingsFile).path()).path();
}

// The settings file `file` as a link, which is not followed there.
Refusal settingsLink(const QString& file) {
    StepWriter steps(RootAlone());
    // Only the removal is written as a command. Putting the right file there stays in words,
    // because nothing here tells which file is the installation's own.
    steps.Line(QStringLiteral("rm %1").arg(steps.Path(file, Use::Removed)));
    return steps.Refuse(QStringLiteral("The settings file %1 is a symbolic link to %2, which is not followed there: "
                                       "keep the file itself there. Remove the link (as root), then put the "
                                       "installation's settings file in its place:")
                            .arg(Shown(file), Shown(linkText(file))));
}

}  // namespace

// Adds to the caller's `steps` the command that writes `folder` into NetPath; the caller still
// adds its own reason through Refuse. The command is only written when the way to the settings
// file stands up to the stricter rule for root. Otherwise the cause is noted in its place, so that
// root is not handed a command that the tool would turn down.
void SetNetPathStep(StepWriter& steps, const QString& settingsFile, const QString& folder) {
    // The tool, run as root, writes settings only on a way root alone holds.
    const Trusted root{{0}};
    struct stat s {};
    // A file that is not there yet is judged as one to be made, an existing one as one that stays.
    // The same choice is made in WhySettingsNotRoots, and the two have to agree on what root's run
    // accepts.
    const bool exists = statAt(settingsFile, &s) == 0;
    // `root` is given twice: once for who may hold the folders and the file, and once for whose
    // links may be followed on the way.
    if (const steps::Doubt doubt = steps::Judge(settingsFile, exists ? Use::Kept : Use::Made, root, nullptr, &root)) {
        steps.Cannot(QStringLiteral("root's run of the tool would write the settings file %1, and %2")
                         .arg(Shown(settingsFile), steps::WhyNot(doubt)));
        steps.Line({});
        return;
    }
    // The variable is set for this one command, so it writes the same settings file that was
    // judged above, whatever the environment of root's shell says.
    steps.Line(QStringLiteral("XDG_CONFIG_DIRS=%1 %2 --set-netpath %3")
                   .arg(steps.Path(settingsFolderOf(settingsFile)),
                        steps.Path(QCoreApplication::applicationFilePath()), steps.Path(folder)));
}

namespace {

// The home folder `path` is or lies in, empty when none; `owner` whose it is.
QString homeOf(const QString& path, uid_t* owner = nullptr) {
    // Root's home is answered before the password database is asked, so it is known even if no
    // entry names it. The comparison with "/root/" keeps a folder such as "/rootfs" out.
    if (path == QStringLiteral("/root") || path.startsWith(QStringLiteral("/root/"))) {
        if (owner)
            *owner = 0;
        return QStringLiteral("/root");
    }
    QString home;
    ::setpwent();
    // Goes through all entries without stopping at a match: if several homes hold the path, the
    // last one listed gives both the result and `owner`. When none matches, `owner` keeps what the
    // caller put in it, so it has to be set beforehand. The position in the password database is
    // shared by the whole process, so no second getpwent loop may run inside this one.
    while (const struct passwd* user = ::getpwent()) {
        const QString dir = QDir::cleanPath(QFile::decodeName(user->pw_dir));
        // Accounts whose home is "/" are passed over, since every path would otherwise lie in
        // their home. The added slash makes "/home/ann" hold "/home/ann/data" but not
        // "/home/anna".
        if (dir != QStringLiteral("/") && (path == dir || path.startsWith(dir + QLatin1Char('/')))) {
            home = dir;
            if (owner)
                *owner = user->pw_uid;
        }
    }
    ::endpwent();
    return home;
}

// The steps that put a copy of the settings beside the data folder `folder`
// (in `etc`, made by the same step) and name the folder in NetPath.
void settingsBeside(StepWriter& steps, const QString& settingsFile, const QString& etc, const QString& folder) {
    // Writes one of two commands. Without a settings file a new one is set up with a fresh
    // password; with one, its content is copied first and NetPath is changed in the copy. The
    // parts are joined by "&&", so NetPath is never written after a failed mkdir or copy.
    const QString tool = steps.Path(QCoreApplication::applicationFilePath());
    const QString etcWord = steps.Path(etc, Use::Made);
    const QString folderWord = steps.Path(folder);
    struct stat file {};
    if (statAt(settingsFile, &file) != 0) {
        // A plain mkdir fails when the name is already taken, which stops the rest of the command
        // before it writes into a folder somebody else has made.
        steps.Line(QStringLiteral("mkdir %1 && XDG_CONFIG_DIRS=%1 %2 --create-password --set-netpath %3")
                       .arg(etcWord, tool, folderWord));
        return;
    }
    // The tool copies the file judged, of its owner, with one name: a link or
    // another file met when the step runs is refused, and nothing is made.
    steps.Line(QStringLiteral("XDG_CONFIG_DIRS=%1 %2 --copy-settings %3 --settings-owner %4 && ")
                   .arg(etcWord, tool, steps.Path(settingsFile),
                        steps.Word(QString::fromStdString(rt::UserName(file.st_uid)))) +
               QStringLiteral("XDG_CONFIG_DIRS=%1 %2 --set-netpath %3").arg(etcWord, tool, folderWord));
}

// The text ends in a colon because the steps from settingsBeside are printed right after it. It
// names both variables, since the settings are no longer found at their former place: one for the
// next --group, one for each member's start.
QString besideWords(const QString& etc, const QString& folder) {
    return QStringLiteral(" Keep the settings beside the data folder and name the folder itself in NetPath; then run "
                          "--group again with XDG_CONFIG_DIRS=%1, and the members start the program with WELKA_DATA=%2 "
                          "bash tools/start.sh:")
        .arg(Shown(etc), Shown(folder));
}

// The settings put beside the data folder, where every member reaches them
// as she reaches the data, and NetPath naming the folder itself.
Refusal besideTheData(const QString& why, const Installation& installation) {
    // The new folder is a neighbour of the data folder, not a part of it: "/srv/welka" gives
    // "/srv/welka-etc". Inside the data folder the group could write, and any member could replace
    // the settings.
    const QString etc = installation.folder + QStringLiteral("-etc");
    // Whatever holds the name already ends the matter here, in words alone. Both commands of
    // settingsBeside make this folder themselves and would fail on it.
    if (struct stat s {}; statAt(etc, &s) == 0)
        return {why + QStringLiteral(" Keep the settings beside the data folder, in %1, and name the folder itself in "
                                     "NetPath; %1 exists already, and the tool writes over nothing: check what it "
                                     "holds and put the settings there by hand, then run --group again with "
                                     "XDG_CONFIG_DIRS=%1.")
                          .arg(Shown(etc))};
    StepWriter steps(RootAlone());
    settingsBeside(steps, installation.settingsFile, etc, installation.folder);
    return steps.Refuse(why + besideWords(etc, installation.folder));
}

// Why a data folder inside its owner's home cannot move out: only the
// home owner's own folder inside it does. Empty where it may move.
Refusal whyNotOutOfTheHome(const QString& why, const Installation& installation, const QString& home,
                           uid_t homeOwner) {
    // Moving out is allowed only for a folder inside the home that the home's owner holds, never
    // for the home itself. If the folder cannot be looked at, the refusal is given as well,
    // because its owner is then unknown.
    struct stat folder {};
    if (statAt(installation.folder, true, &folder) == 0 && folder.st_uid == homeOwner &&
        installation.folder != home)
        return {};
    return {why + QStringLiteral(" The data folder is not the home owner's own folder there, and the tool changes "
                                 "nothing in another user's home. Keep the data folder outside any home, such as a "
                                 "folder of root's in /srv.")};
}

// Tells judgeWay what the walked name ends in. It decides whose links are accepted and which
// remedy is offered: a link to the data folder can be avoided by naming the real folder in
// NetPath, while a link on the way to the settings has to be removed.
enum class WayEnd { DataFolder, SettingsFile };

// Walks `named` from "/" as the kernel would, links followed, by the rule
// for steps; each doubt is told with the step that puts it right.
// `reached` is then the path the name leads to.
Refusal judgeWay(const QString& named, WayEnd end, const Installation& installation, const Trusted& trusted,
                 QString& reached) {
    using Kind = steps::Doubt::Kind;
    const bool data = end == WayEnd::DataFolder;
    // Every member's program reads the settings only through root's links
    // (or her own): another's, the folder owner's too, it refuses.
    const Trusted settingsLinks{{0, ::getuid()}};
    // For the data folder no separate set of link owners is given. For the settings the fifth
    // argument narrows it to root and the runner, so a link of the data folder's owner is a doubt
    // there even if `trusted` holds him.
    const steps::Doubt doubt = steps::Judge(named, Use::Reached, trusted, &reached, data ? nullptr : &settingsLinks);
    const QString& folder = doubt.folder;
    const QString& entry = doubt.entry;
    const struct stat& in = doubt.in;
    const struct stat& seen = doubt.seen;
    // Whether there is an entry at all is asked first; `seen` is only looked at when there is one.
    const bool link = doubt.EntryExists() && S_ISLNK(seen.st_mode);
    // Shared by two cases below: a link that is itself the doubt, and another user's link in a
    // sticky folder. Both need the same remedy, which depends only on what the way ends in.
    const auto foreignLink = [&] {
        const QString why = QStringLiteral("On the way to %2 the link %1 belongs to the user %3, who could point it "
                                           "elsewhere.")
                                .arg(Shown(entry), Shown(named), userOf(seen.st_uid));
        StepWriter steps(RootAlone());
        if (data) {
            SetNetPathStep(steps, installation.settingsFile, installation.folder);
            return steps.Refuse(why + QStringLiteral(" Name the folder behind it in NetPath:"));
        }
        steps.Line(QStringLiteral("rm %1").arg(steps.Path(entry, Use::Removed)));
        return steps.Refuse(why + QStringLiteral(" The settings behind it (%1) lie where that user put them and are "
                                                 "not to be trusted: nothing there is read or written. Remove the "
                                                 "link, then set the installation's settings up where only root or "
                                                 "the user running the tool can change them:")
                                      .arg(Shown(linkText(entry))));
    };
    // A kind without a case of its own ends in the empty Refusal, which callers take as a good
    // way. A new kind of doubt therefore needs a case here, or it would pass unnoticed.
    switch (doubt.kind) {
    case Kind::FolderUnreadable:
        return {QStringLiteral("The folder %1 cannot be looked up: %2")
                    .arg(Shown(folder), QString::fromLocal8Bit(std::strerror(doubt.error)))};
    case Kind::ForeignFolder:
        return {QStringLiteral("On the way to %2 the folder %1 belongs to the user %3, who could replace what it "
                               "holds. The tool changes nothing of another user's and prints no command for it: "
                               "keep the %4 where only root, the user running the tool or the data folder's owner "
                               "can change the way, such as a folder of root's outside any home.")
                    .arg(Shown(folder), Shown(named), userOf(in.st_uid),
                         data ? QStringLiteral("data folder") : QStringLiteral("settings"))};
    case Kind::OthersWrite: {
        const QString mode = QStringLiteral("(mode %1, group %2%3)")
                                 .arg(modeText(in), groupOf(in.st_gid),
                                      doubt.writers.listed ? QStringLiteral(", with an access control list") : QString());
        StepWriter steps(RootAlone());
        // Without the sticky bit, whoever may write a folder can rename everything in it, whoever
        // owns it, so the folder's mode has to change. With it (mode 1777, as /tmp usually has),
        // only the owner of the entry or of the folder, or root, can rename the entry. Then the
        // entry's owner is the trouble and the folder stays as it is.
        if (!(in.st_mode & S_ISVTX)) {
            const QString why = QStringLiteral("others may write the folder %1 %2 on the way to %3: %4 could rename "
                                               "what it holds and put something else in its place.")
                                    .arg(Shown(folder), mode, Shown(named), steps::WhoWrites(doubt.writers, in));
            // The folder around such a link may be meant to be open to others. Naming the target
            // in NetPath takes the link out of the way without touching that folder.
            if (link && data) {
                SetNetPathStep(steps, installation.settingsFile, installation.folder);
                return steps.Refuse(why + QStringLiteral(" Name the folder behind the link %1 in NetPath:").arg(Shown(entry)));
            }
            steps.Line(QStringLiteral("chmod go-w %1").arg(steps.Path(folder)));
            return steps.Refuse(why + QStringLiteral(" Let only its owner write it:"));
        }
        // Sticky: the entry is another user's.
        if (link)
            return foreignLink();
        const QString aside = entry + QStringLiteral(".") + QString::fromStdString(rt::UserName(seen.st_uid));
        // An entry "x" of the user ann becomes "x.ann", so nothing is deleted. With -n an existing
        // target is not overwritten, and with -T a folder of that name is not taken as a place to
        // move into.
        steps.Line(QStringLiteral("mv -n -T %1 %2").arg(steps.Path(entry, Use::Removed), steps.Path(aside, Use::Made)));
        return steps.Refuse(QStringLiteral("%1 in the folder %2 %3, which others may write, belongs to the user %4, not "
                                           "to root, the user running the tool or the data folder's owner. Set it "
                                           "aside (as root):")
                                .arg(Shown(entry), Shown(folder), mode, userOf(seen.st_uid)));
    }
    case Kind::ForeignLink:
        return foreignLink();
    case Kind::TooManyLinks:
        return {QStringLiteral("%1 leads through too many links.").arg(Shown(named))};
    case Kind::LinkUnreadable:
        return {QStringLiteral("The link %1 cannot be read.").arg(Shown(entry))};
    default:
        return {};
    }
}

}  // namespace

// Judges who holds the settings file and the folders around it. The order matters: a foreign
// folder comes first, because its owner could replace the file whatever the file itself looks
// like; only then come the file's type, owner, writers and access list. Links further up are left
// to judgeWay, which the callers run before.
Refusal WhySettingsForeign(const QString& file, const Trusted& trusted) {
    struct stat s {};
    // Up from the file's folder to the first one in trusted hands: another
    // user's folders there are set aside from the topmost.
    QString foreign;
    uid_t foreignOwner = 0;
    // Climbs until a folder is in trusted hands. If "/srv" is root's and "/srv/a" and "/srv/a/b"
    // are another user's, `foreign` is first "/srv/a/b", then "/srv/a", and the loop ends at
    // "/srv". Moving "/srv/a" takes everything below it along. The tests for "/" are what ends the
    // loop at the top, since the path above "/" is "/" again.
    for (QString folder = QFileInfo(file).path(); !folder.isEmpty(); folder = QFileInfo(folder).path()) {
        if (statAt(folder, &s) != 0 || S_ISLNK(s.st_mode)) {
            if (folder == QStringLiteral("/") || S_ISLNK(s.st_mode))
                break;
            // A folder that does not exist yet says nothing about its holder; the one above it
            // decides who could make it.
            continue;
        }
        if (trusted.Holds(s.st_uid) || folder == QStringLiteral("/"))
            break;
        foreign = folder;
        foreignOwner = s.st_uid;
    }
    StepWriter steps(RootAlone());
    const auto setAside = [&steps](const QString& path, uid_t owner) {
        steps.Line(QStringLiteral("mv -n -T %1 %2")
                       .arg(steps.Path(path, Use::Removed),
                            steps.Path(path + QStringLiteral(".") + QString::fromStdString(rt::UserName(owner)),
                                       Use::Made)));
    };
    if (!foreign.isEmpty()) {
        setAside(foreign, foreignOwner);
        return steps.Refuse(QStringLiteral("The settings folder %1 belongs to the user %2, not to root or the user "
                                           "running the tool: he could replace the settings. Set it aside (as root):")
                                .arg(Shown(foreign), userOf(foreignOwner)));
    }
    // A missing file is no reason to refuse: the folders around it have passed, so the file can
    // still be set up there.
    if (statAt(file, &s) != 0)
        return {};
    // Has to come before the owner is judged: `s` describes the link itself here, and its owner
    // says nothing about the file behind it.
    if (S_ISLNK(s.st_mode))
        return settingsLink(file);
    if (!trusted.Holds(s.st_uid)) {
        setAside(file, s.st_uid);
        return steps.Refuse(QStringLiteral("The settings file %1 belongs to the user %2, not to root, the user running "
                                           "the tool or the data folder's owner: he chose what it says. Set it aside "
                                           "(as root) and set the installation up again:")
                                .arg(Shown(file), userOf(s.st_uid)));
    }
    // What others may write may hold their data folder and password already:
    // no change to the file makes it the installation's again.
    if (const SettingsChecks::Writers writers = SettingsChecks::WritersOf(file, s); writers.Any())
        return {QStringLiteral("The settings file %1 (mode %2, group %3) may be written by %4, who could name another "
                               "data folder for everyone: what it holds may already be theirs. Nothing was changed. "
                               "Root checks what it holds, writes the installation's settings anew in a file only its "
                               "owner may write, and runs the tool again.")
                    .arg(Shown(file), modeText(s), groupOf(s.st_gid), SettingsChecks::WhoWrites(writers, s))};
    // Anyone but the owner who may write was refused above, so what is left to fear from a list is
    // reading. Removing it is enough, as the content can still be relied on.
    if (SettingsChecks::HasAccessControlList(file, SettingsChecks::Follow::No)) {
        steps.Line(QStringLiteral("setfacl -b %1").arg(steps.Path(file)));
        return steps.Refuse(QStringLiteral("The settings file %1 carries an access control list (ACL): it can let "
                                           "others read the database password. Remove the list:")
                                .arg(Shown(file)));
    }
    return {};
}

// Stricter than WhySettingsForeign: neither the user running the tool nor the data folder's owner
// counts, only root, for folders, file and links alike. An empty answer from WhyNot means there
// was no doubt.
Refusal WhySettingsNotRoots(const QString& file) {
    const Trusted root{{0}};
    struct stat s {};
    const bool exists = statAt(file, &s) == 0;
    QString why = steps::WhyNot(steps::Judge(file, exists ? Use::Kept : Use::Made, root, nullptr, &root));
    if (why.isEmpty())
        return {};
    return {QStringLiteral("Every member's program reads the machine-wide settings only from a file of root's, "
                           "through folders of root's that nobody else may write, and the settings file %1 is not so: "
                           "%2. Nothing was changed. Keep the installation's settings in a folder of root's (as "
                           "/srv/welka-etc beside a data folder /srv/welka), and run --group again with that folder "
                           "in XDG_CONFIG_DIRS.")
                .arg(Shown(file), why)};
}

Refusal WhySettingsWayReplaceable(const QString& file, const Trusted& trusted) {
    // Asked before the walk, because judgeWay follows links and would go on to judge the target
    // instead of this name.
    if (isLinkAt(file))
        return settingsLink(file);
    QString reached;
    // The empty Installation will do only because the way ends in the settings file: judgeWay
    // reads the installation just in the branches for a data folder.
    if (Refusal refused = judgeWay(file, WayEnd::SettingsFile, {}, trusted, reached); refused.Refused())
        return refused;
    return WhySettingsForeign(reached.isEmpty() ? file : reached, trusted);
}

// Judges in turn the name in NetPath, whether it leads to the data folder at all, the folder's own
// path, and the way to the settings file. The first doubt is returned alone, so root puts one
// thing right, runs the tool again and is told the next.
Refusal WhyWayReplaceable(const Installation& installation, const Trusted& trusted) {
    const QString file = installation.settingsFile;
    QString reached;
    if (Refusal refused = judgeWay(installation.named, WayEnd::DataFolder, installation, trusted, reached);
        refused.Refused())
        return refused;
    if (!reached.isEmpty() && realAt(reached) != installation.folder) {
        StepWriter steps(RootAlone());
        SetNetPathStep(steps, installation.settingsFile, installation.folder);
        return steps.Refuse(QStringLiteral("NetPath names %1, which leads to %2, not to the data folder %3. Name that "
                                           "folder:")
                                .arg(Shown(installation.named), Shown(reached), Shown(installation.folder)));
    }
    // If NetPath uses another name for the folder, the folder's own path is a way of its own. It
    // is judged too, since the steps printed here tell root to name that path in NetPath.
    if (installation.named != installation.folder) {
        if (Refusal refused = judgeWay(installation.folder, WayEnd::DataFolder, installation, trusted, reached);
            refused.Refused())
            return refused;
    }
    if (isLinkAt(file))
        return settingsLink(file);
    // `reached` still holds the data folder's path. Left in place, it could be taken below for the
    // place of the settings file if the walk does not fill it.
    reached.clear();
    if (Refusal refused = judgeWay(file, WayEnd::SettingsFile, installation, trusted, reached); refused.Refused())
        return refused;
    const QString real = reached.isEmpty() ? file : reached;
    // The slash matters: "/srv/welka-etc" begins with "/srv/welka" but is not inside it, and it is
    // the very place besideTheData proposes.
    if (real.startsWith(installation.folder + QLatin1Char('/')))
        return besideTheData(QStringLiteral("The settings file %1 lies inside the data folder %2, which the group may "
                                            "write: any member could replace it.")
                                 .arg(Shown(file), Shown(installation.folder)),
                             installation);
    return WhySettingsForeign(real, trusted);
}

// There are three outcomes. A Refusal is returned when root has to act; an empty one with `out`
// filled leaves the remedy to the caller; an empty one with `out` untouched means that every
// member passes. A caller must therefore look at `out` before it takes an empty Refusal as
// success.
Refusal WhyMembersCannotReach(const Installation& installation, OutOfTheWay& out) {
    // The settings file's folders, the name in NetPath up to the data
    // folder, and the folders above the folder behind it.
    std::vector<Piece> pieces;
    addFolders(pieces, QFileInfo(installation.settingsFile).path());
    // Marks where the settings' folders end in the list. If there are 3 of them, a refused index
    // of 2 is told as the way to the settings and an index of 3 as the way to the data folder.
    const std::size_t settingsPieces = pieces.size();
    addFolders(pieces, QFileInfo(installation.named).path());
    // The data folder itself is left out, since a member may still be shut out of it at this
    // point: ShareDataFolder is what gives it to the group.
    addFolders(pieces, QFileInfo(installation.folder).path());
    for (const Member& member : membersOf(installation.group, pieces)) {
        const int refused = firstRefused(member, pieces);
        if (refused == -1)
            continue;
        if (refused == kJudgeFailed)
            return {QStringLiteral("Cannot judge the way as the member %1.").arg(Shown(member.name))};
        const QString blocked = pieces[static_cast<std::size_t>(refused)].path;
        const QString what = static_cast<std::size_t>(refused) < settingsPieces
                                 ? QStringLiteral("the settings file %1").arg(Shown(installation.settingsFile))
                                 : QStringLiteral("the data folder %1").arg(Shown(installation.named));
        struct stat s {};
        statAt(blocked, true, &s);
        const QString why = QStringLiteral("The member %1 cannot pass the folder %2 (mode %3, user %4, group %5) on "
                                           "the way to %6.")
                                .arg(Shown(member.name), Shown(blocked), modeText(s), userOf(s.st_uid),
                                     groupOf(s.st_gid), what);
        uid_t homeOwner = 0;
        // Asked before any chmod or setfacl is proposed, because a closed home must not be opened
        // to let the group through.
        const QString home = homeOf(blocked, &homeOwner);
        if (!home.isEmpty()) {
            // If the data folder lies in the same closed home, moving the settings alone would not
            // help. The folder has to leave the home, and whyNotOutOfTheHome first tells whether
            // it may.
            if (installation.folder.startsWith(home + QLatin1Char('/')) || installation.folder == home) {
                const QString inHome = why + QStringLiteral(" It lies in the home folder %1, which stays closed.")
                                                 .arg(Shown(home));
                if (Refusal notOwn = whyNotOutOfTheHome(inHome, installation, home, homeOwner); notOwn.Refused())
                    return notOwn;
                out = {inHome};
                return {};
            }
            const QString closed =
                why + QStringLiteral(" It is the home folder %1 or lies in it, which stays closed.").arg(Shown(home));
            // Here the home blocks the way although the data folder lies outside it. The `true` in
            // `out` tells this case from the one above. Without an existing data folder the caller
            // gets nothing to work with, and root is given the steps for settings beside it.
            if (struct stat folder {}; statAt(installation.folder, &folder) == 0) {
                out = {closed, true};
                return {};
            }
            return besideTheData(closed, installation);
        }
        StepWriter steps(RootAlone());
        if (SettingsChecks::HasAccessControlList(blocked, SettingsChecks::Follow::Link)) {
            // With a list in place, a member matched by one of its entries never gets the rights
            // of "others", so chmod o+x could change nothing for her. The entry, such as
            // "g:staff:x", grants passing only, not listing the folder.
            steps.Line(QStringLiteral("setfacl -m %1 %2")
                           .arg(steps.Word(QStringLiteral("g:") + QString::fromStdString(
                                                                      rt::GroupName(installation.group)) +
                                           QStringLiteral(":x")),
                                steps.Path(blocked)));
            return steps.Refuse(why + QStringLiteral(" Its access control list keeps the group out; let the group pass:"));
        }
        // Adds passing only: mode 0750 becomes 0751, so others can go through to a name they know
        // but cannot list the folder.
        steps.Line(QStringLiteral("chmod o+x %1").arg(steps.Path(blocked)));
        return steps.Refuse(why + QStringLiteral(" Keep the data folder elsewhere, or let everyone pass that folder:"));
    }
    return {};
}

QString WhyMembersCannotStart(unsigned int group, const QString& script, const QString& program,
                              const QString& folder) {
    std::vector<Piece> pieces;
    addFolders(pieces, QFileInfo(script).path());
    // Reading is enough for the script, because it is started as "bash tools/start.sh"; the
    // program below it has to be executable.
    pieces.push_back({script, R_OK});
    addFolders(pieces, QFileInfo(program).path());
    pieces.push_back({program, X_OK});
    for (const Member& member : membersOf(group, pieces)) {
        const int refused = firstRefused(member, pieces);
        if (refused == -1)
            continue;
        // A failed judgement is not an index into `pieces`, so it has to be sorted out before the
        // list is used.
        const QString where = refused == kJudgeFailed ? QStringLiteral("the checkout")
                                                      : Shown(pieces[static_cast<std::size_t>(refused)].path);
        return QStringLiteral("The member %1 cannot reach %2, so no member can start the program with %3 and the build "
                              "it names. The checkout and its build must lie where the members may read them (not in "
                              "root's home or any home closed to them); build it there, and every member starts the "
                              "program with WELKA_DATA=%4 bash tools/start.sh from it.")
            .arg(Shown(member.name), where, Shown(script), Shown(folder));
    }
    return {};
}

// Applies the members' rule, which is narrower than the one in WhyWayReplaceable: only links of
// root's count. A link of the runner or the data folder's owner may pass there, yet it would stop
// every other member's program. Any other failure on the way is not told here and gives an empty
// Refusal.
Refusal WhyNetPathRefused(const Installation& installation) {
    const rt::FileFailure failure = rt::OthersLinkOnTheWay(
        QFile::encodeName(installation.named).toStdString(), [](const struct stat& link) { return link.st_uid == 0; });
    if (failure.part != rt::FileFailure::Part::OthersLink)
        return {};
    StepWriter steps(RootAlone());
    SetNetPathStep(steps, installation.settingsFile, installation.folder);
    return steps.Refuse(QStringLiteral("NetPath names %1, which passes the link %2 of the user %3: every member's "
                                       "program follows only root's links there (and her own), so the others could "
                                       "not start. Name the folder itself in NetPath:")
                            .arg(Shown(installation.named), Shown(QFile::decodeName(failure.link.c_str())),
                                 userOf(failure.owner)));
}

// Asks the opposite of homeOf: not which home holds the folder, but which homes the folder is or
// holds. `folder` has to be a resolved path, because the homes are compared in resolved form.
Refusal WhyHomeShared(const QString& folder) {
    // For "/" no slash is added: "//" would be the beginning of no home, and sharing the whole
    // system would go through.
    const QString inside = folder == QStringLiteral("/") ? folder : folder + QLatin1Char('/');
    QStringList homes;
    ::setpwent();
    while (const struct passwd* user = ::getpwent()) {
        // Where the home is now: a link to it counts as the home.
        const QString home = realAt(QFile::decodeName(user->pw_dir));
        if (!home.isEmpty() && (home == folder || (home.startsWith(inside) && home != QStringLiteral("/"))))
            homes << QStringLiteral("%1 (of the user %2)").arg(Shown(home), userOf(user->pw_uid));
    }
    ::endpwent();
    if (homes.isEmpty())
        return {};
    // Entries repeated for the same home and user are told once. Two users who share a home are
    // both named, as the texts differ.
    homes.removeDuplicates();
    return {QStringLiteral("The data folder %1 is a home folder or holds one: %2. --group would give its owner's files "
                           "to the group, his own settings and keys among them. Nothing was changed. Keep the data "
                           "folder in a folder of its own (as /srv/welka), which no home lies in, and name that.")
                .arg(Shown(folder), homes.join(QStringLiteral(", ")))};
}

}  // namespace InstallationWay
