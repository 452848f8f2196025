#include "ShellDataFixture.h"

#include "FolderSnapshot.h"
#include "HangBound.h"
#include "SampleData.h"

#include "platform/mdraw/Drawing.h"
#include "runtime/Text.h"
#include "runtime/WholeFile.h"
#include "shell/data/DataFiles.h"
#include "shell/data/LoadTempFiles.h"
#include "shell/data/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileMode {
    mode_t mode;
    gid_t group;
};

// `text` as one word for the shell, as the program quotes it.
QString shellWord(QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("'\\''")) + u'\''; }

FileMode modeOf(const QString& path) {
    struct stat s {};
    if (::stat(path.toLocal8Bit().constData(), &s) != 0)
        return {0, static_cast<gid_t>(-1)};
    return {s.st_mode & 07777, s.st_gid};
}

// A shared data folder written by root and by the user "nobody" in turn:
// every file one of them makes must stay writable for the other, as the
// database is. Needs root to act as the second user.
class SharedFolder : public ShellData {
protected:
    void SetUp() override {
        ShellData::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "acting as a second user needs root";
        setpriv_ = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv_.isEmpty())
            GTEST_SKIP() << "setpriv (util-linux) is not installed";
        const group* nogroup = ::getgrnam("nogroup");
        if (nogroup == nullptr)
            GTEST_SKIP() << "no group 'nogroup' for the user 'nobody'";
        group_ = nogroup->gr_gid;

        data_ = work_.path();
        ASSERT_EQ(::chown(data_.toLocal8Bit().constData(), 0, group_), 0);
        ASSERT_EQ(::chmod(data_.toLocal8Bit().constData(), 0770), 0);
        ASSERT_TRUE(QDir(data_).mkdir(QString::fromLatin1(DataFiles::kDrawingsFolderName)));
        const QString drawings = DataFiles::DrawingsFolder(data_);
        ASSERT_EQ(::chown(drawings.toLocal8Bit().constData(), 0, group_), 0);
        ASSERT_EQ(::chmod(drawings.toLocal8Bit().constData(), 0770), 0);
        WelkaSchema::CreateDatabaseFile(database(), kConnect)->Close();
        QFile::remove(database() + QStringLiteral(".lock"));
        ASSERT_EQ(::chown(database().toLocal8Bit().constData(), 0, group_), 0);
        ASSERT_EQ(::chmod(database().toLocal8Bit().constData(), 0660), 0);
        // Nobody runs copies of the helper and of the tool beside it, where
        // the program looks for the tool first: she may not pass the build's
        // folder where the checkout lies in /root or in a mktemp -d folder.
        ASSERT_TRUE(programs_.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(programs_.path()).constData(), 0755), 0);
        helper_ = copyProgram(QStringLiteral(WELKA_SHARED_FOLDER_USER), programs_.path());
        tool_ = copyProgram(QStringLiteral(SAMPLEDATA_TOOL), programs_.path());
        ASSERT_FALSE(helper_.isEmpty() || tool_.isEmpty());
        oldMask_ = ::umask(022);   // the first user's umask lets nobody else write
        if (!secondUserCanRun())
            GTEST_SKIP() << "the user 'nobody' cannot run the copies in " << programs_.path().toStdString()
                         << " (a folder above it is closed to other users: set TMPDIR to a folder they may pass)";
    }
    void TearDown() override {
        if (oldMask_ != static_cast<mode_t>(-1))
            ::umask(oldMask_);
        ShellData::TearDown();
    }

    QString helper() const { return helper_; }
    QString database() const { return DataFiles::DatabaseFile(data_); }
    // As the database's opening records it.
    dao::FileShare share() const { return {0660, group_}; }
    QString lockFile() const { return database() + QStringLiteral(".lock"); }

    // Runs the helper as nobody:nogroup; returns its exit code, its output in `output`.
    int runAsSecondUser(QString* output = nullptr, std::optional<QStringList> arguments = {}) {
        return asSecondUser(helper(), arguments.value_or(QStringList{data_}), output);
    }
    int asSecondUser(const QString& program, const QStringList& arguments, QString* output = nullptr) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WELKA_TEST_PASSWORD"), kPassword);
        process.setProcessEnvironment(env);
        process.start(setpriv_, QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                            QStringLiteral("--clear-groups"), program}
                                    << arguments);
        if (!process.waitForFinished(kHangBoundMs))
            return -1;
        if (output)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // Whether a user in no group of the installation may open `path` for
    // reading, as a shared lock on it would need.
    bool outsiderOpens(const QString& path) {
        QProcess process;
        process.start(setpriv_, {QStringLiteral("--reuid=4243"), QStringLiteral("--regid=4243"),
                                 QStringLiteral("--clear-groups"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                 QStringLiteral(": <\"$1\""), QStringLiteral("sh"), path});
        return process.waitForFinished(kHangBoundMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    // What the second user's program gives root instead of a command: the
    // tool beside it, with --group for the folder.
    QString judgingAdvice() const {
        return shellWord(tool_) + QStringLiteral(" --group 'nogroup' ") + shellWord(data_);
    }
    // Without arguments the helper ends with 2. Started by a shell of hers,
    // not by setpriv: setpriv still holds root's rights as it starts a
    // program, and so reaches one in a folder closed to her.
    bool secondUserCanRun() {
        return asSecondUser(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QStringLiteral("test -x \"$2\" && { \"$1\"; test $? -eq 2; }"),
                             QStringLiteral("sh"), helper_, tool_}) == 0;
    }

    QString setpriv_;
    gid_t group_ = 0;
    QString data_;
    QTemporaryDir programs_;
    QString helper_, tool_;   // the copies she runs
    mode_t oldMask_ = static_cast<mode_t>(-1);
};

TEST_F(SharedFolder, FilesMadeByOneUserStayWritableForTheOthers) {
    // The first user opens the database (making the lock file) and saves a drawing.
    dao::Workspace workspace(QString(), QStringLiteral("admin"));
    auto db = workspace.OpenDatabase(database(), false, false, kConnect);
    EXPECT_EQ(modeOf(lockFile()).mode, 0660u);
    EXPECT_EQ(modeOf(lockFile()).group, group_);

    const QString drawing = DataFiles::LoadDrawingFile(data_, 1);
    ASSERT_FALSE(rt::WriteWholeFile(QFile::encodeName(drawing).toStdString(), "first user", rt::Links::Refuse,
                                    DataFiles::ShareLikeDatabase(db->Share())));
    EXPECT_EQ(modeOf(drawing).mode, 0660u);

    // The second user works beside the first.
    QString output;
    EXPECT_EQ(runAsSecondUser(&output), 0) << output.toStdString();
    EXPECT_EQ(modeOf(drawing).mode, 0660u);
    EXPECT_EQ(modeOf(drawing).group, group_);
    db->Close();
}

TEST_F(SharedFolder, ALockFileTheUserMayNotWriteIsNamed) {
    QFile lock(lockFile());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));   // left behind 0644 by an older version
    lock.close();
    ASSERT_EQ(::chmod(lockFile().toLocal8Bit().constData(), 0644), 0);

    QString output;
    EXPECT_EQ(runAsSecondUser(&output), 1);
    EXPECT_TRUE(output.contains("Sperrdatei '" + lockFile() + "' darf nicht beschrieben werden (Zugriff verweigert)"))
        << output.toStdString();
    // How to put it right, without deleting it: the group may write the
    // folder, so a member could put a link in place of the lock file, and
    // root is given no chgrp there but the tool that judges the folder.
    EXPECT_FALSE(output.contains(QStringLiteral("chgrp"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("in den Ordner '%1' darf außer seinem Besitzer die Gruppe nogroup "
                                               "schreiben und an die Stelle von '%2' etwas anderes legen")
                                    .arg(data_, lockFile())))
        << output.toStdString();
    EXPECT_TRUE(output.contains(judgingAdvice())) << output.toStdString();
    // A copy with no tool beside it, nor in the folders above it the program
    // looks in, tells root in words where to start the tool.
    const QString alone = programs_.filePath(QStringLiteral("alone/a/b/c"));
    ASSERT_TRUE(QDir().mkpath(alone));
    const QString lone = copyProgram(helper_, alone);
    ASSERT_FALSE(lone.isEmpty());
    EXPECT_EQ(asSecondUser(lone, {data_}, &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("liegt nicht neben dem Programm")) &&
                output.contains(QStringLiteral("mit --group für diesen Ordner")))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("chgrp"))) << output.toStdString();

    // Opening it changes nothing, not even for its owner: only a lock file
    // the program has just made is given the database's group and mode.
    dao::Workspace workspace(QString(), QStringLiteral("admin"));
    workspace.OpenDatabase(database(), false, false, kConnect)->Close();
    EXPECT_EQ(modeOf(lockFile()).mode, 0644u);
    // The fix the message gives puts it right.
    ASSERT_EQ(::chown(lockFile().toLocal8Bit().constData(), static_cast<uid_t>(-1), group_), 0);
    ASSERT_EQ(::chmod(lockFile().toLocal8Bit().constData(), 0660), 0);
    EXPECT_EQ(runAsSecondUser(&output), 0) << output.toStdString();
}

