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
#include <QElapsedTimer>
#include <QLocale>
#include <QScreen>
#include <QTimer>

namespace {

// Notes the end of a window's first paint pass: the rest of the pass runs
// before a queued call.
class FirstPaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !queued_) {
            queued_ = true;
            QMetaObject::invokeMethod(this, [this] { painted = true; }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool queued_ = false;
};

// Runs the event loop until the window's first paint has been handed to
// the window system, or a signal ends the program; at most two seconds.
void waitForFirstPaint(QWidget& window) {
    FirstPaintWatch watch;
    window.installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(100);
    while (!watch.painted && !App::Ending() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.removeEventFilter(&watch);
}

// A start that ended on a refusal (its message has been shown and
// answered), so that a script or a session starting the program can tell it
// from an end the user or a signal asked for, which exits 0.
int refusedStart() { return App::Ending() ? 0 : 1; }

}  // namespace

MainWindowServices ProgramServices() {
    return {
        mdMain::Startup,
        mdMain::Shutdown,
        mdMain::DeleteTempFiles,
        [] { return new frmDraw(); },
        [] { return new frmLoadMaintance(); },
        [] { return new frmVehicleMaintenance(); },
        mdMain::StartupFailure,
    };
}

int RunProgram() {
    // The database's key derivation and the system's font list each take
    // about half as long as building the main window; they run beside it,
    // the key first: on a busy machine it is the longer.
    mdMain::BeginOpeningDatabase();
    QApplication::setApplicationName(QStringLiteral("Welka 2000"));
    App::BeginReadingFonts();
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
        return refusedStart();
    QObject::connect(&window, &frmMain::unloaded, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!App::Ending()) {
        // Without a window manager maximising does nothing; start at full size.
        if (const QScreen* screen = QApplication::primaryScreen())
            window.setGeometry(screen->availableGeometry());
        window.showMaximized();
        waitForFirstPaint(window);
    }
    // The check of the whole database file ran beside the first paint.
    if (!mdMain::FinishStartup()) {
        window.AbandonStart();
        return refusedStart();
    }
    int result = 0;
    if (!App::Ending())
        result = QApplication::exec();
    // After a signal the window is still loaded; otherwise this does nothing.
    window.close();
    delete HelpWindow::Current();
    return result;
}
