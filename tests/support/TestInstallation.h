#pragma once

#include <QString>
#include <QTemporaryDir>

// A private installation for one test: program folder, per-user and
// machine-wide settings folders, the database password setting, and
// scripted message boxes and dialogs.
class TestInstallation {
public:
    static constexpr const char* kPassword = "12345678";
    // The connect string that opens a database made with kPassword.
    static QString connectString() { return QStringLiteral(";pwd=") + QLatin1String(kPassword); }

    TestInstallation();
    ~TestInstallation();

    QString programDir() const { return root_.filePath("program"); }
    QString path(const QString& name) const { return root_.filePath(name); }
    // Makes an empty database with the schema in `folder`.
    void createDatabase(const QString& folder) const;
    // Flips a bit of page 3 of the database in the program folder, a page
    // that opening it does not read; the file's bytes afterwards.
    QByteArray damageDatabaseBeyondItsHeader() const;
    void setMachineValue(const QString& name, const QString& value) const;
    QString machineValue(const QString& name) const;
    void setUserSetting(const QString& key, const QString& value) const;
    // Nothing when the user setting does not exist.
    QString userSetting(const QString& key) const;
    bool userSettingsWritten() const;

private:
    QTemporaryDir root_;
    QByteArray oldHome_, oldDirs_;
};
