#include "platform/settings/Settings.h"

#include "runtime/AdministratorsLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

constexpr const char* kFolder = "welka2000";
constexpr const char* kUserFile = "user.conf";
constexpr const char* kMachineFile = "machine.conf";

QString fileIn(const QString& dir, const char* name) {
    return QDir(dir).filePath(QString::fromLatin1(kFolder) + u'/' + QString::fromLatin1(name));
}

QStringList systemConfigDirs() {
    QStringList dirs;
    const QString env = qEnvironmentVariable("XDG_CONFIG_DIRS");
    for (const QString& dir : env.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
    }
    if (dirs.isEmpty())
        dirs << QStringLiteral("/etc/xdg");
    return dirs;
}

// "Software\A\B" -> "Software/A/B", the group path of the key.
QString groupOf(const QString& keyPath) {
    QString group = keyPath;
    group.replace(u'\\', u'/');
    return group;
}

// A file with lines the INI form cannot take reads as what it can take.
// Its format error is told only to the first reader after a change (the
// file is cached), so it must not change what a read gives.
bool readable(const QSettings& store) { return store.status() != QSettings::AccessError; }

// The store parses a file's sections as they are asked for, and a section
// whose name it cannot decode can hide the others from the first lookup
// after a change; parsing the whole file first makes every read alike.
void parseAll(const QSettings& store) { (void)store.allKeys(); }

// Ini files read a text with commas as a list; give back the text.
QString textOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

std::optional<QString> readValue(const QString& file, const QString& group, const QString& key) {
    if (!QFileInfo::exists(file))
        return std::nullopt;
    QSettings store(file, QSettings::IniFormat);
    if (!readable(store))
        return std::nullopt;
    parseAll(store);
    store.beginGroup(group);
    const QVariant value = store.value(key);
    if (!value.isValid())
        return std::nullopt;
    return textOf(value);
}

struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool operator==(const Ownership&) const = default;
};

std::optional<Ownership> ownershipOf(const QString& file) {
    struct stat s {};
    if (::stat(file.toLocal8Bit().constData(), &s) != 0)
        return std::nullopt;
    return Ownership{s.st_uid, s.st_gid, static_cast<mode_t>(s.st_mode & 07777)};
}

// The store is written as a new file, which would belong to the writer with
// the writer's default mode: the machine-wide file given to a group (it
// holds the database key) would be lost to that group.
bool restoreOwnership(const QString& file, const Ownership& wanted) {
    const std::optional<Ownership> now = ownershipOf(file);
    if (!now)
        return false;
    const QByteArray path = file.toLocal8Bit();
    if ((now->owner != wanted.owner || now->group != wanted.group) &&
        ::chown(path.constData(), wanted.owner, wanted.group) != 0)
        return false;
    if (now->mode != wanted.mode && ::chmod(path.constData(), wanted.mode) != 0)
        return false;
    return ownershipOf(file) == wanted;
}

bool writeValue(const QString& file, const QString& group, const QString& key, const QString& data) {
    // A store that cannot be read as it is must not be rewritten from nothing.
    if (QFileInfo::exists(file) && !QFileInfo(file).isReadable())
        return false;
    const std::optional<Ownership> before = ownershipOf(file);
    // Only its owner (or root) can write a file and keep it the owner's.
    if (before && before->owner != ::geteuid() && ::geteuid() != 0)
        return false;
    QSettings store(file, QSettings::IniFormat);
    if (!readable(store))
        return false;
    store.beginGroup(group);
    store.setValue(key, data);
    store.endGroup();
    store.sync();
    if (!readable(store))
        return false;
    return !before || restoreOwnership(file, *before);
}

std::optional<OthersLink> othersLinkTo(const QString& file) {
    const rt::FileFailure refused = rt::OthersLinkOnTheWay(QFile::encodeName(file).toStdString());
    if (refused.part != rt::FileFailure::Part::OthersLink)
        return std::nullopt;
    return OthersLink{QFile::decodeName(refused.link.c_str()), refused.owner};
}

// The machine-wide file, judged on every use: nothing where another user's
// link leads there.
std::optional<QString> machineFileToUse() {
    QString file = MachineSettingsFile();
    if (othersLinkTo(file))
        return std::nullopt;
    return file;
}

}  // namespace

QString UserSettingsFile() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".config"));
    return fileIn(base, kUserFile);
}

QString MachineSettingsFile() {
    const QStringList dirs = systemConfigDirs();
    for (const QString& dir : dirs) {
        const QString file = fileIn(dir, kMachineFile);
        if (QFileInfo::exists(file))
            return file;
    }
    return fileIn(dirs.first(), kMachineFile);
}

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue) {
    return readValue(UserSettingsFile(), appName + u'/' + section, key).value_or(defaultValue);
}

bool SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value) {
    return writeValue(UserSettingsFile(), appName + u'/' + section, key, value);
}

int MachineSettingsReadError() {
    const QString file = MachineSettingsFile();
    const int fd = ::open(file.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    ::close(fd);
    return 0;
}

bool MachineKeyExists(const QString& keyPath) {
    const std::optional<QString> file = machineFileToUse();
    if (!file || !QFileInfo::exists(*file))
        return false;
    QSettings store(*file, QSettings::IniFormat);
    if (!readable(store))
        return false;
    parseAll(store);
    store.beginGroup(groupOf(keyPath));
    return !store.childKeys().isEmpty() || !store.childGroups().isEmpty();
}

std::optional<QString> MachineValue(const QString& keyPath, const QString& valueName) {
    const std::optional<QString> file = machineFileToUse();
    return file ? readValue(*file, groupOf(keyPath), valueName) : std::nullopt;
}

bool SetMachineValue(const QString& keyPath, const QString& valueName, const QString& data) {
    const std::optional<QString> file = machineFileToUse();
    return file && writeValue(*file, groupOf(keyPath), valueName, data);
}

std::optional<OthersLink> MachineSettingsOthersLink() { return othersLinkTo(MachineSettingsFile()); }

}  // namespace settings
