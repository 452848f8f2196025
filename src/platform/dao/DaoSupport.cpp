#include "platform/dao/DaoInternal.h"

#include "runtime/Convert.h"
#include "runtime/GroupName.h"
#include "runtime/SystemCause.h"
#include "runtime/Text.h"
#include "runtime/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

namespace dao::detail {

namespace {
// A name as a message shows it: a newline in it cannot split the line.
QString shown(const QString& name) { return steps::Shown(name); }
}  // namespace

void fail(std::int32_t number, const QString& description) {
    throw rt::Error(number, description.toStdString());
}

void failDamaged(const QString& path) {
    fail(kErrDatabaseDamaged,
         QStringLiteral("Die Datenbankdatei '%1' ist beschädigt oder keine Datenbank dieses Programms.").arg(shown(path)));
}

namespace {

thread_local int openings = 0;

using Use = steps::Use;

// The step that gives a file with several names one of its own, its
// contents, owner, group and mode kept.
QString ownCopyStep(RootStep& root, const QString& path) {
    return QStringLiteral("cp -p %1 %2 && mv %2 %1").arg(root.Path(path), root.Path(path + QStringLiteral(".neu"), Use::Made));
}

// The step that lets the database's group read (and write) a journal; one
// made by a member in a folder without the set-group bit bears her own group.
QString groupRightStep(RootStep& root, const QString& journal, gid_t journalGroup, const QString& database,
                       const QString& rights) {
    struct stat file {};
    const QString word = root.Path(journal);
    const QString change = QStringLiteral("chmod %1 %2").arg(rights, word);
    if (::stat(QFile::encodeName(database).constData(), &file) != 0 || file.st_gid == journalGroup)
        return change;
    return QStringLiteral("chgrp %1 %2 && ").arg(root.Group(file.st_gid), word) + change;
}

// `text` ended as a sentence, where more follows, and without its stop,
// where the message puts one after it.
QString ended(const QString& text) { return text.endsWith(u'.') ? text : text + u'.'; }
QString unended(const QString& text) { return text.endsWith(u'.') ? text.chopped(1) : text; }

// The folder a file named by the program lies in.
QString folderOf(const QString& file) {
    const qsizetype slash = file.lastIndexOf(u'/');
    return slash > 0 ? file.left(slash) : slash == 0 ? QStringLiteral("/") : QStringLiteral(".");
}

// The folder at the top of the file system that holds `file`.
QString mountPointOf(const QString& file) {
    QString folder = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
    struct stat here {};
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &here) != 0)
        return QStringLiteral("/");
    while (folder != QStringLiteral("/")) {
        const QString parent = QFileInfo(folder).absolutePath();
        struct stat above {};
        if (::stat(QFile::encodeName(parent).constData(), &above) != 0 || above.st_dev != here.st_dev)
            break;
        folder = parent;
    }
    return folder;
}

// How a database is named where it could not be opened, or where a change
// to it was refused, for a file beside it.
QString besideRefusal(const QString& database, const QString& role, const QString& file, const QString& what) {
    const QString refused =
        openings > 0
            ? QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: ihre %2 '%3' %4.")
            : QStringLiteral("Die Änderung wurde nicht gespeichert: die %2 '%3' der Datenbank '%1' %4.");
    return refused.arg(shown(database), role, shown(file), what);
}

}  // namespace

// A file another user may not read counts as unreadable only when it
// belongs to the database's users: it bears the database's group, as a
// journal made beside it in a folder with the set-group bit does, or its
// owner is in that group. A file of anyone else is none of the program's.
JournalMark JournalMarkOf(const QString& path, const QString& database) {
    static constexpr unsigned char kMark[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        struct stat named {};
        struct stat databaseFile {};
        const bool refused = errno == EACCES || errno == EPERM;
        return refused && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
                       ::stat(QFile::encodeName(database).constData(), &databaseFile) == 0 &&
                       (named.st_gid == databaseFile.st_gid || rt::ListedInGroup(named.st_uid, databaseFile.st_gid))
                   ? JournalMark::Unreadable
                   : JournalMark::Absent;
    }
    unsigned char start[sizeof kMark] = {};
    struct stat opened {};
    const bool marked = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                        ::pread(fd, start, sizeof start, 0) == static_cast<ssize_t>(sizeof start) &&
                        std::memcmp(start, kMark, sizeof kMark) == 0;
    ::close(fd);
    return marked ? JournalMark::Held : JournalMark::Absent;
}

QString ShellQuoted(const QString& text) { return QString::fromStdString(rt::ShellQuoted(text.toStdString())); }

QString ShellGroup(gid_t group) { return QString::fromStdString(rt::ShellWord(rt::GroupName(group))); }

QString GiveToUsersStep(const QString& file, gid_t group, mode_t mode) {
    RootStep root;
    const QString word = root.Path(file);
    if (!root.Vouched())
        return QStringLiteral("Ein Verwalter gibt sie den Benutzern der Datenbank. ") + root.Instead(folderOf(file));
    return QStringLiteral("Ihr Besitzer oder ein Verwalter gibt sie den Benutzern der Datenbank mit: chgrp %1 %3 && "
                          "chmod %2 %3")
        .arg(root.Group(group), QString::number(mode, 8), word);
}

