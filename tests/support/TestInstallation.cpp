/*
 * Builds a throwaway installation around one test and undoes it afterwards. The constructor
 * remembers the two XDG variables, points them into a temporary tree, moves the program path
 * there, stores the database password and starts the scripted dialogs. The destructor reverses
 * this. The setting helpers go through the program's own settings functions, so tests and program
 * see the same values.
 */
#include "TestInstallation.h"

#include "platform/dialogs/App.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/settings/Settings.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MachineSettings.h"
#include "shell/data/MainDatabase.h"
#include "shell/data/Schema.h"
#include "shell/data/UserSettings.h"

#include <QDir>
#include <QFileInfo>

TestInstallation::TestInstallation() : oldHome_(qgetenv("XDG_CONFIG_HOME")), oldDirs_(qgetenv("XDG_CONFIG_DIRS")) {
    QDir(root_.path()).mkpath("program");
    QDir(root_.path()).mkpath("home");
    QDir(root_.path()).mkpath("etc");
    qputenv("XDG_CONFIG_HOME", path("home").toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", path("etc").toLocal8Bit());
    App::SetPathForTesting(programDir());
    // Comes after both variables are redirected, so that the password is not looked up or stored
    // by way of the user's real settings folders.
    setMachineValue(mdMain::kDatabasePassword, kPassword);
    MessageBoxScript::Begin();
    CommonDialogScript::Begin();
}

TestInstallation::~TestInstallation() {
    // The database is closed and released here because the temporary folder goes only after this
    // body, when root_ is destroyed.
    if (mdMain::MainDatabase)
        mdMain::MainDatabase->Close();
    mdMain::MainDatabase.reset();
    mdMain::MainWorkspace.reset();
    MessageBoxScript::End();
    CommonDialogScript::End();
    App::SetPathForTesting(QString());
    qputenv("XDG_CONFIG_HOME", oldHome_);
    qputenv("XDG_CONFIG_DIRS", oldDirs_);
}

void TestInstallation::createDatabase(const QString& folder) const {
    QDir().mkpath(folder);
    auto db = WelkaSchema::CreateDatabaseFile(DataFiles::DatabaseFile(folder), connectString());
    db->Close();
}

void TestInstallation::setMachineValue(const QString& name, const QString& value) const {
    settings::SetMachineValue(QString::fromLatin1(mdMain::kSettingsKey), name, value);
}

QString TestInstallation::machineValue(const QString& name) const {
    // A missing setting and an empty one both come back as an empty string.
    return settings::MachineValue(QString::fromLatin1(mdMain::kSettingsKey), name).value_or(QString());
}

void TestInstallation::setUserSetting(const QString& key, const QString& value) const {
    settings::SaveSetting(mdMain::kUserApp, mdMain::kUserSection, key, value);
}

QString TestInstallation::userSetting(const QString& key) const {
    return settings::GetSetting(mdMain::kUserApp, mdMain::kUserSection, key, QString());
}

QByteArray TestInstallation::damageDatabaseBeyondItsHeader() const {
    QFile file(QDir(programDir()).filePath(QStringLiteral("Welka2000.MDB")));
    if (!file.open(QIODevice::ReadWrite))
        return {};
    QByteArray bytes = file.readAll();
    // Byte 2548, which is 500 bytes into the third 1024-byte block; a file that short or shorter
    // is left alone and gives an empty result.
    constexpr qsizetype at = 2 * 1024 + 500;
    if (bytes.size() <= at)
        return {};
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    file.seek(0);
    file.write(bytes);
    return bytes;
}

bool TestInstallation::userSettingsWritten() const { return QFileInfo::exists(settings::UserSettingsFile()); }