// A database the user may not write is named with its owner, group and
// mode, and the step the message gives, run as printed, lets him in again.
TEST_F(SharedFolder, ADatabaseTheUserMayNotWriteIsNamedWithTheStepThatMendsIt) {
    // In a folder whose name the shell must quote.
    const QString odd = data_ + QStringLiteral("/da ta O'Hara");
    for (const QString& folder : {odd, DataFiles::DrawingsFolder(odd)}) {
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, group_), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    }
    ASSERT_TRUE(QFile::rename(database(), DataFiles::DatabaseFile(odd)));
    data_ = odd;
    const struct {
        const char* name;
        gid_t group;
        mode_t mode;
        QString rights, chmod;  // chmod empty: no step, he is outside the folder's group
        gid_t folderGroup = 0;  // 0: the installation's group, and 02770
        bool secondName = false;
        bool closed = false;    // the folder only root may write, where root is shown the step
    } cases[] = {
        {"the group may only read it", group_, 0640, "(Besitzer root, Gruppe nogroup, Rechte 640)", " && chmod 660 "},
        {"it bears another group", 0, 0664, "(Besitzer root, Gruppe root, Rechte 664)", " && chmod 664 "},
        {"... in a folder only root may write", 0, 0664, "(Besitzer root, Gruppe root, Rechte 664)", " && chmod 664 ",
         0, false, true},
        // Only a group he is in helps him: a chgrp that changes nothing is no step.
        {"a folder of a group he is not in", 0, 0664, "(Besitzer root, Gruppe root, Rechte 664)", {}, 1},
        // A copy made with hard links: a chgrp here would re-group the other
        // folder's file, so the second name is told instead.
        {"a second name in another folder", 0, 0664, {}, {}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const gid_t folderGroup = c.folderGroup == 0 ? group_ : 0;
        ASSERT_EQ(::chown(QFile::encodeName(data_).constData(), 0, folderGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), c.closed ? 02750 : c.folderGroup == 0 ? 02770 : 0775), 0);
        // The folder above, too, is closed where root is shown the step.
        ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), c.closed ? 0750 : 0770), 0);
        if (c.closed) {   // the lock file made before, as the folder is closed
            QFile lock(lockFile());
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            lock.close();
            ASSERT_EQ(::chown(QFile::encodeName(lockFile()).constData(), 0, group_), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(lockFile()).constData(), 0660), 0);
        }
        ASSERT_EQ(::chown(QFile::encodeName(database()).constData(), 0, c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(database()).constData(), c.mode), 0);
        QString output;
        if (c.secondName) {
            const QString other = odd + QStringLiteral(" copy");
            ASSERT_TRUE(QDir().mkdir(other));
            const QString name = DataFiles::DatabaseFile(other);
            ASSERT_EQ(::link(QFile::encodeName(database()).constData(), QFile::encodeName(name).constData()), 0);
            EXPECT_EQ(runAsSecondUser(&output), 1);
            EXPECT_TRUE(output.contains(QStringLiteral("hat 2 Namen"))) << output.toStdString();
            EXPECT_FALSE(output.contains(QStringLiteral("chgrp"))) << output.toStdString();
            ASSERT_EQ(::unlink(QFile::encodeName(name).constData()), 0);
            continue;
        }
        EXPECT_EQ(runAsSecondUser(&output), 1);
        EXPECT_TRUE(output.startsWith("Die Datenbankdatei '" + database() + "' kann nicht geöffnet werden: sie " +
                                      c.rights + " darf von diesem Benutzer nicht beschrieben werden."))
            << output.toStdString();
        ASSERT_TRUE(output.endsWith(QStringLiteral(" [3051]"))) << output.toStdString();
        if (c.chmod.isEmpty()) {
            EXPECT_TRUE(output.contains(QStringLiteral(" Ein Verwalter gibt dem Benutzer nobody das Recht dazu")))
                << output.toStdString();
            EXPECT_FALSE(output.contains(QStringLiteral("chgrp"))) << output.toStdString();
            continue;
        }
        if (!c.closed) {
            // A member could put a link in place of the file: no chgrp for
            // root, but the tool that judges the folder; mended by hand.
            EXPECT_FALSE(output.contains(QStringLiteral("chgrp"))) << output.toStdString();
            EXPECT_TRUE(output.contains(judgingAdvice())) << output.toStdString();
            ASSERT_EQ(::chown(QFile::encodeName(database()).constData(), 0, group_), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(database()).constData(), 0660), 0);
            EXPECT_EQ(runAsSecondUser(&output), 0) << output.toStdString();
            continue;
        }
        const QString step = output.section(QStringLiteral(" mit: "), -1).chopped(7);
        EXPECT_TRUE(step.startsWith(QStringLiteral("chgrp nogroup ")) && step.contains(c.chmod))
            << output.toStdString();
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), step});
        ASSERT_TRUE(shell.waitForFinished(kHangBoundMs));
        ASSERT_EQ(shell.exitCode(), 0);
        // He works once the group may write the folder again.
        ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), 02770), 0);
        EXPECT_EQ(runAsSecondUser(&output), 0) << output.toStdString();
    }
}

