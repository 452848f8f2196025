// Makes a data folder with sample vehicles and loads:
//   welka_sampledata [--create-password] [--set-netpath] <folder>
// The database is keyed with the machine-wide DatabasePassword setting
// (in $XDG_CONFIG_DIRS); --create-password sets a new random one there when
// none is set up, --set-netpath points NetPath at the folder.

#include "SampleData.h"

#include "runtime/Error.h"
#include "shell/data/MachineSettings.h"
#include "platform/settings/Settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a data folder with sample vehicles and loads."));
    parser.addHelpOption();
    const QCommandLineOption createPassword(
        QStringLiteral("create-password"),
        QStringLiteral("Set up a new random database password when none is set up."));
    const QCommandLineOption setNetPath(QStringLiteral("set-netpath"),
                                        QStringLiteral("Make the folder the installation's data folder (NetPath)."));
    parser.addOption(createPassword);
    parser.addOption(setNetPath);
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The data folder to create."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString folder = QDir(parser.positionalArguments().first()).absolutePath();
    const QString key = QString::fromLatin1(mdMain::kSettingsKey);

    try {
        const QString current = mdMain::RegGetString(key, QString::fromLatin1(mdMain::kDatabasePassword), {});
        if (!mdMain::IsValidDatabasePassword(current) && parser.isSet(createPassword)) {
            const QString password =
                QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(100000000u), 8, 10, QLatin1Char('0'));
            if (!settings::SetMachineValue(key, QString::fromLatin1(mdMain::kDatabasePassword), password)) {
                std::fprintf(stderr, "Cannot write the machine-wide settings file %s\n",
                             qPrintable(settings::MachineSettingsFile()));
                return 1;
            }
        }
        SampleData::CreateDataFolder(folder, mdMain::DatabaseConnectString());
        if (parser.isSet(setNetPath) && !settings::SetMachineValue(key, QString::fromLatin1(mdMain::kNetPath), folder)) {
            std::fprintf(stderr, "Cannot write the machine-wide settings file %s\n",
                         qPrintable(settings::MachineSettingsFile()));
            return 1;
        }
    } catch (const rt::Error& error) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 1;
    }
    std::printf("Sample data folder: %s\n", qPrintable(folder));
    return 0;
}
