/*
 * Decides whether a path may be named in a command shown for root, and collects such commands as
 * lines of text. Judge walks the path with Walk, applies JudgeStep to each folder an entry is
 * taken from, and returns the first Doubt it meets, which WhyNot turns into a sentence.
 * StepWriter's Path and Word give the quoted words for a command and record a failure through
 * Cannot; Line then keeps or drops the command and clears the mark for the next one. Refuse joins
 * the steps kept with the reasons gathered.
 */
#include "platform/steps/StepWriter.h"

#include "platform/steps/Walk.h"

#include "runtime/AdministratorsLinks.h"
#include "runtime/GroupName.h"
#include "runtime/Text.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace steps {

bool Trusted::Holds(uid_t user) const { return std::find(users.begin(), users.end(), user) != users.end(); }

// The owner comes first, because a folder's owner can change its mode whatever the writers are
// now. Take a sticky folder of root that others may write: an entry of a trusted user gives Held,
// another user's gives OthersWrite unless `anyEntry` is set, and no entry gives Held. Without the
// sticky bit it is OthersWrite in all three cases.
Step JudgeStep(const struct stat& folder, const Writers& writers, const struct stat* entry, const Trusted& trusted,
               bool anyEntry) {
    if (!trusted.Holds(folder.st_uid))
        return Step::ForeignFolder;
    if (!writers.Any())
        return Step::Held;
    // Sticky: only an entry's owner (or the folder's) may rename or remove it.
    const bool sticky = folder.st_mode & S_ISVTX;
    const bool entryHeld = entry == nullptr || trusted.Holds(entry->st_uid) || anyEntry;
    return sticky && entryHeld ? Step::Held : Step::OthersWrite;
}

// There is no sticky exception here: that bit limits renaming and removing in a folder, not
// writing to a file.
bool FileHeld(const struct stat& file, const Writers& writers, const Trusted& trusted) {
    return trusted.Holds(file.st_uid) && !writers.Any();
}

