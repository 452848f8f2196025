// The calculation drawing of a tractor with a semi-trailer and 20 loads
// (about 600 objects): full render at 1920 x 1080 and a pick; the worst
// metafile. Dragging a load through the calculation view: bench/calcview.
#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Drawing.h"
#include "platform/mdraw/Metafile.h"
#include "platform/mdraw/Renderer.h"

#include "WmfBuilder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

using namespace mdraw;

namespace {

// Height of the road line. Y grows downwards, so wheels stand at smaller values and the brackets
// hang at larger ones.
constexpr std::int32_t kRoad = 9500;

// Three ellipses around one centre, 500 above the road, with diameters 1000, 630 and 310. Each
// property call applies to the object added just before it.
void wheel(Drawing& d, std::int32_t x) {
    d.NewGroup(0);
    d.GroupOpen(true);
    d.AddObject(kEllipse, x - 500, kRoad - 1000, x + 500, kRoad);
    d.FillColor(0);
    d.AddObject(kEllipse, x - 315, kRoad - 815, x + 315, kRoad - 185);
    d.FillColor(0x80000011);
    d.LineWidth(3);
    d.AddObject(kEllipse, x - 155, kRoad - 655, x + 155, kRoad - 345);
    // The last ellipse is current here. Stepping up to its parent makes the closing call act on
    // the group; otherwise later objects would not land beside it.
    d.Navigate(kNavigateParent);
    d.GroupOpen(false);
}

// A bar with a tick at each end, and a stem and text at its middle. For a = 5250 and b = 7600 the
// stem stands at 6425, midway between the wheels at 5750 and 7100.
void bracket(Drawing& d, std::int32_t a, std::int32_t b) {
    d.NewGroup(0);
    d.GroupOpen(true);
    d.AddObject(kLine, a, kRoad + 200, a, kRoad + 50);
    d.AddObject(kLine, a, kRoad + 200, b, kRoad + 200);
    d.AddObject(kLine, b, kRoad + 200, b, kRoad + 50);
    d.AddObject(kLine, (a + b) / 2, kRoad + 200, (a + b) / 2, kRoad + 300);
    d.AddObject(kText, (a + b) / 2, kRoad + 350, (a + b) / 2, kRoad + 350);
    d.TextAlignH(1);
    d.TextColor(0x8000);
    d.FontSize(24);
    d.Text("12,345");
    d.Navigate(kNavigateParent);
    d.GroupOpen(false);
}

// A cab of many small parts, as a drawn cab picture is.
void cab(Drawing& d, std::int32_t x) {
    d.NewGroup(0);
    d.GroupOpen(true);
    for (int i = 0; i < 100; ++i) {
        d.AddObject(kRectangle, x + (i % 40) * 45, 5500 + (i % 5) * 300, x + i * 45 + 200, 5700 + (i % 5) * 300);
        // Seven greys in turn, from 0 to 0xC0C0C0. The largest factor, 6, gives 0xC0 in each byte,
        // so nothing carries into the next one.
        d.FillColor(static_cast<std::uint32_t>(0x202020 * (i % 7)));
    }
    for (int i = 0; i < 45; ++i) {
        d.AddObject(kPolyline, x + (i % 20) * 90, 5400 + i * 10, x + (i % 20) * 90 + 300, 6200);
        // Two more points as x, y pairs, which bring the polyline from two points to four.
        const std::array<std::int32_t, 4> more{x + i * 90 + 100, 7000, x + i * 90, 8000};
        d.AddPoints(2, 2, more, 0);
    }
    d.Navigate(kNavigateParent);
    d.GroupOpen(false);
}

// Builds the load at the origin and moves it as a whole into a grid of ten per row. For i = 13
// that is column 3, row 1, so x = 10500 and y = 4600.
void load(Drawing& d, int i) {
    const std::int32_t x = 6000 + (i % 10) * 1500;
    const std::int32_t y = 2000 + (i / 10) * 2600;
    d.AddObject(kRectangle, 0, 0, 1400, 2400);
    d.FillColor(0x80000011);
    // Kept because the next AddObject changes the current object. The body stays unselected until
    // the emblem is grouped, so the first grouping takes only the ellipse and the two pies.
    const std::int32_t body = d.CurrentObject();
    d.AddObject(kEllipse, 0, 0, 499, 499);
    d.Selected(true);
    d.AddObject(kPie, 250, 0, 499, 250);
    d.FillColor(0);
    d.Selected(true);
    d.AddObject(kPie, 250, 250, 0, 499);
    d.FillColor(0);
    d.ObjectAction(kActionMirrorTopBottom);
    d.Selected(true);
    d.CurrentObject(kSelectionObject);
    d.ObjectAction(kActionGroupSelection);
    // The new emblem group is selected again so that the second grouping nests it beside the text
    // and the body.
    d.Selected(true);
    d.AddObject(kText, 50, 50, 450, 450);
    d.Text(QString(" %1").arg(i + 1));
    d.TextColor(255);
    d.TextOption(true);
    d.Selected(true);
    d.CurrentObject(body);
    d.Selected(true);
    d.CurrentObject(kSelectionObject);
    d.ObjectAction(kActionGroupSelection);
    d.ObjectName(QString("Load - %1").arg(i + 1, 2, 10, QLatin1Char('0')));
    d.MoveObject(x, y, 0x3000);
    // Without this the load would still be selected when the next one groups its parts, and would
    // be drawn into that group. The load's group stays current, and the constructor reads its
    // number from there.
    d.Selected(false);
}

struct Scene {
    Drawing drawing;
    // Number of the first load's outer group, the object BM_Pick expects to hit.
    std::int32_t firstLoad = 0;

