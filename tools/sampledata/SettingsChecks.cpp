#include "SettingsChecks.h"

#include "PrintedSteps.h"

#include "runtime/GroupName.h"
#include "runtime/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace SettingsChecks {

bool HasAccessControlList(const QString& path, Follow follow) {
    const QByteArray name = QFile::encodeName(path);
    for (const char* attribute : {"system.posix_acl_access", "system.posix_acl_default"}) {
        const ssize_t size = follow == Follow::Link ? ::getxattr(name.constData(), attribute, nullptr, 0)
                                                    : ::lgetxattr(name.constData(), attribute, nullptr, 0);
        if (size >= 0 || (errno != ENODATA && errno != ENOTSUP))
            return true;
    }
    return false;
}

std::optional<std::vector<AclEntry>> AclEntries(const QString& path, const char* attribute) {
    const QByteArray name = QFile::encodeName(path);
    const ssize_t size = ::lgetxattr(name.constData(), attribute, nullptr, 0);
    if (size < 0)
        return errno == ENODATA || errno == ENOTSUP ? std::optional(std::vector<AclEntry>{}) : std::nullopt;
    constexpr std::size_t kHeader = 4, kEntry = 8;
    std::vector<unsigned char> list(static_cast<std::size_t>(size));
    if (::lgetxattr(name.constData(), attribute, list.data(), list.size()) != size || list.size() < kHeader ||
        (list.size() - kHeader) % kEntry != 0)
        return std::nullopt;
    // Little-endian on every machine.
    const auto field = [&list](std::size_t at, std::size_t bytes) {
        quint32 value = 0;
        for (std::size_t i = bytes; i-- > 0;)
            value = (value << 8) | list[at + i];
        return value;
    };
    std::vector<AclEntry> entries;
    for (std::size_t at = kHeader; at + kEntry <= list.size(); at += kEntry)
        entries.push_back({static_cast<quint16>(field(at, 2)), static_cast<quint16>(field(at + 2, 2)), field(at + 4, 4)});
    return entries;
}

quint16 AclMask(const std::vector<AclEntry>& entries) {
    quint16 mask = 7;
    for (const AclEntry& entry : entries)
        if (entry.tag == kAclMask)
            mask = entry.rights;
    return mask;
}

bool PrivateGroup(gid_t gid, uid_t uid) {
    const struct passwd* owner = ::getpwuid(uid);
    if (owner == nullptr)
        return false;
    const std::string user = owner->pw_name;
    const struct group* group = ::getgrgid(gid);
    if (group == nullptr || user != group->gr_name)
        return false;
    for (char** member = group->gr_mem; *member != nullptr; ++member)
        if (user != *member)
            return false;
    bool alone = true;
    ::setpwent();
    while (const struct passwd* other = ::getpwent())
        if (other->pw_gid == gid && user != other->pw_name)
            alone = false;
    ::endpwent();
    return alone;
}

Writers WritersOf(const QString& path, const struct stat& s) {
    constexpr quint16 kWrite = 2;
    Writers writers;
    const bool privateGroup = PrivateGroup(s.st_gid, s.st_uid);
    const std::optional<std::vector<AclEntry>> list =
        S_ISLNK(s.st_mode) ? std::optional(std::vector<AclEntry>{}) : AclEntries(path, "system.posix_acl_access");
    if (list && list->empty()) {
        writers.group = (s.st_mode & S_IWGRP) && !privateGroup;
        writers.everyone = s.st_mode & S_IWOTH;
        return writers;
    }
    writers.listed = true;
    if (!list) {
        writers.everyone = true;   // a list that cannot be read could let anyone in
        return writers;
    }
    const quint16 mask = AclMask(*list);
    for (const AclEntry& entry : *list) {
        if (!(entry.rights & kWrite))
            continue;
        if (entry.tag == kAclUser && (mask & kWrite))
            writers.users.push_back(static_cast<uid_t>(entry.id));
        else if (entry.tag == kAclGroupObj && (mask & kWrite) && !privateGroup)
            writers.group = true;
        else if (entry.tag == kAclGroup && (mask & kWrite))
            writers.group = true;
        else if (entry.tag == kAclOther)
            writers.everyone = true;
    }
    return writers;
}

