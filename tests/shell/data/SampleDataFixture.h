#pragma once

// What the sample-data tool's tests share: the tool and the steps it prints
// run as printed, throwaway accounts, and a fixture that acts as them.

#include "ShellDataFixture.h"

#include "AclList.h"
#include "HangBound.h"
#include "InstallationWay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The data folder as --group judges it before its change.
inline InstallationWay::JudgedFolder judgedAt(const QString& folder) {
    const InstallationWay::DataFolderName resolved = InstallationWay::ResolveDataFolder(folder);
    return InstallationWay::JudgeDataFolder(resolved.path, resolved.opened);
}

inline mode_t modeOf(const QString& path) {
    struct stat s {};
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? s.st_mode & 07777 : 0;
}

inline int runTool(const QStringList& arguments, QString* errors = nullptr) {
    QProcess tool;
    tool.start(QStringLiteral(SAMPLEDATA_TOOL), arguments);
    if (!tool.waitForFinished(kHangBoundMs) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    if (errors)
        *errors = QString::fromLocal8Bit(tool.readAllStandardError());
    return tool.exitCode();
}

inline void giveToNobody(const QString& path) {
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, static_cast<gid_t>(-1)), 0) << path.toStdString();
}

inline bool writeFile(const QString& file, const QByteArray& content, mode_t mode = 0644) {
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.flush() &&
           ::chmod(QFile::encodeName(file).constData(), mode) == 0;
}

// Accounts made for one test with the system's own tools, removed again
// when it ends. Needs root.
class ThrowawayAccounts {
public:
    ThrowawayAccounts() = default;
    ThrowawayAccounts(const ThrowawayAccounts&) = delete;
    ThrowawayAccounts& operator=(const ThrowawayAccounts&) = delete;
    ~ThrowawayAccounts() {
        for (auto user = users_.rbegin(); user != users_.rend(); ++user)
            run(QStringLiteral("userdel"), {*user});
        for (auto group = groups_.rbegin(); group != groups_.rend(); ++group)
            run(QStringLiteral("groupdel"), {*group});
    }
    // A user with a group of the same name as his primary group.
    bool addUser(const QString& name) {
        if (!run(QStringLiteral("groupadd"), {name}))
            return false;
        groups_ << name;
        if (!run(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-g"), name,
                                             QStringLiteral("-d"), QStringLiteral("/"), QStringLiteral("-s"),
                                             QStringLiteral("/usr/sbin/nologin"), name}))
            return false;
        users_ << name;
        return true;
    }
    bool addGroup(const QString& name) {
        if (!run(QStringLiteral("groupadd"), {name}))
            return false;
        groups_ << name;
        return true;
    }
    // usermod with these options for `user`.
    static bool change(const QString& user, const QStringList& options) {
        return run(QStringLiteral("usermod"), options + QStringList{user});
    }
    static uid_t uid(const QString& user) {
        const struct passwd* entry = ::getpwnam(user.toLocal8Bit().constData());
        return entry ? entry->pw_uid : static_cast<uid_t>(-1);
    }
    static gid_t gid(const QString& group) {
        const struct group* entry = ::getgrnam(group.toLocal8Bit().constData());
        return entry ? entry->gr_gid : static_cast<gid_t>(-1);
    }

private:
    static bool run(const QString& tool, const QStringList& arguments) {
        QProcess process;
        process.start(tool, arguments);
        return process.waitForFinished(kHangBoundMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    QStringList users_, groups_;
};

// The steps a message prints, each on a line of its own, run one line at a
// time with /bin/sh as printed; the first that fails ends them. -1 when there
// is none.
inline int runPrintedStep(const QString& message, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    int result = -1;
    for (const QString& line : message.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("  ")))
            continue;
        QProcess shell;
        shell.setProcessEnvironment(env);
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line.trimmed()});
        result = shell.waitForFinished(kHangBoundMs) && shell.exitStatus() == QProcess::NormalExit ? shell.exitCode()
                                                                                                    : -1;
        if (result != 0)
            return result;
    }
    return result;
}

// Gives the user `user` all rights on `path` by an entry of its access
// control list, or of a folder's default list, as setfacl -m u:<user>:rwx
// (-d) would: the entries in the kernel's order, after the list's version.
inline int addAclEntry(const QString& path, const char* attribute, uid_t user) {
    return SetAclList(path, attribute, {{0x01, 7}, {0x02, 7, user}, {0x04, 5}, {0x10, 7}, {0x20, 5}});
}

// A test that makes throwaway accounts and acts as them with setpriv;
// skipped, saying why, where this run cannot.
class ActsAsOthers : public ShellData {
protected:
    void SetUp() override {
        ShellData::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "throwaway accounts and acting as them need root";
        setpriv_ = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv_.isEmpty())
            GTEST_SKIP() << "setpriv (util-linux) is not installed";
        // The other accounts run the programs from the test's own folder,
        // wherever the build lies; that folder must be theirs to pass.
        for (QString folder = QFileInfo(work_.path()).path();; folder = QFileInfo(folder).path()) {
            struct stat s {};
            if (::stat(QFile::encodeName(folder).constData(), &s) != 0 || !(s.st_mode & S_IXOTH))
                GTEST_SKIP() << "other accounts may not pass " << folder.toStdString()
                             << ", above the test's folder: set TMPDIR to a folder they may pass";
            if (folder == QStringLiteral("/"))
                break;
        }
        ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
        const QString bin = work_.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        ASSERT_EQ(::chmod(QFile::encodeName(bin).constData(), 0755), 0);
        tool_ = copyProgram(QStringLiteral(SAMPLEDATA_TOOL), bin);
        user_ = copyProgram(QStringLiteral(WELKA_SHARED_FOLDER_USER), bin);
        ASSERT_FALSE(tool_.isEmpty() || user_.isEmpty());
    }

    struct Ran {
        int code = -1;
        QString output;  // standard output and errors
    };
    // `command` as root, or as `user` with the groups he logs in with.
    Ran run(const QStringList& command, const QString& user = {}) const {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList line = command;
        if (!user.isEmpty())
            line = QStringList{setpriv_, "--reuid=" + user, "--regid=" + user, QStringLiteral("--init-groups")} + command;
        process.start(line.takeFirst(), line);
        if (!process.waitForFinished(kHangBoundMs) || process.exitStatus() != QProcess::NormalExit)
            return {};
        return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
    }

    // `path` (a link itself, not what it leads to) given to `user`.
    void give(const QString& path, const QString& user, const QString& group = {}) const {
        const gid_t gid = group.isEmpty() ? static_cast<gid_t>(-1) : ThrowawayAccounts::gid(group);
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), ThrowawayAccounts::uid(user), gid), 0)
            << path.toStdString();
    }

    QString setpriv_;
    QString tool_, user_;   // the sample-data tool and a second user of a shared folder, as copied
};

}  // namespace