    Scene() {
        Drawing& d = drawing;
        // The page size is repeated as constants in render, so both places have to change
        // together.
        d.PageWidth(24000);
        d.PageHeight(12500);
        d.DrawingWidth(24000);
        d.DrawingHeight(12500);
        d.AddObject(kRectangle, 0, 11750, 24000, 12500);
        d.FillColor(0xFF0000);
        d.AddObject(kLine, 0, kRoad, 24000, kRoad);
        d.LineColor(0x80000011);
        // Tractor.
        d.NewGroup(0);
        d.GroupOpen(true);
        cab(d, 750);
        d.AddObject(kClosedPolyline, 1500, 8000, 7000, 8000);
        const std::array<std::int32_t, 4> band{7000, 8200, 1500, 8200};
        d.AddPoints(2, 2, band, 0);
        d.FillColor(255);
        for (std::int32_t x : {2150, 5750, 7100})
            wheel(d, x);
        bracket(d, 1650, 2650);
        bracket(d, 5250, 7600);
        d.Navigate(kNavigateParent);
        d.GroupOpen(false);
        // Semi-trailer: front part, extensor, rear part.
        d.NewGroup(0);
        d.GroupOpen(true);
        for (int i = 0; i < 100; ++i)
            d.AddObject(kLine, 5000 + i * 100, 7200, 5200 + i * 300, 7600);
        d.AddObject(kClosedPolyline, 5000, 7400, 16000, 7400);
        d.AddPoints(2, 2, std::array<std::int32_t, 4>{16000, 7700, 5000, 7700}, 0);
        d.Navigate(kNavigateParent);
        d.GroupOpen(false);
        // The front part ends and the rear part starts at 16000, so this rectangle has no width,
        // yet it still counts as an object.
        d.AddObject(kRectangle, 16000, 7400, 16000, 7700);
        d.FillColor(0);
        d.NewGroup(0);
        d.GroupOpen(true);
        d.AddObject(kClosedPolyline, 16000, 7400, 22500, 7400);
        d.AddPoints(2, 2, std::array<std::int32_t, 4>{22500, 7700, 16000, 7700}, 0);
        for (std::int32_t x : {18800, 20110, 21420})
            wheel(d, x);
        bracket(d, 18300, 21920);
        for (int i = 0; i < 120; ++i)
            d.AddObject(kLine, 16000 + i * 50, 7000, 16100 + i * 160, 7400);
        d.Navigate(kNavigateParent);
        d.GroupOpen(false);
        // Dimension groups of the printout's annotations.
        for (int i = 0; i < 6; ++i) {
            const std::int32_t x = 1000 + i * 3500;
            d.NewGroup(0);
            d.GroupOpen(true);
            d.AddObject(kLine, x, 1500, x + 3000, 1500);
            // Arrowheads are triangles 200 long and 150 high with their tips on the ends of the
            // line; this one points left, the next one right.
            d.AddObject(kClosedPolyline, x, 1500, x + 200, 1425);
            d.AddPoints(2, 1, std::array<std::int32_t, 2>{x + 200, 1575}, 0);
            d.FillColor(0);
            d.AddObject(kClosedPolyline, x + 3000, 1500, x + 2800, 1425);
            d.AddPoints(2, 1, std::array<std::int32_t, 2>{x + 2800, 1575}, 0);
            d.FillColor(0);
            d.AddObject(kText, x + 1500, 1450, x + 1500, 1450);
            d.TextAlignH(1);
            d.TextAlignV(2);
            d.Text("3,000");
            d.Navigate(kNavigateParent);
            d.GroupOpen(false);
        }
        // Free texts and 20 loads.
        for (int i = 0; i < 15; ++i) {
            d.AddObject(kText, 800 + i * 1000, 600, 800 + i * 1000, 600);
            d.Text("Free text");
        }
        for (int i = 0; i < 20; ++i) {
            load(d, i);
            if (i == 0)
                firstLoad = d.CurrentObject();
        }
    }