// A settings file the user may not read gets a chgrp/chmod for root only
// where root alone holds its way: in the user's own folder she could put a
// link in its place before root runs it, and where a folder on the way is
// closed the file's rights cannot help.
TEST_F(SharedFolder, UnreadableSettingsGetAStepOnlyWhereItCanHelpAndReachNothingElse) {
    QTemporaryDir ways;   // root's, open to pass, which nobody else may write
    ASSERT_TRUE(ways.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(ways.path()).constData(), 0755), 0);
    const QString own = ways.filePath(QStringLiteral("nobody's etc"));
    const QString closed = ways.filePath(QStringLiteral("closed etc"));
    struct passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    for (const QString& folder : {own, closed}) {
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/welka2000")));
        QFile conf(folder + QStringLiteral("/welka2000/machine.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.close();
        ASSERT_EQ(::chmod(QFile::encodeName(conf.fileName()).constData(), 0600), 0);
    }
    ASSERT_EQ(::chown(QFile::encodeName(own).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chown(QFile::encodeName(own + QStringLiteral("/welka2000")).constData(), nobody->pw_uid,
                      nobody->pw_gid),
              0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed + QStringLiteral("/welka2000")).constData(), 0700), 0);
    const struct {
        const char* name;
        QString settings, says;
    } cases[] = {
        {"in the user's own folder", own,
         "Einen Befehl dafür nennt das Programm nicht, denn es kann nicht für jeden Namen darin einstehen"},
        {"behind a folder closed to the user", closed,
         "Der Benutzer nobody darf den Ordner '" + closed + "/welka2000' auf dem Weg dorthin nicht betreten"},
    };
    const QByteArray before = qgetenv("XDG_CONFIG_DIRS");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("XDG_CONFIG_DIRS", c.settings.toLocal8Bit());
        QString output;
        EXPECT_EQ(runAsSecondUser(&output, QStringList{data_, QStringLiteral("--installed")}), 1);
        EXPECT_TRUE(output.contains(c.says)) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("chgrp"))) << output.toStdString();
        // The tool that shares the file is named too, in words: its
        // settings' folder is the user's.
        if (c.settings == own) {
            EXPECT_TRUE(output.contains(QStringLiteral("Den Aufruf des Werkzeugs")) &&
                        output.contains(QStringLiteral("mit --group für diesen Ordner")) &&
                        !output.contains(QStringLiteral("XDG_CONFIG_DIRS=")))
                << output.toStdString();
        }
    }
    qputenv("XDG_CONFIG_DIRS", before);
}