Opening::Opening() { ++openings; }
Opening::~Opening() { --openings; }

QString PlantedKind(mode_t kind, nlink_t names) {
    if (kind != S_IFREG)
        return QString::fromStdString(rt::KindName(kind));
    return QStringLiteral("ein weiterer Name (harte Verknüpfung) einer Datei mit %1 Namen").arg(names);
}

void failPlanted(const QString& database, const PlantedFile& planted) {
    const QString what = PlantedKind(planted.kind, planted.names);
    if (planted.path == database)
        fail(kErrCannotOpen,
             QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: sie ist %2. Das Programm öffnet sie so "
                            "nicht. Ein Verwalter prüft, wer sie dorthin gelegt hat, und legt die Datenbank wieder "
                            "an ihren Platz.%3")
                 .arg(shown(database), what,
                      planted.kind == S_IFLNK ? QStringLiteral(" Eine Verknüpfung wird dort nur angenommen, wenn sie "
                                                               "dem Verwalter (root) oder dem Benutzer selbst gehört.")
                                              : QString()));
    const bool journal = planted.path.endsWith(QStringLiteral("-journal"));
    const QString role = planted.path.endsWith(QStringLiteral(".lock")) ? QStringLiteral("Sperrdatei")
                         : journal                                      ? QStringLiteral("Journaldatei")
                                                                        : QStringLiteral("Hilfsdatei");
    const QString refused = besideRefusal(database, role, planted.path, QStringLiteral("ist ") + what) +
                            QStringLiteral(" Das Programm öffnet und ändert sie so nicht.");
    // A second name from a copy of the folder made with hard links: the
    // journal of a killed program is the only way back to the rows as they
    // were, and a copy of it, with one name, is rolled back as usual.
    const JournalMark mark = journal && planted.kind == S_IFREG && planted.names > 1
                                 ? JournalMarkOf(planted.path, database)
                                 : JournalMark::Absent;
    if (mark == JournalMark::Held) {
        RootStep root;
        const QString step = ownCopyStep(root, planted.path);
        fail(kErrCannotOpen,
             refused + QStringLiteral(" Die Journaldatei nicht löschen: sie enthält eine unterbrochene Änderung, ohne "
                                      "sie bliebe die Datenbank halb geändert. Ein Verwalter ersetzt sie, wenn niemand "
                                      "mit der Datenbank arbeitet, durch eine Kopie ihrer selbst%1. Der nächste "
                                      "Start nimmt die Änderung dann zurück.")
                           .arg(root.Vouched() ? QStringLiteral(": ") + step
                                               : QStringLiteral(". ") + unended(root.Instead(folderOf(planted.path)))));
    }
    // What it holds is not known here; whoever may read it is told how
    // to keep it.
    if (mark == JournalMark::Unreadable) {
        struct stat named {};
        ::lstat(QFile::encodeName(planted.path).constData(), &named);
        RootStep root;
        const QString step = groupRightStep(root, planted.path, named.st_gid, database, QStringLiteral("g+r"));
        fail(kErrCannotOpen,
             refused + QStringLiteral(" Dieser Benutzer darf sie nicht lesen. Sie kann eine unterbrochene Änderung "
                                      "enthalten; die Journaldatei nicht löschen. Ein Start durch den Verwalter "
                                      "(root), oder durch diesen Benutzer, wenn die Gruppe sie lesen darf%1, "
                                      "zeigt, wie sie zu erhalten ist.%2")
                           .arg(root.Vouched() ? QStringLiteral(" (%1)").arg(step) : QString(),
                                root.Vouched() ? QString() : u' ' + ended(root.Instead(folderOf(planted.path)))));
    }
    // Removing it is a change in a folder the members write: no command
    // for root, but the tool that judges the folder.
    fail(kErrCannotOpen,
         refused + QStringLiteral(" Ein Verwalter prüft, wer sie dorthin gelegt hat, und löscht sie, wenn niemand mit "
                                  "der Datenbank arbeitet; das Programm legt sie dann neu an. ") +
             RootStep::ToolCommand(folderOf(planted.path)));
}

