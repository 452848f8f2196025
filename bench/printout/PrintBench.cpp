// Printing a calculation of three pages to a PDF file through the print
// path the print command takes after its dialogs.
#include "PrintoutVehicles.h"
#include "drawing/CabPicture.h"
#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"
#include "model/Combination.h"
#include "model/VehicleLoads.h"
#include "platform/mdraw/Drawing.h"
#include "platform/printer/Printer.h"
#include "printout/PrintSource.h"
#include "printout/VehiclePrintout.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// Builds a drawing of a dolly combination with 17 crates once, then times printing it to a PDF in
// a temporary folder. The drawing, the loads and the combination reach the printout through a
// PrintSource, which holds their addresses and the texts to print. The page count is checked after
// the loop, so that a change in the paging shows up as a failed benchmark and not as a faster one.
// The main function sets up Qt without a screen before the benchmarks run.
void BM_PrintThreePagesToPdf(benchmark::State& state) {
    QTemporaryDir dir;
    Layout::SetCalculationLayout();
    Layout::CabPicturePath = QDir(dir.path()).filePath(CabPicture::kFileName);
    CabPicture::Write(Layout::CabPicturePath);

    Combination combination;
    printouttest::interdollyCombination(combination);
    mdraw::Drawing drawing;
    const std::int32_t length = combination.FrontTruck.VZHK + combination.RearTrailer.HKAZMax;
    // Leaves the front margin free on both sides: the combination starts at DrawingFrontX, and the
    // same space follows its end.
    const std::int32_t width = length + 2 * Layout::DrawingFrontX;
    drawing.PageWidth(width);
    drawing.PageHeight(12500);
    drawing.DrawingWidth(width);
    drawing.DrawingHeight(12500);
    mdDrawing::DrawRoad(drawing, Layout::RoadLevelY, width);
    mdDrawing::DrawTruckCombination(drawing, combination, 0);

    // 17 loads: the data column runs onto page 3.
    VehicleLoads loads;
    const std::int32_t floor = combination.RearTrailer.LoadLevel;
    for (std::int32_t n = 1; n <= 17; ++n) {
        // Crates are 1000 wide but 200 apart, so they overlap: crate 1 starts 6200 behind the
        // front margin, crate 17 at 9400.
        const std::int32_t x = Layout::DrawingFrontX + 6000 + 200 * n;
        const std::int32_t object = drawing.AddObject(mdraw::kRectangle, x, floor - 800, x + 1000, floor);
        VehicleLoad& load = loads.Add(n, 1000, 800, 1000 + n, 500, x, floor - 800, object);
        load.Group = "Machines";
        load.LoadName = "Crate " + std::to_string(n);
        // Six legend rows to a load: crate 1 starts at row 16, crate 17 at row 112.
        load.FirstLegendaRow = static_cast<std::int16_t>(10 + 6 * n);
    }

    PrintSource source;
    source.CurrentCombination = &combination;
    source.PlacedLoads = &loads;
    source.MDWelka = &drawing;
    // Stands in for the legend's texts: row 16 gives "1600 mm". The product is an int, so it can't
    // overflow the 16-bit row.
    source.LegendText = [](std::int16_t row) { return QStringLiteral("%1 mm").arg(row * 100); };
    source.TotalLengthText = QStringLiteral("%1 mm").arg(length);
    source.GrossWeightText = QStringLiteral("40,000 kg");

    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("calculation.pdf"));
    vb::PrinterObject& printer = vb::Printer();
    printer.PrintToFile(pdf);
    int pages = 0;
    for (auto _ : state) {
        // Made anew in each pass, so its construction is part of the time measured.
        VehiclePrintout printout(source, printer, false, 1000);
        printout.Print();
        pages = printout.PageNumber();
    }
    if (pages != 3)
        state.SkipWithError("the calculation did not print on three pages");
    state.counters["pages"] = pages;
    state.counters["pdf_bytes"] = static_cast<double>(QFileInfo(pdf).size());
}
BENCHMARK(BM_PrintThreePagesToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken its own flags out of argv; whatever is left beyond the program's name
    // counts as unrecognized and ends the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