// A settings file the second user may not read is named with the tool's
// command that gives it, with the data folder, to his group; run as
// printed, also where its path holds a blank and an apostrophe, it lets him
// read the password and work.
TEST_F(SharedFolder, UnreadableSettingsAreNamedWithTheStepThatSharesThem) {
    ASSERT_EQ(::chmod(QFile::encodeName(system_.path()).constData(), 0755), 0);
    const QString etc = system_.path() + QStringLiteral("/O'Hara e tc");
    ASSERT_TRUE(QDir().mkdir(etc));
    setenv("XDG_CONFIG_DIRS", QFile::encodeName(etc).constData(), 1);
    setMachine(mdMain::kDatabasePassword, kPassword);
    setMachine(mdMain::kNetPath, data_);
    const QString file = settings::MachineSettingsFile();
    ASSERT_TRUE(file.startsWith(etc)) << file.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(file).path()).constData(), 0755), 0);
    {   // Vehicles for him to change.
        dao::Workspace workspace(QString(), QStringLiteral("admin"));
        auto db = workspace.OpenDatabase(database(), false, false, kConnect);
        SampleData::AddVehicles(*db);
        db->Close();
    }
    // His group, but closed to it.
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 0, group_), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);

    QString output;
    // Reached as the program reaches it, the data folder is the one NetPath
    // names in the file it cannot read: no folder is named, least of all the
    // program's own.
    EXPECT_EQ(runAsSecondUser(&output, QStringList{QStringLiteral("-"), QStringLiteral("--installed")}), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("Den Datenordner nennt die Einstellung NetPath in eben dieser Datei")))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("--group '"))) << output.toStdString();
    EXPECT_EQ(runAsSecondUser(&output, QStringList{data_, QStringLiteral("--installed")}), 1);
    ASSERT_TRUE(output.startsWith("Die Einstellungsdatei '" + file + "' kann nicht gelesen werden"))
        << output.toStdString();
    ASSERT_TRUE(output.endsWith(QStringLiteral(" [75]"))) << output.toStdString();
    const auto quoted = [](const QString& text) { return QString::fromStdString(rt::ShellQuoted(text.toStdString())); };
    const QString step = output.section(QStringLiteral("einsteht: "), -1).chopped(5);
    EXPECT_EQ(step, QStringLiteral("XDG_CONFIG_DIRS=%1 %2 --group 'nogroup' %3")
                        .arg(quoted(etc), quoted(tool_), quoted(data_)));
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), step});
    ASSERT_TRUE(shell.waitForFinished(kHangBoundMs));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    EXPECT_EQ(modeOf(file).mode, 0640u);
    EXPECT_EQ(runAsSecondUser(&output, QStringList{data_, QStringLiteral("--installed")}), 0) << output.toStdString();
}

// A settings file reached through root's link, that the second user may not
// read, is named with the file the link leads to and no step: a chgrp or
// chmod through the link would give whatever it leads to (another team's
// settings, say) to his group.
TEST_F(SharedFolder, UnreadableSettingsThroughALinkNameItsTargetAndGiveNoStep) {
    ASSERT_EQ(::chmod(QFile::encodeName(system_.path()).constData(), 0755), 0);
    const QString theirs = system_.path() + QStringLiteral("/theirs");
    const QString etc = system_.path() + QStringLiteral("/etc");
    ASSERT_TRUE(QDir().mkpath(theirs + QStringLiteral("/welka2000")));
    ASSERT_TRUE(QDir().mkpath(etc + QStringLiteral("/welka2000")));
    setenv("XDG_CONFIG_DIRS", QFile::encodeName(theirs).constData(), 1);
    setMachine(mdMain::kDatabasePassword, kPassword);
    const QString target = settings::MachineSettingsFile();
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    const QString file = etc + QStringLiteral("/welka2000/machine.conf");
    ASSERT_TRUE(QFile::link(target, file));
    setenv("XDG_CONFIG_DIRS", QFile::encodeName(etc).constData(), 1);
    ASSERT_EQ(settings::MachineSettingsFile(), file);

    QString output;
    EXPECT_EQ(runAsSecondUser(&output, QStringList{data_, QStringLiteral("--installed")}), 1);
    EXPECT_EQ(output.toStdString(),
              ("Die Einstellungsdatei '" + file + "' führt über die symbolische Verknüpfung '" + file +
               "' zur Datei '" + target +
               "', und diese kann nicht gelesen werden: Zugriff verweigert. Sie enthält das Datenbankkennwort. Ein "
               "Verwalter prüft, ob '" + target +
               "' die Einstellungen dieser Installation enthält: nur dann gibt er diese Datei selbst der Gruppe der "
               "Benutzer zu lesen; sonst entfernt er die Verknüpfung. [75]")
                  .toStdString());
    EXPECT_EQ(modeOf(target).mode, 0600u);
}

// chgrp takes a group's number where the system has no name for it.
TEST_F(SharedFolder, ALockFileHintGivesAGroupWithoutNameByItsNumber) {
    gid_t unnamed = 4242;
    while (::getgrgid(unnamed) != nullptr)
        ++unnamed;
    ASSERT_EQ(::chown(database().toLocal8Bit().constData(), 0, unnamed), 0);
    ASSERT_EQ(::chmod(database().toLocal8Bit().constData(), 0666), 0);
    QFile lock(lockFile());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    ASSERT_EQ(::chmod(lockFile().toLocal8Bit().constData(), 0644), 0);
    // Only root may write the folder: root is shown the step.
    ASSERT_EQ(::chmod(data_.toLocal8Bit().constData(), 0750), 0);

    QString output;
    EXPECT_EQ(runAsSecondUser(&output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("chgrp %1 '").arg(unnamed) + lockFile() + "' && chmod 666 '"))
        << output.toStdString();
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const rt::Error& error) {
        return error.description();
    }
    return "(no error)";
}