namespace {

// The engine found a journal to roll back that this user may not open.
[[noreturn]] void failRefused(const QString& database, const RefusedFile& refused) {
    RootStep root;
    const QString step = groupRightStep(root, refused.path, refused.named.st_gid, database, QStringLiteral("g+rw"));
    fail(kErrCannotOpen,
         besideRefusal(database, QStringLiteral("Journaldatei"), refused.path,
                       QStringLiteral("(Besitzer %1, Gruppe %2, Rechte %3) darf von diesem Benutzer nicht gelesen "
                                      "und geschrieben werden")
                           .arg(QString::fromStdString(rt::UserName(refused.named.st_uid)),
                                QString::fromStdString(rt::GroupName(refused.named.st_gid)),
                                QString::number(refused.named.st_mode & 07777, 8))) +
             QStringLiteral(" Sie enthält eine unterbrochene Änderung; die Journaldatei nicht löschen. Ein Start durch "
                            "den Verwalter (root) nimmt die Änderung zurück, ebenso ein Start eines Benutzers der "
                            "Gruppe, wenn die Gruppe sie lesen und schreiben darf%1.%2")
                 .arg(root.Vouched() ? QStringLiteral(" (%1)").arg(step) : QString(),
                      root.Vouched() ? QString() : u' ' + ended(root.Instead(folderOf(refused.path)))));
}

// A folder's owner, group and mode, as a message shows them.
QString folderRights(const struct stat& folder) {
    return QStringLiteral("(Besitzer %1, Gruppe %2, Rechte %3)")
        .arg(QString::fromStdString(rt::UserName(folder.st_uid)), QString::fromStdString(rt::GroupName(folder.st_gid)),
             QString::number(folder.st_mode & 07777, 8));
}

// How this user comes by the right the folder denies him. A group he was
// given since he logged in is the folder's often enough (the data folder is
// shared through its group) that it is told first.
QString rightAdvice(const struct stat& folder) {
    const QString user = QString::fromStdString(rt::UserName(::geteuid()));
    if (rt::MembershipPending(folder.st_gid))
        return QStringLiteral(" Der Benutzer %1 ist Mitglied der Gruppe %2 des Ordners, doch das Programm läuft noch "
                              "ohne sie: eine neue Gruppenzugehörigkeit gilt erst ab der nächsten Anmeldung. Er meldet "
                              "sich ab und wieder an.")
            .arg(user, QString::fromStdString(rt::GroupName(folder.st_gid)));
    return QStringLiteral(" Ein Verwalter gibt dem Benutzer %1 das Recht dazu, etwa über die Gruppe des Ordners; eine "
                          "neue Gruppenzugehörigkeit gilt erst ab der nächsten Anmeldung.")
        .arg(user);
}

bool onReadOnlyMount(const QString& path) {
    struct statvfs mount {};
    return ::statvfs(QFile::encodeName(path).constData(), &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0;
}

// Whether the file system holding `folder` turns writes down as read-only:
// mounted so, or ext4 after an error it found, which still counts as
// writable and fails many a later write as an I/O error. Tried by making a
// file without a name, which goes as it is closed.
bool takesNoWrite(const QString& folder) {
    if (onReadOnlyMount(folder))
        return true;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EROFS;
}

// What a read-only mount keeps from, and who puts it right.
QString readOnlyMountAdvice() {
    return QStringLiteral(" Das Programm ändert die Datenbank und legt neben ihr Dateien an; ein Verwalter hängt das "
                          "Dateisystem beschreibbar ein.");
}

QString readOnlyMount() { return QString::fromStdString(rt::SystemCause(EROFS)); }

// The first folder on the way to the absolute `path` that this user may not
// enter, judged as the system judges him: his effective ids, his groups, any
// access list. A link on the way is followed as the system follows it, so
// that a closed folder behind it is named, not the link; empty where every
// folder lets him in.
QString firstClosedFolder(const QString& path) {
    constexpr int kMaxLinks = 40;   // as the system's own limit (ELOOP)
    QStringList rest = path.split(u'/', Qt::SkipEmptyParts);
    QString at = QStringLiteral("/");
    for (int links = 0; !rest.isEmpty();) {
        if (::faccessat(AT_FDCWD, QFile::encodeName(at).constData(), X_OK, AT_EACCESS) != 0)
            return errno == EACCES ? at : QString();
        const QString name = rest.takeFirst();
        if (name == u'.')
            continue;
        // `at` holds no link, so its parent is the one the system takes.
        if (name == QStringLiteral("..")) {
            at = folderOf(at);
            continue;
        }
        const QString next = at == u'/' ? u'/' + name : at + u'/' + name;
        struct stat named {};
        if (::lstat(QFile::encodeName(next).constData(), &named) != 0)
            return {};
        if (!S_ISLNK(named.st_mode)) {
            at = next;
            continue;
        }
        QByteArray read(PATH_MAX, '\0');
        const ssize_t size = ::readlink(QFile::encodeName(next).constData(), read.data(), read.size());
        if (size <= 0 || ++links > kMaxLinks)
            return {};
        const QString target = QFile::decodeName(read.left(size));
        rest = target.split(u'/', Qt::SkipEmptyParts) + rest;
        if (target.startsWith(u'/'))
            at = QStringLiteral("/");
    }
    return {};
}

}  // namespace

void failIfClosedOnTheWay(const QString& database) {
    struct stat named {};
    if (::stat(QFile::encodeName(database).constData(), &named) == 0 || errno != EACCES)
        return;
    const QString absolute = database.startsWith(u'/') ? database : QDir::currentPath() + u'/' + database;
    QString closed = firstClosedFolder(absolute);
    if (closed.isEmpty())
        closed = folderOf(absolute);
    struct stat folder {};
    if (::stat(QFile::encodeName(closed).constData(), &folder) != 0)
        return;
    fail(kErrCannotOpen, QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: der Ordner '%2' %3 darf von "
                                        "diesem Benutzer nicht betreten werden.")
                                 .arg(shown(database), shown(closed), folderRights(folder)) +
                             rightAdvice(folder));
}

void failIfReadOnlyMount(const QString& database, int error) {
    if (error == EROFS || onReadOnlyMount(database))
        fail(kErrCannotOpen,
             QStringLiteral("Die Datenbankdatei '%1' kann nicht zum Schreiben geöffnet werden (%2).")
                     .arg(shown(database), readOnlyMount()) +
                 readOnlyMountAdvice());
}

