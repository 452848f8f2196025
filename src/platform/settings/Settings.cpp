#include "platform/settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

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

bool writeValue(const QString& file, const QString& group, const QString& key, const QString& data) {
    // A store that cannot be read as it is must not be rewritten from nothing.
    if (QFileInfo::exists(file) && !QFileInfo(file).isReadable())
        return false;
    QSettings store(file, QSettings::IniFormat);
    if (!readable(store))
        return false;
    store.beginGroup(group);
    store.setValue(key, data);
    store.endGroup();
    store.sync();
    return readable(store);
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

bool MachineKeyExists(const QString& keyPath) {
    const QString file = MachineSettingsFile();
    if (!QFileInfo::exists(file))
        return false;
    QSettings store(file, QSettings::IniFormat);
    if (!readable(store))
        return false;
    parseAll(store);
    store.beginGroup(groupOf(keyPath));
    return !store.childKeys().isEmpty() || !store.childGroups().isEmpty();
}

std::optional<QString> MachineValue(const QString& keyPath, const QString& valueName) {
    return readValue(MachineSettingsFile(), groupOf(keyPath), valueName);
}

bool SetMachineValue(const QString& keyPath, const QString& valueName, const QString& data) {
    return writeValue(MachineSettingsFile(), groupOf(keyPath), valueName, data);
}

}  // namespace settings