// A member of the group puts links where the program names its own files,
// and root starts the program: nothing outside the folder changes, nothing
// waits on a pipe, and the message names the file.
TEST_F(SharedFolder, LinksPlantedByAGroupMemberLeadNowhere) {
    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("secret"));
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("root only");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    const QString ln = QStandardPaths::findExecutable(QStringLiteral("ln"));
    const auto plantLink = [&](const QString& target, const QString& link) {
        QFile::remove(link);
        ASSERT_EQ(asSecondUser(ln, {QStringLiteral("-s"), target, link}), 0) << link.toStdString();
    };
    const std::string refused = "Die Datenbank '" + database().toStdString() +
                                "' kann nicht geöffnet werden: ihre Sperrdatei '" + lockFile().toStdString() + "' ist ";
    const auto openingRefused = [&] {
        return messageOf([&] {
            dao::Workspace workspace(QString(), QStringLiteral("admin"));
            workspace.OpenDatabase(database(), false, false, kConnect)->Close();
        });
    };

    plantLink(secret, lockFile());
    EXPECT_EQ(openingRefused().rfind(refused + "eine symbolische Verknüpfung. ", 0), 0u) << openingRefused();
    const QString made = outside.filePath(QStringLiteral("made"));
    plantLink(made, lockFile());
    EXPECT_EQ(openingRefused().rfind(refused + "eine symbolische Verknüpfung. ", 0), 0u) << openingRefused();
    EXPECT_FALSE(QFileInfo::exists(made));
    // A second name of the file; most systems let nobody make one to a file
    // he may not write, so root makes it here.
    QFile::remove(lockFile());
    ASSERT_EQ(::link(QFile::encodeName(secret).constData(), QFile::encodeName(lockFile()).constData()), 0);
    EXPECT_EQ(openingRefused().rfind(refused + "ein weiterer Name (harte Verknüpfung) einer Datei mit 2 Namen. ", 0), 0u)
        << openingRefused();
    EXPECT_EQ(modeOf(secret).mode, 0600u);
    EXPECT_EQ(modeOf(secret).group, 0u);
    EXPECT_EQ(contentOf(secret), "root only");
    QFile::remove(lockFile());

    // A drawing and its picture as links to a pipe in the folder.
    const QString drawing = DataFiles::LoadDrawingFile(data_, 1);
    const QString picture = DataFiles::LoadPictureFile(data_, 1);
    const QString pipe = DataFiles::DrawingsFolder(data_) + QStringLiteral("/pipe");
    ASSERT_EQ(asSecondUser(QStandardPaths::findExecutable(QStringLiteral("mkfifo")), {pipe}), 0);
    plantLink(pipe, drawing);
    plantLink(pipe, picture);
    mdraw::Drawing pictures;
    const std::string link = "Das ist keine gewöhnliche Datei, sondern eine symbolische Verknüpfung";
    EXPECT_EQ(messageOf([&] { pictures.SaveFile(drawing, mdraw::kFileWholeDrawing, DataFiles::ShareLikeDatabase(share())); }),
              "Die Zeichnungsdatei " + drawing.toStdString() + " kann nicht geschrieben werden: " + link);
    EXPECT_EQ(messageOf([&] { pictures.LoadFile(drawing, mdraw::kFileWholeDrawing); }),
              "Die Zeichnungsdatei " + drawing.toStdString() + " kann nicht gelesen werden: " + link);
    bool copied = true;
    LoadTempFiles::MakeCopy(picture, &copied);
    EXPECT_FALSE(copied);
    EXPECT_TRUE(QFileInfo(drawing).isSymLink());
    EXPECT_EQ(QFileInfo(pipe).size(), 0);
    LoadTempFiles::Reset();
}

// A member replaces Drawings by a link to an open folder of root's holding a
// root-only file and one that looks left over; root, and then another user,
// start (the clean-up) and save a drawing: nothing there changes, and each
// is told that an administrator must look into it.
TEST_F(SharedFolder, ADrawingsLinkOfAMemberLeadsNowhereForAnyoneElse) {
    QTemporaryDir outside;
    ASSERT_EQ(::chmod(QFile::encodeName(outside.path()).constData(), 0777), 0);
    const auto put = [&](const char* name, const QByteArray& content, mode_t mode) {
        QFile file(outside.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file.fileName()).constData(), mode), 0);
    };
    put("QD000001.QMV", "root only", 0600);
    put(".welka-saving-abc123", "looks left over", 0644);
    const auto look = [&] {
        QStringList seen;
        for (const QFileInfo& entry : QDir(outside.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                         QDir::NoDotAndDotDot, QDir::Name)) {
            struct stat s {};
            ::lstat(QFile::encodeName(entry.filePath()).constData(), &s);
            seen << QStringLiteral("%1 %2 %3:%4 %5 %6")
                        .arg(entry.fileName())
                        .arg(s.st_mode, 0, 8)
                        .arg(s.st_uid)
                        .arg(s.st_gid)
                        .arg(s.st_size)
                        .arg(QString::fromLatin1(contentOf(entry.filePath())));
        }
        return seen;
    };
    const QString drawings = DataFiles::DrawingsFolder(data_);
    ASSERT_TRUE(QDir(drawings).removeRecursively());
    ASSERT_EQ(asSecondUser(QStandardPaths::findExecutable(QStringLiteral("ln")), {QStringLiteral("-s"), outside.path(), drawings}),
              0);
    const QStringList before = look();
    const QString refusal = QStringLiteral("Der Ordner der Zeichnungen '%1' ist eine symbolische Verknüpfung des "
                                           "Benutzers nobody. Das Programm folgt ihr nicht")
                                .arg(drawings);

    EXPECT_TRUE(DataFiles::RemoveUnfinishedSaves(data_).startsWith(refusal));
    mdraw::Drawing picture;
    const QString drawing = DataFiles::LoadDrawingFile(data_, 1);
    EXPECT_EQ(messageOf([&] {
                  const auto handle = DataFiles::DrawingsHandle::Open(data_, share());
                  picture.SaveFile(drawing, mdraw::kFileWholeDrawing, DataFiles::ShareLikeDatabase(share()),
                                   handle.FolderFor(drawing, DataFiles::DrawingsHandle::Use::Write));
              }).rfind("Die Zeichnungsdatei " + drawing.toStdString() + " kann nicht geschrieben werden: " +
                           refusal.toStdString(),
                       0),
              0u);
    EXPECT_EQ(look(), before);

    // Another member, neither root nor the link's owner.
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WELKA_TEST_PASSWORD"), kPassword);
    other.setProcessEnvironment(env);
    other.start(setpriv_, {QStringLiteral("--reuid=4243"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                           helper(), data_, QStringLiteral("--drawings")});
    ASSERT_TRUE(other.waitForFinished(kHangBoundMs));
    const QString output = QString::fromLocal8Bit(other.readAllStandardOutput());
    EXPECT_EQ(other.exitCode(), 1) << output.toStdString();
    EXPECT_TRUE(output.startsWith(refusal)) << output.toStdString();
    EXPECT_TRUE(output.contains(" kann nicht geschrieben werden: " + refusal)) << output.toStdString();
    EXPECT_EQ(look(), before);
}

