// The calculation view's own paths: dragging one load of a tractor with a
// semi-trailer and 20 loads on a 1920 x 1080 view (mouse event, shares,
// totals, legend and the repaint, offscreen) beside a plain widget painting
// the same shapes, and re-sharing 50 placed loads through the view's routine
// for each vehicle kind.
#include "BenchVehicles.h"

#include "calcview/LoadPlacement.h"
#include "calcview/frmDraw.h"
#include "drawing/CabPicture.h"
#include "drawing/Layout.h"
#include "model/Combination.h"
#include "model/DrawbarTrailer.h"
#include "model/Lorry.h"
#include "model/VehicleLoads.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/mdraw/MDrawPro.h"
#include "platform/mdraw/Renderer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace benchvehicles;

constexpr std::int32_t kDraggedLoads = 20;

// ----- the drag ------------------------------------------------------------

// The dragged vehicle: a 6x2 tractor with a three-axle semi-trailer.
std::unique_ptr<Combination> makeDraggedCombination() {
    auto c = std::make_unique<Combination>();
    makeTractor(c->FrontTruck);
    Trailer& t = c->RearTrailer;
    t.VehicleType = 10;
    t.VehicleCode = "ST-3";
    t.VehicleName = "Semi-trailer 3 axles";
    for (std::int32_t d : {9700, 11010, 12320})
        t.RearAxes.Add(d);
    t.FifthWheelLoadEmpty = t.FifthWheelLoadOrgEmpty = 5000;
    t.FifthWheelLoadLoaded = t.FifthWheelLoadOrgLoaded = 12000;
    t.RearAxLoadEmpty = t.RearAxLoadOrgEmpty = 6000;
    t.RearAxLoadLoaded = t.RearAxLoadOrgLoaded = 24000;
    t.VO = 1600;
    t.HKAZMin = t.HKAZMax = 12400;
    t.XLoadStartPosition = c->FrontTruck.VZHK - t.VO;
    return c;
}

// The pixel of the drawing widget that shows drawing point (x, y).
QPoint pixelAt(const MDrawPro& md, double x, double y) {
    const double sx = md.ViewWidth() / mdraw::kTwipsPerPixel / md.PageWidth();
    const double sy = md.ViewHeight() / mdraw::kTwipsPerPixel / md.PageHeight();
    return {static_cast<int>(std::lround(x * sx - md.ScrollX() / mdraw::kTwipsPerPixel)),
            static_cast<int>(std::lround(y * sy - md.ScrollY() / mdraw::kTwipsPerPixel))};
}

// The whole drawing painted by a plain widget: no view, no legend, no
// bookkeeping, just the shapes.
class PlainShapes : public QWidget {
public:
    PlainShapes(const MDrawPro& md) : md_(md) {
        resize(md.size());
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QTransform t;
        t.translate(-md_.ScrollX() / mdraw::kTwipsPerPixel, -md_.ScrollY() / mdraw::kTwipsPerPixel);
        t.scale(md_.ViewWidth() / mdraw::kTwipsPerPixel / md_.PageWidth(),
                md_.ViewHeight() / mdraw::kTwipsPerPixel / md_.PageHeight());
        mdraw::Render(painter, md_, t, QRectF(rect()));
    }

private:
    const MDrawPro& md_;
};

struct DragScene {
    QTemporaryDir folder;
    frmDraw view;
    std::unique_ptr<PlainShapes> plain;
    QPoint grip;

    DragScene() {
        Layout::SetCalculationLayout();
        Layout::CabPicturePath = folder.filePath(QString::fromLatin1(CabPicture::kFileName));
        CabPicture::Write(Layout::CabPicturePath);
        view.resize(1920, 1080);
        view.show();
        QApplication::processEvents();
        view.CurrentCombination = makeDraggedCombination();
        view.PageDecorationOn = true;
        view.MDWelka->ViewPicture(QImage());
        view.MDWelka->ViewBackColor(0x80000002);
        view.CalcExtendedLoads();
        view.RedrawCombination();
        view.FillLegenda();
        MDrawPro& md = *view.MDWelka;
        for (std::int32_t i = 1; i <= kDraggedLoads; ++i) {
            VehicleLoad& load = view.PlacedLoads.Add(0, 550, 600 + 40 * (i % 5), 400 + 10 * i, 275, 0, 0, 0);
            load.LoadName = "Crate";
            load.Group = "Free block";
            view.DrawLoad(i);
            view.GrowLoadMasses(i);
            view.PlaceLaterLoad(i);
            // Side by side along the floor.
            md.CurrentObject(load.ObjectNr);
            md.MoveObject(560 * (i - 1), 0);
            load.Xpos = md.ObjectLeft();
            view.ShareLoad(i, false);
            view.AddLoadLegendaRows(i);
        }
        view.CalcAndDisplayMass();
        md.CurrentObject(mdraw::kDrawingObject);
        QApplication::processEvents();

        plain = std::make_unique<PlainShapes>(md);
        plain->show();
        QApplication::processEvents();

        const VehicleLoad& dragged = view.PlacedLoads.Item(kDraggedLoads / 2);
        md.CurrentObject(dragged.ObjectNr);
        grip = pixelAt(md, (md.ObjectLeft() + md.ObjectRight()) / 2.0, (md.ObjectTop() + md.ObjectBottom()) / 2.0);
        md.CurrentObject(mdraw::kDrawingObject);
        QMouseEvent press(QEvent::MouseButtonPress, grip, md.mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&md, &press);
        QApplication::processEvents();
    }

    ~DragScene() {
        Layout::CabPicturePath.clear();
        QMouseEvent release(QEvent::MouseButtonRelease, grip, view.MDWelka->mapToGlobal(grip), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.MDWelka, &release);
    }

