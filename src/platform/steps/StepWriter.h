#pragma once

#include "platform/steps/Writers.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

// The one rule for a command shown for root. A command names only what can
// be vouched for: every folder on a path it names is in trusted hands and
// nobody else may write it (a sticky one only for an entry in those hands),
// no other user's link lies on the way, and no name holds a control
// character; only the last name may be another user's, and then the command
// only removes it or sets it aside; nothing is made over a name that
// exists. Each step is one line, run as printed under /bin/sh. What cannot
// be vouched for is said in words instead.
namespace steps {

// Whose hands the way may be in. The tool trusts root, the user running it
// and the data folder's owner; a member's program trusts root alone.
struct Trusted {
    std::vector<uid_t> users;
    bool Holds(uid_t user) const;
};

// The rule at one step of a way, the same for every judge of one: the
// folder an entry is taken from is in trusted hands, and nobody else may
// write it (`writers`), unless it is sticky and the entry taken (nullptr:
// none yet) is in those hands too, or `anyEntry` (the entry itself is
// removed or otherwise not taken as it stands).
enum class Step { Held, ForeignFolder, OthersWrite };
Step JudgeStep(const struct stat& folder, const Writers& writers, const struct stat* entry, const Trusted& trusted,
               bool anyEntry = false);
// The same rule for the file at the end of a way that is read as it is: in
// trusted hands, and nobody else may write it.
bool FileHeld(const struct stat& file, const Writers& writers, const Trusted& trusted);

// A name as a message shows it (rt::ShownName).
QString Shown(const QString& name);
// Whether `text` holds a control character, which no command line carries safely.
bool HoldsControl(const QString& text);

// How a command uses a path it names.
enum class Use {
    Kept,       // changes or reads what the path leads to: it, too, is in trusted hands
    Removed,    // removes or sets aside the last name, which may be another user's or gone
    Made,       // makes the last name (and what is missing above it), which is not there now
    Reached,    // only the way to what the name leads to now; what is missing there is made later
};

// What keeps a path from being vouched for, as the walk met it.
struct Doubt {
    enum class Kind {
        None,
        ControlCharacter,  // path
        NotAbsolute,       // path
        FolderUnreadable,  // folder, error
        ForeignFolder,     // folder, in
        OthersWrite,       // folder, in, writers, entry (and seen where it exists)
        Missing,           // entry
        Exists,            // entry
        ForeignLink,       // entry, seen
        TooManyLinks,      // path
        LinkUnreadable,    // entry
        LinkNowhere,       // entry
        ForeignEntry,      // entry, seen: the last name
        ForeignReached,    // entry, seen: the folder a path ending in "." or ".." reaches
        NotFolder,         // entry
    };
    Kind kind = Kind::None;
    QString path, folder, entry;
    struct stat in {}, seen {};
    Writers writers;
    int error = 0;
    explicit operator bool() const { return kind != Kind::None; }
    bool EntryExists() const { return seen.st_mode != 0; }
};

// Walks `path` from "/" as the kernel would (steps::Walk), judging each
// folder met and each link by the rule above for `use`; a link is judged by `links` where
// given. For Use::Reached, `reached` is then the path the name leads to
// (empty where what is missing is left to be made), and the name is not
// judged as a command's word (control characters, a full path).
Doubt Judge(const QString& path, Use use, const Trusted& trusted, QString* reached = nullptr,
            const Trusted* links = nullptr);

// Why a path cannot be vouched for, as the tool says it (English).
QString WhyNot(const Doubt& doubt);

// A refusal: why, and the steps that put it right, each a line of its own
// (none where no sound command exists; `why` then says what to do).
struct Refusal {
    QString why;
    QStringList steps = {};
    bool Refused() const { return !why.isEmpty(); }
};

// The tool's steps, in English: each path judged by Judge.
class StepWriter {
public:
    using Use = steps::Use;

    explicit StepWriter(Trusted trusted) : trusted_(std::move(trusted)) {}

    // `path` as one quoted word of the step being written; empty, and the
    // step dropped, where it cannot be vouched for.
    QString Path(const QString& path, Use use = Use::Kept);
    // A word that names no file (a group's name), quoted.
    QString Word(const QString& text);
    // The step being written is dropped, for this reason.
    void Cannot(const QString& why);
    // Ends the step: kept when every word in it was vouched for and it is
    // one line.
    void Line(const QString& command);

    // The refusal `why` with the steps written; where a step was dropped,
    // `why` says so and why.
    Refusal Refuse(const QString& why) const;
    QStringList Steps() const { return steps_; }

private:
    Trusted trusted_;
    QStringList steps_, unvouched_;
    bool lineFailed_ = false;
};

}  // namespace steps
