#include "app/Program.h"

#include "calcview/CalcPictures.h"
#include "calcview/frmDraw.h"
#include "loads/frmLoadMaintance.h"
#include "platform/dialogs/App.h"
#include "platform/dialogs/HelpWindow.h"
#include "runtime/Text.h"
#include "shell/EndSignals.h"
#include "shell/frmMain.h"
#include "shell/mdMain.h"
#include "vehicles/frmVehicleMaintenance.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>

MainWindowServices ProgramServices() {
    return {
        mdMain::Startup,
        mdMain::Shutdown,
        mdMain::DeleteTempFiles,
        [] { return new frmDraw(); },
        [] { return new frmLoadMaintance(); },
        [] { return new frmVehicleMaintenance(); },
    };
}

int RunProgram() {
    QApplication::setApplicationName(QStringLiteral("Welka 2000"));
    // The system's font list and the database's key derivation each take
    // about half as long as building the main window; they run beside it.
    App::BeginReadingFonts();
    mdMain::BeginOpeningDatabase();
    App::SetInterfaceFont();
    CalcPictures::PrepareStartPicture();
    App::InstallToolkitTranslation();
    rt::SetGroupSeparator(QLocale().groupSeparator().toStdString());
    // A signal leaves every running event loop (open dialogs return as if
    // cancelled) and the main window then ends as after Datei > Beenden.
    EndSignals::Install([] {
        App::BeginEnding();
        QCoreApplication::exit(0);
    });

    frmMain window(ProgramServices());
    const bool loaded = window.Form_Load();
    mdMain::DropEarlyOpening();
    App::EndReadingFonts();
    CalcPictures::DropStartPicture();
    if (!loaded)
        return 0;
    QObject::connect(&window, &frmMain::unloaded, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    int result = 0;
    if (!App::Ending()) {
        // Without a window manager maximising does nothing; start at full size.
        if (const QScreen* screen = QApplication::primaryScreen())
            window.setGeometry(screen->availableGeometry());
        window.showMaximized();
        result = QApplication::exec();
    }
    // After a signal the window is still loaded; otherwise this does nothing.
    window.close();
    delete HelpWindow::Current();
    return result;
}
