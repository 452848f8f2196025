#include "calcview/frmDraw.h"
#include "loads/frmLoadMaintance.h"
#include "platform/dialogs/App.h"
#include "platform/dialogs/HelpWindow.h"
#include "runtime/Text.h"
#include "shell/frmMain.h"
#include "shell/mdMain.h"
#include "vehicles/frmVehicleMaintenance.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Welka 2000"));
    App::SetInterfaceFont();
    rt::SetGroupSeparator(QLocale().groupSeparator().toStdString());

    frmMain window({
        mdMain::Startup,
        mdMain::Shutdown,
        mdMain::DeleteTempFiles,
        [] { return new frmDraw(); },
        [] { return new frmLoadMaintance(); },
        [] { return new frmVehicleMaintenance(); },
    });
    if (!window.Form_Load())
        return 0;
    QObject::connect(&window, &frmMain::unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Without a window manager maximising does nothing; start at full size.
    if (const QScreen* screen = QApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    const int result = QApplication::exec();
    delete HelpWindow::Current();
    return result;
}
