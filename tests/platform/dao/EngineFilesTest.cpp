#include "DaoTestSupport.h"
#include "FolderSnapshot.h"

#include "platform/dao/DaoErrors.h"

#include <QDir>
#include <QFileInfo>

#include <gmock/gmock.h>

#include <cerrno>
#include <cstdarg>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

namespace {

// A disk that fails every write to the database file while this lives:
// the change reaches its journal, and fails as the engine puts it into the
// file. The calls the engine makes after the failure may leave errno as
// they like, as the system's calls may when they succeed.
class FailingDisk {
public:
    explicit FailingDisk(const QString& database) {
        struct stat named {};
        ::stat(QFile::encodeName(database).constData(), &named);
        failingFile = named.st_ino;
        realWrite = reinterpret_cast<WriteCall>(vfs()->xGetSystemCall(vfs(), "pwrite64"));
        realFcntl = reinterpret_cast<FcntlCall>(vfs()->xGetSystemCall(vfs(), "fcntl"));
        vfs()->xSetSystemCall(vfs(), "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(write));
        vfs()->xSetSystemCall(vfs(), "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(fcntl));
    }
    ~FailingDisk() {
        vfs()->xSetSystemCall(vfs(), "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(realWrite));
        vfs()->xSetSystemCall(vfs(), "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(realFcntl));
    }
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

private:
    using WriteCall = ssize_t (*)(int, const void*, size_t, off64_t);
    using FcntlCall = int (*)(int, int, ...);
    static inline WriteCall realWrite = nullptr;
    static inline FcntlCall realFcntl = nullptr;
    static inline ino_t failingFile = 0;

    static sqlite3_vfs* vfs() { return sqlite3_vfs_find(nullptr); }
    static ssize_t write(int fd, const void* data, size_t size, off64_t at) {
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && opened.st_ino == failingFile) {
            errno = EIO;
            return -1;
        }
        return realWrite(fd, data, size, at);
    }
    static int fcntl(int fd, int command, ...) {
        va_list rest;
        va_start(rest, command);
        void* argument = va_arg(rest, void*);
        va_end(rest);
        const int result = realFcntl(fd, command, argument);
        errno = EBADF;
        return result;
    }
};

enum class Plant { DanglingLink, LinkToOutsideFile, HardLinkToOutsideFile, Fifo };

struct Planted {
    const char* name;
    Plant plant;
    const char* what;   // as the message tells it
};

const Planted kJournalPlants[] = {
    {"dangling link", Plant::DanglingLink, "eine symbolische Verknüpfung"},
    {"link to an outside file", Plant::LinkToOutsideFile, "eine symbolische Verknüpfung"},
    {"hard link to an outside file", Plant::HardLinkToOutsideFile,
     "ein weiterer Name (harte Verknüpfung) einer Datei mit 2 Namen"},
    {"fifo", Plant::Fifo, "eine benannte Pipe (FIFO)"},
};

constexpr char kAdvice[] = ". Das Programm öffnet und ändert sie so nicht. Ein Verwalter prüft, wer sie dorthin gelegt "
                           "hat, und löscht sie, wenn niemand mit der Datenbank arbeitet; das Programm legt sie dann "
                           "neu an.";

// A member of the data folder's group plants names where the engine makes
// its own files; a file outside the folder stands for anything she may not
// change herself.
class EngineFiles : public SampleFolder {
protected:
    void SetUp() override {
        SampleFolder::SetUp();
        ASSERT_TRUE(outside_.isValid());
        secret_ = outside_.filePath(QStringLiteral("secret"));
        QFile file(secret_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not for the group");
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(secret_).constData(), 0640), 0);
        journal_ = path_ + QStringLiteral("-journal");
    }

    void plant(Plant how) {
        const QByteArray journal = QFile::encodeName(journal_);
        switch (how) {
        case Plant::DanglingLink:
            ASSERT_EQ(::symlink(QFile::encodeName(outside_.filePath(QStringLiteral("made"))).constData(),
                                journal.constData()), 0);
            break;
        case Plant::LinkToOutsideFile:
            ASSERT_EQ(::symlink(QFile::encodeName(secret_).constData(), journal.constData()), 0);
            break;
        case Plant::HardLinkToOutsideFile:
            ASSERT_EQ(::link(QFile::encodeName(secret_).constData(), journal.constData()), 0);
            break;
        case Plant::Fifo:
            ASSERT_EQ(::mkfifo(journal.constData(), 0666), 0);
            break;
        }
    }

    // Changes the name of the first vehicle group as a view does.
    static void rename(dao::Recordset& rows, const QString& name) {
        rows.MoveFirst();
        rows.Edit();
        rows.Fields(QStringLiteral("vgr-naam")) = name;
        rows.Update();
    }
    static QString firstName(dao::Database& db) {
        auto rows = db.OpenRecordset(QStringLiteral("VoertuigGroep"));
        return rows->Fields(QStringLiteral("vgr-naam")).Value().toString();
    }

    std::string startRefused(const char* what) const {
        return "Die Datenbank '" + path_.toStdString() + "' kann nicht geöffnet werden: ihre Journaldatei '" +
               journal_.toStdString() + "' ist " + what + kAdvice;
    }
    std::string editRefused(const char* what) const {
        return "Die Änderung wurde nicht gespeichert: die Journaldatei '" + journal_.toStdString() +
               "' der Datenbank '" + path_.toStdString() + "' ist " + what + kAdvice;
    }

    QTemporaryDir outside_;
    QString secret_;
    QString journal_;
};

TEST_F(EngineFiles, APlantedJournalEndsTheStartAndChangesNothingOutside) {
    const QByteArray database = fileBytes();
    for (const Planted& planted : kJournalPlants) {
        SCOPED_TRACE(planted.name);
        const std::vector<FolderEntry> before = FolderSnapshot(outside_.path());
        plant(planted.plant);
        EXPECT_EQ(messageOf([&] { open()->Close(); }), startRefused(planted.what));
        EXPECT_EQ(FolderSnapshot(outside_.path()), before);
        EXPECT_EQ(fileBytes(), database);
        QFile::remove(journal_);
    }
    EXPECT_EQ(errorOf([&] { open()->Close(); }), 0);
}

// Planted between the transactions of a running program, as a member may
// do at any time: the change is refused and stays pending, and goes in once
// the name is gone.
TEST_F(EngineFiles, AJournalPlantedWhileEditingRefusesTheChangeOnly) {
    auto db = open();
    auto rows = db->OpenRecordset(QStringLiteral("VoertuigGroep"));
    const QString name = firstName(*db);
    for (const Planted& planted : kJournalPlants) {
        SCOPED_TRACE(planted.name);
        const std::vector<FolderEntry> before = FolderSnapshot(outside_.path());
        rows->MoveFirst();
        rows->Edit();
        rows->Fields(QStringLiteral("vgr-naam")) = QStringLiteral("Geändert");
        plant(planted.plant);
        EXPECT_EQ(messageOf([&] { rows->Update(); }), editRefused(planted.what));
        EXPECT_EQ(rows->EditMode(), dao::dbEditInProgress);
        EXPECT_EQ(FolderSnapshot(outside_.path()), before);
        QFile::remove(journal_);
        EXPECT_EQ(firstName(*db), name);
        rows->CancelUpdate();
    }
    rename(*rows, QStringLiteral("Geändert"));
    EXPECT_EQ(firstName(*db), QStringLiteral("Geändert"));
}

// A journal planted with something in it stops reads too, the engine
// taking it for one to roll back: the rows read before stay for the next
// command.
TEST_F(EngineFiles, ARefusedRequeryKeepsTheRowsReadBefore) {
    auto db = open();
    auto rows = db->OpenRecordset(QStringLiteral("VoertuigGroep"));
    rows->MoveLast();
    const int count = rows->RecordCount();
    const QString name = rows->Fields(QStringLiteral("vgr-naam")).Value().toString();
    plant(Plant::LinkToOutsideFile);
    EXPECT_EQ(errorOf([&] { rows->Requery(); }), dao::kErrCannotOpen);
    QFile::remove(journal_);
    EXPECT_EQ(rows->RecordCount(), count);
    EXPECT_EQ(rows->Fields(QStringLiteral("vgr-naam")).Value().toString(), name);
    rows->MovePrevious();
    EXPECT_FALSE(rows->Bof());
}

// Only the administrator or the user himself may put a link in place of
// the database; the engine's journal then lies beside the file it leads to.
TEST_F(EngineFiles, ADatabaseLinkIsTakenOnlyFromRootOrTheUser) {
    const QString real = outside_.filePath(QStringLiteral("real.MDB"));
    ASSERT_TRUE(QFile::rename(path_, real));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(path_).constData()), 0);
    {
        auto db = open();
        auto rows = db->OpenRecordset(QStringLiteral("VoertuigGroep"));
        rename(*rows, QStringLiteral("Über die Verknüpfung"));
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root to make";
    ASSERT_EQ(::lchown(QFile::encodeName(path_).constData(), 65534, 65534), 0);
    QFile::remove(path_ + QStringLiteral(".lock"));
    const std::vector<FolderEntry> before = FolderSnapshot(outside_.path());
    EXPECT_EQ(messageOf([&] { open()->Close(); }),
              "Die Datenbank '" + path_.toStdString() +
                  "' kann nicht geöffnet werden: sie ist eine symbolische Verknüpfung. Das Programm öffnet sie so "
                  "nicht. Ein Verwalter prüft, wer sie dorthin gelegt hat, und legt die Datenbank wieder an ihren "
                  "Platz. Eine Verknüpfung wird dort nur angenommen, wenn sie dem Verwalter (root) oder dem Benutzer "
                  "selbst gehört.");
    EXPECT_EQ(FolderSnapshot(outside_.path()), before);
    EXPECT_FALSE(QFileInfo::exists(path_ + QStringLiteral(".lock")));
}

// What must keep working: a data folder reached through a link, and a
// database file with a second name.
TEST_F(EngineFiles, AFolderLinkAndASecondNameOfTheDatabaseStillWork) {
    const QString via = outside_.filePath(QStringLiteral("via"));
    ASSERT_EQ(::symlink(QFile::encodeName(dir_.path()).constData(), QFile::encodeName(via).constData()), 0);
    {
        dao::Workspace workspace(QString(), QStringLiteral("admin"));
        auto db = workspace.OpenDatabase(via + QStringLiteral("/Welka2000.MDB"), false, false, kConnect);
        auto rows = db->OpenRecordset(QStringLiteral("VoertuigGroep"));
        rename(*rows, QStringLiteral("Über den Ordner"));
    }
    ASSERT_EQ(::link(QFile::encodeName(path_).constData(),
                     QFile::encodeName(outside_.filePath(QStringLiteral("copy.MDB"))).constData()), 0);
    auto db = open();
    EXPECT_EQ(firstName(*db), QStringLiteral("Über den Ordner"));
    auto rows = db->OpenRecordset(QStringLiteral("VoertuigGroep"));
    rename(*rows, QStringLiteral("Mit zwei Namen"));
    EXPECT_EQ(firstName(*db), QStringLiteral("Mit zwei Namen"));
}

// A folder in the lock file's place is no file of ours with a wrong mode:
// no chmod would help.
// Through an administrator's link the lock file is the one beside the file
// the link leads to, and the message names it.
TEST_F(EngineFiles, AFolderInPlaceOfTheLockFileIsToldAsPlanted) {
    const QString lock = path_ + QStringLiteral(".lock");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkdir(lock));
    const QString link = outside_.filePath(QStringLiteral("Welka2000.MDB"));
    ASSERT_EQ(::symlink(QFile::encodeName(path_).constData(), QFile::encodeName(link).constData()), 0);
    for (const QString& name : {path_, link}) {
        SCOPED_TRACE(name.toStdString());
        dao::Workspace workspace(QString(), QStringLiteral("admin"));
        EXPECT_EQ(messageOf([&] { workspace.OpenDatabase(name, false, false, kConnect)->Close(); }),
                  "Die Datenbank '" + name.toStdString() + "' kann nicht geöffnet werden: ihre Sperrdatei '" +
                      lock.toStdString() + "' ist ein Verzeichnis" + kAdvice);
    }
    EXPECT_FALSE(QFileInfo::exists(link + QStringLiteral(".lock")));
}

TEST_F(EngineFiles, AWrongPasswordNamesTheDatabase) {
    EXPECT_EQ(messageOf([&] { open(false, QStringLiteral(";pwd=27182818")); }),
              "Kein gültiges Kennwort für die Datenbank '" + path_.toStdString() +
                  "', oder die Datei ist keine Datenbank dieses Programms oder ist beschädigt.");
}

// The failing write is told by its own cause, not by a call the engine
// made after it; the change stays pending and goes in once the disk works.
TEST_F(EngineFiles, AFailingWriteIsToldByTheDisksError) {
    auto db = open();
    auto rows = db->OpenRecordset(QStringLiteral("VoertuigGroep"));
    rows->MoveFirst();
    rows->Edit();
    rows->Fields(QStringLiteral("vgr-naam")) = QStringLiteral("Auf kaputter Platte");
    {
        const FailingDisk failing(path_);
        EXPECT_EQ(messageOf([&] { rows->Update(); }),
                  "Datenträger- oder Netzwerkfehler bei der Datenbankdatei '" + path_.toStdString() +
                      "' (Ein-/Ausgabefehler).");
    }
    rows->Update();
    EXPECT_EQ(firstName(*db), QStringLiteral("Auf kaputter Platte"));
}

}  // namespace
