#include "shell/mdMain.h"

#include "platform/dao/Dao.h"
#include "platform/dao/DaoErrors.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/settings/Settings.h"
#include "platform/strings/ResStrings.h"
#include "runtime/EarlyWork.h"
#include "runtime/Error.h"
#include "shell/data/DataFiles.h"
#include "shell/data/LoadTempFiles.h"
#include "shell/data/MachineSettings.h"
#include "shell/data/MainDatabase.h"
#include "shell/data/Schema.h"
#include "shell/data/UserSettings.h"
#include "shell/data/Version1Import.h"
#include "shell/frmSplash.h"
#include "shell/mdConst.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <exception>

#include <sys/stat.h>

namespace mdConst {
std::int16_t CalculationRoundoff = 100;
std::int16_t PrintLanguage = 1;
}  // namespace mdConst

namespace mdMain {

namespace {

constexpr std::int32_t kInvalidPath = 3044;

// A folder on the way that this user may not enter hides the data folder:
// it is not missing, and the opening names the folder that keeps him out.
bool closedOnTheWay(const QString& path) {
    struct stat seen {};
    return ::stat(QFile::encodeName(path).constData(), &seen) != 0 && errno == EACCES;
}

// The opening of the data folder's database, or how it failed.
struct Opening {
    QString path;
    std::shared_ptr<dao::Workspace> workspace;
    std::shared_ptr<dao::Database> database;
    std::exception_ptr failure;
    QString drawingsRefused;   // why Drawings was left alone, for start-up to say
};

Opening open(dao::Workspace::WholeCheck check) {
    // Left-over folders concern the file system only, so they are cleared
    // beside the opening, off the window's thread when that begins early.
    LoadTempFiles::RemoveLeftOvers();
    Opening opening;
    try {
        // Before any of its values: NetPath, the password, DetectV1.
        RefuseUntrustedSettings();
        const DataFiles::DataFolder folder = DataFiles::ChooseDataFolder();
        opening.path = folder.path;
        opening.workspace = dao::DBEngine::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        if (!QFileInfo(folder.path).isDir() && !closedOnTheWay(folder.path))
            throw rt::Error(kInvalidPath, "'" + Shown(folder.path).toStdString() + "' ist kein gültiger Pfad.");
        // A data folder is reached through a link only as the database and Drawings are.
        if (const QString why = folder.shared ? DataFiles::ForeignLinkOnTheWay(folder.path) : QString(); !why.isEmpty())
            throw rt::Error(dao::kErrCannotOpen, why.toStdString());
        opening.database = OpenMainDatabase(*opening.workspace, folder, check);
        // Saves that a crash cut short, now that the folder is known to be ours.
        opening.drawingsRefused = DataFiles::RemoveUnfinishedSaves(folder.path);
    } catch (...) {
        opening.failure = std::current_exception();
    }
    return opening;
}

Opening openCheckingAtOnce() { return open(dao::Workspace::WholeCheck::AtOpen); }

// An opening begun before start-up reached it. Its whole-file check runs on
// beside the window until FinishStartup.
rt::EarlyWork<Opening>& early() {
    static rt::EarlyWork<Opening> opening([] { return open(dao::Workspace::WholeCheck::Beside); });
    return opening;
}

void openDatabase() {
    Opening opening = early().Take(openCheckingAtOnce);
    DataPath = opening.path;
    MainWorkspace = opening.workspace;
    if (opening.failure)
        std::rethrow_exception(opening.failure);
    MainDatabase = opening.database;
    // The program works on; every use of the drawings says it again.
    if (!opening.drawingsRefused.isEmpty())
        vb::MsgBox(opening.drawingsRefused, vb::vbExclamation | vb::vbOKOnly);
}

// Start-up's first writes, once the whole file has passed its check.
void finishOpening() {
    MainDatabase->FinishCheck();
    WelkaSchema::Upgrade(*MainDatabase);
    // The private folder exists from here on, so that a run that ends
    // without its exit steps leaves a folder the next start can tell as
    // left over; when it cannot be made now, the first copy tries again.
    try {
        LoadTempFiles::Folder();
    } catch (const rt::Error&) {
    }
}

// The failure message of start-up.
void showFailure(const rt::Error& e) {
    if (e.number() == dao::kErrFileNotFound)
        vb::MsgBox(LoadResString(8903), vb::vbExclamation | vb::vbOKOnly, LoadResString(8902));
    else
        vb::ShowError(e, QStringLiteral(" in main "));
}

}  // namespace

void BeginOpeningDatabase() { early().Begin(); }

void DropEarlyOpening() { early().Drop(); }

bool Startup() {
    try {
        const UserSettingValues values = ReadUserSettings();
        mdConst::CalculationRoundoff = values.CalculationRoundoff;
        mdConst::PrintLanguage = values.PrintLanguage;
        LoadTempFiles::Reset();
        frmSplash::Show();
        for (const UnreadableSetting& setting : values.unreadable)
            vb::MsgBox(LoadResString(8950).arg(setting.key, setting.text, settings::UserSettingsFile(),
                                               QString::number(setting.used)),
                       vb::vbExclamation | vb::vbOKOnly);
        if (values.refused)
            vb::MsgBox(LoadResString(8976).arg(Shown(values.refused->file), RefusalCause(*values.refused)),
                       vb::vbExclamation | vb::vbOKOnly);
        openDatabase();
        const bool import = RegGetString(QString::fromLatin1(kSettingsKey), QString::fromLatin1(kDetectV1),
                                         QStringLiteral("-1")) == QLatin1String("1");
        // The import writes: it waits for the check.
        if (import || !MainDatabase->CheckPending())
            finishOpening();
        if (import)
            mdConst::ImportVersion1Vehicles(*MainDatabase);
        return true;
    } catch (const rt::Error& e) {
        showFailure(e);
    } catch (const std::exception& e) {
        vb::ShowError(rt::Error(0, e.what()), QStringLiteral(" in main "));
    }
    return false;
}

bool FinishStartup() {
    if (!MainDatabase || !MainDatabase->CheckPending())
        return true;
    try {
        finishOpening();
        return true;
    } catch (const rt::Error& e) {
        showFailure(e);
    }
    return false;
}

bool StartupFailure(const std::exception& e) {
    const auto* error = dynamic_cast<const rt::Error*>(&e);
    if (!error || error->number() != dao::kErrDatabaseDamaged)
        return false;
    showFailure(*error);
    return true;
}

void Shutdown() {
    if (MainDatabase)
        MainDatabase->Close();
    WriteUserSettings({mdConst::CalculationRoundoff, mdConst::PrintLanguage, {}, {}});
}

void DeleteTempFiles() { LoadTempFiles::DeleteAll(); }

}  // namespace mdMain
