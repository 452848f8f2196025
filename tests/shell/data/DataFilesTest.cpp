/*
 * Exercises the data folder end to end: the names of its files, the temporary copies of pictures,
 * the clean-up at start-up, the guarded way into the Drawings folder and the opening of the
 * database. Each test builds what it needs below work_, the fixture's folder, and checks what is
 * left on disk as well as what the calls return. Saves in the link test go through
 * saveThroughHandle, which opens a DrawingsHandle, asks it for the folder and writes there,
 * turning every outcome into text. LoadTempFiles, the TMPDIR variable and the umask are state of
 * the whole process, so tests that depend on them reset or restore them. Tests that give links to
 * another user need root and skip otherwise.
 */
#include "ShellDataFixture.h"

#include "FolderSnapshot.h"
#include "HangBound.h"
#include "SampleData.h"
#include "platform/dao/DaoErrors.h"
#include "platform/dialogs/App.h"
#include "shell/data/DataFiles.h"
#include "shell/data/LoadTempFiles.h"
#include "shell/data/MainDatabase.h"
#include "runtime/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The number is padded to six digits behind QD or QP, so 7 becomes 000007 and 32767 becomes
// 032767. Nothing creates /data here: the names are put together from text alone.
TEST_F(ShellData, DrawingFileNames) {
    const QString data = QStringLiteral("/data");
    EXPECT_EQ(DataFiles::LoadDrawingFile(data, 7), "/data/Drawings/QD000007.QMV");
    EXPECT_EQ(DataFiles::LoadPictureFile(data, 32767), "/data/Drawings/QP032767.QMV");
    EXPECT_EQ(DataFiles::CabPictureFile(data), "/data/QPTruck.QMV");
    EXPECT_EQ(DataFiles::DatabaseFile(data), "/data/Welka2000.MDB");
}