void failAccessRefused(const QString& database, Access access) {
    struct stat file {};
    struct stat folder {};
    ::stat(QFile::encodeName(database).constData(), &file);
    const bool folderSeen = ::stat(QFile::encodeName(folderOf(database)).constData(), &folder) == 0;
    // A chgrp through one name of a hard-linked copy re-groups every other
    // folder's file too: such a file gets its own steps first.
    if (file.st_nlink > 1)
        failSeveralNames(database, database, file.st_nlink);
    // Its users are the folder's group, as --group shares it; the file's
    // own group may be another's (a copy's, re-grouped through a second name).
    const gid_t users = folderSeen ? folder.st_gid : file.st_gid;
    const mode_t mode = (file.st_mode & 0666) | 0660;
    QString text = QStringLiteral("Die Datenbankdatei '%1' kann nicht geöffnet werden: sie %2 darf von diesem Benutzer "
                                  "nicht %3 werden.")
                       .arg(shown(database), folderRights(file),
                            access == Access::Read ? QStringLiteral("gelesen") : QStringLiteral("beschrieben"));
    // The group's right is no help to a user outside it; a step that
    // changes nothing is left out.
    const bool outside = folderSeen && file.st_uid != ::geteuid() && !rt::ProcessHoldsGroup(users);
    if (outside)
        text += rightAdvice(folder);
    if (outside && file.st_gid == users && (file.st_mode & 0666) == mode)
        fail(kErrCannotOpen, text);
    fail(kErrCannotOpen, text + u' ' + GiveToUsersStep(database, users, mode));
}

void failIfFolderRefuses(const QString& database, const QString& role, const QString& file, int error) {
    const QString folder = folderOf(file);
    if (error == EROFS || onReadOnlyMount(folder))
        fail(kErrCannotOpen,
             besideRefusal(database, role, file, QStringLiteral("kann nicht angelegt werden (%1)").arg(readOnlyMount())) +
                 readOnlyMountAdvice());
    struct stat seen {};
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0 ||
        errno != EACCES || ::stat(QFile::encodeName(folder).constData(), &seen) != 0) {
        // Not the folder's rights: a full disk, a quota, a failing disk.
        if (error != 0)
            fail(kErrCannotOpen,
                 besideRefusal(database, role, file,
                               QStringLiteral("kann nicht angelegt werden (%1)")
                                   .arg(QString::fromStdString(rt::SystemCause(error)))));
        return;
    }
    fail(kErrCannotOpen,
         besideRefusal(database, role, file,
                       QStringLiteral("kann nicht angelegt werden, denn der Ordner '%1' %2 darf von diesem Benutzer "
                                      "nicht beschrieben werden")
                           .arg(shown(folder), folderRights(seen))) +
             QStringLiteral(" Jeder Benutzer der Datenbank legt dort Dateien an und löscht sie wieder.") +
             rightAdvice(seen));
}

// The sentence that shows the other names of `file` (`which`: "Die
// anderen", "Alle"). The search only reads, so it may walk folders others
// write; a name shown escaped would be another name, so that one is
// searched for by hand.
QString namesSearch(const QString& file, const QString& which) {
    const QString top = mountPointOf(file);
    if (shown(file) == file && shown(top) == top)
        return QStringLiteral("%1 Namen zeigt: find %2 -xdev -samefile %3 (auf einem großen Dateiserver kann das "
                              "Minuten dauern)")
            .arg(which, ShellQuoted(top), ShellQuoted(file));
    struct stat s {};
    const bool seen = ::stat(QFile::encodeName(file).constData(), &s) == 0;
    return QStringLiteral("%1 Namen sucht ein Verwalter von Hand%2 im Dateisystem unter '%3': der Name '%4' enthält ein "
                          "Steuerzeichen oder einen Rückstrich, und ein Befehl, der ihn so zeigt, fände ihn nicht")
        .arg(which,
             seen ? QStringLiteral(" (die Dateien mit der Inode-Nummer %1)").arg(static_cast<qulonglong>(s.st_ino))
                  : QString(),
             shown(top), shown(file));
}

namespace {

// What a file with several names means, and the steps that give every
// folder a file of its own.
QString severalNamesSteps(const QString& file) {
    RootStep root;
    const QString step = ownCopyStep(root, file) +
                         QStringLiteral(" && rm -f %1").arg(root.Path(file + QStringLiteral(".lock"), Use::Removed));
    return QStringLiteral(
               " Eine Änderung über einen Namen ändert die Datei in jedem Ordner, der sie führt: eine harte "
               "Verknüpfung ist keine Kopie, und das Programm arbeitet mit einer solchen Datei nicht. %1. Ein Verwalter startet das Programm zuerst einmal in jedem dieser Ordner (es beendet "
               "eine dort unterbrochene Änderung und lehnt dann ab). Danach, wenn niemand mit der Datenbank arbeitet, "
               "erhält jeder Ordner bis auf einen eine eigene Datei, und seine Sperrdatei wird gelöscht%2")
        .arg(namesSearch(file, QStringLiteral("Die anderen")), root.Vouched() ? QStringLiteral("; für diesen Ordner: ") + step
                                                    : QStringLiteral(". ") + root.Instead(folderOf(file)));
}

QString namesOf(const QString& file, nlink_t names) {
    return QStringLiteral("die Datenbankdatei '%1' hat %2 Namen (harte Verknüpfungen, wie cp -al sie anlegt)")
        .arg(shown(file))
        .arg(names);
}

// Why the opening of `path` (the engine's name `file`) is refused, with the
// steps that give every folder a file of its own.
QString severalNamesOpening(const QString& path, const QString& file, nlink_t names) {
    return QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: %2.").arg(shown(path), namesOf(file, names)) +
           severalNamesSteps(file);
}

}  // namespace

