#pragma once

#include "SampleData.h"
#include "platform/dao/Dao.h"
#include "platform/settings/Settings.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MachineSettings.h"
#include "shell/data/MainDatabase.h"
#include "shell/data/Schema.h"

#include <QDir>
#include <QMap>
#include <QPair>
#include <QTemporaryDir>

#include <cstdio>

// A private installation for the benchmarks: settings folders, the database
// password, and data folders of the sample data with generated vehicles,
// each made once per run.
class BenchInstallation {
public:
    static constexpr int kSampleVehicles = 27;

    BenchInstallation() {
        QDir(root_.path()).mkpath(QStringLiteral("home"));
        QDir(root_.path()).mkpath(QStringLiteral("etc"));
        qputenv("XDG_CONFIG_HOME", root_.filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", root_.filePath(QStringLiteral("etc")).toLocal8Bit());
        settings::SetMachineValue(QString::fromLatin1(mdMain::kSettingsKey),
                                  QString::fromLatin1(mdMain::kDatabasePassword), QStringLiteral("27182818"));
    }

    QString root() const { return root_.path(); }

    // A data folder holding `vehicles` vehicles in all: the sample ones and
    // generated ones, spread over every type (type 0) or all of `type`.
    QString dataFolder(int vehicles, int type) {
        const auto key = qMakePair(vehicles, type);
        if (!folders_.contains(key)) {
            const QString folder = root_.filePath(QStringLiteral("data-%1-%2").arg(vehicles).arg(type));
            std::fprintf(stderr, "making %d vehicles (type %d)...\n", vehicles, type);
            SampleData::CreateDataFolder(folder, mdMain::DatabaseConnectString(), vehicles - kSampleVehicles, type);
            folders_.insert(key, folder);
        }
        return folders_.value(key);
    }

    // Makes the folder's database the program's main database, as start-up
    // opens it.
    void open(const QString& folder) {
        if (mdMain::MainDatabase)
            mdMain::MainDatabase->Close();
        mdMain::MainWorkspace = dao::DBEngine::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        mdMain::DataPath = folder;
        mdMain::MainDatabase = mdMain::OpenMainDatabase(*mdMain::MainWorkspace, {folder, false});
        WelkaSchema::Upgrade(*mdMain::MainDatabase);
    }

    ~BenchInstallation() {
        if (mdMain::MainDatabase)
            mdMain::MainDatabase->Close();
        mdMain::MainDatabase.reset();
    }

private:
    QTemporaryDir root_;
    QMap<QPair<int, int>, QString> folders_;
};
