#include "shell/data/MachineSettings.h"

#include "platform/dao/DaoErrors.h"
#include "platform/settings/Settings.h"
#include "platform/strings/ResStrings.h"
#include "runtime/Error.h"
#include "runtime/GroupName.h"
#include "runtime/SystemCause.h"
#include "runtime/Text.h"

#include <QRegularExpression>

#include <cerrno>

#include <sys/stat.h>

namespace mdMain {

QString RegGetString(const QString& keyPath, const QString& valueName, const QString& defaultValue) {
    return settings::MachineValue(keyPath, valueName).value_or(defaultValue);
}

void RegSetString(const QString& keyPath, const QString& valueName, const QString& data) {
    // A refused write leaves the old value; the caller is not told.
    (void)settings::SetMachineValue(keyPath, valueName, data);
}

bool RegKeyExists(const QString& keyPath) { return settings::MachineKeyExists(keyPath); }

bool IsValidDatabasePassword(const QString& password) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{8}$"));
    return digits.match(password).hasMatch();
}

namespace {

// The group to give the settings file to: its own, where the user is in it
// (then only its mode keeps him out); else the administrator fills it in,
// for a word the shell takes as it is and chgrp refuses until then.
QString groupToShareWith(const QString& file) {
    struct stat s {};
    if (::stat(file.toLocal8Bit().constData(), &s) == 0 && rt::ProcessHoldsGroup(s.st_gid))
        return QString::fromStdString(rt::ShellWord(rt::GroupName(s.st_gid)));
    return QStringLiteral("GRUPPE");
}

// Why the settings file cannot be read, and who puts it right. A file its
// group may read, of a group the user was put in since he logged in, needs
// no change: only his next login.
QString whyUnreadable(const QString& file, int error) {
    const QString cause = QString::fromStdString(rt::SystemCause(error));
    struct stat s {};
    if (error == EACCES && ::stat(file.toLocal8Bit().constData(), &s) == 0 && s.st_uid != ::geteuid() &&
        (s.st_mode & S_IRGRP) != 0 && rt::MembershipPending(s.st_gid))
        return LoadResString(8954).arg(file, cause, QString::fromStdString(rt::GroupName(s.st_gid)),
                                       QString::fromStdString(rt::UserName(::geteuid())));
    return LoadResString(8952).arg(file, cause, groupToShareWith(file),
                                   QString::fromStdString(rt::ShellQuoted(file.toStdString())));
}

}  // namespace

void RefuseSettingsBehindOthersLink() {
    constexpr int kOthersLink = 8961;
    if (const std::optional<settings::OthersLink> link = settings::MachineSettingsOthersLink())
        throw rt::Error(dao::kErrCannotOpen,
                        LoadResString(kOthersLink)
                            .arg(settings::MachineSettingsFile(), link->link,
                                 QString::fromStdString(rt::UserName(link->owner)))
                            .toStdString());
}

QString DatabaseConnectString() {
    RefuseSettingsBehindOthersLink();
    // A file the user may not read is no missing password: say which file and why.
    if (const int error = settings::MachineSettingsReadError(); error != 0)
        throw rt::Error(kErrSettingsUnreadable, whyUnreadable(settings::MachineSettingsFile(), error).toStdString());
    const QString password =
        settings::MachineValue(QString::fromLatin1(kSettingsKey), QString::fromLatin1(kDatabasePassword))
            .value_or(QString());
    if (!IsValidDatabasePassword(password))
        throw rt::Error(dao::kErrBadPassword, LoadResString(8951).arg(settings::MachineSettingsFile()).toStdString());
    return QStringLiteral(";pwd=") + password;
}

}  // namespace mdMain