// The name leads to another file than the one the session opened (replaced
// by a copy of it, say): it reads and writes nothing there.
void failMoved(const QString& file, bool change) {
    const QString moved = QStringLiteral("der Name '%1' führt nicht mehr zu der Datei, die das Programm geöffnet hat; "
                                         "sie wurde ersetzt oder entfernt.")
                              .arg(shown(file));
    if (!change)
        fail(kErrCannotOpen,
             QStringLiteral("Die Daten wurden nicht gelesen: %1 Das Programm beenden und neu starten.").arg(moved));
    fail(kErrCannotOpen, QStringLiteral("Die Änderung wurde nicht gespeichert: %1 Das Programm schreibt nicht in eine "
                                        "Datei, die ein anderer Ordner führt. Das Programm beenden und neu starten.")
                             .arg(moved));
}

void failSeveralNames(const QString& path, const QString& file, nlink_t names) {
    if (openings > 0)
        fail(kErrCannotOpen, severalNamesOpening(path, file, names));
    fail(kErrCannotOpen, QStringLiteral("Die Änderung wurde nicht gespeichert: %1.").arg(namesOf(file, names)) +
                             severalNamesSteps(file));
}

// Whether another name saved since the interruption cannot be known here:
// rolled back onto a file saved on since, the journal would damage it; set
// aside where nobody did, the file keeps half the change. Both ways are
// given, after a copy that keeps the way back open.
void failOlderJournal(const QString& path, const QString& file, const QString& journal, nlink_t names) {
    const QString before = file + QStringLiteral(".vorher");
    RootStep root;
    const QString backup = QStringLiteral("cp -p %1 %2 && cp -p %3 %4")
                               .arg(root.Path(file), root.Path(before, Use::Made), root.Path(journal),
                                    root.Path(before + QStringLiteral("-journal"), Use::Made));
    const QString aside = QStringLiteral("mv %1 %2").arg(root.Path(journal, Use::Removed),
                                                         root.Path(journal + QStringLiteral(".alt"), Use::Made));
    const QString refused =
        QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: %2, und neben diesem Namen liegt die "
                       "Journaldatei '%3' einer unterbrochenen Änderung, die dieses Programm nicht angelegt hat, "
                       "solange die Datei einen Namen hatte (eine frühere Version hat sie angelegt, oder ihr Eintrag "
                       "in der Sperrdatei ging verloren). Ob seitdem über einen anderen Namen gespeichert wurde, kann "
                       "das Programm nicht wissen; es ändert nichts und lässt die Journaldatei liegen. Die "
                       "Journaldatei nicht löschen.")
            .arg(shown(path), namesOf(file, names), shown(journal));
    if (!root.Vouched())
        fail(kErrCannotOpen, refused + u' ' + root.Instead(folderOf(file)));
    fail(kErrCannotOpen,
         refused + QStringLiteral(" Ein Verwalter sichert zuerst, wenn niemand mit der Datenbank "
                        "arbeitet, die Datei und ihre Journaldatei: %1. Hat seit der "
                        "Unterbrechung niemand über einen anderen Namen gearbeitet (der übliche Fall: der Abbruch, "
                        "dann die Aktualisierung), entfernt er alle anderen Namen der Datei mit rm; ein weiterer Name "
                        "ist keine Kopie, mit ihm geht nichts verloren. %2. Dann startet er das "
                        "Programm hier: es nimmt die Änderung an der Datei, die nun einen Namen hat, zurück; danach "
                        "erhält jeder andere Ordner eine Kopie dieser Datei. Hat seitdem jemand über einen anderen "
                        "Namen gearbeitet, legt er die Journaldatei beiseite: %3. Der nächste Start nennt dann "
                        "die Schritte, die jedem Ordner eine eigene Datei geben, und der Start danach prüft die ganze "
                        "Datei; meldet er sie beschädigt, spielt der Verwalter die Sicherung der Installation von vor "
                        "der Unterbrechung zurück.")
                           .arg(backup, namesSearch(file, QStringLiteral("Alle")), aside));
}

void failFromSqlite(sqlite3* db, int rc) {
    // A failure of the file is told naming it, as at the opening, so that
    // the administrator knows which one to look after.
    failFromSqlite(db, rc, db ? QString::fromUtf8(sqlite3_db_filename(db, "main")) : QString());
}

