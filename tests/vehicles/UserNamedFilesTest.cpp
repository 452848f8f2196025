// A file the user names for a PDF print or a vehicle export: a link of his
// own or root's to a regular file is written through, any other link refused; a
// writable file in a folder the user may not write is written in place,
// still checked; a file the user may not write is kept. Root may write
// whatever the permission bits say, so where the tests run as root the
// writing is done by the user "nobody".
#include "FolderSnapshot.h"
#include "HangBound.h"
#include "vehicles/VehicleExchangeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Target {
    const char* name;
    // Makes what the user names, in the folder `dir`; returns its path.
    QString (*make)(const QString& dir);
    std::uintmax_t sizeLimit;   // of the files the writer writes, 0 none
    const char* cause;          // "" when written; %D: the folder
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

void put(const QString& path, const QByteArray& content, QFile::Permissions permissions) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    file.setPermissions(permissions);
}

constexpr QFile::Permissions kReadWrite = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// The folder "ro" is made read-only once the file is given to its user.
QString writableInReadOnlyFolder(const QString& dir) {
    QDir(dir).mkdir(QStringLiteral("ro"));
    put(dir + "/ro/t.out", "old", kReadWrite);
    return dir + "/ro/t.out";
}

const Target kTargets[] = {
    {"LinkToARegularFile",
     [](const QString& dir) {
         put(dir + "/real.out", "old", kReadWrite);
         QFile::link(QStringLiteral("real.out"), dir + "/t.out");
         return dir + "/t.out";
     },
     0, ""},
    {"LinkToAPipe",
     [](const QString& dir) {
         ::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0666);
         QFile::link(QStringLiteral("fifo"), dir + "/t.out");
         return dir + "/t.out";
     },
     0, "Die Verknüpfung führt nicht zu einer gewöhnlichen Datei, sondern zu einer benannten Pipe (FIFO)"},
    {"WritableFileInAReadOnlyFolder", writableInReadOnlyFolder, 0, ""},
    {"WritableFileInAReadOnlyFolderThatCannotTakeIt", writableInReadOnlyFolder, 20,
     "Im Ordner „%D/ro“ kann keine neue Datei angelegt werden (Zugriff verweigert), und die Datei selbst kann nicht "
     "beschrieben werden (Die Datei ist zu groß); sie bleibt unverändert"},
    {"ReadOnlyFileInAWritableFolder",
     [](const QString& dir) {
         put(dir + "/t.out", "old", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
         return dir + "/t.out";
     },
     0, "Zugriff verweigert; die Datei bleibt unverändert"},
};

// Runs the writer; its exit code (-1: it did not end), its output in `output`.
int runWriter(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kHangBoundMs)) {
        process.kill();
        process.waitForFinished(kHangBoundMs);
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

class UserNamedFile : public ::testing::TestWithParam<std::tuple<Target, const char*>> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        if (::geteuid() == 0) {
            setpriv_ = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            const passwd* nobody = ::getpwnam("nobody");
            const group* nogroup = ::getgrnam("nogroup");
            if (setpriv_.isEmpty() || nobody == nullptr || nogroup == nullptr)
                GTEST_SKIP() << "root bypasses the permission bits, and there is no setpriv or user nobody:nogroup";
            uid_ = nobody->pw_uid;
            gid_ = nogroup->gr_gid;
            if (run({}) != 2)
                GTEST_SKIP() << "the user 'nobody' cannot run " << WELKA_USER_FILE_WRITER;
        }
    }

    // The user's own folder, as he would have it.
    void giveAway(const QString& path) {
        if (setpriv_.isEmpty())
            return;
        ::lchown(QFile::encodeName(path).constData(), uid_, gid_);
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink()) {
            for (const QString& name : QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
                giveAway(path + "/" + name);
        }
    }

    int run(const QStringList& arguments, QString* output = nullptr) {
        if (setpriv_.isEmpty())
            return runWriter(QStringLiteral(WELKA_USER_FILE_WRITER), arguments, output);
        return runWriter(setpriv_,
                         QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                     QStringLiteral("--clear-groups"), QStringLiteral(WELKA_USER_FILE_WRITER)}
                             << arguments,
                         output);
    }

    QTemporaryDir dir_;
    QString setpriv_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