TEST_F(ShellData, TemporaryPicturesLiveInAPrivateFolderUntilExit) {
    // The counter and the folder outlive a single test, and the names below count on the first
    // copy taking number 1.
    LoadTempFiles::Reset();
    const QString source = work_.filePath("QP000001.QMV");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100000, 'p'));
    // Closing writes out what QFile still buffers; without it the copy could be shorter than the
    // 100000 bytes compared below.
    file.close();

    bool ok = false;
    const QString first = LoadTempFiles::MakeCopy(source, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(QFileInfo(first).fileName(), "wlk00001.tmp");
    // The same source copied again gets a name of its own instead of the first copy's.
    EXPECT_EQ(QFileInfo(LoadTempFiles::MakeCopy(source)).fileName(), "wlk00002.tmp");
    const QString folder = LoadTempFiles::Folder();
    EXPECT_FALSE(folder.startsWith(App::Path()));
    // The six permission bits of group and others. A folder of mode 0700 leaves nothing under this
    // mask, while 0750 would leave ReadGroup and ExeGroup and fail.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo(folder).permissions() & QFileDevice::WriteOwner);
    QFile copy(first);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray(100000, 'p'));

    // A failed copy still takes its number and leaves no file.
    const QString failed = LoadTempFiles::MakeCopy(work_.filePath("missing.QMV"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(QFileInfo(failed).fileName(), "wlk00003.tmp");
    EXPECT_FALSE(QFileInfo::exists(failed));
    // The counter holds the next number to give: two good copies and the failed one took 1, 2 and
    // 3.
    EXPECT_EQ(LoadTempFiles::TempFileCounter(), 4);

    LoadTempFiles::DeleteAll();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// At start the folders of runs that ended without their exit steps go;
// those of running copies, and anything not plainly ours, stay.
TEST_F(ShellData, StartRemovesFoldersLeftByEndedRuns) {
    // A temporary folder of the test's own keeps the clean-up below away from the real one, where
    // other programs' folders lie. It is made before TMPDIR changes, so it does not lie inside
    // itself.
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    // Builds a folder as a run would leave it: one copy, and a pid file unless `pid` is null. A
    // null QByteArray therefore means "no pid file", which differs from a file with a useless
    // content such as "-1".
    const auto folderWithPid = [&](const char* name, const QByteArray& pid) {
        const QString path = temp.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile file(QDir(path).filePath("wlk00001.tmp"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        if (!pid.isNull()) {
            QFile pidFile(QDir(path).filePath("pid"));
            EXPECT_TRUE(pidFile.open(QIODevice::WriteOnly));
            pidFile.write(pid);
        }
        return path;
    };
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted(kHangBoundMs));
    // Read while the process still counts as running, since QProcess reports 0 once it has ended.
    // After waitForFinished the number belongs to a process that is gone, which is what an ended
    // run leaves in its pid file.
    const QByteArray gone = QByteArray::number(ended.processId());
    ASSERT_TRUE(ended.waitForFinished(kHangBoundMs));
    const QString left = folderWithPid("welka-AbC123", gone);
    const QString running = folderWithPid("welka-run001", QByteArray::number(QCoreApplication::applicationPid()));
    const QString noPid = folderWithPid("welka-nopid1", QByteArray());
    const QString badPid = folderWithPid("welka-badpid", "-1");
    // Differs from a folder that goes only in the X where the hyphen belongs; its process has
    // ended too, so the name alone keeps it.
    const QString otherName = folderWithPid("welkaXabc123", gone);
    const QString target = folderWithPid("target", gone);
    // The link's name fits and the folder behind it names an ended process, so a clean-up that
    // went through the link would empty `target`.
    ASSERT_TRUE(QFile::link(target, temp.filePath("welka-link01")));

    LoadTempFiles::RemoveLeftOvers();
    EXPECT_FALSE(QFileInfo::exists(left));
    // Looks for the copy inside, so a folder that was emptied but left standing fails as well.
    for (const QString& kept : {running, noPid, badPid, otherName, target})
        EXPECT_TRUE(QFileInfo::exists(QDir(kept).filePath("wlk00001.tmp"))) << kept.toStdString();

    // The folder of this run carries its process id.
    LoadTempFiles::Reset();
    // After Reset the folder is made anew, below the TMPDIR set above; a folder kept from an
    // earlier test would lie elsewhere.
    QFile pid(QDir(LoadTempFiles::Folder()).filePath("pid"));
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    EXPECT_EQ(pid.readAll(), QByteArray::number(QCoreApplication::applicationPid()));
    EXPECT_TRUE(LoadTempFiles::Folder().startsWith(temp.path()));
    // Must come before TMPDIR is put back and `temp` is removed, while the folder is still where
    // this run made it.
    LoadTempFiles::DeleteAll();
    // Null means the variable was not set at all; one set to an empty text comes back as empty but
    // not null and is set again.
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
}

// Start-up removes only what the writer's own saves left: a user's copies
// and older versions' leftovers stay, so does a save another program still
// runs, and a link, pipe or folder that carries the writer's mark.
TEST_F(ShellData, StartUpRemovesOnlyTheWritersOwnLeftovers) {
    const QString drawings = DataFiles::DrawingsFolder(work_.path());
    ASSERT_TRUE(QDir().mkpath(drawings));
    const auto put = [&](const QString& name) {
        QFile file(QDir(drawings).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bytes");
        return file.fileName();
    };
    // Several of these end in six characters just as an unfinished save does, so it is the mark at
    // the front of a name that decides, not its tail.
    const QStringList kept{QStringLiteral("QD000001.QMV.231216"), QStringLiteral("QP000002.QMV.backup"),
                           QStringLiteral("QD000003.QMV.orig01"), QStringLiteral("QD000004.QMV.bak"),
                           QStringLiteral("QD000005.QMV.abc123"), QStringLiteral("QD000006.QMV")};
    for (const QString& name : kept)
        put(name);
    const QString mark = QString::fromLatin1(rt::kUnfinishedWriteMark.data(), rt::kUnfinishedWriteMark.size());
    const QString killed = put(mark + QStringLiteral("abc123"));
    const QString running = put(mark + QStringLiteral("run001"));
    // Opened for writing too, because a write lock is refused on a descriptor that can only read.
    const int held = ::open(QFile::encodeName(running).constData(), O_RDWR | O_CLOEXEC);
    // Zeroed, start and length cover the whole file, and l_pid is 0 as locks of this kind demand.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    // The lock belongs to this open file, not to the process. An ordinary F_SETLK lock would not
    // conflict with one the clean-up tries from this same process, and the file would seem free.
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("QD000006.QMV"), QDir(drawings).filePath(mark + QStringLiteral("link00"))));
    // Opening a pipe for reading can block until a writer comes, so a clean-up that simply opened
    // every marked name could hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(drawings).filePath(mark + QStringLiteral("pipe00"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir(drawings).mkdir(mark + QStringLiteral("dir000")));

    EXPECT_EQ(DataFiles::RemoveUnfinishedSaves(work_.path()), QString());
    QStringList expected = kept;
    expected << mark + QStringLiteral("run001") << mark + QStringLiteral("link00") << mark + QStringLiteral("pipe00")
             << mark + QStringLiteral("dir000");
    expected.sort();
    // Hidden is needed for names that begin with a dot and System for the pipe. Without DirsFirst
    // the folder is sorted in among the files, as expected.sort() does it.
    EXPECT_EQ(QDir(drawings).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              expected);
    EXPECT_FALSE(QFileInfo::exists(killed));
    ::close(held);
}

using Handle = DataFiles::DrawingsHandle;

// What a save of `file` through the handle says: "(no error)", or why it
// was refused.
std::string saveThroughHandle(const QString& data, const QString& file) {
    // A refusal arrives in two ways, as a thrown rt::Error or as the failure WriteWholeFile
    // returns, which is true when the write failed. Both end as plain text, so callers compare
    // strings. `handle` stays in scope until the write is over, because the folder number passed
    // on comes from it.
    try {
        const Handle handle = Handle::Open(data, dao::FileShare{0644, ::getegid()});
        const int folder = handle.FolderFor(file, Handle::Use::Write);
        if (const rt::FileFailure failure = rt::WriteWholeFile(QFile::encodeName(file).toStdString(), "saved",
                                                               rt::Links::Refuse, {}, folder))
            return rt::FailureCause(failure);
    } catch (const rt::Error& error) {
        return error.description();
    }
    return "(no error)";
}

QByteArray contentOf(const QString& path) {
    // A file that cannot be opened reads the same as an empty one; that is enough for a caller
    // that expects some content.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The administrator links Drawings to a folder inside the group's data
// folder; a member swaps that folder for a link of his own to a folder
// outside: nothing there is read, written or removed. Root's own link on
// the way is followed.
TEST_F(ShellData, AMembersLinkBehindTheAdministratorsLeadsNowhere) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root";
    constexpr uid_t kNobody = 65534;
    const QString data = work_.path();
    const QString drawings = DataFiles::DrawingsFolder(data);
    const QString drawing = DataFiles::LoadDrawingFile(data, 1);
    const QString real = work_.filePath(QStringLiteral("Zeichnungen"));
    ASSERT_TRUE(QDir(data).mkdir(QStringLiteral("Zeichnungen")));
    // An old link at the place is removed first, since symlink does not replace anything. lchown
    // changes the owner of the link itself; chown would follow it and change the target.
    const auto link = [](const QString& target, const QString& at, uid_t owner) {
        QFile::remove(at);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), owner, owner), 0);
    };
    QTemporaryDir outside;
    {
        // Two baits: a file with the drawing's own name, which a save would overwrite, and one
        // named like an unfinished save, which the clean-up would remove.
        QFile file(outside.filePath(QStringLiteral("QD000001.QMV")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("root only");
        QFile left(outside.filePath(QStringLiteral(".welka-saving-abc123")));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    }
    const std::vector<FolderEntry> before = FolderSnapshot(outside.path());
    const QString refusal =
        QStringLiteral("Der Weg zum Ordner der Zeichnungen '%1' führt über eine symbolische Verknüpfung des Benutzers "
                       "nobody. Das Programm folgt ihr nicht: es liest, schreibt und löscht dort nichts. Ein Verwalter "
                       "prüft, wer sie dorthin gelegt hat, und ersetzt sie durch den Ordner, zu dem sie führen soll.")
            .arg(drawings);

    // The administrator's link, as a name in the data folder and as a whole path.
    for (const QString& text : {QStringLiteral("Zeichnungen"), real}) {
        SCOPED_TRACE(text.toStdString());
        link(text, drawings, 0);
        EXPECT_EQ(saveThroughHandle(data, drawing), "(no error)");
        EXPECT_EQ(contentOf(real + QStringLiteral("/QD000001.QMV")), "saved");

        // The real folder steps aside so that the member's link can take its name. The chain is
        // now Drawings, root's link, to Zeichnungen, nobody's link, to `outside`. The folder comes
        // back at the end of the round for the next one.
        ASSERT_TRUE(QFile::rename(real, real + QStringLiteral(".alt")));
        link(outside.path(), real, kNobody);
        // Open does not throw here: it gives a handle that is not open and carries the reason.
        // Missing stays false, so a refused way is not mistaken for a folder that does not exist
        // yet.
        const Handle refused = Handle::Open(data);
        EXPECT_FALSE(refused.IsOpen());
        EXPECT_FALSE(refused.Missing());
        EXPECT_EQ(refused.Refusal(), refusal);
        EXPECT_EQ(DataFiles::RemoveUnfinishedSaves(data), refusal);
        EXPECT_EQ(saveThroughHandle(data, drawing),
                  "Die Zeichnungsdatei " + drawing.toStdString() + " kann nicht geschrieben werden: " +
                      refusal.toStdString());
        // Covers the clean-up and the save just tried: neither changed anything behind the link.
        EXPECT_EQ(FolderSnapshot(outside.path()), before);

        // The same link to the same place, now root's, is followed. Only its owner changed, so the
        // link's owner decides.
        ASSERT_EQ(::lchown(QFile::encodeName(real).constData(), 0, 0), 0);
        const Handle followed = Handle::Open(data);
        ASSERT_TRUE(followed.IsOpen());
        struct stat opened {}, there {};
        ASSERT_EQ(::fstat(followed.Fd(), &opened), 0);
        ASSERT_EQ(::stat(QFile::encodeName(outside.path()).constData(), &there), 0);
        // Equal inode numbers show that the descriptor stands for the folder at the end of both
        // links, not for something on the way.
        EXPECT_EQ(opened.st_ino, there.st_ino);
        ASSERT_TRUE(QFile::remove(real));
        ASSERT_TRUE(QFile::rename(real + QStringLiteral(".alt"), real));
    }

    // A link that leads back to itself ends.
    link(QStringLiteral("Drawings"), drawings, 0);
    EXPECT_EQ(DataFiles::RemoveUnfinishedSaves(data),
              QStringLiteral("Der Ordner der Zeichnungen '%1' kann nicht geöffnet werden: Zu viele Ebenen von "
                             "symbolischen Verknüpfungen.")
                  .arg(drawings));
}

// An administrator's link to nothing is a missing folder: a drawing to be
// read is not found, and start-up says nothing. One to a file is told in a
// sentence naming the folder, at start-up as when a drawing is read.
TEST_F(ShellData, AnAdministratorsLinkToNothingIsAMissingFolder) {
    const QString data = work_.path();
    const QString drawings = DataFiles::DrawingsFolder(data);
    const QString drawing = DataFiles::LoadDrawingFile(data, 1);
    ASSERT_EQ(::symlink("Zeichnungen", QFile::encodeName(drawings).constData()), 0);
    {
        const Handle handle = Handle::Open(data);
        EXPECT_TRUE(handle.Missing());
        // Refused returns the error as a value instead of throwing it, so its number and text can
        // be checked directly.
        EXPECT_EQ(handle.Refused(drawing, Handle::Use::Read).number(), rt::kFileNotFound);
    }
    EXPECT_EQ(DataFiles::RemoveUnfinishedSaves(data), QString());

    {
        // Creating a file under the name the link already holds turns the dangling link into one
        // that leads to a file, without touching the link.
        QFile file(work_.filePath(QStringLiteral("Zeichnungen")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString cause =
        QStringLiteral("Der Ordner der Zeichnungen '%1' kann nicht geöffnet werden: Ist kein Verzeichnis.").arg(drawings);
    EXPECT_EQ(DataFiles::RemoveUnfinishedSaves(data), cause);
    const rt::Error refused = Handle::Open(data).Refused(drawing, Handle::Use::Read);
    EXPECT_EQ(refused.number(), 75);
    EXPECT_EQ(refused.description(),
              "Die Zeichnungsdatei " + drawing.toStdString() + " kann nicht gelesen werden: " + cause.toStdString());
}

// A member may put a link to a file of other mode and group in place of the
// database while the program runs: a Drawings made anew and a drawing
// written anew still take the group and mode the database had when it was
// opened.
TEST_F(ShellData, NewFilesTakeTheDatabasesModeFromItsOpening) {
    const QString data = work_.path();
    SampleData::CreateDataFolder(data, kConnect);
    const QString database = DataFiles::DatabaseFile(data);
    ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0640), 0);
    // Without the folder, opening the handle below has to make it, which puts the mode of a new
    // folder to the test as well.
    ASSERT_TRUE(QDir(DataFiles::DrawingsFolder(data)).removeRecursively());
    dao::Workspace workspace(QString(), QStringLiteral("admin"));
    auto db = workspace.OpenDatabase(database, false, false, kConnect);
    // Taken before the swap; afterwards a stat of the database's name would follow the link and
    // give the other file's group.
    struct stat opened {};
    ASSERT_EQ(::stat(QFile::encodeName(database).constData(), &opened), 0);

    const QString other = work_.filePath(QStringLiteral("other"));
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0666), 0);
    if (::geteuid() == 0) {
        // Picks a group that surely differs from the database's: 65534 if that is 0, otherwise 0.
        // Without root the group stays as it is and only the mode tells the two files apart.
        ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 0, opened.st_gid == 0 ? 65534 : 0), 0);
    }
    // Renaming leaves the open database untouched: `db` keeps its file, while its old name now
    // leads to the other one.
    ASSERT_TRUE(QFile::rename(database, database + QStringLiteral(".before")));
    ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(database).constData()), 0);

    const QString drawing = DataFiles::LoadDrawingFile(data, 1);
    // With no umask the modes asked for reach the disk uncut, so one that is too wide shows. It is
    // put back before the checks.
    const mode_t mask = ::umask(0);
    {
        const Handle drawings = Handle::Open(data, db->Share());
        EXPECT_FALSE(rt::WriteWholeFile(QFile::encodeName(drawing).toStdString(), "saved", rt::Links::Refuse,
                                        DataFiles::ShareLikeDatabase(db->Share()),
                                        drawings.FolderFor(drawing, Handle::Use::Write)));
    }
    ::umask(mask);
    // The folder's 0750 is the database's 0640 with the right to enter added wherever reading is
    // allowed: 6 becomes 7, 4 becomes 5, 0 stays 0. Taken from the link's target, the file would
    // show 0666.
    for (const auto& [path, mode] : {std::pair{DataFiles::DrawingsFolder(data), 0750u}, std::pair{drawing, 0640u}}) {
        SCOPED_TRACE(path.toStdString());
        struct stat made {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &made), 0);
        // The mask keeps the setuid, setgid and sticky bits in the comparison, so an unexpected
        // one fails too.
        EXPECT_EQ(made.st_mode & 07777, mode);
        EXPECT_EQ(made.st_gid, opened.st_gid);
    }
}