// Tab, newline and DEL count as control characters; an empty text holds none.
bool HoldsControl(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

namespace {

QString userOf(uid_t user) { return QString::fromStdString(rt::UserName(user)); }

}  // namespace

QString Shown(const QString& name) { return QString::fromStdString(rt::ShownName(name.toStdString())); }

Doubt Judge(const QString& path, Use use, const Trusted& trusted, QString* reached, const Trusted* links) {
    const bool reaching = use == Use::Reached;
    Doubt doubt;
    doubt.path = path;
    // Returns a copy of what has been filled in so far, so the fields WhyNot needs for a kind must
    // be set before this is called.
    const auto doubted = [&doubt](Doubt::Kind kind) {
        doubt.kind = kind;
        return doubt;
    };
    if (!reaching && HoldsControl(path))
        return doubted(Doubt::Kind::ControlCharacter);
    if (!reaching && !QDir::isAbsolutePath(path))
        return doubted(Doubt::Kind::NotAbsolute);
    // The quoted word is the clean path; the way to a name is walked as
    // named, from "/" as every way.
    std::string way = QFile::encodeName(reaching ? path : QDir::cleanPath(path)).toStdString();
    // A Use::Reached name was not tested for being a full path, so "a/b" is walked as "/a/b" and
    // an empty name as "/".
    if (way.empty() || way.front() != '/')
        way.insert(0, 1, '/');
    Walk walk(way);
    const auto unreadable = [&](const std::string& folder, int error) {
        if (use == Use::Made)
            return Doubt{};   // made by the step, below a folder judged already
        doubt.folder = QFile::decodeName(folder.c_str());
        doubt.error = error;
        return doubted(Doubt::Kind::FolderUnreadable);
    };
    if (!walk.Held())
        return unreadable("/", walk.Error());
    while (walk.Next()) {
        // Taken before any link is followed: Follow adds names, after which walk.Last() no longer
        // speaks of this entry.
        const bool last = walk.Last();
        // A dot step takes no entry that could be swapped, so JudgeStep is not asked. The folder
        // it leads to is judged when the next name is taken from it, or by its owner just below
        // where the path ends here.
        if (walk.Dot()) {
            if (!walk.Enter())
                return unreadable(walk.EntryPath(), errno);
            if (last && !reaching && use != Use::Made) {
                // What the path ends at is the folder reached.
                doubt.entry = QFile::decodeName(walk.FolderPath().c_str());
                doubt.seen = walk.FolderSeen();
                if (!trusted.Holds(doubt.seen.st_uid))
                    return doubted(Doubt::Kind::ForeignReached);
            }
            continue;
        }
        doubt.folder = QFile::decodeName(walk.FolderPath().c_str());
        doubt.entry = QFile::decodeName(walk.EntryPath().c_str());
        doubt.in = walk.FolderSeen();
        doubt.seen = walk.Seen();
        const bool exists = walk.Exists();
        const bool link = exists && S_ISLNK(doubt.seen.st_mode);
        const bool itself = last && use == Use::Removed;
        doubt.writers = WritersOf(walk.Folder(), doubt.in);
        // Runs before the tests for Missing and Exists, so a folder in the wrong hands is reported
        // first. A missing entry is passed as nullptr, which a sticky folder accepts.
        const Step step = JudgeStep(doubt.in, doubt.writers, exists ? &doubt.seen : nullptr, trusted, itself);
        if (step == Step::ForeignFolder)
            return doubted(Doubt::Kind::ForeignFolder);
        if (step == Step::OthersWrite)
            return doubted(Doubt::Kind::OthersWrite);
        if (!exists) {
            // The rest is made; what is to be removed is gone already.
            if (use == Use::Made || reaching || (last && use == Use::Removed))
                return {};
            return doubted(Doubt::Kind::Missing);
        }
        // Stands before the link branch, so a link under the name to be made counts as existing
        // even if it leads nowhere.
        if (last && use == Use::Made)
            return doubted(Doubt::Kind::Exists);
        // Removing acts on the name, so its owner does not matter and a link is not followed; the
        // folder around it has been judged above.
        if (itself)
            return {};
        if (link) {
            if (!(links ? *links : trusted).Holds(doubt.seen.st_uid))
                return doubted(Doubt::Kind::ForeignLink);
            if (const Walk::Followed followed = walk.Follow(); followed != Walk::Followed::Yes)
                return doubted(followed == Walk::Followed::TooMany ? Doubt::Kind::TooManyLinks
                                                                   : Doubt::Kind::LinkUnreadable);
            if (last && walk.Last() && !reaching)
                return doubted(Doubt::Kind::LinkNowhere);
            // The next pass judges the first name of the link's text like any other, from "/" if
            // the text was absolute.
            continue;
        }
        // Use::Reached also ends at something in the middle that is no folder: for "/a/f/x" with a
        // plain file f, `reached` becomes "/a/f".
        if (reaching && (last || !S_ISDIR(doubt.seen.st_mode))) {
            if (reached)
                *reached = doubt.entry;
            return {};
        }
        if (last) {
            if (!trusted.Holds(doubt.seen.st_uid))
                return doubted(Doubt::Kind::ForeignEntry);
            return {};
        }
        if (!S_ISDIR(doubt.seen.st_mode))
            return doubted(Doubt::Kind::NotFolder);
        if (!walk.Enter())
            return unreadable(walk.EntryPath(), errno);
    }
    // The names ran out while standing in a folder, as with "/", a path ending in ".." or a last
    // link to "/"; that folder is what was reached.
    if (reaching && reached)
        *reached = QFile::decodeName(walk.FolderPath().c_str());
    return {};
}

// Why the tool cannot vouch for a path, in its words.
QString WhyNot(const Doubt& doubt) {
    using Kind = Doubt::Kind;
    // Each case reads the fields Judge had set for that kind. A new kind needs its case here, or
    // its reason comes out empty.
    switch (doubt.kind) {
    case Kind::None:
        return {};
    case Kind::ControlCharacter:
        return QStringLiteral("the name %1 holds a control character, which no command line can carry safely")
            .arg(Shown(doubt.path));
    case Kind::NotAbsolute:
        return QStringLiteral("%1 is no full path").arg(Shown(doubt.path));
    case Kind::FolderUnreadable:
        // Walk::Enter sets EAGAIN where the folder opened is not the one seen just before, or not
        // the one held under that path.
        if (doubt.error == EAGAIN)
            return QStringLiteral("the folder %1 is no longer the one the tool judged: it was replaced while the tool "
                                  "looked at it; check who changed it, and run the tool again")
                .arg(Shown(doubt.folder));
        return QStringLiteral("the folder %1 cannot be looked up").arg(Shown(doubt.folder));
    case Kind::ForeignFolder:
        // Both values go into one arg() call, which replaces them in a single pass; with chained
        // calls, a "%2" inside a folder's name would be taken for a place to fill.
        return QStringLiteral("the folder %1 belongs to the user %2, who could replace what it holds")
            .arg(Shown(doubt.folder), userOf(doubt.in.st_uid));
    case Kind::OthersWrite:
        return QStringLiteral("%1 may write the folder %2, and could put something else in place of %3")
            .arg(WhoWrites(doubt.writers, doubt.in), Shown(doubt.folder), Shown(doubt.entry));
    case Kind::Missing:
        return QStringLiteral("%1 does not exist").arg(Shown(doubt.entry));
    case Kind::Exists:
        return QStringLiteral("%1 exists already").arg(Shown(doubt.entry));
    case Kind::ForeignLink:
        return QStringLiteral("%1 is a link of the user %2").arg(Shown(doubt.entry), userOf(doubt.seen.st_uid));
    case Kind::TooManyLinks:
        return QStringLiteral("%1 leads through too many links").arg(Shown(doubt.path));
    case Kind::LinkUnreadable:
        return QStringLiteral("the link %1 cannot be read").arg(Shown(doubt.entry));
    case Kind::LinkNowhere:
        return QStringLiteral("the link %1 leads nowhere").arg(Shown(doubt.entry));
    case Kind::ForeignReached:
        return QStringLiteral("%1 is not in the hands of root, the user running the tool or the data folder's owner")
            .arg(Shown(doubt.entry));
    case Kind::ForeignEntry:
        return QStringLiteral("%1 belongs to the user %2").arg(Shown(doubt.entry), userOf(doubt.seen.st_uid));
    case Kind::NotFolder:
        return QStringLiteral("%1 is not a folder").arg(Shown(doubt.entry));
    }
    return {};
}


// Called while the command text is put together, before Line. An empty result needs no test by the
// caller, since the failure recorded here makes Line drop the whole command.
QString StepWriter::Path(const QString& path, Use use) {
    if (const Doubt doubt = Judge(path, use, trusted_)) {
        Cannot(WhyNot(doubt));
        return {};
    }
    return QString::fromStdString(rt::ShellQuoted(QDir::cleanPath(path).toStdString()));
}

QString StepWriter::Word(const QString& text) {
    if (HoldsControl(text)) {
        Cannot(QStringLiteral("%1 holds a control character").arg(Shown(text)));
        return {};
    }
    return QString::fromStdString(rt::ShellQuoted(text.toStdString()));
}

// Marks the step being written, while the reasons add up over the writer's whole life; one shared
// by several steps is listed once.
void StepWriter::Cannot(const QString& why) {
    lineFailed_ = true;
    if (!unvouched_.contains(why))
        unvouched_ << why;
}

void StepWriter::Line(const QString& command) {
    // Path and Word have refused line breaks in their own words; this catches one in the rest of
    // the command. A step that has failed already gets no second reason.
    if (!lineFailed_ && (command.contains(QLatin1Char('\n')) || command.contains(QLatin1Char('\r'))))
        Cannot(QStringLiteral("the command %1 would take more than one line").arg(Shown(command)));
    if (!lineFailed_)
        steps_ << command;
    // Cleared for dropped steps too, or one failure would drop every step after it.
    lineFailed_ = false;
}

Refusal StepWriter::Refuse(const QString& why) const {
    if (unvouched_.isEmpty())
        return {why, steps_};
    // "...:" announces steps; where none follows, the sentence ends.
    QString text = why;
    // With no steps left, "Run this:" becomes "Run this." before the reasons are added; where some
    // steps remain, the colon stays.
    if (steps_.isEmpty() && text.endsWith(QLatin1Char(':')))
        text.back() = QLatin1Char('.');
    return {text + QStringLiteral(" The tool prints no command for this where it cannot vouch for what the command "
                                  "would reach: %1; check and put that right by hand.")
                       .arg(unvouched_.join(QStringLiteral("; "))),
            steps_};
}

}  // namespace steps
