/*
 * Turns paths into words of a command for root, or into German sentences saying why no command is
 * given. RootStep::Path puts a name to steps::Judge with root as the one trusted user: a vouched
 * name comes back quoted, while a doubt is worded by whyNot and gathered in why_. Paths must go
 * through Path before Instead is called, because Instead builds its text from those reasons.
 * ToolCommand judges the sample-data tool and the settings folder through a RootStep of its own,
 * and answers in words instead of a command line when a reason turns up.
 */
#include "platform/dao/DaoInternal.h"
#include "platform/dao/SharedFiles.h"

#include "platform/settings/Settings.h"
#include "runtime/GroupName.h"
#include "runtime/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace dao::detail {

namespace {

// Root alone: a command formed in a member's program trusts no member,
// the one running it included.
const steps::Trusted kRoot{{0}};

QString userOf(uid_t user) { return QString::fromStdString(rt::UserName(user)); }

// Joins everyone who may write with commas. A group that comes from the access list is not named,
// because `s` carries just the owning group and its name could be the wrong one.
QString whoWrites(const steps::Writers& writers, const struct stat& s) {
    QStringList who;
    for (const uid_t user : writers.users)
        who << QStringLiteral("der Benutzer %1").arg(userOf(user));
    if (writers.group)
        who << (writers.listed ? QStringLiteral("eine Gruppe, die seine Zugriffsliste (ACL) nennt")
                               : QStringLiteral("die Gruppe %1").arg(QString::fromStdString(rt::GroupName(s.st_gid))));
    if (writers.everyone)
        who << QStringLiteral("jeder");
    return who.join(QStringLiteral(", "));
}

// Why the rule does not vouch for a name, in the program's words.
QString whyNot(const steps::Doubt& doubt) {
    using Kind = steps::Doubt::Kind;
    switch (doubt.kind) {
    case Kind::None:
        return {};
    case Kind::ControlCharacter:
        return QStringLiteral("der Name '%1' enthält ein Steuerzeichen, das keine Befehlszeile sicher trägt")
            .arg(steps::Shown(doubt.path));
    case Kind::NotAbsolute:
        return QStringLiteral("'%1' ist kein vollständiger Pfad").arg(steps::Shown(doubt.path));
    case Kind::FolderUnreadable:
        return QStringLiteral("der Ordner '%1' kann nicht nachgesehen werden").arg(steps::Shown(doubt.folder));
    // `doubt.in` holds the status of the folder and `doubt.seen` that of the entry in it, so the
    // owner named must come from the one the sentence is about.
    case Kind::ForeignFolder:
        return QStringLiteral("der Ordner '%1' gehört dem Benutzer %2, der ersetzen kann, was darin liegt")
            .arg(steps::Shown(doubt.folder), userOf(doubt.in.st_uid));
    case Kind::OthersWrite:
        return QStringLiteral("in den Ordner '%1' darf außer seinem Besitzer %2 schreiben und an die Stelle von '%3' "
                              "etwas anderes legen")
            .arg(steps::Shown(doubt.folder), whoWrites(doubt.writers, doubt.in), steps::Shown(doubt.entry));
    case Kind::Missing:
        return QStringLiteral("'%1' gibt es nicht").arg(steps::Shown(doubt.entry));
    case Kind::Exists:
        return QStringLiteral("'%1' gibt es schon").arg(steps::Shown(doubt.entry));
    case Kind::ForeignLink:
        return QStringLiteral("'%1' ist eine Verknüpfung des Benutzers %2").arg(steps::Shown(doubt.entry), userOf(doubt.seen.st_uid));
    case Kind::TooManyLinks:
        return QStringLiteral("'%1' führt über zu viele Verknüpfungen").arg(steps::Shown(doubt.path));
    case Kind::LinkUnreadable:
        return QStringLiteral("die Verknüpfung '%1' kann nicht gelesen werden").arg(steps::Shown(doubt.entry));
    case Kind::LinkNowhere:
        return QStringLiteral("die Verknüpfung '%1' führt ins Leere").arg(steps::Shown(doubt.entry));
    case Kind::ForeignEntry:
    case Kind::ForeignReached:
        return QStringLiteral("'%1' gehört dem Benutzer %2").arg(steps::Shown(doubt.entry), userOf(doubt.seen.st_uid));
    case Kind::NotFolder:
        return QStringLiteral("'%1' ist kein Ordner").arg(steps::Shown(doubt.entry));
    }
    return {};
}

QString quoted(const QString& text) { return QString::fromStdString(rt::ShellQuoted(text.toStdString())); }

// The sample-data tool of this build: beside the program, or in the
// build's tools folder a few levels above it (the program lies in src/app,
// a test program in tests/<layer>/...).
QString samplesTool() {
    // Qt knows the program's path only while an application object exists; without one the
    // kernel's link to the running executable gives it.
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                          : QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (program.isEmpty())
        return {};
    constexpr int kLevels = 3;
    QString at = QFileInfo(program).absolutePath();
    // Tries the program's own folder and up to three above it. For a program in /b/src/app the
    // tries are /b/src/app, /b/src and then /b, where /b/tools/sampledata/welka_sampledata
    // matches.
    for (int up = 0; up <= kLevels; ++up) {
        for (const QString& tool : {at + QStringLiteral("/welka_sampledata"),
                                    at + QStringLiteral("/tools/sampledata/welka_sampledata")}) {
            const QFileInfo found(tool);
            if (found.isFile() && found.isExecutable())
                return QDir::cleanPath(found.absoluteFilePath());
        }
        // The parent of "/" is "/" again, so going on would search the same folder twice.
        if (at == QStringLiteral("/"))
            break;
        at = QFileInfo(at).path();
    }
    return {};
}

}  // namespace