// A member who may not open Drawings, or may not make it where it is
// missing, is told with the folder's name and the real cause, by the
// clean-up at start-up as by a save.
TEST_F(SharedFolder, ADrawingsFolderAMemberCannotOpenOrMakeIsNamedWithItsCause) {
    const QString drawings = DataFiles::DrawingsFolder(data_);
    const QString saving =
        "Die Zeichnungsdatei " + DataFiles::LoadDrawingFile(data_, 1) + " kann nicht geschrieben werden: ";
    ASSERT_EQ(::chmod(QFile::encodeName(drawings).constData(), 0700), 0);
    QString output;
    EXPECT_EQ(runAsSecondUser(&output, QStringList{data_, QStringLiteral("--drawings")}), 1);
    const QString closed =
        QStringLiteral("Der Ordner der Zeichnungen '%1' kann nicht geöffnet werden: Zugriff verweigert.").arg(drawings);
    EXPECT_EQ(output, closed + "\n" + saving + closed + " [75]");

    ASSERT_TRUE(QDir(drawings).removeRecursively());
    ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), 0750), 0);
    EXPECT_EQ(runAsSecondUser(&output, QStringList{data_, QStringLiteral("--drawings")}), 1);
    EXPECT_EQ(output, saving +
                          QStringLiteral("Der Ordner der Zeichnungen '%1' fehlt und kann nicht angelegt werden: Zugriff "
                                         "verweigert. [75]")
                              .arg(drawings));
    EXPECT_FALSE(QFileInfo::exists(drawings));
}

// A first user makes the data folder for himself (umask 022, as
// tools/run.sh does), works in it, and then shares it with the one command
// the README gives; a second user then starts, changes a vehicle, saves over
// a drawing the first user made and makes a new load definition. A user
// outside the group can then open nothing there, and so can lock nobody out.
TEST_F(SharedFolder, ASecondUserWorksInAFolderSharedAsTheReadmeSays) {
    const QString folder = data_ + QStringLiteral("/welka");
    ASSERT_EQ(::chmod(system_.path().toLocal8Bit().constData(), 0755), 0);   // /etc/xdg is open to all
    // Only the data folder itself keeps the outsider out; the folder above
    // is one nobody but root may change.
    ASSERT_EQ(::chmod(data_.toLocal8Bit().constData(), 0755), 0);
    const QString open = data_ + QStringLiteral("/open");
    ASSERT_TRUE(QFile(open).open(QIODevice::WriteOnly));
    ASSERT_TRUE(outsiderOpens(open));
    const auto tool = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(SAMPLEDATA_TOOL), arguments);
        if (!process.waitForFinished(kHangBoundMs) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    };
    ASSERT_EQ(tool({QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), folder}), 0);
    {
        dao::Workspace workspace(QString(), QStringLiteral("admin"));
        workspace.OpenDatabase(DataFiles::DatabaseFile(folder), false, false, mdMain::DatabaseConnectString())
            ->Close();
    }
    const QString lock = DataFiles::DatabaseFile(folder) + QStringLiteral(".lock");
    const QString drawings = DataFiles::DrawingsFolder(folder);
    const QString drawing = DataFiles::LoadDrawingFile(folder, 1);
    ASSERT_EQ(modeOf(lock).mode, 0644u);
    ASSERT_EQ(modeOf(drawings).mode, 0755u);
    EXPECT_EQ(modeOf(folder).mode, 0700u);
    EXPECT_FALSE(outsiderOpens(lock));
    // As an older version made it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_TRUE(outsiderOpens(lock));
    ASSERT_EQ(modeOf(settings::MachineSettingsFile()).mode, 0600u);

    // Not yet shared: the second user is told which file he may not read.
    QString output;
    EXPECT_EQ(runAsSecondUser(&output, QStringList{folder, QStringLiteral("--installed")}), 1);
    EXPECT_TRUE(output.startsWith("Die Einstellungsdatei '" + settings::MachineSettingsFile() +
                                  "' kann nicht gelesen werden: Zugriff verweigert."))
        << output.toStdString();
    EXPECT_TRUE(output.endsWith("[75]")) << output.toStdString();
    // The tool's command names the file's group only where the user is in
    // it; else the group is left to root, in words.
    const QString settingsFile = settings::MachineSettingsFile();
    EXPECT_TRUE(output.contains(QStringLiteral("startet das Werkzeug welka_sampledata mit --group, dem Namen der Gruppe "
                                               "der Benutzer und dem Datenordner '%1'")
                                    .arg(folder)))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("GRUPPE")) || output.contains(QStringLiteral("chgrp")))
        << output.toStdString();
    ASSERT_EQ(::chown(settingsFile.toLocal8Bit().constData(), 0, group_), 0);
    EXPECT_EQ(runAsSecondUser(&output, QStringList{folder, QStringLiteral("--installed")}), 1);
    const QString printed = output.section(QStringLiteral("einsteht: "), -1).chopped(5);
    EXPECT_TRUE(printed.startsWith(QStringLiteral("XDG_CONFIG_DIRS=")) &&
                printed.endsWith(QStringLiteral(" --group 'nogroup' '%1'").arg(folder)))
        << output.toStdString();

    // Run as printed, it shares the folder and the settings.
    int exit = -1;
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), printed});
    if (shell.waitForFinished(kHangBoundMs) && shell.exitStatus() == QProcess::NormalExit)
        exit = shell.exitCode();
    ASSERT_EQ(exit, 0) << shell.readAllStandardError().toStdString();
    EXPECT_EQ(modeOf(folder).mode, 02770u);
    EXPECT_EQ(modeOf(drawings).mode, 02775u);
    for (const QString& path : {DataFiles::DatabaseFile(folder), lock, drawing, DataFiles::CabPictureFile(folder)}) {
        EXPECT_EQ(modeOf(path).mode, 0664u) << path.toStdString();
        EXPECT_EQ(modeOf(path).group, group_) << path.toStdString();
    }
    for (const QString& path : {lock, DataFiles::DatabaseFile(folder)})
        EXPECT_FALSE(outsiderOpens(path)) << path.toStdString();
    EXPECT_EQ(modeOf(settings::MachineSettingsFile()).mode, 0640u);
    EXPECT_EQ(modeOf(settings::MachineSettingsFile()).group, group_);

    ASSERT_EQ(runAsSecondUser(&output, QStringList{folder, QStringLiteral("--installed")}), 0) << output.toStdString();
    const int added = output.toInt();
    ASSERT_GT(added, 1);
    for (const QString& path : {drawing, DataFiles::LoadPictureFile(folder, 1), DataFiles::LoadDrawingFile(folder, added),
                                DataFiles::LoadPictureFile(folder, added)}) {
        EXPECT_EQ(modeOf(path).mode, 0664u) << path.toStdString();
        EXPECT_EQ(modeOf(path).group, group_) << path.toStdString();
    }

    // The first user sees the second user's work and can still write it all.
    dao::Workspace workspace(QString(), QStringLiteral("admin"));
    auto db = workspace.OpenDatabase(DataFiles::DatabaseFile(folder), false, false, mdMain::DatabaseConnectString());
    auto rows = db->OpenRecordset(QStringLiteral("LoadDrawings"));
    rows->FindFirst(dao::Criteria{{QStringLiteral("ld-number"), added}});
    EXPECT_FALSE(rows->NoMatch());
    rows->Close();
    db->Close();
    QFile file(DataFiles::LoadDrawingFile(folder, added));
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
}

