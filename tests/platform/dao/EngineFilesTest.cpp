#include "DaoTestSupport.h"
#include "FailingDisk.h"
#include "FolderSnapshot.h"
#include "LoopFileSystem.h"

#include "platform/dao/DaoErrors.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// A planted file's message up to the tool's command for its folder, which
// follows: removing it is a change in a folder others may write. Where
// this build is root's, the command; else the same in words.
std::string beforeTool(const std::string& message) {
    for (const char* tool : {" Der Verwalter (root) lässt den Ordner von dem Werkzeug prüfen", " Den Aufruf des Werkzeugs "})
        if (const std::size_t at = message.find(tool); at != std::string::npos && message.find("--group", at) != std::string::npos)
            return message.substr(0, at);
    return message;
}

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
        EXPECT_EQ(beforeTool(messageOf([&] { open()->Close(); })), startRefused(planted.what));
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
        EXPECT_EQ(beforeTool(messageOf([&] { rows->Update(); })), editRefused(planted.what));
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

// What must keep working: a data folder reached through a link. A second
// name of the database file is refused by every name, before anything is
// made beside it; a journal whose header is still blank, which the engine
// does not take as holding a change, is no interrupted change.
TEST_F(EngineFiles, AFolderLinkWorksAndEverySecondNameOfTheDatabaseIsRefused) {
    const QString via = outside_.filePath(QStringLiteral("via"));
    ASSERT_EQ(::symlink(QFile::encodeName(dir_.path()).constData(), QFile::encodeName(via).constData()), 0);
    {
        dao::Workspace workspace(QString(), QStringLiteral("admin"));
        auto db = workspace.OpenDatabase(via + QStringLiteral("/Welka2000.MDB"), false, false, kConnect);
        auto rows = db->OpenRecordset(QStringLiteral("VoertuigGroep"));
        rename(*rows, QStringLiteral("Über den Ordner"));
    }
    const QString other = outside_.filePath(QStringLiteral("copy.MDB"));
    ASSERT_EQ(::link(QFile::encodeName(path_).constData(), QFile::encodeName(other).constData()), 0);
    const QByteArray before = fileBytes();
    for (const QByteArray& journal : {QByteArray(), QByteArray(512, '\0')}) {
        SCOPED_TRACE(journal.isEmpty() ? "nothing beside" : "a blank journal beside");
        if (!journal.isEmpty()) {
            QFile file(journal_);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(journal);
        }
        for (const QString& name : {path_, other}) {
            SCOPED_TRACE(name.toStdString());
            for (const bool exclusive : {false, true})
                EXPECT_EQ(messageOf([&] { workspace_.OpenDatabase(name, exclusive, false, kConnect); }),
                          severalNames(name, 2));
            EXPECT_EQ(messageOf([&] { workspace_.OpenDatabase(name, false, true, kConnect); }), severalNames(name, 2));
        }
        EXPECT_EQ(fileBytes(), before);
        EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral(".lock")));
    }
    ASSERT_TRUE(QFile::remove(other));
    QFile::remove(journal_);
    auto db = open();
    EXPECT_EQ(firstName(*db), QStringLiteral("Über den Ordner"));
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
        EXPECT_EQ(beforeTool(messageOf([&] { workspace.OpenDatabase(name, false, false, kConnect)->Close(); })),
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
    const struct {
        int error;
        const char* cause;
    } disks[] = {{EIO, "Ein-/Ausgabefehler"}, {ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"}};
    auto db = open();
    auto rows = db->OpenRecordset(QStringLiteral("VoertuigGroep"));
    for (const auto& disk : disks) {
        SCOPED_TRACE(disk.cause);
        rows->MoveFirst();
        rows->Edit();
        const QString name = QStringLiteral("Platte %1").arg(disk.error);
        rows->Fields(QStringLiteral("vgr-naam")) = name;
        {
            const FailingDisk failing(path_, disk.error);
            EXPECT_EQ(messageOf([&] { rows->Update(); }), "Datenträger- oder Netzwerkfehler bei der Datenbankdatei '" +
                                                              path_.toStdString() + "' (" + disk.cause + ").");
        }
        rows->Update();
        EXPECT_EQ(firstName(*db), name);
    }
}

// The sample data folder on a file system of its own.
class SampleOnADisk : public ::testing::Test {
protected:
    static inline const QString kConnect = QStringLiteral(";pwd=31415926");

    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a file system of its own needs root";
        if (!disk_.mounted())
            GTEST_SKIP() << disk_.why();
        SampleData::CreateDataFolder(disk_.path(), kConnect);
        path_ = QDir(disk_.path()).filePath(QStringLiteral("Welka2000.MDB"));
    }

    LoopFileSystem disk_;
    QString path_;
    dao::Workspace workspace_{QString(), QStringLiteral("admin")};
};

// A change told saved stays saved when the disk is cut off right after it,
// as a crash or a power cut cuts it off: its journal's deletion, which makes
// the change the file's, is on the disk before the change is told saved. A
// journal that came back would take the change back at the next start.
TEST_F(SampleOnADisk, AChangeToldSavedSurvivesACrashRightAfterIt) {
    ::sync();
    auto db = workspace_.OpenDatabase(path_, false, false, kConnect);
    auto loads = db->OpenRecordset(QStringLiteral("RealLoads"));
    loads->AddNew();
    loads->Fields(QStringLiteral("ld-number")) = 1;
    loads->Fields(QStringLiteral("rld-name")) = QStringLiteral("Vor dem Absturz gespeichert");
    loads->Fields(QStringLiteral("rld-width")) = 1000;
    loads->Update();
    if (!disk_.cutOff())
        GTEST_SKIP() << "the kernel does not cut this file system off";
    db->Close();

    LoopFileSystem restarted(LoopFileSystem::AfterCrash{disk_});
    ASSERT_TRUE(restarted.mounted()) << restarted.why();
    auto reopened =
        workspace_.OpenDatabase(QDir(restarted.path()).filePath(QStringLiteral("Welka2000.MDB")), false, false, kConnect);
    auto kept = reopened->OpenRecordset(QStringLiteral("RealLoads"));
    kept->FindFirst(dao::Criteria{{QStringLiteral("rld-name"), QStringLiteral("Vor dem Absturz gespeichert")}});
    EXPECT_FALSE(kept->NoMatch()) << "the change told saved was taken back";
    kept->Close();
    reopened->Close();
}

// ext4 turns read-only after an error it found inside a run of changes:
// the commit it refused and every change tried after it are told by that
// cause, never as an I/O error, though the system says so for most of them.
TEST_F(SampleOnADisk, EveryChangeAfterTheFileSystemTurnedReadOnlyIsToldSo) {
    auto db = workspace_.OpenDatabase(path_, false, false, kConnect);
    auto rows = db->OpenRecordset(QStringLiteral("VoertuigGroep"));
    db->BeginTrans();
    db->Execute(QStringLiteral("UPDATE VoertuigGroep SET [vgr-naam] = [vgr-naam] || ' *'"));
    if (!disk_.abort())
        GTEST_SKIP() << "the kernel offers no trigger for an error in ext4";
    const std::string told = "Datenträger- oder Netzwerkfehler bei der Datenbankdatei '" + path_.toStdString() +
                             "' (Das Dateisystem ist nur lesbar eingehängt).";
    EXPECT_EQ(messageOf([&] { db->CommitTrans(); }), told);
    for (int change = 1; change <= 3; ++change) {
        EXPECT_EQ(messageOf([&] {
                      if (rows->EditMode() == dao::dbEditNone)
                          rows->Edit();
                      rows->Fields(QStringLiteral("vgr-naam")) = QStringLiteral("Nie gespeichert");
                      rows->Update();
                  }),
                  told)
            << "change " << change;
    }
}

// A file system that takes no new file: one that ext4 turned read-only
// after an error it found (the mount still counts as writable, every write
// gets EROFS), or one whose files are all used. A change, and the next
// start, are told by that cause, never as a right that chgrp or chmod
// would give.
TEST(EngineFilesOnADisk, AFileSystemThatTakesNoNewFileIsToldByItsCause) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file system of its own needs root";
    const std::string remount = " Das Programm ändert die Datenbank und legt neben ihr Dateien an; ein Verwalter "
                                "hängt das Dateisystem beschreibbar ein.";
    const std::string readOnly = "(Das Dateisystem ist nur lesbar eingehängt).";
    const std::string full = "(Auf dem Gerät ist kein Speicherplatz mehr verfügbar).";
    const struct {
        const char* what;
        int inodes;
        std::function<bool(LoopFileSystem&)> arrange;
        std::string change, start;   // after the journal's or the database's name
    } cases[] = {
        {"turned read-only by an error", 0, [](LoopFileSystem& disk) { return disk.abort(); },
         "' kann nicht angelegt werden " + readOnly + remount, "' kann nicht zum Schreiben geöffnet werden " + readOnly + remount},
        {"every file used", 128,
         [](LoopFileSystem& disk) {
             for (int n = 0;; ++n) {
                 const QByteArray name = QFile::encodeName(disk.path() + QStringLiteral("/used%1").arg(n));
                 const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                 if (fd < 0)
                     return errno == ENOSPC;
                 ::close(fd);
             }
         },
         "' kann nicht angelegt werden " + full, "' kann nicht angelegt werden " + full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoopFileSystem disk(c.inodes);
        if (!disk.mounted())
            GTEST_SKIP() << disk.why();
        const QString connect = QStringLiteral(";pwd=31415926");
        SampleData::CreateDataFolder(disk.path(), connect);
        const std::string path = QDir(disk.path()).filePath(QStringLiteral("Welka2000.MDB")).toStdString();
        const std::string journal = path + "-journal";
        dao::Workspace workspace(QString(), QStringLiteral("admin"));
        {
            auto db = workspace.OpenDatabase(QString::fromStdString(path), false, false, connect);
            auto rows = db->OpenRecordset(QStringLiteral("VoertuigGroep"));
            if (!c.arrange(disk)) {
                // A kernel without ext4's error trigger, say.
                std::printf("skipped: a file system %s cannot be made here\n", c.what);
                continue;
            }
            const std::string told = messageOf([&] {
                rows->Edit();
                rows->Fields(QStringLiteral("vgr-naam")) = QStringLiteral("Nie gespeichert");
                rows->Update();
            });
            EXPECT_EQ(told, "Die Änderung wurde nicht gespeichert: die Journaldatei '" + journal +
                                "' der Datenbank '" + path + c.change);
        }
        const std::string started =
            messageOf([&] { workspace.OpenDatabase(QString::fromStdString(path), false, false, connect); });
        EXPECT_TRUE(started.ends_with(c.start)) << started;
        EXPECT_EQ(started.find("chmod"), std::string::npos) << started;
    }
}

}  // namespace
