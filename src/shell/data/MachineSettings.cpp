#include "shell/data/MachineSettings.h"

#include "platform/dao/DaoErrors.h"
#include "platform/dao/SharedFiles.h"
#include "platform/settings/Settings.h"
#include "platform/strings/ResStrings.h"
#include "shell/data/DataFiles.h"
#include "runtime/Error.h"
#include "runtime/GroupName.h"
#include "runtime/SystemCause.h"
#include "runtime/Text.h"
#include "runtime/WholeFile.h"

#include <QFile>
#include <QFileInfo>

#include <QRegularExpression>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

// How root gives the settings file, with the data folder, to the users'
// group: the tool's own command, whose --group gives the file mode 640. The
// group is the file's or the data folder's, where the user is in it (then
// only a mode keeps him out); where he is in neither, it is not known here,
// and the command is said in words.
QString toolForRoot(const QString& file, const QString& dataFolder) {
    // Unknown while the file naming it cannot be read: no folder is guessed,
    // least of all the program's own, which the tool would fill and share.
    if (dataFolder.isEmpty())
        return LoadResString(8994).arg(Shown(QFileInfo(QFileInfo(file).path()).path()));
    const QString data = dataFolder;
    for (const QString& shared : {file, data}) {
        struct stat s {};
        if (::stat(QFile::encodeName(shared).constData(), &s) == 0 && rt::ProcessHoldsGroup(s.st_gid))
            return dao::ToolCommandForRoot(data, s.st_gid);
    }
    return LoadResString(8990).arg(Shown(data));
}

// Why the settings file cannot be read, and who puts it right. A file its
// group may read, of a group the user was put in since he logged in, needs
// no change: only his next login. A file reached through a link gets no
// command: it would change whatever the link leads to.
QString userName(uid_t uid) { return QString::fromStdString(rt::UserName(uid)); }

QString whyUnreadable(const QString& file, int error, const QString& dataFolder) {
    const QString cause = QString::fromStdString(rt::SystemCause(error));
    if (const std::optional<settings::LinkedFile> linked = settings::MachineSettingsLink())
        return LoadResString(8977).arg(Shown(file), Shown(linked->link), Shown(linked->target), cause);
    // A file its group may read: he logs in again where he was put in the
    // group since, and root puts him in it where he is not.
    if (struct stat s {}; error == EACCES && ::stat(file.toLocal8Bit().constData(), &s) == 0 &&
                          s.st_uid != ::geteuid() && (s.st_mode & S_IRGRP) != 0) {
        const QString group = QString::fromStdString(rt::GroupName(s.st_gid));
        const QString user = QString::fromStdString(rt::UserName(::geteuid()));
        if (rt::MembershipPending(s.st_gid))
            return LoadResString(8954).arg(Shown(file), cause, group, user);
        if (s.st_gid != 0 && !rt::ProcessHoldsGroup(s.st_gid))
            return LoadResString(8995).arg(Shown(file), cause, group, user);
    }
    // Refused at a folder on the way: the file's own rights cannot help.
    if (error == EACCES) {
        QString closed;
        for (QString folder = QFileInfo(file).path(); !folder.isEmpty(); folder = QFileInfo(folder).path()) {
            if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), X_OK, AT_EACCESS) != 0)
                closed = folder;   // the highest one refused is named last
            if (folder == QStringLiteral("/"))
                break;
        }
        if (!closed.isEmpty())
            return LoadResString(8980).arg(Shown(file), cause, userName(::geteuid()), Shown(closed));
    }
    // A command only where it can reach nothing but the file named.
    QString why;
    if (dao::RootWord(file, why).isEmpty())
        return LoadResString(8979).arg(Shown(file), cause, why, toolForRoot(file, dataFolder));
    return LoadResString(8952).arg(Shown(file), cause, toolForRoot(file, dataFolder));
}


}  // namespace

QString Shown(const QString& name) {
    return QFile::decodeName(QByteArray::fromStdString(rt::ShownName(QFile::encodeName(name).toStdString())));
}