// The password that does not open the database is told naming the
// database and the settings file escaped: a newline in a name cannot split
// the message.
TEST_F(ShellData, AWrongPasswordNamesTheDatabaseEscaped) {
    const QString data = work_.filePath(QStringLiteral("Daten\nneu"));
    ASSERT_TRUE(QDir().mkdir(data));
    SampleData::CreateDataFolder(data, kConnect);
    setMachine(mdMain::kDatabasePassword, "27182818");
    dao::Workspace workspace(QString(), QStringLiteral("admin"));
    // Stays empty if the database opens after all, and the search for its name below then fails.
    QString told;
    try {
        mdMain::OpenMainDatabase(workspace, {data, false});
    } catch (const rt::Error& error) {
        EXPECT_EQ(error.number(), dao::kErrBadPassword);
        told = QString::fromStdString(error.description());
    }
    // The doubled backslash stands for two characters in the message, a backslash and an n, where
    // the folder's name has one newline.
    EXPECT_TRUE(told.contains(QStringLiteral("zur Datenbank '%1/Daten\\nneu/Welka2000.MDB'").arg(work_.path())))
        << told.toStdString();
    EXPECT_FALSE(told.contains(u'\n')) << told.toStdString();
}

// Another user's link on the way to the data folder is named escaped, as
// are the data folder and the settings file (8960).
TEST_F(ShellData, AnotherUsersLinkOnTheWayIsNamedEscaped) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the link to another user";
    const QString target = work_.filePath(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/data")));
    // The link is a middle part of the path asked about, not its end: the data folder lies below
    // the folder it leads to.
    const QString link = work_.filePath(QStringLiteral("zu\nweg"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
    const QString told = DataFiles::ForeignLinkOnTheWay(link + QStringLiteral("/data"));
    EXPECT_TRUE(told.contains(QStringLiteral("über die symbolische Verknüpfung '%1/zu\\nweg'").arg(work_.path())))
        << told.toStdString();
    EXPECT_FALSE(told.contains(u'\n')) << told.toStdString();
}

TEST_F(ShellData, MainDatabaseOpensWithThePasswordSetting) {
    SampleData::CreateDataFolder(work_.path(), kConnect);
    dao::Workspace workspace(QString(), QStringLiteral("admin"));
    // The second value asks for shared use: with false the database opens exclusively, with true
    // it does not, as the checks below show.
    const DataFiles::DataFolder folder{work_.path(), false};
    // No settings file at all is told as that, not as a missing password.
    EXPECT_EQ(errorOf([&] { mdMain::OpenMainDatabase(workspace, folder); }), dao::kErrCannotOpen);
    setMachine(mdMain::kDatabasePassword, "27182818");
    EXPECT_EQ(errorOf([&] { mdMain::OpenMainDatabase(workspace, folder); }), dao::kErrBadPassword);
    setMachine(mdMain::kDatabasePassword, kPassword);
    // Kept open on purpose: while this exclusive opening lasts, the shared one tried next must
    // fail as in use.
    auto db = mdMain::OpenMainDatabase(workspace, folder);
    EXPECT_TRUE(db->Exclusive());
    EXPECT_EQ(errorOf([&] { mdMain::OpenMainDatabase(workspace, {work_.path(), true}); }), dao::kErrFileInUse);
    // Has to come before the next line, which opens the same file again and succeeds only once the
    // exclusive hold is gone.
    db->Close();
    EXPECT_FALSE(mdMain::OpenMainDatabase(workspace, {work_.path(), true})->Exclusive());
    // The password is right by now, so the error speaks of the missing database alone.
    EXPECT_EQ(errorOf([&] { mdMain::OpenMainDatabase(workspace, {work_.filePath("none"), true}); }),
              dao::kErrFileNotFound);
}

}  // namespace