// An empty result means the name was refused. Each different reason is kept once, so two files in
// one doubtful folder do not repeat the same sentence.
QString RootStep::Path(const QString& path, steps::Use use) {
    if (const steps::Doubt doubt = steps::Judge(path, use, kRoot)) {
        if (const QString why = whyNot(doubt); !why_.contains(why))
            why_ << why;
        return {};
    }
    return quoted(QDir::cleanPath(path));
}

QString RootStep::Group(gid_t group) { return ShellGroup(group); }

// Makes sense after Path has refused a name, since the first sentence quotes the gathered reasons.
// The group -1 makes ToolCommand take the folder's own group, and `true` makes its refusal begin
// with "Auch den", as a continuation of this one.
QString RootStep::Instead(const QString& folder) const {
    return QStringLiteral("Einen Befehl dafür nennt das Programm nicht, denn es kann nicht für jeden Namen darin "
                          "einstehen: %1. ")
               .arg(why_.join(QStringLiteral("; "))) +
           ToolCommand(folder, static_cast<gid_t>(-1), true);
}

// A relative `folder` is resolved against the current directory first, because root's shell may
// stand somewhere else. A `group` of -1 stands for the group the folder has now.
QString RootStep::ToolCommand(const QString& folder, gid_t group, bool also) {
    const QString data = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString tool = samplesTool();
    if (tool.isEmpty())
        return QStringLiteral("Das Werkzeug welka_sampledata, das den Ordner '%1' prüft und nur Schritte nennt, "
                              "für die es einsteht, liegt nicht neben dem Programm; der Verwalter (root) startet "
                              "es aus dem Build des Programms mit --group für diesen Ordner.")
            .arg(steps::Shown(data));
    // The command that judges is judged itself: root runs it. The tool
    // makes what is missing of the settings' way (a fresh system has no
    // /etc/xdg): only its folders there are judged, each root's alone.
    RootStep judging;
    // Cuts off the file name and then the folder around it, as XDG_CONFIG_DIRS needs the folder
    // above: /etc/xdg/A/B.conf gives /etc/xdg.
    const QString settingsFolder = QFileInfo(QFileInfo(settings::MachineSettingsFile()).path()).path();
    // In this branch Path is called for the reason it records, and its word is dropped. Otherwise
    // the whole way to the settings file is judged with Use::Reached, which is asked for because
    // parts of that way may not exist yet.
    if (steps::HoldsControl(settingsFolder) || !QDir::isAbsolutePath(settingsFolder)) {
        judging.Path(settingsFolder);
    } else if (const steps::Doubt doubt = steps::Judge(settings::MachineSettingsFile(), steps::Use::Reached, kRoot)) {
        judging.why_ << whyNot(doubt);
    }
    const QString settingsWord = quoted(QDir::cleanPath(settingsFolder));
    const QString toolWord = judging.Path(tool);
    struct stat s {};
    // The status also supplies the default group further down, so a folder that cannot be looked
    // up has to end in a refusal before `s` is read.
    const bool seen = ::stat(QFile::encodeName(data).constData(), &s) == 0;
    if (steps::HoldsControl(data))
        judging.why_ << QStringLiteral("der Name '%1' enthält ein Steuerzeichen, das keine Befehlszeile sicher trägt")
                            .arg(steps::Shown(data));
    if (!seen)
        judging.why_ << QStringLiteral("der Ordner '%1' kann nicht nachgesehen werden").arg(steps::Shown(data));
    // Tested after all the checks have run, so that the sentence lists every reason found and not
    // just the first.
    if (!judging.Vouched())
        return QStringLiteral("%1 Aufruf des Werkzeugs %2, das den Ordner '%3' prüft, nennt das Programm "
                              "nicht als Befehl: %4. Der Verwalter (root) startet es aus einem Build, den nur "
                              "er ändern kann, mit --group für diesen Ordner.")
            .arg(also ? QStringLiteral("Auch den") : QStringLiteral("Den"), steps::Shown(tool), steps::Shown(data),
                 judging.why_.join(QStringLiteral("; ")));
    // One arg call fills in all four words together, so a folder name that itself contains "%2"
    // stays as it is. With the settings folder /etc/xdg, the group lager and the folder /srv/d,
    // the line sets XDG_CONFIG_DIRS to /etc/xdg and ends in --group lager /srv/d, each word as
    // rt::ShellQuoted writes it.
    return QStringLiteral("Der Verwalter (root) lässt den Ordner von dem Werkzeug prüfen, das nur Schritte "
                          "nennt, für die es einsteht: XDG_CONFIG_DIRS=%1 %2 --group %3 %4")
        .arg(settingsWord, toolWord,
             quoted(QString::fromStdString(rt::GroupName(group == static_cast<gid_t>(-1) ? s.st_gid : group))),
             quoted(data));
}

}  // namespace dao::detail

namespace dao {

// Each call starts with a fresh RootStep, so `why` is overwritten and speaks of this path alone.
QString RootWord(const QString& path, QString& why) {
    detail::RootStep step;
    const QString word = step.Path(path);
    why = step.Why();
    return word;
}

QString ToolCommandForRoot(const QString& folder, gid_t group) { return detail::RootStep::ToolCommand(folder, group); }

}  // namespace dao
