/*
 * Decides whether a path may stand in a command shown to root, and gathers the commands that pass.
 * StepWriter::Path walks the path name by name through WayNames, following links itself so that
 * each folder and link on the way gets judged, and hands back the shell-quoted path or nothing. A
 * refusal goes through Cannot, which marks the line being built as failed; Line then drops that
 * command and clears the mark, so the Path and Word calls for a command must come before its Line.
 * The reasons outlive the line, and Refuse adds them to the final message.
 */
#include "PrintedSteps.h"

#include "SettingsChecks.h"
#include "runtime/AdministratorsLinks.h"
#include "runtime/GroupName.h"
#include "runtime/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace InstallationWay {

// An empty list holds nobody; with {0}, user 0 passes and user 1000 does not.
bool Trusted::Holds(uid_t user) const { return std::find(users.begin(), users.end(), user) != users.end(); }

namespace {

// Newline (0x0a) and tab (0x09) are caught here, while a space (0x20) passes and is left to the
// quoting.
bool holdsControl(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QString userOf(uid_t user) { return QString::fromStdString(rt::UserName(user)); }

}  // namespace

// The new names go before those still waiting, so a link's target is walked first: with "c"
// waiting, "a/b" gives a, b, c.
void WayNames::push(const std::string& text) {
    const std::vector<std::string> names = rt::PathNames(text);
    rest_.insert(rest_.begin(), names.begin(), names.end());
}

bool WayNames::Next(std::string& name) {
    if (rest_.empty())
        return false;
    name = rest_.front();
    rest_.pop_front();
    // Cutting the last name off the text gives the true parent, because judge enters an entry only
    // after lstat showed a folder and no link. From /srv/data this leaves /srv.
    if (name == "..")
        current_ = QFile::encodeName(QFileInfo(QFile::decodeName(current_.c_str())).path()).toStdString();
    return true;
}

std::string WayNames::Entry(const std::string& name) const {
    std::string entry = current_;
    if (entry != "/")
        entry += '/';
    return entry + name;
}

WayNames::Followed WayNames::Follow(const std::string& entry) {
    // The count runs over the whole walk, not per link, so links that lead in a circle end here
    // instead of looping for ever.
    if (++hops_ > 40)
        return Followed::TooMany;
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t length = ::readlink(entry.c_str(), text.data(), text.size() - 1);
    // An empty target must stop here too: front() below needs at least one character.
    if (length <= 0)
        return Followed::Unreadable;
    const std::string target(text.data(), static_cast<std::size_t>(length));
    // An absolute target starts again at "/". A relative one goes on from the folder that holds
    // the link: /srv/a leading to "b/c" continues at /srv/b.
    if (target.front() == '/')
        current_.assign(1, '/');   // not = "/": GCC 12 warns wrongly on that
    push(target);
    return Followed::Yes;
}

QString Shown(const QString& name) { return QString::fromStdString(rt::ShownName(name.toStdString())); }

// Walks `path` from "/" as the kernel would, each folder met and each link
// judged: see the header. `why` says what stopped it.
bool StepWriter::judge(const QString& path, Use use, QString& why) const {
    if (holdsControl(path)) {
        why = QStringLiteral("the name %1 holds a control character, which no command line can carry safely")
                  .arg(Shown(path));
        return false;
    }
    if (!QDir::isAbsolutePath(path)) {
        why = QStringLiteral("%1 is no full path").arg(Shown(path));
        return false;
    }
    // Only the given path is cleaned by text. Link targets are walked as they stand, so the loop
    // still has to handle "." and "..".
    WayNames names(QDir::cleanPath(path));
    std::string name;
    while (names.Next(name)) {
        const bool last = names.Last();
        const std::string& current = names.Folder();
        if (name == "." || name == "..") {
            if (last && use != Use::Made) {
                // What the path ends at is the folder reached.
                struct stat reached {};
                if (::lstat(current.c_str(), &reached) != 0 || !trusted_.Holds(reached.st_uid)) {
                    why = QStringLiteral("%1 is not in the hands of root, the user running the tool or the data "
                                         "folder's owner")
                              .arg(Shown(QFile::decodeName(current.c_str())));
                    return false;
                }
            }
            // Where more names follow, the next round judges this folder as the one holding its
            // entry.
            continue;
        }
        const QString folder = QFile::decodeName(current.c_str());
        const std::string entryPath = names.Entry(name);
        const QString entry = QFile::decodeName(entryPath.c_str());
        struct stat in {};
        if (::lstat(current.c_str(), &in) != 0) {
            if (use == Use::Made)
                return true;   // made by the step, below a folder judged already
            why = QStringLiteral("the folder %1 cannot be looked up").arg(Shown(folder));
            return false;
        }
        // Checked before the write rights: an owner can give himself write access at any time,
        // whatever the mode says now.
        if (!trusted_.Holds(in.st_uid)) {
            why = QStringLiteral("the folder %1 belongs to the user %2, who could replace what it holds")
                      .arg(Shown(folder), userOf(in.st_uid));
            return false;
        }
        struct stat seen {};
        const bool exists = ::lstat(entryPath.c_str(), &seen) == 0;
        const bool link = exists && S_ISLNK(seen.st_mode);
        // Here the command acts on the last entry itself, so a link in that place is not followed.
        const bool itself = last && (use == Use::Removed || use == Use::FindStart);
        if (const SettingsChecks::Writers writers = SettingsChecks::WritersOf(folder, in); writers.Any()) {
            // Sticky: only an entry's owner may rename it. `find` follows no
            // starting point that is a link, and deletes only links there.
            const bool sticky = in.st_mode & S_ISVTX;
            // With root alone trusted, a root-owned entry passes in a folder others may write if
            // its mode is 1777, but not if it is 0777.
            const bool entryHeld = !exists || trusted_.Holds(seen.st_uid) || itself;
            if (!(last && use == Use::FindStart) && !(sticky && entryHeld)) {
                why = QStringLiteral("%1 may write the folder %2, and could put something else in place of %3")
                          .arg(SettingsChecks::WhoWrites(writers, in), Shown(folder), Shown(entry));
                return false;
            }
        }
        if (!exists) {
            // Names after the missing one need no look, since nothing can lie below it:
            // /srv/new/sub ends here at /srv/new.
            if (use == Use::Made)
                return true;
            why = QStringLiteral("%1 does not exist").arg(Shown(entry));
            return false;
        }
        // A link counts as existing even when its target is missing, because lstat looked at the
        // link.
        if (last && use == Use::Made) {
            why = QStringLiteral("%1 exists already").arg(Shown(entry));
            return false;
        }
        if (itself)
            return true;
        if (link) {
            if (!trusted_.Holds(seen.st_uid)) {
                why = QStringLiteral("%1 is a link of the user %2").arg(Shown(entry), userOf(seen.st_uid));
                return false;
            }
            if (const WayNames::Followed followed = names.Follow(entryPath); followed != WayNames::Followed::Yes) {
                why = followed == WayNames::Followed::TooMany
                          ? QStringLiteral("%1 leads through too many links").arg(Shown(path))
                          : QStringLiteral("the link %1 cannot be read").arg(Shown(entry));
                return false;
            }
            // Follow has just queued the target's names. If none is waiting, the target named no
            // entry, as with "/", and there is nothing left to judge as the last one.
            if (last && names.Last()) {
                why = QStringLiteral("the link %1 leads nowhere").arg(Shown(entry));
                return false;
            }
            continue;
        }
        if (last) {
            // Copied accepts a regular file of any owner; another kind of entry must still belong
            // to a trusted user.
            if (!trusted_.Holds(seen.st_uid) && !(use == Use::Copied && S_ISREG(seen.st_mode))) {
                why = QStringLiteral("%1 belongs to the user %2").arg(Shown(entry), userOf(seen.st_uid));
                return false;
            }
            return true;
        }
        if (!S_ISDIR(seen.st_mode)) {
            why = QStringLiteral("%1 is not a folder").arg(Shown(entry));
            return false;
        }
        names.Enter(entryPath);
    }
    return true;
}

// The empty result is no usable argument; the failed mark makes Line drop the command it was put
// into. What is quoted is the same cleaned path that was judged.
QString StepWriter::Path(const QString& path, Use use) {
    QString why;
    if (!judge(path, use, why)) {
        Cannot(why);
        return {};
    }
    return QString::fromStdString(rt::ShellQuoted(QDir::cleanPath(path).toStdString()));
}

QString StepWriter::Word(const QString& text) {
    if (holdsControl(text)) {
        Cannot(QStringLiteral("%1 holds a control character").arg(Shown(text)));
        return {};
    }
    return QString::fromStdString(rt::ShellQuoted(text.toStdString()));
}

// The same reason met in several lines is kept once.
void StepWriter::Cannot(const QString& why) {
    lineFailed_ = true;
    if (!unvouched_.contains(why))
        unvouched_ << why;
}

void StepWriter::Line(const QString& command) {
    if (!lineFailed_ && !command.contains(QLatin1Char('\n')) && !command.contains(QLatin1Char('\r')))
        steps_ << command;
    // Cleared whether or not the command was kept, so one failure costs one line and the next
    // starts afresh.
    lineFailed_ = false;
}

Refusal StepWriter::Refuse(const QString& why) const {
    if (unvouched_.isEmpty())
        return {why, steps_};
    // "...:" announces steps; where none follows, the sentence ends.
    QString text = why;
    // "Run this:" with no steps becomes "Run this."
    if (steps_.isEmpty() && text.endsWith(QLatin1Char(':')))
        text.back() = QLatin1Char('.');
    return {text + QStringLiteral(" The tool prints no command for this where it cannot vouch for what the command "
                                  "would reach: %1; check and put that right by hand.")
                       .arg(unvouched_.join(QStringLiteral("; "))),
            steps_};
}

}  // namespace InstallationWay
