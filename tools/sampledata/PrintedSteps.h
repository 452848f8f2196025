#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <deque>
#include <string>
#include <vector>

#include <sys/types.h>

// The commands the tool prints for root. A step is made only of what the
// tool vouches for: every folder on a path it names is root's, the runner's
// or the data folder owner's and nobody else may write it, no other user's
// link lies on the way, and no name holds a control character. Each step is
// one line, run as printed under /bin/sh. What the tool cannot vouch for is
// said in words instead.
namespace InstallationWay {

// Whose hands the way may be in: root, the user running the tool and the
// data folder's owner.
struct Trusted {
    std::vector<uid_t> users;
    bool Holds(uid_t user) const;
};

// The names of a path as the kernel meets them, from "/": "." and ".."
// applied to the folder reached, a link's text walked in its place. The
// judges of a way decide at each name; this only keeps their place.
class WayNames {
public:
    explicit WayNames(const QString& path) { push(QFile::encodeName(path).toStdString()); }
    // The next name, false when none is left; ".." has moved Folder() up.
    bool Next(std::string& name);
    // No name is left after the one Next gave.
    bool Last() const { return rest_.empty(); }
    const std::string& Folder() const { return current_; }
    std::string Entry(const std::string& name) const;
    void Enter(const std::string& entry) { current_ = entry; }
    // Walks the text of the link `entry` in its place.
    enum class Followed { Yes, TooMany, Unreadable };
    Followed Follow(const std::string& entry);

private:
    void push(const std::string& text);

    std::deque<std::string> rest_;
    std::string current_ = "/";
    int hops_ = 0;
};

// A name as a message shows it: a control character and the backslash
// escaped as `ls -b` does, so that no name can start a line of its own.
QString Shown(const QString& name);

// A refusal: why, and the steps that put it right, each a line of its own
// (none where no sound command exists; `why` then says what to do).
struct Refusal {
    QString why;
    QStringList steps = {};
    bool Refused() const { return !why.isEmpty(); }
};

class StepWriter {
public:
    // How a step uses a path it names.
    enum class Use {
        Kept,       // changes or reads what the path leads to: it, too, is in trusted hands
        Removed,    // removes or sets aside the last name, which may be another user's
        Made,       // makes the last name (and what is missing above it), which is not there now
        FindStart,  // a starting point of `find ... -type l ... -delete`, which follows no link there
        Copied,     // copies or changes the last name, a regular file that may be another user's: in a folder
                    // nobody else may write, none can put anything in its place
    };

    explicit StepWriter(Trusted trusted) : trusted_(std::move(trusted)) {}

    // `path` as one quoted word of the step being written; empty, and the
    // step dropped, where it cannot be vouched for.
    QString Path(const QString& path, Use use = Use::Kept);
    // A word that names no file (a group's name), quoted.
    QString Word(const QString& text);
    // The step being written is dropped, for this reason.
    void Cannot(const QString& why);
    // Ends the step: kept when every word in it was vouched for.
    void Line(const QString& command);

    // The refusal `why` with the steps written; where a step was dropped,
    // `why` says so and why.
    Refusal Refuse(const QString& why) const;
    bool Dropped() const { return !unvouched_.isEmpty(); }
    QStringList Steps() const { return steps_; }

private:
    bool judge(const QString& path, Use use, QString& why) const;

    Trusted trusted_;
    QStringList steps_, unvouched_;
    bool lineFailed_ = false;
};

}  // namespace InstallationWay
