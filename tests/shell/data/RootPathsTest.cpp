#include "SampleDataFixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where a file syscall takes a path: its index, and the index of the folder
// descriptor it is relative to (-1: none, the name alone).
struct PathArgument {
    int dirfd;
    int path;
};

const std::map<std::string_view, std::vector<PathArgument>>& pathArguments() {
    static const std::map<std::string_view, std::vector<PathArgument>> table = [] {
        std::map<std::string_view, std::vector<PathArgument>> calls;
        for (const char* name : {"open", "creat", "stat", "lstat", "access", "readlink", "mkdir", "rmdir", "unlink",
                                 "chmod", "chown", "lchown", "truncate", "chdir", "chroot", "execve", "statfs", "utime",
                                 "utimes", "mknod", "getxattr", "lgetxattr", "setxattr", "lsetxattr", "removexattr",
                                 "lremovexattr", "listxattr", "llistxattr"})
            calls[name] = {{-1, 0}};
        for (const char* name : {"openat", "openat2", "newfstatat", "fstatat64", "statx", "faccessat", "faccessat2",
                                 "readlinkat", "mkdirat", "mknodat", "unlinkat", "fchmodat", "fchmodat2", "fchownat",
                                 "utimensat", "futimesat", "name_to_handle_at", "execveat", "open_tree"})
            calls[name] = {{0, 1}};
        for (const char* name : {"renameat", "renameat2", "linkat"})
            calls[name] = {{0, 1}, {2, 3}};
        calls["rename"] = calls["link"] = {{-1, 0}, {-1, 1}};
        calls["symlink"] = calls["inotify_add_watch"] = {{-1, 1}};   // a link's target is no lookup
        calls["symlinkat"] = {{1, 2}};
        return calls;
    }();
    return table;
}

// The arguments of a syscall as strace prints them, from just after its
// opening parenthesis up to the closing one (or to where an unfinished
// call breaks off), split at the commas between them.
QStringList splitArguments(QStringView text) {
    QStringList arguments;
    QString current;
    int depth = 0;
    bool inString = false, inDecoration = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            current += c;
            if (c == u'\\' && i + 1 < text.size())
                current += text[++i];
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (inDecoration) {   // -y's "5</path>", which strace escapes '>' in
            current += c;
            if (c == u'\\' && i + 1 < text.size())
                current += text[++i];
            else if (c == u'>')
                inDecoration = false;
            continue;
        }
        if (c == u'"') {
            inString = true;
        } else if (c == u'<' && !current.isEmpty() &&
                   (current.back().isDigit() || current.endsWith(QStringLiteral("AT_FDCWD")))) {
            inDecoration = true;
        } else if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (depth == 0)
                break;
            --depth;
        } else if (c == u',' && depth == 0) {
            arguments << current.trimmed();
            current.clear();
            continue;
        } else if (c == u' ' && text.mid(i).startsWith(QStringLiteral(" <unfinished ...>"))) {
            break;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        arguments << current.trimmed();
    return arguments;
}

