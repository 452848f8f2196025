// The kernel's judgement of what a member of the group may use: a child
// takes her identity and asks.

#include "InstallationWayInternal.h"
#include "Looks.h"
#include "platform/settings/Settings.h"

#include "platform/dao/Dao.h"
#include "shell/data/MachineSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Looks;

namespace InstallationWay::detail {

std::vector<Member> membersOf(gid_t group, const std::vector<Piece>& pieces) {
    std::vector<Member> members;
    std::vector<std::string> names;
    if (const struct group* entry = ::getgrgid(group))
        for (char** member = entry->gr_mem; *member != nullptr; ++member)
            names.emplace_back(*member);
    ::setpwent();
    while (const struct passwd* user = ::getpwent())
        if (user->pw_gid == group)
            names.emplace_back(user->pw_name);
    ::endpwent();
    // A user can be found both ways, and unique drops only neighbours, so the names are sorted
    // first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names) {
        const struct passwd* user = ::getpwnam(name.c_str());
        // A name listed in the group may have no account; it is skipped.
        if (user == nullptr)
            continue;
        Member member{QString::fromStdString(name), user->pw_uid, user->pw_gid, {}};
        int count = 64;
        member.groups.resize(static_cast<std::size_t>(count));
        // When the array is too small, getgrouplist fails and sets `count` to the number needed.
        // With 80 groups the first call fails, the array grows to 80 and the second call fills it.
        if (::getgrouplist(name.c_str(), user->pw_gid, member.groups.data(), &count) < 0) {
            member.groups.resize(static_cast<std::size_t>(count));
            ::getgrouplist(name.c_str(), user->pw_gid, member.groups.data(), &count);
        }
        member.groups.resize(static_cast<std::size_t>(count));
        members.push_back(std::move(member));
    }
    if (!members.empty())
        return members;
    // Nobody yet: a stand-in with the group alone, owning nothing on the way.
    uid_t standIn = 2000000000;
    const auto owns = [&pieces](uid_t user) {
        for (const Piece& piece : pieces)
            for (QString path = piece.path;; path = QFileInfo(path).path()) {
                struct stat s {};
                if (statAt(path, &s) == 0 && s.st_uid == user)
                    return true;
                if (path == QStringLiteral("/") || path.isEmpty())
                    break;
            }
        return false;
    };
    while (::getpwuid(standIn) != nullptr || owns(standIn))
        ++standIn;
    return {Member{QStringLiteral("(a member of the group %1)").arg(groupOf(group)), standIn, group, {group}}};
}

// Each batch of paths gets a forked child that becomes the member for good, so the caller keeps
// its own identity. The caller needs the right to change user and groups, otherwise the result is
// kJudgeFailed.
int firstRefused(const Member& member, const std::vector<Piece>& pieces, const QString* database) {
    std::vector<QByteArray> paths;
    for (const Piece& piece : pieces)
        paths.push_back(QFile::encodeName(piece.path));
    constexpr int kCannotBecome = 255;
    constexpr int kUnopened = 254;
    // The child answers through its exit status, so it asks at most this
    // many at a time; a folder with more files takes several children.
    constexpr std::size_t kMostPieces = 250;
    for (std::size_t from = 0; from < paths.size(); from += kMostPieces) {
        const std::size_t count = std::min(paths.size() - from, kMostPieces);
        const pid_t child = ::fork();
        if (child < 0)
            return kJudgeFailed;
        if (child == 0) {
            // The user is changed last, since giving up root first would take away the right to
            // set the groups. Setting real, effective and saved ids leaves no way back.
            if (::setgroups(member.groups.size(), member.groups.data()) != 0 ||
                ::setresgid(member.gid, member.gid, member.gid) != 0 ||
                ::setresuid(member.uid, member.uid, member.uid) != 0)
                ::_exit(kCannotBecome);
            // She reads her settings as her own program does, by their
            // name: not through what root's run holds open.
            settings::ReleaseMachineSettings();
            steps::ReleaseHeld();
            for (std::size_t i = 0; i < count; ++i)
                if (::faccessat(AT_FDCWD, paths[from + i].constData(), pieces[from + i].access, 0) != 0)
                    ::_exit(static_cast<int>(i) + 1);
            // Only the child with the last batch gets here, after every piece has passed, so a
            // refused path is reported ahead of a database that does not open. With no pieces
            // there is no child and the database is not tried.
            if (database && from + count == paths.size()) {
                try {
                    const QString password = mdMain::RegGetString(QString::fromLatin1(mdMain::kSettingsKey),
                                                                  QString::fromLatin1(mdMain::kDatabasePassword), {});
                    dao::Workspace workspace(QString(), QStringLiteral("admin"));
                    workspace.OpenDatabase(*database, false, true, QStringLiteral(";pwd=") + password)->Close();
                } catch (...) {
                    ::_exit(kUnopened);
                }
            }
            ::_exit(0);
        }
        constexpr int kWaitSteps = 1000;   // 10 s in all
        int status = 0;
        pid_t done = 0;
        // The limit holds for each child: 1000 waits of 10 ms. 600 pieces take three children and
        // so up to about 30 s.
        for (int step = 0; step < kWaitSteps && done == 0; ++step) {
            done = ::waitpid(child, &status, WNOHANG);
            if (done == 0)
                ::usleep(10000);
        }
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return kJudgeFailed;
        }
        // A child ended by a signal has given no answer, so it counts as a failed judgement and
        // not as a refusal.
        if (done != child || !WIFEXITED(status) || WEXITSTATUS(status) == kCannotBecome)
            return kJudgeFailed;
        if (WEXITSTATUS(status) == kUnopened)
            return kDatabaseUnopened;
        if (WEXITSTATUS(status) != 0)
            return static_cast<int>(from) + WEXITSTATUS(status) - 1;
    }
    return -1;
}

void addFolders(std::vector<Piece>& pieces, const QString& path) {
    QStringList folders;
    // The walk goes upwards and prepends, so "/srv/data" becomes "/", "/srv", "/srv/data", and the
    // first refusal found is the topmost.
    for (QString folder = QDir::cleanPath(path);; folder = QFileInfo(folder).path()) {
        folders.prepend(folder);
        if (folder == QStringLiteral("/") || folder.isEmpty())
            break;
    }
    // What is missing yet is made by the tool, open to pass.
    for (const QString& folder : folders) {
        struct stat s {};
        if (statAt(folder, true, &s) != 0)
            break;
        pieces.push_back({folder, X_OK});
    }
}

}  // namespace InstallationWay::detail
