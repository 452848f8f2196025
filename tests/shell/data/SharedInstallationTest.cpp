#include "SampleDataFixture.h"

#include "AclList.h"
#include "HangBound.h"
#include "InstallationWay.h"
#include "SampleData.h"
#include "SettingsMove.h"
#include "shell/data/DataFiles.h"
#include "shell/data/Schema.h"

#include "platform/dao/Dao.h"
#include "platform/dao/DaoErrors.h"
#include "runtime/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The layouts an installation's administrator meets, each tried with two
// members of its group and an outsider, throwaway accounts named for this
// run, in folders whose names hold a blank and an apostrophe. Either the
// tool refuses, changes nothing and prints steps that, run one line at a
// time with /bin/sh as printed (as often as it refuses again), lead to a
// share; or it refuses in words alone where no sound step exists; or it
// shares. Then each member opens the database the settings name, as the
// program does, and saves a change, and every try of the outsider fails.
// What the layout made beside the installation is unchanged throughout.
class SharedInstallation : public ActsAsOthers {
protected:
    void SetUp() override {
        ActsAsOthers::SetUp();
        if (IsSkipped())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty())
            GTEST_SKIP() << "setfacl (acl) is not installed";
        const QString suffix = QString::number(::getpid());
        first_ = QStringLiteral("wlksa") + suffix;
        second_ = QStringLiteral("wlksb") + suffix;
        outsider_ = QStringLiteral("wlksx") + suffix;
        admin_ = QStringLiteral("wlksr") + suffix;
        primary_ = QStringLiteral("wlksq") + suffix;
        group_ = QStringLiteral("wlksg") + suffix;
        team_ = QStringLiteral("wlkst") + suffix;
        passing_ = QStringLiteral("wlksp") + suffix;
        empty_ = QStringLiteral("wlkse") + suffix;
        ASSERT_TRUE(accounts_.addUser(first_) && accounts_.addUser(second_) && accounts_.addUser(outsider_) &&
                    accounts_.addUser(admin_) && accounts_.addUser(primary_) && accounts_.addGroup(group_) &&
                    accounts_.addGroup(team_) && accounts_.addGroup(passing_) && accounts_.addGroup(empty_));
        for (const QString& member : {first_, second_})
            ASSERT_TRUE(ThrowawayAccounts::change(member, {QStringLiteral("-aG"), group_ + "," + team_ + "," + passing_}));
        ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
    }

    Ran tool(const QString& settings, const QStringList& arguments, const QString& user = {}) const {
        return run(QStringList{QStringLiteral("/usr/bin/env"), "XDG_CONFIG_DIRS=" + settings, tool_} + arguments, user);
    }
    Ran shell(const QString& script, const QString& user = {}, const QStringList& arguments = {}) const {
        return run(QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), script, QStringLiteral("sh")} + arguments,
                   user);
    }
    // Every mode, owner and group below `folder`, links not followed.
    static QStringList state(const QString& folder) {
        QStringList entries;
        for (QDirIterator entry(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDirIterator::Subdirectories);
             entry.hasNext();) {
            const QString path = entry.next();
            struct stat s {};
            ::lstat(QFile::encodeName(path).constData(), &s);
            entries << QStringLiteral("%1 %2 %3 %4").arg(path).arg(s.st_mode, 0, 8).arg(s.st_uid).arg(s.st_gid);
        }
        entries.sort();
        return entries;
    }
    // Owner, group, mode, access control lists and content of each path
    // itself (a folder's entries by name), no link followed.
    static QStringList fingerprint(const QStringList& paths) {
        QStringList prints;
        for (const QString& path : paths) {
            const QByteArray name = QFile::encodeName(path);
            struct stat s {};
            if (::lstat(name.constData(), &s) != 0) {
                prints << path + QStringLiteral(" missing");
                continue;
            }
            QString print = QStringLiteral("%1 %2 %3 %4").arg(path).arg(s.st_mode, 0, 8).arg(s.st_uid).arg(s.st_gid);
            for (const char* list : {"system.posix_acl_access", "system.posix_acl_default"}) {
                char buffer[1024];
                const ssize_t size = ::lgetxattr(name.constData(), list, buffer, sizeof buffer);
                print += QStringLiteral(" ") + QString::fromLatin1(QByteArray(buffer, size > 0 ? int(size) : 0).toHex());
            }
            // The flags too (chattr), where the file system keeps them.
            if (S_ISREG(s.st_mode) || S_ISDIR(s.st_mode)) {
                const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
                int flags = 0;
                if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
                    print += QStringLiteral(" flags %1").arg(flags, 0, 16);
                if (fd >= 0)
                    ::close(fd);
            }
            QFile file(path);
            if (S_ISREG(s.st_mode) && file.open(QIODevice::ReadOnly))
                print += QStringLiteral(" ") + QString::fromLatin1(file.readAll().toHex());
            if (S_ISDIR(s.st_mode))
                print += QStringLiteral(" ") + QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                    QDir::NoDotAndDotDot)
                                                    .join(u'|');
            prints << print;
        }
        return prints;
    }
    // The members work where the settings send them; the outsider reaches nothing.
    void expectShared(const QString& settings, const QString& data, const QStringList& members) const {
        for (const QString& member : members) {
            const Ran works = run(QStringList{QStringLiteral("/usr/bin/env"), "XDG_CONFIG_DIRS=" + settings, user_,
                                              QStringLiteral("-"), QStringLiteral("--installed")},
                                  member);
            EXPECT_EQ(works.code, 0) << member.toStdString() << ": " << works.output.toStdString();
        }
        const QString database = DataFiles::DatabaseFile(data);
        const struct {
            const char* what;
            QString script;
        } tries[] = {
            {"read", QStringLiteral(": <\"$1/Welka2000.MDB\"")},
            {"list", QStringLiteral("ls \"$1\" >/dev/null")},
            {"lock", QStringLiteral("flock -s \"$1/Welka2000.MDB.lock\" true")},
            {"rename", QStringLiteral("mv \"$1/Welka2000.MDB\" \"$1/moved\"")},
            {"plant", QStringLiteral(": >\"$1/planted\"")},
            {"read the settings", QStringLiteral(": <\"$2/welka2000/machine.conf\"")},
        };
        for (const auto& attempt : tries)
            EXPECT_NE(shell(attempt.script, outsider_, {data, settings}).code, 0) << attempt.what;
        EXPECT_TRUE(QFileInfo::exists(database));
    }
    // The folders on the way to each path a step for root names (its
    // single-quoted words) that are not root's: root trusts nobody else
    // with a command's way, the data folder's owner included.
    static QStringList foldersNotRoots(const QString& step) {
        QStringList words;
        QString word;
        bool quoted = false, inWord = false;
        for (int at = 0; at < step.size(); ++at) {
            const QChar c = step[at];
            if (quoted) {
                if (c == u'\'')
                    quoted = false;
                else
                    word += c;
            } else if (c == u'\'') {
                quoted = inWord = true;
            } else if (c == u'\\' && at + 1 < step.size() && step[at + 1] == u'\'') {
                word += u'\'';
                ++at;
            } else {
                if (inWord)
                    words << word;
                word.clear();
                inWord = false;
            }
        }
        if (inWord)
            words << word;
        QStringList foreign;
        for (const QString& path : words) {
            if (!path.startsWith(u'/'))
                continue;
            for (QString folder = QFileInfo(path).path();; folder = QFileInfo(folder).path()) {
                struct stat s {};
                if (::lstat(QFile::encodeName(folder).constData(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid != 0)
                    foreign << folder;
                if (folder == QStringLiteral("/"))
                    break;
            }
        }
        return foreign;
    }
    // The tool as root with the open racer preloaded (OpenRace.cpp), set by `race`.
    Ran racedTool(const QString& settings, const QStringList& arguments, const QStringList& race) const {
        return run(QStringList{QStringLiteral("/usr/bin/env"), QStringLiteral("LD_PRELOAD=" WELKA_OPEN_RACE),
                               "XDG_CONFIG_DIRS=" + settings} +
                   race + QStringList{tool_} + arguments);
    }
    // `base` made again from its copy `pristine`, then racedTool with the
    // racer's log, which it returns with what the tool printed.
    struct Raced {
        Ran ran;
        QStringList logged;
    };
    Raced racedFrom(const QString& pristine, const QString& base, const QString& settings, const QStringList& arguments,
                    const QStringList& race) const {
        const QString log = work_.filePath(QStringLiteral("race log"));
        const Ran reset = shell(QStringLiteral("rm -rf \"$1\" \"$3\" && cp -a \"$2\" \"$1\""), {}, {base, pristine, log});
        EXPECT_EQ(reset.code, 0) << reset.output.toStdString();
        Raced raced{racedTool(settings, arguments, race + QStringList{"WELKA_RACE_LOG=" + log}), {}};
        QFile logged(log);
        if (logged.open(QIODevice::ReadOnly))
            raced.logged = QString::fromLocal8Bit(logged.readAll()).split(u'\n', Qt::SkipEmptyParts);
        return raced;
    }
    // The README's link example in `base`: the first member's closed home
    // holds her link to a data folder of hers beside it, and her settings,
    // both made by her first run.
    struct LinkExample {
        explicit LinkExample(const QString& base)
            : home(base + QStringLiteral("/home of a member")), link(home + QStringLiteral("/welka")),
              etc(home + QStringLiteral("/welka-etc")), data(base + QStringLiteral("/welka data")) {}
        QString home, link, etc, data;
    };
    void makeLinkExample(const LinkExample& example) const {
        ASSERT_TRUE(QDir().mkpath(example.home) && QDir().mkpath(example.data));
        give(example.home, first_);
        ASSERT_EQ(::chmod(QFile::encodeName(example.home).constData(), 0700), 0);
        ASSERT_TRUE(ThrowawayAccounts::change(first_, {QStringLiteral("-d"), example.home}));
        give(example.data, first_);
        ASSERT_EQ(::chmod(QFile::encodeName(example.data).constData(), 0700), 0);
        ASSERT_TRUE(QFile::link(example.data, example.link));
        give(example.link, first_);
        const Ran made = tool(example.etc, {QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), example.link},
                              first_);
        ASSERT_EQ(made.code, 0) << made.output.toStdString();
    }
    // `folder` and everything below it, links not followed.
    static QStringList below(const QString& folder) {
        QStringList paths{folder};
        for (QDirIterator entry(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDirIterator::Subdirectories);
             entry.hasNext();)
            paths << entry.next();
        paths.sort();
        return paths;
    }
    QString first_, second_, outsider_, admin_, primary_, group_, team_, passing_, empty_;
    ThrowawayAccounts accounts_;
};