void failFromSqlite(sqlite3* db, int rc, const QString& file) {
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    // The engine tells a refused open as one it could not make, or as a
    // failure to read what it took for a hot journal.
    const bool openFailed = (rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_IOERR;
    // Taken first, so that no record outlives the failure it belongs to.
    const std::optional<UnmadeFile> unmade = TakeUnmadeFile();
    if (const std::optional<NamesRefusal> names = TakeNamesRefusal(); names && openFailed)
        failSeveralNames(file, names->database, names->names);
    if (rc == SQLITE_READONLY_DBMOVED)
        failMoved(file, true);
    if (const std::optional<MovedRefusal> moved = TakeMovedRefusal(); moved && (openFailed || (rc & 0xff) == SQLITE_READONLY))
        failMoved(moved->database, moved->change);
    if (const std::optional<PlantedFile> planted = TakePlantedFile(); planted && openFailed)
        failPlanted(file, *planted);
    if (const std::optional<RefusedFile> refused = TakeRefusedFile(); refused && openFailed)
        failRefused(file, *refused);
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            fail(kErrDuplicateKey,
                 QStringLiteral("Die Änderungen wurden nicht gespeichert, weil sie doppelte Werte im Index oder "
                                "Primärschlüssel erzeugen würden."));
        fail(kErrEngine, QStringLiteral("Eine Regel der Tabelle hat die Änderung abgelehnt (%1).").arg(message));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        fail(kErrCouldNotUpdateLocked,
             QStringLiteral("Aktualisieren nicht möglich; die Datenbank wird von einem anderen Benutzer verwendet. "
                            "Versuchen Sie es erneut."));
    case SQLITE_READONLY:
        fail(kErrReadOnly, QStringLiteral("Aktualisieren nicht möglich. Datenbank oder Objekt ist schreibgeschützt."));
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        failDamaged(file);
    case SQLITE_CANTOPEN:
        // Once the database is open the engine makes no file but its journal.
        if (db != nullptr) {
            const QString journal = QString::fromUtf8(sqlite3_db_filename(db, "main")) + QStringLiteral("-journal");
            struct stat left {};
            if (::lstat(QFile::encodeName(journal).constData(), &left) != 0 && errno == ENOENT)
                failIfFolderRefuses(file, QStringLiteral("Journaldatei"), journal,
                                    unmade && unmade->path == journal ? unmade->error : 0);
        }
        [[fallthrough]];
    case SQLITE_PERM:
    case SQLITE_AUTH:
        fail(kErrCannotOpen,
             QStringLiteral("Die Datenbankdatei '%1' kann nicht geöffnet werden: keine Berechtigung.").arg(shown(file)));
    case SQLITE_FULL:
    case SQLITE_IOERR: {
        // The system's cause in German where the engine kept it. The engine
        // reads it once it has rolled the change back, after calls of its
        // own that may have set errno since; a read, write or sync of its
        // open files never fails for a bad descriptor.
        int error = db ? sqlite3_system_errno(db) : 0;
        if ((error == 0 || error == EBADF) && (rc & 0xff) == SQLITE_FULL)
            error = ENOSPC;
        if (error == EBADF && (rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_FSYNC || rc == SQLITE_IOERR_READ ||
                               rc == SQLITE_IOERR_SHORT_READ))
            error = EIO;
        // A file system turned read-only is told as that for every failure
        // that follows, not only for the first write it turned down.
        if ((rc & 0xff) == SQLITE_IOERR && error != EROFS && db &&
            takesNoWrite(folderOf(QString::fromUtf8(sqlite3_db_filename(db, "main")))))
            error = EROFS;
        const QString cause = error ? QString::fromStdString(rt::SystemCause(error)) : message;
        // Nothing is written at the opening but the roll-back of a change a
        // killed or failed program left in the journal; the file is whole.
        const QString journal = db ? QString::fromUtf8(sqlite3_db_filename(db, "main")) + QStringLiteral("-journal")
                                   : QString();
        struct stat left {};
        if (openings > 0 && !journal.isEmpty() && ::lstat(QFile::encodeName(journal).constData(), &left) == 0)
            fail(kErrEngine, QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: beim Zurücknehmen einer "
                                            "unterbrochenen Änderung aus ihrer Journaldatei '%2' trat ein "
                                            "Datenträger- oder Netzwerkfehler auf (%3). Die Journaldatei nicht "
                                            "löschen; ein Start ohne diesen Fehler nimmt die Änderung zurück.")
                                 .arg(shown(file), shown(journal), cause));
        fail(kErrEngine, QStringLiteral("Datenträger- oder Netzwerkfehler bei der Datenbankdatei '%1' (%2).")
                             .arg(shown(file), cause));
    }
    default:
        fail(kErrEngine, QStringLiteral("Fehler des Datenbankmoduls: %1.").arg(message));
    }
}

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

namespace {

QString primaryKey(const QString& text) {
    QString folded = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(folded.size());
    for (QChar c : folded) {
        if (c.isMark())
            continue;
        out.append(c);
    }
    out = out.toCaseFolded();
    out.replace(QChar(0x00DF), QStringLiteral("ss"));
    return out;
}

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int collate(void*, int n1, const void* p1, int n2, const void* p2) {
    return compareText(QString::fromUtf8(static_cast<const char*>(p1), n1),
                       QString::fromUtf8(static_cast<const char*>(p2), n2));
}

}  // namespace

int compareText(const QString& a, const QString& b) {
    const int primary = QString::compare(primaryKey(a), primaryKey(b), Qt::CaseSensitive);
    if (primary != 0)
        return sign(primary);
    return sign(QString::compare(a.toCaseFolded(), b.toCaseFolded(), Qt::CaseSensitive));
}