// The database engine's journal planted by a member, as root and as the
// member start the program or change a vehicle group: nothing outside the
// folder is made, changed or given the group, and the message names the file.
TEST_F(SharedFolder, AJournalPlantedByAGroupMemberLeadsNowhere) {
    QTemporaryDir outside;
    ASSERT_EQ(::chmod(QFile::encodeName(outside.path()).constData(), 0777), 0);   // the member could make files there
    const QString secret = outside.filePath(QStringLiteral("secret"));
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("root only");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0640), 0);
    const QString made = outside.filePath(QStringLiteral("made"));
    const QString journal = database() + QStringLiteral("-journal");
    const QString ln = QStandardPaths::findExecutable(QStringLiteral("ln"));
    const QString mkfifo = QStandardPaths::findExecutable(QStringLiteral("mkfifo"));
    // Removing it is a change in the members' folder: no command for it,
    // but the tool's that judges the folder; root's own start names its
    // build's tool, the second user's the copy beside her program.
    const auto quoted = [](const QString& text) { return rt::ShellQuoted(text.toStdString()); };
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(data_).constData(), &folder), 0);
    const auto advice = [&](const QString& tool) {
        return ". Das Programm öffnet und ändert sie so nicht. Ein Verwalter prüft, wer sie dorthin gelegt hat, und "
               "löscht sie, wenn niemand mit der Datenbank arbeitet; das Programm legt sie dann neu an. Der Verwalter "
               "(root) lässt den Ordner von dem Werkzeug prüfen, das nur Schritte nennt, für die es einsteht: "
               "XDG_CONFIG_DIRS=" +
               quoted(QFileInfo(QFileInfo(settings::MachineSettingsFile()).path()).path()) + " " + quoted(tool) +
               " --group " + quoted(QString::fromLocal8Bit(::getgrgid(folder.st_gid)->gr_name)) + " " + quoted(data_);
    };
    const std::string rootsAdvice = advice(QStringLiteral(SAMPLEDATA_TOOL));
    const std::string hersAdvice = advice(tool_);
    const std::string atStart = "Die Datenbank '" + database().toStdString() +
                                "' kann nicht geöffnet werden: ihre Journaldatei '" + journal.toStdString() + "' ist ";
    const std::string atEdit = "Die Änderung wurde nicht gespeichert: die Journaldatei '" + journal.toStdString() +
                               "' der Datenbank '" + database().toStdString() + "' ist ";
    const std::string link = "eine symbolische Verknüpfung";
    const struct {
        const char* name;
        std::function<void()> plant;
        std::string what;
    } plants[] = {
        {"dangling link", [&] { asSecondUser(ln, {QStringLiteral("-s"), made, journal}); }, link},
        {"link to a root file", [&] { asSecondUser(ln, {QStringLiteral("-s"), secret, journal}); }, link},
        // Most systems let nobody make a second name of a file he may not
        // write, so root makes it here.
        {"hard link to a root file",
         [&] { ::link(QFile::encodeName(secret).constData(), QFile::encodeName(journal).constData()); },
         "ein weiterer Name (harte Verknüpfung) einer Datei mit 2 Namen"},
        {"fifo", [&] { asSecondUser(mkfifo, {journal}); }, "eine benannte Pipe (FIFO)"},
    };
    const auto rootStarts = [&] {
        return messageOf([&] {
            dao::Workspace workspace(QString(), QStringLiteral("admin"));
            workspace.OpenDatabase(database(), false, false, kConnect)->Close();
        });
    };
    for (const auto& planted : plants) {
        SCOPED_TRACE(planted.name);
        const std::vector<FolderEntry> before = FolderSnapshot(outside.path());
        planted.plant();
        ASSERT_TRUE(QFileInfo(journal).exists() || QFileInfo(journal).isSymLink());
        EXPECT_EQ(rootStarts(), atStart + planted.what + rootsAdvice);
        QString output;
        EXPECT_EQ(runAsSecondUser(&output), 1);
        EXPECT_EQ(output.toStdString(), atStart + planted.what + hersAdvice + " [3051]");
        EXPECT_EQ(FolderSnapshot(outside.path()), before);
        QFile::remove(journal);
    }

    // Planted again after the start, while the users change rows.
    const std::vector<FolderEntry> before = FolderSnapshot(outside.path());
    {
        dao::Workspace workspace(QString(), QStringLiteral("admin"));
        auto db = workspace.OpenDatabase(database(), false, false, kConnect);
        auto rows = db->OpenRecordset(QStringLiteral("VoertuigGroep"));
        rows->Edit();
        rows->Fields(QStringLiteral("vgr-naam")) = QStringLiteral("Von root");
        asSecondUser(ln, {QStringLiteral("-s"), made, journal});
        EXPECT_EQ(messageOf([&] { rows->Update(); }), atEdit + link + rootsAdvice);
        EXPECT_EQ(rows->EditMode(), dao::dbEditInProgress);
        QFile::remove(journal);
        rows->Update();
    }
    QString output;
    EXPECT_EQ(runAsSecondUser(&output, QStringList{data_, QStringLiteral("--plant-journal"), secret}), 1);
    EXPECT_EQ(output.toStdString(), atEdit + link + hersAdvice + " [3051]");
    EXPECT_EQ(FolderSnapshot(outside.path()), before);
    QFile::remove(journal);

    // No plant: both users start and change rows as before.
    EXPECT_EQ(rootStarts(), "(no error)");
    EXPECT_EQ(runAsSecondUser(&output), 0) << output.toStdString();
}

