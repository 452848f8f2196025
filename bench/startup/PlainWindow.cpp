// Start-up: from fork to the first full paint of the main window (offscreen),
// the program's own start-up against a plain Qt window of the same make-up
// (menu bar, three toolbars, a list pane beside the view pane, status bar).
// Each run is a fresh process, as a real start is.
#include "SampleData.h"
#include "app/Program.h"
#include "platform/settings/Settings.h"
#include "shell/data/MachineSettings.h"
#include "shell/data/MainDatabase.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

// Reports through the pipe once the first paint of a main window has
// finished (the rest of that paint pass runs before a queued call) and ends
// the process there.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(int fd) : fd_(fd) {}

protected:
    bool eventFilter(QObject* obj, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_ && obj->isWidgetType() &&
            qobject_cast<QMainWindow*>(static_cast<QWidget*>(obj)->window())) {
            seen_ = true;
            const int fd = fd_;
            QMetaObject::invokeMethod(
                qApp,
                [fd] {
                    const char done = 1;
                    (void)!::write(fd, &done, 1);
                    ::_exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    int fd_;
    bool seen_ = false;
};

int plainWindow() {
    QApplication::setApplicationName(QStringLiteral("Welka 2000"));
    QMainWindow window;
    QStyle* style = QApplication::style();
    const QIcon icon = style->standardIcon(QStyle::SP_FileIcon);
    auto* menuBar = new QMenuBar(&window);
    for (int entries : {14, 3, 3, 2}) {
        QMenu* menu = menuBar->addMenu(QStringLiteral("Menu"));
        for (int i = 0; i < entries; ++i)
            menu->addAction(icon, QStringLiteral("Entry %1").arg(i));
    }
    window.setMenuBar(menuBar);
    const auto toolbar = [&](int buttons, int combos, bool visible) {
        auto* bar = new QToolBar(QStringLiteral("bar"), &window);
        bar->setIconSize(QSize(24, 24));
        for (int i = 0; i < buttons; ++i)
            bar->addAction(icon, QStringLiteral("Tool %1").arg(i));
        for (int i = 0; i < combos; ++i) {
            auto* combo = new QComboBox(bar);
            combo->setEditable(true);
            for (int item = 0; item < 10; ++item)
                combo->addItem(QString::number(item));
            bar->addWidget(combo);
        }
        window.addToolBar(Qt::TopToolBarArea, bar);
        bar->setVisible(visible);
    };
    toolbar(8, 0, true);
    toolbar(8, 0, false);
    toolbar(24, 4, false);

    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, central);
    auto* list = new QWidget(splitter);
    auto* listLayout = new QVBoxLayout(list);
    for (int i = 0; i < 3; ++i) {
        auto* item = new QToolButton(list);
        item->setIcon(icon);
        item->setIconSize(QSize(32, 32));
        item->setText(QStringLiteral("View %1").arg(i));
        item->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        listLayout->addWidget(item);
    }
    listLayout->addStretch();
    splitter->addWidget(list);
    splitter->addWidget(new QWidget(splitter));
    splitter->setSizes({150, 1000});
    layout->addWidget(splitter, 1);
    auto* status = new QWidget(central);
    auto* statusLayout = new QHBoxLayout(status);
    for (int i = 0; i < 7; ++i)
        statusLayout->addWidget(new QLabel(QStringLiteral("Panel %1").arg(i), status));
    layout->addWidget(status);
    window.setCentralWidget(central);
    if (const QScreen* screen = QApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}

// Seconds from fork to the child's report of its first paint.
double timeStart(const std::function<int()>& run) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        int argc = 1;
        char name[] = "welka2000";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        FirstPaint filter(fds[1]);
        app.installEventFilter(&filter);
        run();
        ::_exit(1);  // ended without painting
    }
    ::close(fds[1]);
    char done = 0;
    const bool painted = ::read(fds[0], &done, 1) == 1;
    const auto end = std::chrono::steady_clock::now();
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return painted ? std::chrono::duration<double>(end - start).count() : -1;
}

// The program's start-up, timed; the plain window's beside it in the same
// iterations, so both see the same machine load.
void BM_StartupToFirstPaint(benchmark::State& state) {
    double program = 0, plain = 0;
    for (auto _ : state) {
        const double p = timeStart(RunProgram);
        const double f = timeStart(plainWindow);
        if (p < 0 || f < 0) {
            state.SkipWithError("a start ended without painting its main window");
            return;
        }
        state.SetIterationTime(p);
        program += p;
        plain += f;
    }
    state.counters["floor_ms"] = plain * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = program / plain;
}
BENCHMARK(BM_StartupToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    // A private installation: settings folders, password, the sample data
    // as the data folder.
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("home"));
    QDir(root.path()).mkpath(QStringLiteral("etc"));
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", root.filePath(QStringLiteral("etc")).toLocal8Bit());
    const QString key = QString::fromLatin1(mdMain::kSettingsKey);
    const QString folder = root.filePath(QStringLiteral("data"));
    settings::SetMachineValue(key, QString::fromLatin1(mdMain::kDatabasePassword), QStringLiteral("27182818"));
    SampleData::CreateDataFolder(folder, mdMain::DatabaseConnectString());
    settings::SetMachineValue(key, QString::fromLatin1(mdMain::kNetPath), folder);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