void registerCollation(sqlite3* db) {
    sqlite3_create_collation(db, kTextCollation, SQLITE_UTF8, nullptr, &collate);
}

ColumnKind kindOfDeclaredType(const QString& declared, int* maxLength) {
    const QString type = declared.trimmed().toUpper();
    *maxLength = 0;
    if (type.startsWith(u"SMALLINT"))
        return ColumnKind::Int16;
    if (type.startsWith(u"INTEGER") || type.startsWith(u"LONG"))
        return ColumnKind::Int32;
    if (type.startsWith(u"DOUBLE") || type.startsWith(u"REAL"))
        return ColumnKind::Double;
    if (type.startsWith(u"YESNO"))
        return ColumnKind::Bool;
    if (type.startsWith(u"MEMO"))
        return ColumnKind::Memo;
    if (type.startsWith(u"TEXT")) {
        // The first "(digits)" gives the length.
        for (qsizetype open = type.indexOf(u'('); open >= 0; open = type.indexOf(u'(', open + 1)) {
            qsizetype end = open + 1;
            while (end < type.size() && type[end] >= u'0' && type[end] <= u'9')
                ++end;
            if (end > open + 1 && end < type.size() && type[end] == u')') {
                *maxLength = type.mid(open + 1, end - open - 1).toInt();
                break;
            }
        }
        return ColumnKind::Text;
    }
    return ColumnKind::Other;
}

QVariant readAs(const ColumnInfo& column, const QVariant& stored) {
    if (stored.isNull())
        return {};
    switch (column.kind) {
    case ColumnKind::Int16:
    case ColumnKind::Int32:
        if (stored.typeId() == QMetaType::LongLong)
            return stored;
        return stored;   // a value stored by another tool keeps its own type
    case ColumnKind::Bool:
        return QVariant(stored.toLongLong() != 0);
    case ColumnKind::Text:
    case ColumnKind::Memo:
        return QVariant(stored.toString());
    default:
        return stored;
    }
}

namespace {

[[noreturn]] void conversionError(const ColumnInfo& column) {
    fail(kErrTypeConversion,
         QStringLiteral("Datentypen unverträglich: der Wert passt nicht in die Spalte '%1'.")
             .arg(column.name));
}

[[noreturn]] void overflowError(const ColumnInfo& column) {
    fail(kErrNumericOverflow,
         QStringLiteral("Numerischer Feldüberlauf: die Zahl ist zu groß für die Spalte '%1'.")
             .arg(column.name));
}

// A number from a variant: numbers as they are, texts only when the whole
// text is a decimal number.
double numberOf(const ColumnInfo& column, const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? -1.0 : 0.0;
    if (isNumericType(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (rt::IsNumberText(text.toStdString()))
            return text.trimmed().toDouble();
    }
    conversionError(column);
}

}  // namespace

QVariant convertForColumn(const ColumnInfo& column, const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    switch (column.kind) {
    case ColumnKind::Int16:
    case ColumnKind::Int32: {
        const double number = numberOf(column, value);
        if (!std::isfinite(number))
            overflowError(column);
        try {
            if (column.kind == ColumnKind::Int16)
                return QVariant(static_cast<qlonglong>(rt::CInt(number)));
            return QVariant(static_cast<qlonglong>(rt::CLng(number)));
        } catch (const rt::Error&) {
            overflowError(column);
        }
    }
    case ColumnKind::Double: {
        const double number = numberOf(column, value);
        if (!std::isfinite(number))
            overflowError(column);
        return QVariant(number);
    }
    case ColumnKind::Bool:
        if (value.typeId() == QMetaType::Bool)
            return value;
        return QVariant(numberOf(column, value) != 0.0);
    case ColumnKind::Text:
    case ColumnKind::Memo: {
        if (value.typeId() == QMetaType::QByteArray)
            conversionError(column);
        const QString text = value.toString();
        if (column.maxLength > 0 && text.size() > column.maxLength)
            fail(kErrFieldTooSmall,
                 QStringLiteral("Der Text ist zu lang für die Spalte '%1' (höchstens %2 Zeichen).")
                     .arg(column.name)
                     .arg(column.maxLength));
        return QVariant(text);
    }
    default:
        return value;
    }
}

bool isNumericType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool valuesEqual(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return false;
    const bool aText = a.typeId() == QMetaType::QString;
    const bool bText = b.typeId() == QMetaType::QString;
    if (aText && bText)
        return compareText(a.toString(), b.toString()) == 0;
    if (isNumericType(a) && isNumericType(b))
        return a.toDouble() == b.toDouble();
    if (aText != bText) {
        bool ok = false;
        const double number = (aText ? a : b).toString().trimmed().toDouble(&ok);
        return ok && number == (aText ? b : a).toDouble();
    }
    return a == b;
}

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
    const EngineCall call(db_, EngineCall::Start::Continues);
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt_,
                                      nullptr);
    if (rc != SQLITE_OK)
        failFromSqlite(db_, rc);
}

Statement::~Statement() {
    if (!ProcessEnding())
        sqlite3_finalize(stmt_);
}