    // Counts groups as well as their contents, but not the root. A wheel counts as 4, a bracket as
    // 6 and a load as 7, counting its two groups.
    int objectCount() const {
        int n = 0;
        // A lambda cannot name itself in its own initialiser, so it receives itself as an
        // argument. The stated void return type is needed for the recursive call to compile.
        const auto count = [&](const auto& self, const DrawObject& o) -> void {
            for (const auto& c : o.children) {
                ++n;
                self(self, *c);
            }
        };
        count(count, drawing.Root());
        return n;
    }
};

// Built on the first call, which comes after main has created the application object that text
// needs. Later calls reuse it, so the repeated runs of a benchmark do not rebuild the drawing, and
// a changed current object carries over between benchmarks.
Scene& scene() {
    static Scene s;
    return s;
}

void render(const Drawing& d, QImage& image) {
    image.fill(Qt::white);
    QPainter painter(&image);
    // The smaller ratio keeps the whole page visible and undistorted. At 1920 x 1080 the ratios
    // are 0.08 and 0.0864, so the page covers 1920 x 1000 and the bottom 80 rows stay white.
    const double scale = std::min(image.width() / 24000.0, image.height() / 12500.0);
    Render(painter, d, QRectF(0, 0, 24000, 12500), QRectF(0, 0, 24000 * scale, 12500 * scale));
}

void BM_RenderFull(benchmark::State& state) {
    Scene& s = scene();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        render(s.drawing, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["objects"] = s.objectCount();
}
BENCHMARK(BM_RenderFull)->Unit(benchmark::kMillisecond);

void BM_Pick(benchmark::State& state) {
    Scene& s = scene();
    s.drawing.CurrentObject(s.firstLoad);
    // Half the width and three quarters of the height of a 1400 x 2400 load: the point lies on the
    // body, clear of the emblem and text in the top left corner.
    const double x = s.drawing.ObjectLeft() + 700;
    const double y = s.drawing.ObjectTop() + 1800;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.drawing.ObjectAt(x, y, 30));
    // Checked once outside the timed loop, so a pick that finds the wrong object reports an error
    // instead of a plausible time.
    if (s.drawing.ObjectAt(x, y, 30) != s.firstLoad)
        state.SkipWithError("picked the wrong object");
}
BENCHMARK(BM_Pick)->Unit(benchmark::kMicrosecond);

// The worst metafile the reader takes: 65,535 objects declared, the table
// filled, then the highest object deleted and made again up to the record
// limit (about 14 MB).
void BM_HostileMetafile(benchmark::State& state) {
    WmfBuilder w(65535);
    int records = 0;
    for (; records < 4096; ++records)
        w.pen(0, 0);
    // Each pass writes two records, a delete and a new pen. A metafile gives a new object the
    // lowest free index, and 0 to 4094 stay taken, so the pen returns to 4095 each time. From 4096
    // to 999,990 that makes 497,947 passes.
    for (; records < 999'990; records += 2)
        w.rec(0x01F0, {4095}).pen(0, 0);
    w.select(4095).rectangle(0, 0, 10, 10).eof();
    // The bytes are built before the loop, so only the reading is timed.
    const QByteArray bytes = w.bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadMetafile(bytes));
    state.counters["MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}
BENCHMARK(BM_HostileMetafile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this variable when the application object is constructed, so it has to be set
    // first. A platform chosen by the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
