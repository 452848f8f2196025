// Start-up as a user starts it: from exec of the built program to the first
// full paint of its main window on an X server of its own (Xvfb), seen
// through the X damage extension. The program's starts take turns with
// those of a plain Qt window of the same make-up (startup_plain_window), so
// that a pair sees the same machine load; the figures are medians of 11
// pairs, also with 4 cores kept busy. And the program on a fleet of 50,000
// vehicles in turns with the same program on the sample data.
#include "BenchInstallation.h"

#include <QApplication>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kPairs = 11;
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;

using Clock = std::chrono::steady_clock;

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// An Xvfb of the benchmark's own and a connection to it that sees every
// top-level window made, mapped and painted.
class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char number[16] = {};
        ssize_t got = 0;
        while (got < 15) {
            const ssize_t n = ::read(fds[0], number + got, 1);
            if (n <= 0 || number[got] == '\n')
                break;
            got += n;
        }
        ::close(fds[0]);
        number[got] = '\0';
        if (got == 0)
            return;
        display_ = std::string(":") + number;
        dpy_ = XOpenDisplay(display_.c_str());
        if (!dpy_)
            return;
        XSetErrorHandler(ignoreXErrors);
        int error = 0;
        if (!XDamageQueryExtension(dpy_, &damageEvent_, &error)) {
            XCloseDisplay(dpy_);
            dpy_ = nullptr;
            return;
        }
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        XSync(dpy_, False);
    }
    ~XServer() {
        if (dpy_)
            XCloseDisplay(dpy_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return dpy_ != nullptr; }
    const std::string& display() const { return display_; }

    // Seconds from the fork that execs `program` to the moment every pixel
    // of a mapped window of (nearly) the screen's size has been painted at
    // least once; negative when that did not happen within 30 s. The
    // program is then ended by SIGTERM, in order, and waited for.
    double timeStart(const std::string& program, const std::vector<std::string>& env) {
        drain();
        const Clock::time_point start = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            for (const std::string& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            ::setenv("DISPLAY", display_.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        double seconds = -1;
        std::map<Window, Watched> windows;
        while (seconds < 0 && std::chrono::duration<double>(Clock::now() - start).count() < 30) {
            if (!XPending(dpy_)) {
                pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
                ::poll(&p, 1, 100);
                if (!XPending(dpy_))
                    continue;
            }
            XEvent event;
            XNextEvent(dpy_, &event);
            if (event.type == CreateNotify) {
                Watched& w = windows[event.xcreatewindow.window];
                w.damage = XDamageCreate(dpy_, event.xcreatewindow.window, XDamageReportRawRectangles);
                w.width = event.xcreatewindow.width;
                w.height = event.xcreatewindow.height;
                w.painted = XCreateRegion();
            } else if (event.type == ConfigureNotify) {
                if (auto it = windows.find(event.xconfigure.window); it != windows.end()) {
                    it->second.width = event.xconfigure.width;
                    it->second.height = event.xconfigure.height;
                }
            } else if (event.type == MapNotify) {
                if (auto it = windows.find(event.xmap.window); it != windows.end())
                    it->second.mapped = true;
            } else if (event.type == damageEvent_ + XDamageNotify) {
                const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
                auto it = windows.find(d.drawable);
                if (it == windows.end())
                    continue;
                Watched& w = it->second;
                XRectangle area = d.area;
                XUnionRectWithRegion(&area, w.painted, w.painted);
                if (w.mapped && w.width >= kScreenWidth * 9 / 10 && w.height >= kScreenHeight * 9 / 10 &&
                    XRectInRegion(w.painted, 0, 0, static_cast<unsigned>(w.width), static_cast<unsigned>(w.height)) ==
                        RectangleIn)
                    seconds = std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
        for (auto& [window, w] : windows) {
            XDamageDestroy(dpy_, w.damage);
            XDestroyRegion(w.painted);
        }
        XSync(dpy_, False);
        return seconds;
    }

private:
    struct Watched {
        Damage damage = 0;
        int width = 0;
        int height = 0;
        bool mapped = false;
        Region painted = nullptr;
    };

    void drain() {
        XSync(dpy_, False);
        while (XPending(dpy_)) {
            XEvent event;
            XNextEvent(dpy_, &event);
        }
    }

    pid_t pid_ = -1;
    std::string display_;
    Display* dpy_ = nullptr;
    int damageEvent_ = 0;
};

// Processes that keep cores busy while they live.
class BusyCores {
public:
    explicit BusyCores(int cores) {
        for (int i = 0; i < cores; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            pids_.push_back(pid);
        }
    }
    ~BusyCores() {
        for (const pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::vector<pid_t> pids_;
};

struct Setup {
    BenchInstallation install;
    XServer x;
    std::string tmp;
    // The environment of a start on a data folder: its own settings folder
    // naming the folder (NetPath) and the database password.
    std::vector<std::string> environmentFor(int vehicles) {
        const QString folder = install.dataFolder(vehicles, 0);
        const QString etc = install.root() + QStringLiteral("/etc-%1").arg(vehicles);
        if (!QDir(etc).exists()) {
            QDir().mkpath(etc);
            const QByteArray saved = qgetenv("XDG_CONFIG_DIRS");
            qputenv("XDG_CONFIG_DIRS", etc.toLocal8Bit());
            const QString key = QString::fromLatin1(mdMain::kSettingsKey);
            settings::SetMachineValue(key, QString::fromLatin1(mdMain::kDatabasePassword), QStringLiteral("27182818"));
            settings::SetMachineValue(key, QString::fromLatin1(mdMain::kNetPath), folder);
            qputenv("XDG_CONFIG_DIRS", saved);
        }
        return {"XDG_CONFIG_DIRS=" + etc.toStdString(), "XDG_CONFIG_HOME=" + install.root().toStdString() + "/home",
                "TMPDIR=" + tmp};
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs kPairs pairs of starts, a then b, and reports the median of each and
// the median of the pairs' ratios a / b.
void timePairs(benchmark::State& state, const std::string& a, const std::vector<std::string>& envA,
               const std::string& b, const std::vector<std::string>& envB, const char* aName, const char* bName) {
    XServer& x = setup().x;
    if (!x.ok()) {
        state.SkipWithError("no Xvfb with the damage extension");
        return;
    }
    BusyCores busy(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<double> as, bs, ratios;
        for (int i = 0; i < kPairs; ++i) {
            const double ta = x.timeStart(a, envA);
            const double tb = x.timeStart(b, envB);
            if (ta < 0 || tb < 0) {
                state.SkipWithError("a start ended without painting its main window");
                return;
            }
            as.push_back(ta);
            bs.push_back(tb);
            ratios.push_back(ta / tb);
        }
        state.SetIterationTime(median(as));
        state.counters[std::string(aName) + "_ms"] = median(as) * 1000;
        state.counters[std::string(bName) + "_ms"] = median(bs) * 1000;
        state.counters["ratio"] = median(ratios);
        state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    }
}

// The program on the sample data against the plain window; argument: cores
// kept busy meanwhile.
void BM_StartupBesidePlainWindow(benchmark::State& state) {
    const auto env = setup().environmentFor(BenchInstallation::kSampleVehicles);
    timePairs(state, WELKA_PROGRAM, env, STARTUP_PLAIN_WINDOW, env, "program", "plain");
}
// Quiet, and with 4 cores busy; one run of 11 pairs each.
void pairRuns(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(4)->ArgName("busy_cores")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}
BENCHMARK(BM_StartupBesidePlainWindow)->Apply(pairRuns);

// The program on 50,000 vehicles against the program on the sample data.
void BM_StartupFleetBesideSampleData(benchmark::State& state) {
    const auto fleet = setup().environmentFor(50000);
    const auto sample = setup().environmentFor(BenchInstallation::kSampleVehicles);
    timePairs(state, WELKA_PROGRAM, fleet, WELKA_PROGRAM, sample, "fleet", "sample");
}
BENCHMARK(BM_StartupFleetBesideSampleData)->Apply(pairRuns);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");   // for making the sample data; each start gets xcb
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The starts' temporary folders, apart from everyone else's.
    const QString tmp = setup().install.root() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    setup().tmp = tmp.toStdString();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