// A member's link in place of the database is refused to root; root's own
// link, or a data folder reached through a link, serves every user.
TEST_F(SharedFolder, OnlyAnAdministratorsLinkMayStandForTheDatabase) {
    QTemporaryDir outside;
    ASSERT_EQ(::chmod(QFile::encodeName(outside.path()).constData(), 0777), 0);
    const QString real = outside.filePath(QStringLiteral("real.MDB"));
    ASSERT_TRUE(QFile::copy(database(), real));
    ASSERT_EQ(::chown(QFile::encodeName(real).constData(), 0, group_), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0660), 0);
    ASSERT_TRUE(QFile::remove(database()));
    ASSERT_EQ(asSecondUser(QStandardPaths::findExecutable(QStringLiteral("ln")),
                           {QStringLiteral("-s"), real, database()}),
              0);
    const std::vector<FolderEntry> before = FolderSnapshot(outside.path());
    EXPECT_EQ(messageOf([&] {
                  dao::Workspace workspace(QString(), QStringLiteral("admin"));
                  workspace.OpenDatabase(database(), false, false, kConnect)->Close();
              }),
              "Die Datenbank '" + database().toStdString() +
                  "' kann nicht geöffnet werden: sie ist eine symbolische Verknüpfung. Das Programm öffnet sie so "
                  "nicht. Ein Verwalter prüft, wer sie dorthin gelegt hat, und legt die Datenbank wieder an ihren "
                  "Platz. Eine Verknüpfung wird dort nur angenommen, wenn sie dem Verwalter (root) oder dem Benutzer "
                  "selbst gehört.");
    EXPECT_EQ(FolderSnapshot(outside.path()), before);

    // The administrator's own link.
    ASSERT_TRUE(QFile::remove(database()));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(database()).constData()), 0);
    QString output;
    EXPECT_EQ(runAsSecondUser(&output), 0) << output.toStdString();
    // The data folder itself through a link.
    const QString via = outside.filePath(QStringLiteral("via"));
    ASSERT_EQ(::symlink(QFile::encodeName(data_).constData(), QFile::encodeName(via).constData()), 0);
    EXPECT_EQ(runAsSecondUser(&output, QStringList{via}), 0) << output.toStdString();
}

// A second name of a root file in the lock file's place is no lock file of
// ours with a wrong mode: no chmod would help.
TEST_F(SharedFolder, ASecondNameInPlaceOfTheLockFileIsToldAsPlanted) {
    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("secret"));
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    ASSERT_EQ(::link(QFile::encodeName(secret).constData(), QFile::encodeName(lockFile()).constData()), 0);
    QString output;
    EXPECT_EQ(runAsSecondUser(&output), 1);
    EXPECT_TRUE(output.startsWith("Die Datenbank '" + database() + "' kann nicht geöffnet werden: ihre Sperrdatei '" +
                                  lockFile() + "' ist ein weiterer Name (harte Verknüpfung) einer Datei mit 2 Namen."))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("chmod"))) << output.toStdString();
}

}  // namespace