TEST_P(UserNamedFile, IsWrittenOrRefusedAndKept) {
    const auto& [target, writer] = GetParam();
    const QString path = target.make(dir_.path());
    const QString folder = QFileInfo(path).path();
    const QFileInfo before(path);
    const QString real = before.isSymLink() ? before.symLinkTarget() : path;
    const QStringList files = entries(folder);
    const QFile::Permissions permissions = QFileInfo(real).permissions();
    giveAway(dir_.path());
    if (folder != dir_.path()) {
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    }

    QStringList arguments{QString::fromLatin1(writer), path};
    if (target.sizeLimit > 0)
        arguments << QString::number(target.sizeLimit);
    QString output;
    const int exitCode = run(arguments, &output);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ASSERT_NE(exitCode, -1) << "the writer did not end";
    QString cause = QString::fromUtf8(target.cause).replace(QStringLiteral("%D"), dir_.path());
    // A print is drawn whole in memory first, and the size limit holds there
    // too: it stops the document before its file is reached.
    if (QByteArray(writer) == "print" && target.sizeLimit > 0)
        cause = QStringLiteral("Die Datei ist zu groß; die Datei bleibt unverändert");
    if (cause.isEmpty()) {
        EXPECT_EQ(exitCode, 0) << output.toStdString();
        const QByteArray written = contentOf(real);
        if (QByteArray(writer) == "print")
            EXPECT_TRUE(written.startsWith("%PDF-") && written.trimmed().endsWith("%%EOF")) << written.left(40).toStdString();
        else
            EXPECT_EQ(written, VehicleExchangeFile::Text(VehicleExchangeFile::Values{}));
    } else {
        EXPECT_EQ(exitCode, 1);
        const QString expected = QByteArray(writer) == "print"
                                     ? QStringLiteral("Der Ausdruck kann nicht in die Datei „%1“ geschrieben werden: %2")
                                     : QStringLiteral("Fehler beim Zugriff auf Pfad/Datei %1: %2");
        EXPECT_EQ(output, expected.arg(path, cause));
        // Kept whole, also where it was to be written in place.
        if (QFileInfo(real).isFile()) {
            EXPECT_EQ(contentOf(real), "old");
        }
    }
    // The link and the file's mode stay, and nothing is left beside them.
    EXPECT_EQ(QFileInfo(path).isSymLink(), before.isSymLink());
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), before.symLinkTarget());
    EXPECT_EQ(QFileInfo(real).permissions(), permissions);
    EXPECT_EQ(entries(folder), files);
}

INSTANTIATE_TEST_SUITE_P(Targets, UserNamedFile,
                         ::testing::Combine(::testing::ValuesIn(kTargets), ::testing::Values("print", "export")),
                         [](const ::testing::TestParamInfo<std::tuple<Target, const char*>>& param) {
                             return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param);
                         });

// In a folder the planners share, a member puts a link named like the file
// root is about to write, leading to a file of root's, or behind root's own
// link there: root's print or export is refused, naming the member's link
// and its owner, and nothing anywhere changes. The same link of root's own
// is written through.
class OthersLink : public ::testing::TestWithParam<const char*> {};

TEST_P(OthersLink, IsRefusedBeforeAnythingIsWritten) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "a link of another user needs root and the user nobody";
    const QByteArray writer = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shared = dir.filePath(QStringLiteral("plan"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("plan")));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString secret = dir.filePath(QStringLiteral("secret"));
    put(secret, "root only", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const auto link = [&](const char* name, const char* to, uid_t owner) {
        const QByteArray at = QFile::encodeName(shared + u'/' + QLatin1String(name));
        ASSERT_EQ(::symlink(to, at.constData()), 0);
        ASSERT_EQ(::lchown(at.constData(), owner, owner), 0);
    };
    link("ZM-4X2-01.wlk", "../secret", nobody->pw_uid);
    link("hop", "../secret", nobody->pw_uid);
    link("own.wlk", "hop", 0);
    const std::vector<FolderEntry> before = FolderSnapshot(dir.path());
    const std::vector<FolderEntry> beforeShared = FolderSnapshot(shared);
    const QString refused = writer == "print" ? QStringLiteral("Der Ausdruck kann nicht in die Datei „%1“ geschrieben werden: %2")
                                              : QStringLiteral("Fehler beim Zugriff auf Pfad/Datei %1: %2");
    const QString notFollowed = QStringLiteral("; das Programm folgt einer Verknüpfung nur, wenn sie dem Verwalter (root) "
                                               "oder dem Benutzer selbst gehört, und hat nichts geschrieben");

    for (const char* name : {"ZM-4X2-01.wlk", "own.wlk"}) {
        SCOPED_TRACE(name);
        const QString path = shared + u'/' + QLatin1String(name);
        QString output;
        EXPECT_EQ(runWriter(QStringLiteral(WELKA_USER_FILE_WRITER), {QString::fromLatin1(writer), path}, &output), 1);
        const QString cause = QByteArray(name) == "own.wlk"
                                  ? QStringLiteral("Die Verknüpfung führt über die symbolische Verknüpfung „%1/hop“ des "
                                                   "Benutzers nobody")
                                        .arg(shared)
                                  : QStringLiteral("Das ist eine symbolische Verknüpfung des Benutzers nobody");
        EXPECT_EQ(output, refused.arg(path, cause + notFollowed));
        EXPECT_EQ(contentOf(secret), "root only");
        EXPECT_EQ(FolderSnapshot(dir.path()), before);
        EXPECT_EQ(FolderSnapshot(shared), beforeShared);
    }

    ASSERT_EQ(::lchown(QFile::encodeName(shared + QStringLiteral("/hop")).constData(), 0, 0), 0);
    EXPECT_EQ(runWriter(QStringLiteral(WELKA_USER_FILE_WRITER), {QString::fromLatin1(writer), shared + QStringLiteral("/own.wlk")}),
              0);
    EXPECT_NE(contentOf(secret), "root only");
}

INSTANTIATE_TEST_SUITE_P(Writers, OthersLink, ::testing::Values("print", "export"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

}  // namespace
