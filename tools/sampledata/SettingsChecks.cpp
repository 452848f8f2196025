#include "SettingsChecks.h"

#include "PrintedSteps.h"

#include "Looks.h"

#include "runtime/GroupName.h"
#include "runtime/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Looks;

namespace SettingsChecks {

bool HasAccessControlList(const QString& path, Follow follow) {
    const QByteArray name = QFile::encodeName(path);
    // A descriptor's own name is asked as it is; any other is reached one
    // name at a time.
    const bool descriptor = name.startsWith("/proc/self/fd/");
    for (const char* attribute : {"system.posix_acl_access", "system.posix_acl_default"}) {
        const ssize_t size =
            descriptor ? (follow == Follow::Link ? ::getxattr(name.constData(), attribute, nullptr, 0)
                                                 : ::lgetxattr(name.constData(), attribute, nullptr, 0))
                       : steps::AttributeOf(name.toStdString(), attribute, nullptr, 0, follow == Follow::Link);
        if (size >= 0 || (errno != ENODATA && errno != ENOTSUP))
            return true;
    }
    return false;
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
        if (const QString real = realAt(folder); !real.isEmpty())
            paths << real;
        if (folder == QStringLiteral("/"))
            break;
    }
    paths.removeDuplicates();
    QStringList lines, listed;
    for (const QString& path : paths) {
        // What is not there yet the tool makes, without a list.
        if (struct stat s {}; (statAt(path, &s) != 0 && errno == ENOENT) || !HasAccessControlList(path, Follow::No))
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