QString WhoWrites(const Writers& writers, const struct stat& s) {
    QStringList who;
    for (const uid_t user : writers.users)
        who << QStringLiteral("the user %1").arg(QString::fromStdString(rt::UserName(user)));
    if (writers.group)
        who << (writers.listed ? QStringLiteral("a group its access control list names")
                               : QStringLiteral("the group %1").arg(QString::fromStdString(rt::GroupName(s.st_gid))));
    if (writers.everyone)
        who << QStringLiteral("everyone");
    return who.join(QStringLiteral(", "));
}

namespace {

// The named entries of the list `attribute` on `path`, as getfacl writes
// them, each with what it lets its user or group do there; "?" where the
// list cannot be read.
QStringList listedEntries(const QString& path, const char* attribute, bool folder) {
    const std::optional<std::vector<AclEntry>> list = AclEntries(path, attribute);
    if (!list)
        return {QStringLiteral("?")};
    const quint32 mask = AclMask(*list);
    const bool defaults = std::string(attribute) == "system.posix_acl_default";
    QStringList entries;
    for (const AclEntry& listed : *list) {
        const quint32 tag = listed.tag, rights = listed.rights, id = listed.id;
        if (tag != kAclUser && tag != kAclGroup)
            continue;
        const QString who = QString::fromStdString(tag == kAclUser ? rt::UserName(id) : rt::GroupName(id));
        QString entry = QStringLiteral("%1%2:%3:%4%5%6")
                            .arg(defaults ? QStringLiteral("default:") : QString(),
                                 tag == kAclUser ? QStringLiteral("user") : QStringLiteral("group"), who)
                            .arg(rights & 4 ? 'r' : '-')
                            .arg(rights & 2 ? 'w' : '-')
                            .arg(rights & 1 ? 'x' : '-');
        // What the list grants at most, as its mask allows.
        const quint32 granted = rights & mask;
        QStringList does;
        if (folder && !defaults) {
            if ((granted & 3) == 3)
                does << QStringLiteral("may put a file of its own in place of what the folder holds");
        } else {
            if (granted & 4)
                does << QStringLiteral("may read the database password");
            if (granted & 2)
                does << QStringLiteral("may change the data folder and password all members use");
        }
        if (!does.isEmpty())
            entry += QStringLiteral(" (%1 %2%3%4)")
                         .arg(tag == kAclUser ? QStringLiteral("the user") : QStringLiteral("the group"), who,
                              defaults ? QStringLiteral(", in the settings made below it later, ") : QStringLiteral(" "),
                              does.join(QStringLiteral(" and ")));
        entries << entry;
    }
    return entries;
}

}  // namespace

ListsOnTheWay AccessListsOnSettingsWay(const QString& settingsFile) {
    const QString file = QDir::cleanPath(QFileInfo(settingsFile).absoluteFilePath());
    QStringList paths{file};
    for (QString folder = QFileInfo(file).path();; folder = QFileInfo(folder).path()) {
        paths << folder;
        if (const QString real = QFileInfo(folder).canonicalFilePath(); !real.isEmpty())
            paths << real;
        if (folder == QStringLiteral("/"))
            break;
    }
    paths.removeDuplicates();
    QStringList lines, listed;
    for (const QString& path : paths) {
        // What is not there yet the tool makes, without a list.
        if (struct stat s {}; (::lstat(QFile::encodeName(path).constData(), &s) != 0 && errno == ENOENT) ||
                              !HasAccessControlList(path, Follow::No))
            continue;
        const bool folder = path != file;
        QStringList entries = listedEntries(path, "system.posix_acl_access", folder) +
                              listedEntries(path, "system.posix_acl_default", folder);
        // An entry that only lets someone pass a folder risks nothing: the
        // way's judge asks whether the members can pass.
        const bool risky = std::any_of(entries.cbegin(), entries.cend(), [](const QString& entry) {
            return entry == QStringLiteral("?") || entry.endsWith(QLatin1Char(')'));
        });
        if (!risky)
            continue;
        lines << InstallationWay::Shown(path) + QStringLiteral(": ") + entries.join(QStringLiteral(", "));
        listed << path;
    }
    return {lines, listed};
}

}  // namespace SettingsChecks