void Statement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    if (value.isNull() || !value.isValid()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt_, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long:
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(stmt_, index, bytes.constData(), static_cast<int>(bytes.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt_, index, text.constData(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        failFromSqlite(db_, rc);
}

bool Statement::hasParameter(const QString& name) const {
    return sqlite3_bind_parameter_index(stmt_, (u':' + name).toUtf8().constData()) > 0;
}

void Statement::bindNamed(const QString& name, const QVariant& value) {
    const int index = sqlite3_bind_parameter_index(stmt_, (u':' + name).toUtf8().constData());
    if (index > 0)
        bind(index, value);
}

bool Statement::step() {
    const EngineCall call(db_, sqlite3_stmt_busy(stmt_) ? EngineCall::Start::Continues
                               : sqlite3_stmt_readonly(stmt_) ? EngineCall::Start::Read
                                                              : EngineCall::Start::Change);
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const int extended = sqlite3_extended_errcode(db_);
    sqlite3_reset(stmt_);
    failFromSqlite(db_, extended ? extended : rc);
}

QVariant Statement::column(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt_, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, index));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index)),
            sqlite3_column_bytes(stmt_, index)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, index)),
                                   sqlite3_column_bytes(stmt_, index)));
    default:
        return {};
    }
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

QString Statement::columnName(int index) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, index));
}

QString Statement::columnDeclaredType(int index) const {
    const char* type = sqlite3_column_decltype(stmt_, index);
    return type ? QString::fromUtf8(type) : QString();
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

namespace {

// A read transaction or a query reads; ending a transaction goes on what it
// began; anything else changes the file.
EngineCall::Start startOf(const QString& sql) {
    const QString text = sql.simplified().toUpper();
    if (text.startsWith(u"ROLLBACK"))
        return EngineCall::Start::Continues;
    if (text.startsWith(u"SELECT") || text.startsWith(u"PRAGMA") || text == u"BEGIN" || text == u"BEGIN;" ||
        text.startsWith(u"BEGIN DEFERRED"))
        return EngineCall::Start::Read;
    return EngineCall::Start::Change;
}

}  // namespace

void execute(sqlite3* db, const QString& sql) {
    const EngineCall call(db, startOf(sql));
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(db, text.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        failFromSqlite(db, sqlite3_extended_errcode(db));
}

WriteTransaction::WriteTransaction(sqlite3* db)
    : db_(db), savepoint_(sqlite3_get_autocommit(db) == 0) {
    execute(db_, savepoint_ ? QStringLiteral("SAVEPOINT welka_write")
                            : QStringLiteral("BEGIN IMMEDIATE"));
}

WriteTransaction::~WriteTransaction() {
    if (done_ || ProcessEnding())
        return;
    const EngineCall call(db_, EngineCall::Start::Continues);
    if (savepoint_) {
        sqlite3_exec(db_, "ROLLBACK TO welka_write; RELEASE welka_write", nullptr, nullptr, nullptr);
    } else if (sqlite3_get_autocommit(db_) == 0) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void WriteTransaction::commit() {
    execute(db_, savepoint_ ? QStringLiteral("RELEASE welka_write") : QStringLiteral("COMMIT"));
    done_ = true;
}

}  // namespace dao::detail

namespace dao {

QString MountPointOf(const QString& file) { return detail::mountPointOf(file); }

namespace {

[[noreturn]] void syntaxError(const QString& text) {
    detail::fail(kErrSyntaxInCriteria,
                 QStringLiteral("Syntaxfehler im Suchkriterium '%1'.").arg(text));
}

}  // namespace

Criteria ParseCriteria(const QString& text) {
    Criteria result;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n || text[i] != u'[')
            syntaxError(text);
        const qsizetype close = text.indexOf(u']', i + 1);
        if (close < 0 || close == i + 1)
            syntaxError(text);
        Criterion criterion;
        criterion.column = text.mid(i + 1, close - i - 1);
        if (criterion.column.contains(u'['))
            syntaxError(text);
        i = close + 1;
        skipBlanks();
        if (i >= n || text[i] != u'=')
            syntaxError(text);
        ++i;
        skipBlanks();
        if (i >= n)
            syntaxError(text);
        if (text[i] == u'\'' || text[i] == u'"') {
            const QChar quote = text[i++];
            QString value;
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value.append(quote);
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value.append(text[i++]);
            }
            if (!closed)
                syntaxError(text);
            criterion.value = value;
        } else {
            const qsizetype start = i;
            if (text[i] == u'-' || text[i] == u'+')
                ++i;
            while (i < n && (text[i].isDigit() || text[i] == u'.'))
                ++i;
            const QString number = text.mid(start, i - start);
            bool ok = false;
            const qlonglong whole = number.toLongLong(&ok);
            if (ok) {
                criterion.value = whole;
            } else {
                const double real = number.toDouble(&ok);
                if (!ok)
                    syntaxError(text);
                criterion.value = real;
            }
        }
        result.push_back(criterion);
        skipBlanks();
        if (i >= n)
            return result;
        if (text.mid(i, 3).compare(QStringLiteral("and"), Qt::CaseInsensitive) != 0 || i + 3 >= n ||
            !text[i + 3].isSpace())
            syntaxError(text);
        i += 3;
    }
}

}  // namespace dao