TEST_F(SharedInstallation, EveryLayoutEndsInAShareOrAStepThatLeadsToOne) {
    const QString base = work_.filePath(QStringLiteral("o'hara share"));
    const QString data = base + QStringLiteral("/welka data");
    const QString etc = data + QStringLiteral("-etc");
    const QString home = base + QStringLiteral("/home of a member");
    const QString adminHome = base + QStringLiteral("/root's home");
    const QString sticky = base + QStringLiteral("/sticky tmp");
    const QString pub = base + QStringLiteral("/shared pub");
    const QString team = base + QStringLiteral("/team folder");
    const QString copy = base + QStringLiteral("/welka copy");
    const QString elsewhere = base + QStringLiteral("/kept elsewhere");
    const QString secret = base + QStringLiteral("/root secret");
    const QString own = base + QStringLiteral("/first's own");
    const QString above = base + QStringLiteral("/above");
    // Run as a line of its own, its second line would make this file.
    const QString injected = QDir::current().filePath(QStringLiteral("welka-injected"));
    const QString newline = data + QStringLiteral("/x\n  touch welka-injected #");
    const QStringList create{QStringLiteral("--create-password"), QStringLiteral("--set-netpath")};
    const auto group = [](const QString& name, const QString& folder) {
        return QStringList{QStringLiteral("--group"), name, folder};
    };
    const QStringList readme = create + group(QStringLiteral("G"), data);   // the README's set-up, as root
    // A layout's own shell step, with the base folder as $1 and the data
    // folder as $2; @G, @P and @X name this run's group, the group both
    // members pass by, and the outsider.
    const auto expand = [this](QString text) {
        return text.replace(QStringLiteral("@G"), group_).replace(QStringLiteral("@P"), passing_)
            .replace(QStringLiteral("@X"), outsider_).replace(QStringLiteral("@F"), first_);
    };
    const auto sh = [&, this](const QString& script, const QString& user = {}) {
        return [=, this] {
            const Ran ran = shell(expand(script), user, {base, data});
            ASSERT_EQ(ran.code, 0) << script.toStdString() << "\n" << ran.output.toStdString();
        };
    };
    const auto inHome = [&, this](const QString& user, const QString& folder, mode_t mode) {
        return [=, this] {
            ASSERT_TRUE(QDir().mkpath(folder));
            give(folder, user);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
            ASSERT_TRUE(ThrowawayAccounts::change(user, {QStringLiteral("-d"), folder}));
        };
    };
    const auto both = [](std::function<void()> a, std::function<void()> b) {
        return [=] {
            a();
            b();
        };
    };
    // A command of the tool (root's when `user` is empty), or an action
    // of the layout's own between them.
    struct Command {
        QString settings;
        QStringList arguments;
        QString user = {};
        bool refused = false;                // the one that refuses first
        std::function<void()> action = {};
    };
    struct Layout {
        const char* name;
        std::function<void()> make;
        std::vector<Command> commands;
        QString refusal;                     // a part of the first refusal; empty: none
        std::optional<Command> retry;        // after each round of steps; the refused command itself when none
        QString settings, data;              // where the members then work; empty: refused in words alone
        QStringList kept = {};               // made by the layout, named by no step: unchanged
        QString team = {};                   // the group, when not the installation's
        bool ownSrv = false;                 // /srv of its own
        bool needsChattr = false;
        QString endsInWords = {};            // after its steps, a refusal in words alone that says this
        std::function<void()> between = {};  // after root's steps, before the retry: what a member does herself
    };
    const Command secretMade{{}, {}, {}, false, sh("mkdir -m 700 \"$1/root secret\" && echo geheim >\"$1/root secret/secret.txt\" && "
                                                   "chmod 600 \"$1/root secret/secret.txt\"")};
    const QStringList secretKept{secret, secret + QStringLiteral("/secret.txt")};
    // Root keeps Drawings elsewhere, root's group's, behind root's link in
    // its place; `meanwhile` runs before the link is made.
    const auto drawingsElsewhere = [&](const QString& meanwhile) {
        return sh(QStringLiteral("mkdir -m 755 \"$1/kept elsewhere\" && mv \"$2/Drawings\" \"$1/kept elsewhere/\" && "
                                 "chgrp -R root \"$1/kept elsewhere/Drawings\" && chmod 755 \"$1/kept elsewhere/Drawings\" "
                                 "&& ") +
                  meanwhile + QStringLiteral("ln -s \"$1/kept elsewhere/Drawings\" \"$2/Drawings\""));
    };
    // Said where a command would pass a folder root alone does not hold.
    const QString unvouched = QStringLiteral("The tool prints no command for this where it cannot vouch for what the "
                                             "command would reach");
    const std::vector<Layout> layouts = {
        {"the README's set-up", {}, {{etc, readme}}, {}, {}, etc, data},
        // A member's links, in a data folder she may write: never given to root, never followed.
        {"a member's links to root's file and folder",
         {},
         {secretMade, {etc, readme},
          {{}, {}, {}, false,
           sh("ln -s \"$1/root secret/secret.txt\" \"$2/Notes.txt\" && ln -s \"$1/root secret\" \"$2/Ordner\" && "
              "ln -s \"$1/root secret/secret.txt\" \"$2/Drawings/QD000099.QMV\"",
              first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Removed " + data + "/Notes.txt: it was a link of the user " + first_ + " to " + secret + "/secret.txt.", {},
         etc, data, secretKept},
        {"Drawings replaced by a member's link to a root folder",
         {},
         {secretMade, {etc, readme},
          {{}, {}, {}, false, sh("mv \"$2/Drawings\" \"$2/Drawings.alt\" && ln -s \"$1/root secret\" \"$2/Drawings\"", first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Removed " + data + "/Drawings: it was a link of the user " + first_ + " to " + secret + ".", {}, etc, data,
         secretKept},
        {"a member's link whose name holds a newline",
         {},
         {secretMade, {etc, readme},
          {{}, {}, {}, false,
           [&] {
               ASSERT_TRUE(QFile::link(secret + QStringLiteral("/secret.txt"), newline));
               give(newline, first_);
           }},
          {etc, group(QStringLiteral("G"), data)}},
         "Removed " + data + "/x\\n  touch welka-injected #: it was a link of the user " + first_, {}, etc, data,
         secretKept + QStringList{injected}},
        // Another user's home on the way: said in words, his home untouched.
        {"root's data folder in a member's open home", inHome(first_, home, 0755),
         {{etc, readme.mid(0, 4) + QStringList{home + "/welka"}, {}, true}},
         "On the way to " + home + "/welka the folder " + home + " belongs to the user " + first_, {}, {}, {}, {home}},
        {"root's data folder in a member's closed home", inHome(first_, home, 0700),
         {{etc, readme.mid(0, 4) + QStringList{home + "/welka"}, {}, true}},
         "the folder " + home + " belongs to the user " + first_, {}, {}, {}, {home}},
        // Her own folder in her closed home: the tool moves nothing. Root
        // makes a folder in /srv for her at a free name, she moves her files
        // there and leaves her link, and --group shares that link in one run.
        {"a member's own data folder in her closed home, with /srv/welka and /srv/welka-etc taken",
         both(inHome(first_, home, 0700),
              sh("mkdir -m 755 /srv/welka /srv/welka-etc && echo other >/srv/welka/other && mkdir /srv/welka-etc/welka2000 && "
                 "echo '[x]' >/srv/welka-etc/welka2000/machine.conf && chmod 600 /srv/welka-etc/welka2000/machine.conf")),
         {{home + "/welka-etc", create + QStringList{home + "/welka"}, QStringLiteral("F")},
          {home + "/welka-etc", group(QStringLiteral("G"), home + "/welka"), {}, true}},
         "The tool moves no data folder and no settings itself. Nothing was changed. Root makes a folder in /srv for "
         "the user " + first_, {},
         QStringLiteral("/srv/welka-2-etc"), QStringLiteral("/srv/welka-2"),
         {QStringLiteral("/srv/welka"), QStringLiteral("/srv/welka/other"), QStringLiteral("/srv/welka-etc"),
          QStringLiteral("/srv/welka-etc/welka2000/machine.conf"), home + "/welka-etc/welka2000/machine.conf"},
         {}, true, false, {},
         sh("mv \"$1/home of a member/welka\"/* /srv/welka-2/ && rmdir \"$1/home of a member/welka\" && "
            "ln -s /srv/welka-2 \"$1/home of a member/welka\"", first_)},
        // A pipe in the data folder: refused in words before any change.
        {"a member's own data folder in her closed home, holding her pipe",
         inHome(first_, home, 0700),
         {{home + "/welka-etc", create + QStringList{home + "/welka"}, QStringLiteral("F")},
          {{}, {}, {}, false, sh("mkfifo \"$1/home of a member/welka/pipe\"", first_)},
          {home + "/welka-etc", group(QStringLiteral("G"), home + "/welka"), {}, true}},
         "The data folder holds " + home + "/welka/pipe, a pipe, socket or device",
         {}, {}, {}, {home + "/welka", home + "/welka/pipe"}},
        // The README's link example: her settings lie in her closed home,
        // her folder outside it. The tool puts root's copy of them beside the
        // folder itself, names the folder in NetPath, and shares it in one run.
        {"a member's link in her closed home to a folder an administrator made for her",
         both(inHome(first_, home, 0700),
              sh("mkdir -m 700 \"$2\" && chown @F \"$2\" && ln -s \"$2\" \"$1/home of a member/welka\" && "
                 "chown -h @F \"$1/home of a member/welka\"")),
         {{home + "/welka-etc", create + QStringList{home + "/welka"}, QStringLiteral("F")},
          {home + "/welka-etc", group(QStringLiteral("G"), home + "/welka")}},
         "Copied the settings " + home + "/welka-etc/welka2000/machine.conf to " + etc +
             "/welka2000/machine.conf, root's, beside the data folder: every member's program reads",
         {}, etc, data, {home + "/welka-etc/welka2000/machine.conf"}},
        // Another user's home, an administrator's too: root's link there is his to replace.
        {"root's link in an administrator's closed home",
         both(inHome(admin_, adminHome, 0700), sh("mkdir -m 700 \"$2\" && ln -s \"$2\" \"$1/root's home/welka\"")),
         {{adminHome + "/welka-etc", create + group(QStringLiteral("G"), adminHome + "/welka"), {}, true}},
         "the folder " + adminHome + " belongs to the user " + admin_ + ", who could replace what it holds", {}, {}, {},
         {adminHome, adminHome + "/welka"}},
        {"a folder above that only a group both members are in may pass", sh("mkdir -m 750 \"$1/above\" && chgrp @P \"$1/above\""),
         {{above + "/welka-etc", create + group(QStringLiteral("G"), above + "/d")}}, {}, {}, above + "/welka-etc",
         above + "/d"},
        // Judged as the kernel judges each: one who is a member by her
        // primary group alone may not pass it, nor may a group without members yet.
        {"... with a member by her primary group alone", sh("mkdir -m 750 \"$1/above\" && chgrp @P \"$1/above\""),
         {{{}, {}, {}, false, [&] { ASSERT_TRUE(ThrowawayAccounts::change(primary_, {QStringLiteral("-g"), group_})); }},
          {above + "/welka-etc", create + group(QStringLiteral("G"), above + "/d"), {}, true}},
         "The member " + primary_ + " cannot pass the folder " + above, {}, above + "/welka-etc", above + "/d"},
        {"... for a group without members yet", sh("mkdir -m 750 \"$1/above\" && chgrp @P \"$1/above\""),
         {{above + "/welka-etc", create + group(QStringLiteral("E"), above + "/d"), {}, true}},
         "The member (a member of the group " + empty_ + ") cannot pass the folder " + above, {}, above + "/welka-etc",
         above + "/d", {}, QStringLiteral("E")},
        {"a folder above that an ACL entry lets the group pass", sh("mkdir -m 750 \"$1/above\" && setfacl -m g:@G:x \"$1/above\""),
         {{above + "/welka-etc", create + group(QStringLiteral("G"), above + "/d")}}, {}, {}, above + "/welka-etc",
         above + "/d"},
        {"a folder above whose ACL shuts the group out", sh("mkdir -m 755 \"$1/above\" && setfacl -m g:@G:--- \"$1/above\""),
         {{above + "/welka-etc", create + group(QStringLiteral("G"), above + "/d"), {}, true}},
         "cannot pass the folder " + above, {}, above + "/welka-etc", above + "/d"},
        {"root's link in a folder the group may write",
         sh("mkdir -m 700 \"$2\" && mkdir -m 2775 \"$1/shared pub\" && chgrp @G \"$1/shared pub\" && "
            "ln -s \"$2\" \"$1/shared pub/welka\""),
         {{etc, create + QStringList{data}}, {etc, group(QStringLiteral("G"), pub + "/welka"), {}, true}},
         "others may write the folder " + pub, Command{etc, group(QStringLiteral("G"), data)}, etc, data},
        {"a parent everyone may write", sh("mkdir -m 777 \"$1/above\""),
         {{above + "/welka-etc", create + group(QStringLiteral("G"), above + "/d"), {}, true}},
         "others may write the folder " + above, {}, above + "/welka-etc", above + "/d"},
        {"a parent whose ACL lets the outsider write", sh("mkdir -m 755 \"$1/above\" && setfacl -m u:@X:rwx \"$1/above\""),
         {{above + "/welka-etc", create + group(QStringLiteral("G"), above + "/d"), {}, true}},
         above + ": user:" + outsider_ + ":rwx (the user " + outsider_ + " may put a file of its own in place of what the folder holds)",
         {}, above + "/welka-etc", above + "/d"},
        {"a parent with a default ACL, which a data folder made there would take",
         sh("mkdir -m 755 \"$1/above\" && setfacl -d -m u:@X:rwx \"$1/above\""),
         {{etc, create + group(QStringLiteral("G"), above + "/d")}}, {}, {}, etc, above + "/d"},
        {"settings the outsider made in a sticky folder before the first run",
         both(sh("mkdir -m 1777 \"$1/sticky tmp\""),
              sh("mkdir -p \"$1/sticky tmp/welka-etc/welka2000\" && echo '[General]' >\"$1/sticky tmp/welka-etc/welka2000/machine.conf\"",
                 outsider_)),
         {{sticky + "/welka-etc", readme, {}, true}}, "belongs to the user " + outsider_, {}, sticky + "/welka-etc", data},
        {"... met by the first run, as tools/run.sh makes it",
         both(sh("mkdir -m 1777 \"$1/sticky tmp\""),
              sh("mkdir -p \"$1/sticky tmp/welka-etc/welka2000\" && echo '[General]' >\"$1/sticky tmp/welka-etc/welka2000/machine.conf\"",
                 outsider_)),
         {{sticky + "/welka-etc", create + QStringList{data}, {}, true},
          {sticky + "/welka-etc", group(QStringLiteral("G"), data)}},
         "belongs to the user " + outsider_, {}, sticky + "/welka-etc", data},
        // A link to settings another user chose is removed, never followed or named.
        {"a settings link the outsider planted in a sticky folder before the first run",
         both(sh("mkdir -m 1777 \"$1/shared pub\" && mkdir -m 755 \"$1/his etc\" && chown @X \"$1/his etc\""),
              sh("mkdir \"$1/his etc/welka2000\" && echo '[x]' >\"$1/his etc/welka2000/machine.conf\" && "
                 "ln -s \"$1/his etc\" \"$1/shared pub/welka-etc\"",
                 outsider_)),
         {{pub + "/welka-etc", create + QStringList{pub + "/welka"}, {}, true},
          {pub + "/welka-etc", group(QStringLiteral("G"), pub + "/welka")}},
         "the link " + pub + "/welka-etc belongs to the user " + outsider_, {}, pub + "/welka-etc", pub + "/welka",
         {base + "/his etc", base + "/his etc/welka2000", base + "/his etc/welka2000/machine.conf"}},
        {"a settings link a member planted in a team folder",
         sh("mkdir -m 3775 \"$1/team folder\" && chgrp @G \"$1/team folder\""),
         {{{}, {}, {}, false,
           sh("mkdir \"$1/team folder/her etc\" && ln -s \"$1/team folder/her etc\" \"$1/team folder/welka-etc\"", first_)},
          {team + "/welka-etc", create + QStringList{team + "/welka"}, {}, true},
          {team + "/welka-etc", group(QStringLiteral("G"), team + "/welka")}},
         "the link " + team + "/welka-etc belongs to the user " + first_, {}, team + "/welka-etc", team + "/welka",
         {team + "/her etc"}},
        // Her link is hers to follow, not the other members' programs; the
        // command that would remove it passes her folder, so it is said in words.
        {"the data folder owner's link for her settings",
         sh("mkdir -m 755 \"$1/first's own\" && chown @F \"$1/first's own\""),
         {{{}, {}, {}, false, sh("mkdir \"$1/first's own/real-etc\" && ln -s real-etc \"$1/first's own/welka-etc\"", first_)},
          {own + "/welka-etc", create + QStringList{own + "/welka"}, QStringLiteral("F")},
          {own + "/welka-etc", group(QStringLiteral("G"), own + "/welka"), {}, true}},
         "the link " + own + "/welka-etc belongs to the user " + first_,
         Command{own + "/real-etc", group(QStringLiteral("G"), own + "/welka")}, own + "/real-etc", own + "/welka",
         {own + "/real-etc"}, {}, false, false, unvouched},
        {"NetPath set to the data folder owner's link, which the other members' programs do not follow",
         sh("mkdir -m 755 \"$1/first's own\" && chown @F \"$1/first's own\""),
         {{{}, {}, {}, false, sh("ln -s welka \"$1/first's own/link\"", first_)},
          {own + "/welka-etc", create + QStringList{own + "/welka"}, QStringLiteral("F")},
          {own + "/welka-etc", QStringList{QStringLiteral("--set-netpath")} + group(QStringLiteral("G"), own + "/link"),
           {}, true}},
         // Her settings are hers, and root's copy of them would lie in her folder: in words.
         "but root alone does not hold the way there: the folder " + own + " belongs to the user " + first_,
         Command{own + "/welka-etc", group(QStringLiteral("G"), own + "/welka")}, own + "/welka-etc", own + "/welka",
         {}, {}, false, false,
         "but root alone does not hold the way there: the folder " + own + " belongs to the user " + first_},
        {"an empty folder the outsider made in a sticky folder",
         both(sh("mkdir -m 1777 \"$1/sticky tmp\""), sh("mkdir -m 777 \"$1/sticky tmp/welka data\"", outsider_)),
         {{etc, create + group(QStringLiteral("G"), sticky + "/welka data"), {}, true}}, "fills no folder of another user",
         Command{etc, create + group(QStringLiteral("G"), sticky + "/welka data-root")}, etc, sticky + "/welka data-root",
         {sticky + "/welka data"}},
        // No folder of its own proposed inside another user's.
        {"an empty folder in the outsider's home", both(inHome(outsider_, home, 0755), sh("mkdir -m 777 \"$1/home of a member/evil\"", outsider_)),
         {{etc, create + group(QStringLiteral("G"), home + "/evil"), {}, true}},
         "fills no folder of another user, who could take it back. Make one of your own. The tool prints no command "
         "for this where it cannot vouch for what the command would reach: the folder " + home + " belongs to the user " +
             outsider_,
         {}, {}, {}, {home, home + "/evil"}},
        // Settings no member could start with.
        {"settings without NetPath", {},
         {{etc, readme}, {{}, {}, {}, false, sh("sed -i '/NetPath/d' \"$2-etc/welka2000/machine.conf\"")},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "names no data folder (NetPath)", {}, etc, data},
        {"settings without the database password", {},
         {{etc, readme}, {{}, {}, {}, false, sh("sed -i '/DatabasePassword/d' \"$2-etc/welka2000/machine.conf\"")},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "holds no valid database password (DatabasePassword, 8 digits), but " + data + " holds a database", {}, {}, {}},
        {"a settings folder named with a typo", {},
         {{etc, readme}, {data + "-ect", group(QStringLiteral("G"), data), {}, true}},
         "There is no settings file " + data + "-ect/welka2000/machine.conf", {}, {}, {}, {data + "-ect"}},
        // The list goes as setfacl -b takes it: the group keeps its own
        // entry's bits, not the mask's, and --group adds what it needs.
        {"an ACL on a drawing whose mask is wider than the group's own entry",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           sh("chmod 600 \"$2/Drawings/QD000001.QMV\" && setfacl -m u:@X:rwx,g::---,m::rwx \"$2/Drawings/QD000001.QMV\"")},
          {etc, group(QStringLiteral("G"), data)},
          {{}, {}, {}, false,
           [&] {
               const QByteArray file = QFile::encodeName(data + QStringLiteral("/Drawings/QD000001.QMV"));
               EXPECT_EQ(modeOf(QFile::decodeName(file)), 0660u);
               EXPECT_LT(::lgetxattr(file.constData(), "system.posix_acl_access", nullptr, 0), 0);
           }}},
         "Removed the access control list of " + data + "/Drawings/QD000001.QMV: it gave rights its mode does not show",
         {}, etc, data},
        // No flag is lifted by the tool: chattr follows a link put in a name's place.
        {"an immutable drawing and an append-only data folder",
         {},
         {{etc, readme},
          {{}, {}, {}, false, sh("chattr +i \"$2/Drawings/QD000001.QMV\" && chattr +a \"$2\"")},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "The tool lifts no such flag: root lifts it (chattr -i -a) only while nobody else may write the folder",
         {}, {}, {}, {data, data + "/Drawings/QD000001.QMV"}, {}, false, true},
        {"a copy made with cp -al for a second team",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           [&, this] {
               ASSERT_EQ(shell("cp -al \"$1\" \"$2\" && cp -a \"$3\" \"$2-etc\" && XDG_CONFIG_DIRS=\"$2-etc\" \"$4\" "
                               "--set-netpath \"$2\"",
                               {}, {data, copy, etc, tool_})
                             .code,
                         0);
           }},
          {copy + "-etc", group(QStringLiteral("T"), copy)}},
         "Gave " + copy + "/Welka2000.MDB a file of its own (a copy, owner, group and mode kept): it had 2 names", {},
         copy + "-etc", copy, {}, QStringLiteral("T")},
        // A member's own drawing hard-linked into his home: the copy keeps his
        // file his, and the share follows in the same run.
        {"a member's drawing hard-linked into his home",
         inHome(first_, home, 0755),
         {{etc, readme},
          {{}, {}, {}, false,
           sh("cp \"$2/Drawings/QD000001.QMV\" \"$2/Drawings/QD000100.QMV\" && "
              "ln \"$2/Drawings/QD000100.QMV\" \"$1/home of a member/QD000100.QMV\"",
              first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Gave " + data + "/Drawings/QD000100.QMV a file of its own (a copy, owner, group and mode kept): it had 2 "
         "names", {}, etc, data, {home + "/QD000100.QMV"}},
        // ... under a name with a newline, which no command line carries.
        {"a member's drawing hard-linked into his home under a name with a newline",
         inHome(first_, home, 0755),
         {{etc, readme},
          {{}, {}, {}, false,
           sh("cp \"$2/Drawings/QD000001.QMV\" \"$2/Drawings/QD000100\n.QMV\" && "
              "ln \"$2/Drawings/QD000100\n.QMV\" \"$1/home of a member/QD000100.QMV\"",
              first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Gave " + data + "/Drawings/QD000100\\n.QMV a file of its own", {}, etc, data, {home + "/QD000100.QMV"}},
        // A device named like a drawing: never given to the group.
        {"a device named like a drawing",
         {},
         {{etc, readme},
          {{}, {}, {}, false, sh("mknod -m 600 \"$2/Drawings/QD000050.QMV\" c 1 3")},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "The data folder holds " + data + "/Drawings/QD000050.QMV, a pipe, socket or device", {}, {}, {},
         {data + "/Drawings/QD000050.QMV"}},
        // A member's own Drawings in root's share: his to take back, so
        // refused in words, and the share goes on as it was.
        {"Drawings a member remade as his own",
         {},
         {{etc, readme},
          {{}, {}, {}, false, sh("mv \"$2/Drawings\" \"$2/Drawings.old\" && mkdir -m 2770 \"$2/Drawings\"", second_)},
          {etc, group(QStringLiteral("G"), data), {}, true},
          {{}, {}, {}, false, [&] { expectShared(etc, data, {first_, second_}); }}},
         data + "/Drawings belongs to the user " + second_ + ", not to root or the data folder's owner", {}, {}, {}},
        // The database's second name with a link planted where its copy goes.
        {"the database's second name and a member's link in place of its copy",
         {},
         {secretMade, {etc, readme},
          {{}, {}, {}, false,
           sh("ln \"$2/Welka2000.MDB\" \"$2/mine.MDB\" && ln -s \"$1/root secret/secret.txt\" "
              "\"$2/Welka2000.MDB.neu\"",
              first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Removed " + data + "/Welka2000.MDB.neu: it was a link of the user " + first_, {}, etc, data, secretKept},
        // Root's own file where a printed copy went: the tool's own copy takes a free name.
        {"the database's second name and a file of root's in place of its copy",
         {},
         {{etc, readme},
          {{}, {}, {}, false, sh("echo kept >\"$2/Welka2000.MDB.neu\"")},
          {{}, {}, {}, false, sh("ln \"$2/Welka2000.MDB\" \"$2/mine.MDB\"", first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Gave " + data + "/Welka2000.MDB a file of its own", {}, etc, data},
        // A member's folder in someone else's closed home is not the home
        // owner's own: nothing there is moved out, in words alone.
        {"a member's data folder in another user's closed home",
         both(inHome(admin_, adminHome, 0700), sh("chown root \"$1/root's home\"")),
         {{etc, create + QStringList{adminHome + "/welka"}},
          {{}, {}, {}, false, sh("chown -R @F \"$1/root's home/welka\"")},
          {etc, group(QStringLiteral("G"), adminHome + "/welka"), {}, true}},
         "changes nothing in another user's home", {}, {}, {},
         {adminHome, adminHome + "/welka"}},
        // A home filled as a data folder: never shared, whoever may pass it.
        {"a member's home filled with the sample data",
         both(inHome(first_, home, 0755),
              sh("mkdir -m 755 \"$1/first's own\" && chown @F \"$1/first's own\" && echo set >\"$1/home of a "
                 "member/.profile\" && chown @F \"$1/home of a member/.profile\"")),
         {{own + "/welka-etc", create + QStringList{home}, QStringLiteral("F")},
          {own + "/welka-etc", group(QStringLiteral("G"), home), {}, true}},
         "The data folder " + home + " is a home folder or holds one", {}, {}, {},
         {home, home + "/.profile"}},
        {"an administrator's link for Drawings",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           drawingsElsewhere({})},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "is root's link to " + elsewhere + "/Drawings. The tool shares only what lies in the data folder itself",
         {}, {}, {}, {elsewhere + "/Drawings", elsewhere + "/Drawings/QD000001.QMV"}},
        // What it leads to holds a member's file: not opened to the group on a guess.
        {"an administrator's link for Drawings to a folder that holds a member's file",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           drawingsElsewhere(QStringLiteral("chown @F \"$1/kept elsewhere/Drawings/QD000001.QMV\" && "))},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "The tool shares only what lies in the data folder itself", {}, {}, {},
         {elsewhere + "/Drawings", elsewhere + "/Drawings/QD000001.QMV"}},
        // Nor where others may write it: its entries may change before the command runs.
        {"an administrator's link for Drawings to a folder everyone may write",
         {},
         {{etc, readme},
          {{}, {}, {}, false, drawingsElsewhere(QStringLiteral("chmod 777 \"$1/kept elsewhere/Drawings\" && "))},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "The tool shares only what lies in the data folder itself", {}, {}, {}, {elsewhere + "/Drawings"}},
        // Nor where it holds a file of root's the program never made there.
        {"an administrator's link for Drawings to a folder that holds root's notes",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           drawingsElsewhere(QStringLiteral("echo geheim >\"$1/kept elsewhere/Drawings/notes.txt\" && "
                                             "chmod 600 \"$1/kept elsewhere/Drawings/notes.txt\" && "))},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "The tool shares only what lies in the data folder itself", {}, {}, {},
         {elsewhere + "/Drawings", elsewhere + "/Drawings/notes.txt"}},
        // An earlier set-up's settings inside the data folder, which the
        // group may write once shared: nobody's to take for the installation's.
        {"a member's etc planted in the shared data folder",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           sh("mkdir -p \"$2/etc/welka2000\" && echo '[x]' >\"$2/etc/welka2000/machine.conf\"", first_)},
          {etc, group(QStringLiteral("G"), data)}},
         data + "/etc (of the user " + first_ + ") is left where it is: the tool did not make it", {}, etc, data,
         {data + "/etc/welka2000/machine.conf"}},
        // Her own folder with her own settings beside it: root makes her a
        // folder in /srv, she moves her files there and leaves her link,
        // and --group shares that link with root's copy of her settings.
        {"an earlier set-up's etc in a member's own data folder",
         sh("mkdir -m 755 \"$1/first's own\" && chown @F \"$1/first's own\""),
         {{own + "/welka-etc", create + QStringList{own + "/welka"}, QStringLiteral("F")},
          {{}, {}, {}, false,
           sh("mkdir -p \"$1/first's own/welka/etc/welka2000\" && echo '[x]' >\"$1/first's own/welka/etc/welka2000/machine.conf\"",
              first_)},
          {own + "/welka-etc", group(QStringLiteral("G"), own + "/welka"), {}, true}},
         "The data folder " + own + "/welka and its settings " + own + "/welka-etc/welka2000/machine.conf are the user " + first_ + "'s own",
         {}, QStringLiteral("/srv/welka-etc"), QStringLiteral("/srv/welka"),
         {own + "/welka-etc/welka2000/machine.conf"}, {}, true, false, {},
         sh("mv \"$1/first's own/welka\"/* /srv/welka/ && rmdir \"$1/first's own/welka\" && "
            "ln -s /srv/welka \"$1/first's own/welka\"", first_)},
        // Another user's steering through names with several inodes' worth
        // of rights: root's file outside the share, which she may write
        // through a list entry, hard-linked by her into Drawings. The group
        // may not read it: refused in words, the file as it was.
        {"root's file with a list entry for a member, hard-linked by her into Drawings",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           sh("mkdir -m 755 \"$1/root notes\" && echo geheim >\"$1/root notes/list.txt\" && "
              "chmod 600 \"$1/root notes/list.txt\" && setfacl -m u:@F:rw \"$1/root notes/list.txt\"")},
          {{}, {}, {}, false, sh("ln \"$1/root notes/list.txt\" \"$2/Drawings/QD000077.QMV\"", first_)},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         data + "/Drawings/QD000077.QMV (owner root, group root, mode 0660, 2 names) has more than one name (hard "
         "links), and the group " + group_ + " may not read it",
         {}, {}, {}, {base + "/root notes/list.txt"}},
        // Root's own backup made with cp -al, a list on one of its files and
        // +i on another: the inodes the backup keeps never change.
        {"root's cp -al backup of the share, with a list on one file and chattr +i on another",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           sh("cp -al \"$2\" \"$1/backup\" && setfacl -m u:@X:r \"$1/backup/Drawings/QD000001.QMV\" && "
              "chattr +i \"$1/backup/QPTruck.QMV\"")},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "The tool lifts no such flag", {}, {}, {},
         {base + "/backup/Drawings/QD000001.QMV", base + "/backup/QPTruck.QMV", base + "/backup/Welka2000.MDB"}, {},
         false, true},
        // A member's link where the database engine's journal goes: removed
        // like every other link of hers, and the share ends in one run.
        {"a member's link at the database's journal",
         {},
         {secretMade, {etc, readme},
          {{}, {}, {}, false, sh("ln -s \"$1/root secret/secret.txt\" \"$2/Welka2000.MDB-journal\"", first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Removed " + data + "/Welka2000.MDB-journal: it was a link of the user " + first_, {}, etc, data, secretKept},
        // What a killed run left under the tool's own temporary name is named.
        {"a copy an interrupted run left in Drawings",
         {},
         {{etc, readme},
          {{}, {}, {}, false, sh("cp \"$2/Drawings/QD000001.QMV\" \"$2/Drawings/.welka-copy-4242-1\"")},
          {etc, group(QStringLiteral("G"), data)}},
         data + "/Drawings/.welka-copy-4242-1 is a copy an interrupted run of the tool left", {}, etc, data},
        {"a settings file an interrupted write left beside the settings",
         {},
         {{etc, readme},
          {{}, {}, {}, false, sh("cp -p \"$2-etc/welka2000/machine.conf\" \"$2-etc/welka2000/.machine.conf.k3x9\"")},
          {etc, group(QStringLiteral("G"), data)}},
         etc + "/welka2000/.machine.conf.k3x9 is the new settings file of a write that was cut off", {}, etc, data},
        {"an administrator's link for the database",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           sh("mkdir -m 755 \"$1/kept elsewhere\" && mv \"$2/Welka2000.MDB\" \"$1/kept elsewhere/\" && "
              "chgrp root \"$1/kept elsewhere/Welka2000.MDB\" && rm \"$2/Welka2000.MDB.lock\" && "
              "ln -s \"$1/kept elsewhere/Welka2000.MDB\" \"$2/Welka2000.MDB\"")},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "is root's link to " + elsewhere + "/Welka2000.MDB. The tool shares only what lies in the data folder itself",
         {}, {}, {}, {elsewhere + "/Welka2000.MDB"}},
    };
    // Names stand for this run's accounts: G, T and E the groups.
    const auto names = [&](QStringList arguments) {
        for (QString& argument : arguments) {
            if (argument == QStringLiteral("G"))
                argument = group_;
            if (argument == QStringLiteral("T"))
                argument = team_;
            if (argument == QStringLiteral("E"))
                argument = empty_;
        }
        return arguments;
    };
    const auto runCommand = [&](const Command& command) {
        return tool(command.settings, names(command.arguments), command.user == QStringLiteral("F") ? first_ : command.user);
    };
    const auto everything = [&](const Layout& layout) {
        QStringList seen = state(base);
        if (layout.ownSrv)
            seen += state(QStringLiteral("/srv"));
        return seen;
    };
    // One layout; a failed assertion ends only that one.
    const auto tryLayout = [&](const Layout& layout) {
        ASSERT_TRUE(QDir().mkpath(base));
        ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
        if (layout.make)
            layout.make();
        // What stands when the tool first refuses, and the refusal names not.
        QStringList kept;
        Ran last;
        bool inWords = false, keptTaken = false, refusedOnce = false;
        const Command* lastTool = nullptr;
        for (const Command& command : layout.commands)
            if (!command.action)
                lastTool = &command;
        for (const Command& command : layout.commands) {
            if (command.action) {
                command.action();
                if (::testing::Test::HasFatalFailure())
                    return;
                continue;
            }
            QStringList before = everything(layout);
            const bool lastCommand = &command == lastTool;
            if (command.refused || (!keptTaken && lastCommand)) {
                kept = fingerprint(layout.kept);
                keptTaken = true;
            }
            last = runCommand(command);
            if (!command.refused) {
                ASSERT_EQ(last.code, 0) << last.output.toStdString();
                // Where nothing refuses, the tool says what it changed itself.
                if (lastCommand && !refusedOnce) {
                    EXPECT_TRUE(last.output.contains(layout.refusal)) << layout.refusal.toStdString() << "\nin: "
                                                                       << last.output.toStdString();
                }
                continue;
            }
            refusedOnce = true;
            EXPECT_EQ(last.code, 2) << last.output.toStdString();
            EXPECT_TRUE(last.output.contains(layout.refusal)) << layout.refusal.toStdString() << "\nin: "
                                                               << last.output.toStdString();
            // Each refusal changes nothing; its steps, one line at a time, lead on.
            for (int round = 0; round < 4 && last.code == 2; ++round) {
                EXPECT_EQ(everything(layout), before) << last.output.toStdString();
                QStringList steps;
                for (const QString& line : last.output.split(QLatin1Char('\n')))
                    if (line.startsWith(QStringLiteral("  ")))
                        steps << line.trimmed();
                if (layout.data.isEmpty()) {
                    EXPECT_TRUE(steps.isEmpty()) << last.output.toStdString();
                    break;
                }
                if (steps.isEmpty() && !layout.endsInWords.isEmpty()) {
                    EXPECT_TRUE(last.output.contains(layout.endsInWords)) << last.output.toStdString();
                    inWords = true;
                    break;
                }
                ASSERT_FALSE(steps.isEmpty()) << last.output.toStdString();
                for (const QString& step : steps)
                    EXPECT_EQ(foldersNotRoots(step), QStringList{}) << step.toStdString();
                for (const QString& step : steps) {
                    const Ran ran = shell(step);
                    ASSERT_EQ(ran.code, 0) << step.toStdString() << "\n" << ran.output.toStdString();
                }
                if (layout.between) {
                    layout.between();
                    if (::testing::Test::HasFatalFailure())
                        return;
                }
                before = everything(layout);
                last = runCommand(layout.retry.value_or(command));
            }
            if (!layout.data.isEmpty() && !inWords) {
                ASSERT_EQ(last.code, 0) << last.output.toStdString();
            }
        }
        EXPECT_EQ(layout.endsInWords.isEmpty(), !inWords) << layout.endsInWords.toStdString();
        EXPECT_EQ(fingerprint(layout.kept).join(u'\n').toStdString(), kept.join(u'\n').toStdString());
        if (layout.data.isEmpty() || inWords)
            return;
        expectShared(layout.settings, layout.data,
                     layout.team == QStringLiteral("E") ? QStringList{} : QStringList{first_, second_});
        if (layout.team == QStringLiteral("T"))   // the first team works on in the original
            expectShared(etc, data, {first_, second_});
    };
    bool ownSrv = false;
    QStringList skipped;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        if (layout.ownSrv && !ownSrv) {
            if (const QString why = privateSrv(); !why.isEmpty()) {
                skipped << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(layout.name), why);
                continue;
            }
            ownSrv = true;
        }
        if (layout.needsChattr) {
            const QString probe = work_.filePath(QStringLiteral("probe"));
            ASSERT_TRUE(writeFile(probe, {}));
            const bool can = shell(QStringLiteral("chattr +i \"$1\" && chattr -i \"$1\""), {}, {probe}).code == 0;
            QFile::remove(probe);
            if (!can) {
                skipped << QStringLiteral("%1 (the file system here takes no chattr +i)")
                               .arg(QString::fromLatin1(layout.name));
                continue;
            }
        }
        tryLayout(layout);
        // What one layout moved or made moves back.
        shell(QStringLiteral("chattr -R -i -a \"$1\" 2>/dev/null; rm -rf \"$1\""), {}, {base});
        if (ownSrv)   // the namespace's own /srv, never the machine's
            shell(QStringLiteral("rm -rf /srv/welka*"));
        ASSERT_FALSE(QFileInfo::exists(base));
        for (const QString& user : {first_, admin_, outsider_})
            ASSERT_TRUE(ThrowawayAccounts::change(user, {QStringLiteral("-d"), QStringLiteral("/")}));
        ASSERT_TRUE(ThrowawayAccounts::change(primary_, {QStringLiteral("-g"), primary_}));
    }
    // The others ran; these could not, and must not count as passed.
    if (!skipped.isEmpty() && !HasFailure())
        GTEST_SKIP() << "layouts this machine cannot give: " << skipped.join(QStringLiteral("; ")).toStdString();
}

// --copy-settings copies the file it is given only where it is a regular
// file of the owner named with one name. What the owner put in its place
// (a link to another team's settings, a second name, a pipe, another user's
// file) is refused, and nothing is left; a link is named with its target.
TEST_F(SharedInstallation, TheSettingsCopyTakesTheJudgedFileOrNothing) {
    const QString base = work_.filePath(QStringLiteral("o'hara copy"));
    const QString data = base + QStringLiteral("/welka data");
    const QString home = base + QStringLiteral("/home of a member");
    const QString link = home + QStringLiteral("/welka");
    const QString file = home + QStringLiteral("/welka-etc/welka2000/machine.conf");
    const QString beside = data + QStringLiteral("-etc");
    const QString other = base + QStringLiteral("/other team/machine.conf");
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
    give(home, first_);
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
    ASSERT_TRUE(ThrowawayAccounts::change(first_, {QStringLiteral("-d"), home}));
    ASSERT_TRUE(writeFile(other, "[Harbelund%20BV]\nNetPath=/other\n", 0600));
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0700), 0);
    give(data, first_);
    ASSERT_TRUE(QFile::link(data, link));
    give(link, first_);
    ASSERT_EQ(tool(home + QStringLiteral("/welka-etc"),
                   {QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), link}, first_)
                  .code,
              0);
    const QString copyCommand =
        QStringLiteral("XDG_CONFIG_DIRS=\"$3\" \"$4\" --copy-settings \"$1\" --settings-owner \"$5\"");
    QFile judged(file);
    ASSERT_TRUE(judged.open(QIODevice::ReadOnly));
    const QByteArray content = judged.readAll();
    judged.close();

    const QStringList untouched = fingerprint({other, QFileInfo(other).path()});
    const struct {
        const char* name;
        QString swap, undo;   // as the owner, and as root afterwards; $1 the file
        QString says;         // empty: copied
        bool byRoot = false;  // the swap made by root, not by the owner
    } cases[] = {
        {"the file judged", {}, {}, {}},
        {"a link to another team's settings", QStringLiteral("mv \"$1\" \"$1.alt\" && ln -s \"$2\" \"$1\""),
         QStringLiteral("rm -f \"$1\" && mv \"$1.alt\" \"$1\""),
         "The settings file " + file + " is a symbolic link of the user " + first_ + " to " + other},
        {"a second name", QStringLiteral("ln \"$1\" \"$1.second\""), QStringLiteral("rm \"$1.second\""),
         "The settings file " + file + " has 2 names"},
        {"a pipe", QStringLiteral("mv \"$1\" \"$1.alt\" && mkfifo \"$1\""), QStringLiteral("rm -f \"$1\" && mv \"$1.alt\" \"$1\""),
         file + " is no regular file."},
        // Her folder holds another user's regular file by now (moved there by
        // root here; by anyone who may write the folder in life).
        {"another user's regular file moved into place",
         QStringLiteral("mv \"$1\" \"$1.alt\" && cp \"$1.alt\" \"$1\" && chown \"$3\" \"$1\""),
         QStringLiteral("rm -f \"$1\" && mv \"$1.alt\" \"$1\""),
         "The settings file " + file + " belongs to the user " + second_ + ", not to " + first_, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.swap.isEmpty()) {
            const Ran swapped = shell(c.swap, c.byRoot ? QString() : first_, {file, other, second_});
            ASSERT_EQ(swapped.code, 0) << swapped.output.toStdString();
        }
        const Ran ran = shell(copyCommand, {}, {file, {}, beside, tool_, first_});
        if (c.says.isEmpty()) {
            EXPECT_EQ(ran.code, 0) << ran.output.toStdString();
            const QString copy = beside + QStringLiteral("/welka2000/machine.conf");
            struct stat s {};
            ASSERT_EQ(::lstat(QFile::encodeName(copy).constData(), &s), 0);
            EXPECT_TRUE(S_ISREG(s.st_mode));
            EXPECT_EQ(s.st_uid, 0u);
            EXPECT_EQ(s.st_nlink, 1u);
            EXPECT_EQ(s.st_mode & 07777, 0600u);
            QFile copied(copy);
            ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
            // The copy holds the owner's password; NetPath is then set to the folder itself.
            const qsizetype at = content.indexOf("DatabasePassword=");
            ASSERT_GE(at, 0) << content.toStdString();
            EXPECT_TRUE(copied.readAll().contains(content.mid(at, content.indexOf('\n', at) - at)));
        } else {
            EXPECT_NE(ran.code, 0);
            EXPECT_TRUE(ran.output.contains(c.says)) << ran.output.toStdString();
            struct stat s {};
            EXPECT_NE(::lstat(QFile::encodeName(beside).constData(), &s), 0) << "the step left " << beside.toStdString();
            EXPECT_EQ(fingerprint({other, QFileInfo(other).path()}), untouched);
        }
        if (c.says.contains(QStringLiteral("symbolic link"))) {
            // The link lies in her home, which root does not hold: no command removes it.
            EXPECT_FALSE(ran.output.contains(QStringLiteral("\n  rm "))) << ran.output.toStdString();
            EXPECT_TRUE(QFileInfo::exists(other));
        }
        shell(QStringLiteral("rm -rf \"$2\"; ") + c.undo, {}, {file, beside});
    }
}

}  // namespace

namespace {

// The settings copy raced: another process swaps the file's name with a
// link, over and over. What the copy meets in its one look is what it
// says: a copy of the file, or the link with where it leads, never a
// cause it did not meet (a loop of links, a link that leads nowhere).
TEST_F(ShellData, ARacedSettingsCopyNamesWhatItsOneLookMet) {
    const QString folder = work_.filePath(QStringLiteral("racer"));
    const QString file = folder + QStringLiteral("/machine.conf");
    const QString target = work_.filePath(QStringLiteral("other team/machine.conf"));
    const QString to = work_.filePath(QStringLiteral("copy-etc/welka2000/machine.conf"));
    ASSERT_TRUE(writeFile(file, "[Harbelund%20BV]\nDatabasePassword=12345678\n", 0600));
    ASSERT_TRUE(writeFile(target, "[Harbelund%20BV]\nNetPath=/other\n", 0600));
    ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/link")));
    const QByteArray a = QFile::encodeName(file), b = QFile::encodeName(folder + QStringLiteral("/link"));
    const pid_t racer = ::fork();
    ASSERT_GE(racer, 0);
    if (racer == 0) {
        for (;;)
            if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) != 0)
                ::_exit(1);
    }
    int copied = 0, links = 0;
    QStringList unsound;
    for (int round = 0; round < 400; ++round) {
        const InstallationWay::Refusal refused = SettingsMove::CopySettings(file, ::getuid(), to);
        if (!refused.Refused()) {
            QFile copy(to);
            if (!copy.open(QIODevice::ReadOnly) || !copy.readAll().contains("DatabasePassword=12345678"))
                unsound << QStringLiteral("a copy of something else");
            ++copied;
            QDir(work_.filePath(QStringLiteral("copy-etc"))).removeRecursively();
        } else if (refused.why.contains(QStringLiteral("is a symbolic link of the user ")) &&
                   refused.why.contains(QStringLiteral(" to ") + target + QStringLiteral(", not the file judged"))) {
            ++links;
        } else if (!refused.why.contains(QStringLiteral("changed while it was looked at"))) {
            unsound << refused.why;
        }
        EXPECT_FALSE(QFileInfo::exists(work_.filePath(QStringLiteral("copy-etc"))) && refused.Refused());
    }
    ::kill(racer, SIGKILL);
    int status = 0;
    ::waitpid(racer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the racer could not swap the names";
    unsound.removeDuplicates();
    EXPECT_EQ(unsound, QStringList{});
    EXPECT_GT(copied + links, 0);
    std::printf("%d copied, %d links met\n", copied, links);
}

}  // namespace

namespace {

// The README's link example raced at each of root's opens in its folders:
// right before the open, she exchanges her settings folder for her link to
// a folder of root's whose settings hold root's own password. The run
// shares with root's copy of her settings, or stops; root's folder and file
// keep their owner, mode, list and content, and root's settings never
// reach the copy the group reads.
TEST_F(SharedInstallation, TheLinkExampleRacedAtEachOpenCopiesHerSettingsOrNothing) {
    const QString base = work_.filePath(QStringLiteral("o'hara race"));
    const QString pristine = work_.filePath(QStringLiteral("pristine"));
    const LinkExample example(base);
    const QString hers = example.etc + QStringLiteral("/welka2000");
    const QString herLink = example.etc + QStringLiteral("/elsewhere");
    const QString rootsEtc = base + QStringLiteral("/root etc");
    const QString rootsFile = rootsEtc + QStringLiteral("/machine.conf");
    const QString copy = example.data + QStringLiteral("-etc/welka2000/machine.conf");
    ASSERT_TRUE(QDir().mkpath(base));
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
    makeLinkExample(example);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(writeFile(rootsFile,
                          "[Software]\nHarbelund%20BV\\Welka%202000\\User%20Settings\\DatabasePassword=87654321\n"
                          "Harbelund%20BV\\Welka%202000\\User%20Settings\\RootOnly=geheim\n",
                          0600));
    ASSERT_EQ(::chmod(QFile::encodeName(rootsEtc).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(rootsEtc, herLink));
    give(herLink, first_);
    QFile herFile(hers + QStringLiteral("/machine.conf"));
    ASSERT_TRUE(herFile.open(QIODevice::ReadOnly));
    const QByteArray herSettings = herFile.readAll();
    const qsizetype line = herSettings.indexOf("DatabasePassword=");
    ASSERT_GE(line, 0) << herSettings.toStdString();
    const QByteArray herPassword = herSettings.mid(line, herSettings.indexOf('\n', line) - line);
    const QStringList roots = fingerprint({rootsEtc, rootsFile});
    ASSERT_EQ(shell(QStringLiteral("cp -a \"$1\" \"$2\""), {}, {base, pristine}).code, 0);

    // The exchange right before the open numbered `at` (none for 0).
    const auto race = [&](int at) {
        return racedFrom(pristine, base, example.etc, {QStringLiteral("--group"), group_, example.link},
                         {"WELKA_RACE_UNDER=" + base, QStringLiteral("WELKA_RACE_AT=%1").arg(at),
                          "WELKA_RACE_SWAP=" + hers, "WELKA_RACE_WITH=" + herLink});
    };
    const auto [clean, opens] = race(0);
    ASSERT_EQ(clean.code, 0) << clean.output.toStdString();
    ASSERT_TRUE(clean.output.contains(QStringLiteral("Shared data folder"))) << clean.output.toStdString();
    if (opens.isEmpty())
        GTEST_SKIP() << "the preloaded racer saw none of the tool's opens: LD_PRELOAD does not reach it here";
    int shared = 0, stopped = 0;
    for (int number = 1; number <= opens.size(); ++number) {
        SCOPED_TRACE(opens[number - 1].toStdString());
        const auto [ran, logged] = race(number);
        if (logged.contains(QStringLiteral("exchange failed: Invalid argument")))
            GTEST_SKIP() << "this file system swaps no names in one step";
        ASSERT_TRUE(logged.contains(QStringLiteral("exchanged"))) << logged.join(u'\n').toStdString();
        EXPECT_EQ(fingerprint({rootsEtc, rootsFile}), roots) << ran.output.toStdString();
        QFile copied(copy);
        const QByteArray held = copied.open(QIODevice::ReadOnly) ? copied.readAll() : QByteArray();
        EXPECT_FALSE(held.contains("87654321") || held.contains("RootOnly")) << ran.output.toStdString();
        if (ran.code == 0) {
            ++shared;
            EXPECT_TRUE(ran.output.contains(QStringLiteral("Shared data folder"))) << ran.output.toStdString();
            EXPECT_TRUE(held.contains(herPassword)) << ran.output.toStdString();
        } else {
            ++stopped;
            EXPECT_FALSE(QFileInfo::exists(example.data + QStringLiteral("-etc"))) << ran.output.toStdString();
        }
    }
    std::printf("%d opens raced: %d shared, %d stopped\n", int(opens.size()), shared, stopped);
}

// A read-back that fails: the member's child may not open the database
// (EACCES once it is hers). The run ends in 1 and says what it put back:
// the data folder and everything in it have the owner, group, mode and
// list they had, and root's copy of her settings is gone again.
TEST_F(SharedInstallation, AFailedReadBackPutsBackWhatTheRunChanged) {
    const QString base = work_.filePath(QStringLiteral("o'hara read-back"));
    const QString log = work_.filePath(QStringLiteral("opens"));
    const LinkExample example(base);
    const QString etc = example.data + QStringLiteral("-etc");
    const struct {
        const char* name;
        std::function<void()> make;
        QString settings, named;
        bool copied;   // root's copy of her settings is made beside the data folder
    } layouts[] = {
        {"root's data folder with its settings beside it",
         [&, this] {
             const Ran made = tool(etc, {QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), example.data});
             ASSERT_EQ(made.code, 0) << made.output.toStdString();
         },
         etc, example.data, false},
        {"the link example", [&, this] { makeLinkExample(example); }, example.etc, example.link, true},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ASSERT_EQ(shell(QStringLiteral("rm -rf \"$1\" \"$2\" && mkdir -m 755 \"$1\""), {}, {base, log}).code, 0);
        layout.make();
        if (HasFatalFailure())
            return;
        const QStringList kept = below(example.data) + QStringList{layout.settings + QStringLiteral("/welka2000/machine.conf")};
        const QStringList before = fingerprint(kept);
        const Ran ran = racedTool(layout.settings, {QStringLiteral("--group"), group_, layout.named},
                                  {QStringLiteral("WELKA_RACE_DENY=Welka2000.MDB"), "WELKA_RACE_UNDER=" + base,
                                   "WELKA_RACE_LOG=" + log});
        if (!QFileInfo::exists(log))
            GTEST_SKIP() << "the preloaded racer saw none of the tool's opens: LD_PRELOAD does not reach it here";
        EXPECT_EQ(ran.code, 1) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(QStringLiteral("cannot open the database"))) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(QStringLiteral("Every mode, group and access list the tool changed was put back") +
                                        (layout.copied ? QStringLiteral(", and its copy of the settings removed") : QString())))
            << ran.output.toStdString();
        EXPECT_EQ(fingerprint(kept).join(u'\n').toStdString(), before.join(u'\n').toStdString());
        if (layout.copied) {
            EXPECT_FALSE(QFileInfo::exists(etc));
        }
    }
}

// A drawing exchanged, right before one of root's opens of its name, for a
// member's file with a list of its own: the name is told as no longer the
// entry the tool judged, never as a list to remove, and the member's file
// keeps its owner, mode, list and content.
TEST_F(SharedInstallation, ADrawingExchangedWhileTheToolRunsIsToldAsThat) {
    const QString base = work_.filePath(QStringLiteral("o'hara drawing"));
    const QString pristine = work_.filePath(QStringLiteral("pristine"));
    const QString data = base + QStringLiteral("/welka data");
    const QString etc = data + QStringLiteral("-etc");
    const QString drawing = data + QStringLiteral("/Drawings/QD000001.QMV");
    const QString his = base + QStringLiteral("/his drawing.QMV");
    ASSERT_TRUE(QDir().mkpath(base));
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
    const Ran made = tool(etc, {QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), data});
    ASSERT_EQ(made.code, 0) << made.output.toStdString();
    ASSERT_TRUE(writeFile(his, "his", 0660));
    give(his, first_);
    // The drawing's own list is one the tool removes itself: its name is changed through.
    for (const QString& listed : {his, drawing})
        if (const int error = addAclEntry(listed, "system.posix_acl_access", ThrowawayAccounts::uid(outsider_)); error != 0)
            GTEST_SKIP() << "no access control list can be set here: " << std::strerror(error);
    const QStringList hisBefore = fingerprint({his});
    ASSERT_EQ(shell(QStringLiteral("cp -a \"$1\" \"$2\""), {}, {base, pristine}).code, 0);
    const auto race = [&](int at) {
        return racedFrom(pristine, base, etc, {QStringLiteral("--group"), group_, data},
                         {"WELKA_RACE_UNDER=" + drawing, QStringLiteral("WELKA_RACE_AT=%1").arg(at),
                          "WELKA_RACE_SWAP=" + drawing, "WELKA_RACE_WITH=" + his});
    };
    const auto [clean, opens] = race(0);
    ASSERT_EQ(clean.code, 0) << clean.output.toStdString();
    if (opens.isEmpty())
        GTEST_SKIP() << "the preloaded racer saw none of the tool's opens: LD_PRELOAD does not reach it here";
    for (int number = 1; number <= opens.size(); ++number) {
        SCOPED_TRACE(number);
        const auto [ran, logged] = race(number);
        if (logged.contains(QStringLiteral("exchange failed: Invalid argument")))
            GTEST_SKIP() << "this file system swaps no names in one step";
        ASSERT_TRUE(logged.contains(QStringLiteral("exchanged"))) << logged.join(u'\n').toStdString();
        EXPECT_NE(ran.code, 0);
        // The share's own read-back says "file or folder" for "entry".
        EXPECT_TRUE((ran.output.contains(QStringLiteral("is no longer the entry the tool judged")) ||
                     ran.output.contains(QStringLiteral("is no longer the file or folder the tool judged"))) &&
                    ran.output.contains(QStringLiteral("run --group again")))
            << ran.output.toStdString();
        // Its own removal's words may name setfacl; no step or word asks root to remove a list.
        EXPECT_FALSE(ran.output.contains(QStringLiteral("\n  setfacl")) ||
                     ran.output.contains(QStringLiteral("Remove the list")))
            << ran.output.toStdString();
        // Each name back where it was, his file is as he left it.
        ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(drawing).constData(), AT_FDCWD, QFile::encodeName(his).constData(),
                              RENAME_EXCHANGE),
                  0);
        EXPECT_EQ(fingerprint({his}), hisBefore) << ran.output.toStdString();
    }
}

}  // namespace