    // One mouse movement of the drag, handled and painted.
    void dragTo(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, view.MDWelka->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.MDWelka, &move);
        QApplication::processEvents();
    }

    void repaintPlain() {
        plain->update();
        QApplication::processEvents();
    }
};

double secondsOf(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One step of a drag, mouse event to painted screen. Beside it, in turns, a
// plain widget paints the same shapes; "vs_plain" is the ratio of the two.
void BM_DragLoadStep(benchmark::State& state) {
    // A message would wait for an answer: it is recorded and ends the run.
    MessageBoxScript::Begin();
    DragScene scene;
    if (!MessageBoxScript::ShownBoxes().empty()) {
        state.SkipWithError(MessageBoxScript::ShownBoxes().front().prompt.toStdString().c_str());
        return;
    }
    if (!scene.view.DraggingLoad) {
        state.SkipWithError("the press did not pick the load");
        return;
    }
    const VehicleLoad& dragged = scene.view.PlacedLoads.Item(kDraggedLoads / 2);
    const std::int32_t x0 = dragged.Xpos;
    int step = 0;
    double drag = 0;
    double plain = 0;
    for (auto _ : state) {
        // To and fro by 6 pixels, so the shares, texts and legend change.
        const QPoint at = scene.grip + QPoint(++step % 2 == 1 ? 6 : 0, 0);
        const double s = secondsOf([&] { scene.dragTo(at); });
        state.SetIterationTime(s);
        drag += s;
        plain += secondsOf([&] { scene.repaintPlain(); });
    }
    if (dragged.Xpos == x0 && step > 1 && step % 2 == 1)
        state.SkipWithError("the load did not move");
    state.counters["plain_ms"] = plain * 1000 / static_cast<double>(state.iterations());
    state.counters["vs_plain"] = plain > 0 ? drag / plain : 0;
}
BENCHMARK(BM_DragLoadStep)->UseManualTime()->Unit(benchmark::kMillisecond);

// A drag as a hand makes it: sweeps of 8 steps of 3 pixels one way, then
// back. Some steps change texts at both ends of the vehicle (an axle load
// passing a rounding step, the turns); "slowest12_ms" is the mean of the
// slowest 12 % of the steps, "turn_ms" the median of the first steps after a
// turn, "median_ms" and "p99_ms" of all steps.
void BM_DragSweep(benchmark::State& state) {
    MessageBoxScript::Begin();
    DragScene scene;
    if (!MessageBoxScript::ShownBoxes().empty() || !scene.view.DraggingLoad) {
        state.SkipWithError("the drag did not begin");
        return;
    }
    constexpr int kSweep = 8;
    int step = 0;
    int offset = 0;
    std::vector<double> turns, all;
    for (auto _ : state) {
        const bool forward = (step / kSweep) % 2 == 0;
        const bool turn = step > 0 && step % kSweep == 0;
        offset += forward ? 3 : -3;
        ++step;
        const double s = secondsOf([&] { scene.dragTo(scene.grip + QPoint(offset, 0)); });
        state.SetIterationTime(s);
        if (turn)
            turns.push_back(s);
        all.push_back(s);
    }
    std::sort(all.begin(), all.end());
    std::sort(turns.begin(), turns.end());
    const auto at = [](const std::vector<double>& v, double q) {
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
    };
    const size_t slowFrom = all.size() - all.size() * 12 / 100;
    double slow = 0;
    for (size_t i = slowFrom; i < all.size(); ++i)
        slow += all[i];
    slow /= static_cast<double>(std::max<size_t>(1, all.size() - slowFrom));
    state.counters["median_ms"] = at(all, 0.5) * 1000;
    state.counters["slowest12_ms"] = slow * 1000;
    state.counters["turn_ms"] = at(turns, 0.5) * 1000;
    state.counters["p99_ms"] = at(all, 0.99) * 1000;
    state.counters["slowest12_vs_median"] = at(all, 0.5) > 0 ? slow / at(all, 0.5) : 0;
}
BENCHMARK(BM_DragSweep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(800);

// ----- re-sharing 50 loads -------------------------------------------------

VehicleLoads makePlacedLoads() {
    VehicleLoads loads;
    for (std::int32_t i = 0; i < kPlacedLoads; ++i)
        loads.Add(1, 1200, 1000, 300 + 7 * i, 600, Layout::DrawingFrontX + 1000 + 97 * i, 8000, 100 + i);
    return loads;
}

void reshare(benchmark::State& state, const LoadPlacement::CurrentVehicle& vehicle) {
    const VehicleLoads loads = makePlacedLoads();
    for (auto _ : state) {
        LoadPlacement::ShareAllLoads(vehicle, loads);
        benchmark::ClobberMemory();
    }
}

void BM_LorryReshare50(benchmark::State& state) {
    Lorry lorry = makeLorry();
    reshare(state, {&lorry, nullptr, nullptr});
}
BENCHMARK(BM_LorryReshare50)->Unit(benchmark::kMicrosecond);

void BM_DrawbarTrailerReshare50(benchmark::State& state) {
    DrawbarTrailer trailer = makeDrawbarTrailer();
    reshare(state, {nullptr, &trailer, nullptr});
}
BENCHMARK(BM_DrawbarTrailerReshare50)->Unit(benchmark::kMicrosecond);

void BM_StandardSemiTrailerReshare50(benchmark::State& state) {
    Combination c = makeStandardCombination();
    reshare(state, {nullptr, nullptr, &c});
}
BENCHMARK(BM_StandardSemiTrailerReshare50)->Unit(benchmark::kMicrosecond);

void BM_DollySemiTrailerReshare50(benchmark::State& state) {
    Combination c = makeDollyCombination();
    reshare(state, {nullptr, nullptr, &c});
}
BENCHMARK(BM_DollySemiTrailerReshare50)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