// A quoted string argument as the kernel got it (a cut-off one as far as
// shown); nothing for anything else, as NULL.
std::optional<QByteArray> unquoted(const QString& argument) {
    if (!argument.startsWith(u'"'))
        return std::nullopt;
    const QByteArray text = argument.toUtf8();
    QByteArray value;
    for (qsizetype i = 1; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            value += text[i];
            continue;
        }
        const char e = text[++i];
        if (e == 'x' && i + 2 < text.size()) {
            value += static_cast<char>(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else if (e >= '0' && e <= '7') {
            qsizetype end = i;
            while (end < text.size() && end < i + 3 && text[end] >= '0' && text[end] <= '7')
                ++end;
            value += static_cast<char>(text.mid(i, end - i).toInt(nullptr, 8));
            i = end - 1;
        } else {
            value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
    }
    return value;
}

// The lines of an strace log (strace -f -y, its pid column first) in which
// root's process names a path inside the folder `root` to the kernel: an
// absolute one there, or a name with a '/' below a folder it holds, which the
// kernel walks name by name where someone could swap one; /proc/self/fd/<n>
// with more than one name after it is such a walk too. A process is left out
// from its setresuid or setuid on: it then asks as a member.
QStringList namedInside(const QString& log, const QString& root) {
    static const QRegularExpression call(QStringLiteral(R"(^(\d+)\s+([a-z0-9_]+)\()"));
    static const QRegularExpression fdWalk(QStringLiteral(R"(^/proc/(self|thread-self|\d+)/fd/\d+/[^/]+/.)"));
    const QByteArray inside = QFile::encodeName(root) + '/';
    std::set<QString> members;
    QStringList named;
    for (const QString& line : log.split(u'\n')) {
        const QRegularExpressionMatch match = call.match(line);
        if (!match.hasMatch() || members.count(match.captured(1)))
            continue;
        const QString name = match.captured(2);
        if (name == QStringLiteral("setresuid") || name == QStringLiteral("setuid")) {
            members.insert(match.captured(1));
            continue;
        }
        const auto found = pathArguments().find(name.toStdString());
        if (found == pathArguments().end())
            continue;
        const QStringList arguments = splitArguments(QStringView(line).mid(match.capturedEnd()));
        for (const PathArgument& at : found->second) {
            if (at.path >= arguments.size())
                continue;
            const std::optional<QByteArray> path = unquoted(arguments[at.path]);
            if (!path)
                continue;
            const bool held = at.dirfd >= 0 && at.dirfd < arguments.size() && !arguments[at.dirfd].isEmpty() &&
                              arguments[at.dirfd][0].isDigit();
            const bool counted =
                path->startsWith('/')
                    ? (*path + '/').startsWith(inside) || fdWalk.match(QString::fromUtf8(*path)).hasMatch()
                    : held && path->contains('/');
            if (counted) {
                named << line;
                break;
            }
        }
    }
    return named;
}

// The counting itself, on lines as strace prints them: a log counted as
// naming nothing inside must name nothing inside.
TEST(RootPathsLog, CountsOnlyPathsInsideOrBelowAHeldFolder) {
    const QString t = QStringLiteral("/tmp/welka-t.Ab3");
    const struct {
        const char* name;
        QString lines;
        int counted;
    } cases[] = {
        {"an absolute path inside", "7 openat(AT_FDCWD</w>, \"" + t + "/srv/welka/Drawings\", O_RDONLY) = 3\n", 1},
        {"the folder itself", "7 lstat(\"" + t + "\", {st_mode=S_IFDIR|0755, ...}) = 0\n", 1},
        {"a folder that only begins like it", "7 newfstatat(AT_FDCWD, \"" + t + "x/srv\", 0x7ffd, 0) = -1 ENOENT\n", 0},
        {"a working folder with a comma in it", "7 openat(AT_FDCWD</w, x>, \"" + t + "/srv\", O_RDONLY) = 3\n", 1},
        {"paths elsewhere",
         "7 openat(AT_FDCWD, \"/etc/passwd\", O_RDONLY|O_CLOEXEC) = 3</etc/passwd>\n"
         "7 execve(\"/tmp/x/bin/welka_sampledata\", [\"welka_sampledata\", \"" +
             t + "/srv/welka\"], 0x7ffd /* 9 vars */) = 0\n",
         0},
        {"a name below a held folder",
         "7 openat(5<" + t + "/srv/welka>, \"Drawings/QD000001.QMV\", O_RDONLY) = 6\n", 1},
        {"one name in a held folder", "7 openat(5<" + t + "/srv>, \"welka\", O_PATH|O_NOFOLLOW|O_CLOEXEC) = 6\n", 0},
        {"the folder held itself",
         "7 newfstatat(5<" + t + "/srv>, \"\", {st_mode=S_IFDIR|0755, ...}, AT_EMPTY_PATH) = 0\n", 0},
        {"a name with a '/' below the working folder", "7 openat(AT_FDCWD, \"srv/welka\", O_RDONLY) = 3\n", 0},
        {"a rename's second pair", "7 renameat2(5</a, b>, \"welka\", 6</b>, \"x/welka\", RENAME_NOREPLACE) = 0\n", 1},
        {"one name after a descriptor's own path", "7 openat(AT_FDCWD, \"/proc/self/fd/5/welka.db\", O_RDWR) = 7\n", 0},
        {"two names after a descriptor's own path", "7 openat(AT_FDCWD, \"/proc/self/fd/5/Drawings/x\", O_RDWR) = 7\n",
         1},
        {"an access list asked by name",
         "7 lgetxattr(\"" + t + "/srv/welka\", \"system.posix_acl_access\", 0x7ffd, 132) = -1 ENODATA\n", 1},
        {"a path in what a file's content is", "7 write(1, \"Shared data folder: " + t + "/srv/welka\\n\", 40) = 40\n",
         0},
        {"an unfinished call", "7 statx(AT_FDCWD, \"" + t + "/srv\" <unfinished ...>\n8 <... statx resumed>) = 0\n", 1},
        {"a path cut off by strace", "7 openat(AT_FDCWD, \"" + t + "/sr\"..., O_RDONLY) = 3\n", 1},
        {"a path with escapes", "7 access(\"" + t + "/h\\303\\244user/x\\\"y\", F_OK) = 0\n", 1},
        {"a member's child from setresuid on",
         "8 setgroups(1, [1001]) = 0\n8 setresuid(1001, 1001, 1001) = 0\n8 faccessat(AT_FDCWD, \"" + t +
             "/srv/welka\", X_OK) = 0\n7 faccessat(AT_FDCWD, \"" + t + "/srv/welka\", X_OK) = 0\n",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(namedInside(c.lines, t).size(), c.counted) << c.lines.toStdString();
    }
}

// Root's run of the tool, on the layouts an installation's administrator
// meets, makes its walks from "/" one name at a time through the folders
// it holds; past those it names nothing inside the share to the kernel by
// a path, which a member could swap a folder of while the kernel walks it.
// Counted under strace, each layout in a folder of its own with a throwaway
// group and two members; the first has a home there where the layout needs
// one. The children that read rights back as a member are left out.
class RootPaths : public ActsAsOthers {
protected:
    void SetUp() override {
        ActsAsOthers::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        strace_ = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace_.isEmpty())
            GTEST_SKIP() << "strace is not installed (bash tools/install-deps.sh)";
        // A container may forbid ptrace even to root.
        if (const Ran probe = run({strace_, QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                                   QStringLiteral("/dev/null"), QStringLiteral("true")});
            probe.code != 0)
            GTEST_SKIP() << "strace may not trace here (is ptrace allowed?): " << probe.output.toStdString();
        const QString suffix = QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
        group_ = QStringLiteral("welka") + suffix;
        anna_ = QStringLiteral("welkaa") + suffix;
        ben_ = QStringLiteral("welkab") + suffix;
        ASSERT_TRUE(accounts_.addGroup(group_) && accounts_.addUser(anna_) && accounts_.addUser(ben_));
        for (const QString& member : {anna_, ben_})
            ASSERT_TRUE(ThrowawayAccounts::change(member, {QStringLiteral("-aG"), group_}));
    }

    Ran tool(const QString& settings, const QStringList& arguments, const QString& user = {}) const {
        return run(QStringList{QStringLiteral("/usr/bin/env"), "XDG_CONFIG_DIRS=" + settings, tool_} + arguments, user);
    }
    // The tool as root under strace, every file and descriptor call and
    // each change of identity in `log`.
    Ran traced(const QString& settings, const QStringList& arguments, const QString& log) const {
        return run(QStringList{QStringLiteral("/usr/bin/env"), "XDG_CONFIG_DIRS=" + settings, strace_,
                               QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"), QStringLiteral("-s"),
                               QStringLiteral("4096"),
                               QStringLiteral("-e"),
                               QStringLiteral("trace=%file,%desc,setresuid,setuid,setgid,setresgid,setgroups"),
                               QStringLiteral("-o"), log, tool_} +
                   arguments);
    }

    ThrowawayAccounts accounts_;
    QString strace_;
    QString group_, anna_, ben_;
};

TEST_F(RootPaths, RootNamesNothingInsideTheShareByPathAfterItsWalks) {
    enum class Before {
        Nothing,
        Shared,      // the usual set-up, run by root
        AnnasLink,   // her ~/welka leads to a folder of hers in srv, filled by her
        AnnasOwn,    // her own folder in her home, her settings beside it
    };
    const struct {
        const char* name;
        Before before;
        QString settings;        // XDG_CONFIG_DIRS, below the layout's folder
        QStringList arguments;   // "%T": the layout's folder, "%G": the group
        std::set<int> ends;      // the exit statuses that let the count mean something; empty: any,
                                 // a refusal too, as long as it names nothing by path
    } layouts[] = {
        {"the usual set-up", Before::Nothing, QStringLiteral("/srv/welka-etc"),
         {"--create-password", "--set-netpath", "--group", "%G", "%T/srv/welka"}, {0}},
        {"--group again", Before::Shared, QStringLiteral("/srv/welka-etc"), {"--group", "%G", "%T/srv/welka"}, {0}},
        {"--check-start", Before::Shared, QStringLiteral("/srv/welka-etc"),
         {"--check-start", "%T/srv/welka-etc", "%T/srv/welka"}, {0, 3}},
        {"a member's link in her home", Before::AnnasLink, QStringLiteral("/home/anna/welka-etc"),
         {"--group", "%G", "%T/home/anna/welka"}, {}},
        {"a member's own folder with her settings beside it", Before::AnnasOwn,
         QStringLiteral("/home/anna/sample-data-etc"), {"--group", "%G", "%T/home/anna/sample-data"}, {}},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString t = folder.path();
        const auto expand = [&](QStringList words) {
            for (QString& word : words)
                word = word == QStringLiteral("%G") ? group_ : word.replace(QStringLiteral("%T"), t);
            return words;
        };
        ASSERT_EQ(::chmod(QFile::encodeName(t).constData(), 0755), 0);
        ASSERT_TRUE(QDir().mkpath(t + QStringLiteral("/srv")));
        ASSERT_EQ(::chmod(QFile::encodeName(t + QStringLiteral("/srv")).constData(), 0755), 0);
        const QString home = t + QStringLiteral("/home/anna");
        if (layout.before == Before::AnnasLink || layout.before == Before::AnnasOwn) {
            ASSERT_TRUE(QDir().mkpath(home));
            ASSERT_EQ(::chmod(QFile::encodeName(t + QStringLiteral("/home")).constData(), 0755), 0);
            give(home, anna_);
            ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
            ASSERT_TRUE(ThrowawayAccounts::change(anna_, {QStringLiteral("-d"), home}));
        }
        switch (layout.before) {
        case Before::Nothing:
            break;
        case Before::Shared: {
            const Ran set = tool(t + QStringLiteral("/srv/welka-etc"),
                                 expand({"--create-password", "--set-netpath", "--group", "%G", "%T/srv/welka"}));
            ASSERT_EQ(set.code, 0) << set.output.toStdString();
            break;
        }
        case Before::AnnasLink: {
            const QString data = t + QStringLiteral("/srv/welka");
            ASSERT_TRUE(QDir().mkpath(data));
            give(data, anna_);
            ASSERT_TRUE(QFile::link(data, home + QStringLiteral("/welka")));
            give(home + QStringLiteral("/welka"), anna_);
            const Ran set = tool(home + QStringLiteral("/welka-etc"),
                                 {"--create-password", "--set-netpath", home + QStringLiteral("/welka")}, anna_);
            ASSERT_EQ(set.code, 0) << set.output.toStdString();
            break;
        }
        case Before::AnnasOwn: {
            const Ran set = tool(home + QStringLiteral("/sample-data-etc"),
                                 {"--create-password", "--set-netpath", home + QStringLiteral("/sample-data")}, anna_);
            ASSERT_EQ(set.code, 0) << set.output.toStdString();
            break;
        }
        }
        const QString log = work_.filePath(QStringLiteral("strace.log"));
        QFile::remove(log);
        const Ran ran = traced(t + layout.settings, expand(layout.arguments), log);
        if (!layout.ends.empty()) {
            ASSERT_TRUE(layout.ends.count(ran.code)) << "ended with " << ran.code << ":\n" << ran.output.toStdString();
        }
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << ran.output.toStdString();
        const QStringList named = namedInside(QString::fromUtf8(file.readAll()), t);
        EXPECT_EQ(named.size(), 0) << "the calls of root's process that name a path inside " << t.toStdString()
                                   << " (the first 40):\n"
                                   << named.mid(0, 40).join(u'\n').toStdString();
        ASSERT_TRUE(ThrowawayAccounts::change(anna_, {QStringLiteral("-d"), QStringLiteral("/")}));
    }
}

}  // namespace