QString RefusalCause(const settings::Refusal& refusal) {
    using Cause = settings::Refusal::Cause;
    const QString at = Shown(refusal.at);
    const QString kind = QString::fromStdString(rt::KindName(refusal.kind));
    switch (refusal.cause) {
    case Cause::OthersLink: return LoadResString(8970).arg(at, userName(refusal.owner));
    case Cause::OthersFolder: return LoadResString(8963).arg(at, userName(refusal.owner));
    case Cause::OpenFolder: return LoadResString(8964).arg(at, userName(refusal.owner));
    case Cause::OthersFile: return LoadResString(8965).arg(at, userName(refusal.owner));
    case Cause::NotRegular: return LoadResString(8966).arg(at, kind);
    case Cause::NotFolder:
        return LoadResString(8967).arg(at, refusal.kind == S_IFREG ? LoadResString(8978) : kind);
    case Cause::Loop: return LoadResString(8968).arg(at);
    case Cause::TooLarge:
        return LoadResString(8969).arg(at, QString::number(refusal.size), QString::number(settings::kLargestSettingsFile));
    case Cause::OpenFile: {
        QStringList who;
        for (const uid_t user : refusal.users)
            who << LoadResString(8984).arg(userName(user));
        if (refusal.group)
            who << (refusal.listed ? LoadResString(8985)
                                   : LoadResString(8982).arg(QString::fromStdString(rt::GroupName(refusal.gid))));
        if (refusal.everyone)
            who << LoadResString(8983);
        return LoadResString(8981).arg(at, userName(refusal.owner), who.join(QStringLiteral(", ")));
    }
    }
    return {};
}

namespace {

// What root does about a settings file others may write: a command only
// where root alone holds every name on its way. It leaves the file as the
// set-up writes it: readable by its group where that group shares it (any
// group but its owner's own), else by its owner alone.
QString openFileAdvice(const settings::Refusal& refusal) {
    QString why;
    const QString word = dao::RootWord(refusal.at, why);
    if (word.isEmpty())
        return LoadResString(8987).arg(why);
    const struct passwd* owner = ::getpwuid(refusal.owner);
    const bool shared = owner == nullptr || owner->pw_gid != refusal.gid;
    return LoadResString(8986).arg(word, shared ? QStringLiteral("640") : QStringLiteral("600"));
}

// No settings file anywhere the program looks: every place is named.
[[noreturn]] void refuseMissingSettings() {
    const settings::MachineSettingsPlaces places = settings::MachineSettingsSearch();
    QStringList looked;
    for (const QString& file : places.files)
        looked << QStringLiteral("'%1'").arg(Shown(file));
    QString text = LoadResString(8988).arg(looked.join(QStringLiteral(", ")));
    for (const QString& entry : places.ignored)
        text += u' ' + LoadResString(8989).arg(Shown(entry));
    throw rt::Error(dao::kErrCannotOpen, (text + u' ' + LoadResString(8992)).toStdString());
}

// A file in which none of the entries the program reads is found (an
// empty one, random bytes) holds no settings: no password is missing from it.
bool holdsNoSettings() {
    const QString key = QString::fromLatin1(kSettingsKey);
    for (const char* value : {kNetPath, kDatabasePassword, kDetectV1})
        if (settings::MachineValue(key, QString::fromLatin1(value)))
            return false;
    return !settings::MachineKeyExists(QString::fromLatin1(kVersion1Key));
}

}  // namespace

void RefuseUntrustedSettings() {
    using Cause = settings::Refusal::Cause;
    const std::optional<settings::Refusal> refusal = settings::MachineSettingsRefusal();
    if (!refusal)
        return;
    if (refusal->cause == Cause::OthersLink)
        throw rt::Error(dao::kErrCannotOpen, LoadResString(8961)
                                                 .arg(Shown(refusal->file), Shown(refusal->at), userName(refusal->owner))
                                                 .toStdString());
    int advice = 8971;
    switch (refusal->cause) {
    case Cause::NotRegular: advice = 8972; break;
    case Cause::NotFolder: advice = 8973; break;
    case Cause::Loop: advice = 8974; break;
    case Cause::TooLarge: advice = 8975; break;
    default: break;
    }
    const QString what = refusal->cause == Cause::OpenFile ? openFileAdvice(*refusal) : LoadResString(advice);
    throw rt::Error(dao::kErrCannotOpen, LoadResString(8962).arg(Shown(refusal->file), RefusalCause(*refusal), what).toStdString());
}

QString DatabaseConnectString(const QString& dataFolder) {
    RefuseUntrustedSettings();
    // A file the user may not read is no missing password: say which file and why.
    if (const int error = settings::MachineSettingsReadError(); error != 0)
        throw rt::Error(kErrSettingsUnreadable, whyUnreadable(settings::MachineSettingsFile(), error, dataFolder).toStdString());
    if (!settings::MachineSettingsExist())
        refuseMissingSettings();
    if (holdsNoSettings())
        throw rt::Error(dao::kErrCannotOpen, LoadResString(8993).arg(Shown(settings::MachineSettingsFile())).toStdString());
    const QString password =
        settings::MachineValue(QString::fromLatin1(kSettingsKey), QString::fromLatin1(kDatabasePassword))
            .value_or(QString());
    if (!IsValidDatabasePassword(password))
        throw rt::Error(dao::kErrBadPassword,
                        LoadResString(8951).arg(Shown(settings::MachineSettingsFile())).toStdString());
    return QStringLiteral(";pwd=") + password;
}

}  // namespace mdMain
