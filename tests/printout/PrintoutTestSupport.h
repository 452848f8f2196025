/*
 * Builds the state that one printed vehicle page needs and reads the finished PDF back. SetUp
 * points the printer at a file in a temporary folder and links the print source to the fixture's
 * own drawing and loads. A use...() call then sizes the drawing, draws a vehicle on it and sets
 * the load floor, so it has to come before place(). After the print, pages() and text() run
 * command-line PDF tools on the file. The printer, the layout and the message box script are
 * shared by the whole process, which is why TearDown puts printer settings back.
 */
#pragma once

#include "HangBound.h"
#include "PrintoutVehicles.h"

#include "drawing/CabPicture.h"
#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"
#include "model/Combination.h"
#include "model/DrawbarTrailer.h"
#include "model/Lorry.h"
#include "model/VehicleLoads.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Drawing.h"
#include "platform/printer/Printer.h"
#include "printout/PrintSource.h"
#include "runtime/Convert.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace printouttest {

// VZBak 2400 + Bak 7500 gives the 9900 that useLorry passes on as the vehicle length. The second
// rear axle is a step of 1350 from the first, not a distance from the front axle.
inline void lorry3Axle(Lorry& l) {
    l.VehicleCode = "BK-18";
    l.VehicleName = "Rigid 6x2";
    l.VehicleType = 18;
    addAxles(l.FrontAxes, {0});
    addAxles(l.RearAxes, {4200, 1350});
    l.VO = 1400;
    l.VZBak = 2400;
    l.Bak = 7500;
    l.FrontAxLoadEmpty = 6400;
    l.FrontAxLoadLoaded = 8000;
    l.RearAxLoadEmpty = 4800;
    l.RearAxLoadLoaded = 19000;
}

// Telescopes: the Extended value of 1500 lies within the 3000 between HKAZMin and HKAZMax. Unlike
// the lorry's, these axle distances run on from one origin, so the rear pair 7500 and 8810 stands
// 1310 apart.
inline void lowLoaderDrawbarTrailer(DrawbarTrailer& t) {
    t.VehicleCode = "AH-16";
    t.VehicleName = "Low loader";
    t.VehicleType = 16;
    t.HKAV = 3000;
    t.VO = 1000;
    t.Neck = 2000;
    t.Bed = 4500;
    t.HKAZMin = 12800;
    t.HKAZMax = 15800;
    t.Extended = 1500;
    addAxles(t.FrontAxes, {0, 1310});
    addAxles(t.RearAxes, {7500, 8810});
    t.FrontAxLoadEmpty = 3200;
    t.FrontAxLoadLoaded = 10000;
    t.RearAxLoadEmpty = 3000;
    t.RearAxLoadExtended = 3600;
    t.RearAxLoadLoaded = 18000;
}

// The calculation view's state for one print: a vehicle drawn on a drawing,
// placed loads shown as boxes, the legend and the status-bar totals; the
// printer writes a PDF file in a temporary folder.
class PrintoutTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Layout::SetCalculationLayout();
        Layout::CabPicturePath = QDir(dir.path()).filePath(CabPicture::kFileName);
        CabPicture::Write(Layout::CabPicturePath);
        MessageBoxScript::Begin();
        pdf = QDir(dir.path()).filePath(QStringLiteral("print.pdf"));
        vb::Printer().PrintToFile(pdf);
        vb::Printer().Orientation(vb::PrinterObject::kPortrait);
        // The source holds pointers into the fixture, so vehicles and loads added after SetUp
        // still reach the print.
        source.PlacedLoads = &loads;
        source.MDWelka = &drawing;
        // Each row gets its own text, row 16 for instance "pos-row-16 mm", so a test can tell
        // which legend row was printed.
        source.LegendText = [](std::int16_t row) { return QStringLiteral("pos-row-%1 mm").arg(row); };
        source.GrossWeightText = QStringLiteral("40,000 kg");
    }
    void TearDown() override {
        // The document is ended before the device is reset, because QPrinter refuses a new
        // resolution while a print is active.
        vb::Printer().KillDoc();
        MessageBoxScript::End();
        Layout::CabPicturePath.clear();
        QPrinter& device = vb::Printer().Device();
        // pageHeightInPixels converts at 600 pixels per inch, so a test that changed the
        // resolution must not pass it on.
        device.setResolution(600);
        device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(6, 6, 6, 6),
                                         QPageLayout::Millimeter));
    }
    // A page of A4 width whose printable height is exactly `pixels`.
    static void pageHeightInPixels(int pixels) {
        // The height is cut down through the bottom margin: 4800 pixels are 576 points, which
        // leaves a margin of 842 - 576 = 266. Above 7016 pixels the margin would turn negative.
        const double height = pixels * 72.0 / 600;
        vb::Printer().Device().setPageLayout(
            QPageLayout(QPageSize(QSizeF(595, 842), QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 842 - height), QPageLayout::Point));
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_FLOAT_EQ(vb::Printer().ScaleHeight(), static_cast<float>(pixels));
    }

    // The vehicle gets DrawingFrontX of free space at both ends. Page and drawing have equal
    // sizes, so one drawing unit is one page unit.
    void page(std::int32_t vehicleLength) {
        const std::int32_t width = vehicleLength + 2 * Layout::DrawingFrontX;
        drawing.PageWidth(width);
        drawing.PageHeight(12500);
        drawing.DrawingWidth(width);
        drawing.DrawingHeight(12500);
        mdDrawing::DrawRoad(drawing, Layout::RoadLevelY, width);
        source.TotalLengthText = QStringLiteral("%1 mm").arg(vehicleLength);
    }
    // Call once per test, since lorry3Axle adds its axles to those already there.
    void useLorry() {
        lorry3Axle(lorry);
        page(lorry.VZBak + lorry.Bak);
        mdDrawing::DrawLorry(drawing, lorry, 0, true);
        source.CurrentLorry = &lorry;
        floor = lorry.LoadLevel;
    }
    // The page is sized for the fully extended length, 15800, although the trailer is only partly
    // extended.
    void useDrawbarTrailer() {
        lowLoaderDrawbarTrailer(drawbar);
        page(drawbar.HKAZMax);
        mdDrawing::DrawDrawbarTrailer(drawing, drawbar, 0, true);
        source.CurrentDrawbarTrailer = &drawbar;
        floor = drawbar.LoadLevel;
    }
    // Fills no vehicle itself: the test must have set up both parts of `combination` before.
    void useCombination() {
        page(combination.FrontTruck.VZHK + combination.RearTrailer.HKAZMax);
        mdDrawing::DrawTruckCombination(drawing, combination, 0);
        source.CurrentCombination = &combination;
        floor = combination.RearTrailer.LoadLevel;
    }
    // A load with its front at drawing x xpos, standing on the load floor.
    VehicleLoad& place(std::int32_t xpos, std::int32_t length, std::int32_t height, std::int32_t weight) {
        // Loads are numbered from 1. Without an earlier use...() call `floor` is still 0 and the
        // box would stand at the drawing's top edge.
        const std::int32_t n = loads.Count() + 1;
        const std::int32_t object = drawing.AddObject(mdraw::kRectangle, xpos, floor - height, xpos + length, floor);
        drawing.FillColor(0xC0C0C0);
        drawing.FillStyle(0);
        VehicleLoad& load = loads.Add(n, length, height, weight, length / 2, xpos, floor - height, object);
        load.Group = "Machines";
        load.LoadName = "Crate " + std::to_string(n);
        // Each load gets a block of six legend rows: load 1 starts at row 16, load 2 at 22, load 3
        // at 28.
        load.FirstLegendaRow = static_cast<std::int16_t>(10 + 6 * n);
        return load;
    }

    // The drawing order of the view's top-level objects.
    std::vector<std::int32_t> drawingOrder() const {
        std::vector<std::int32_t> order;
        // Objects nested inside a group are not listed, only the group itself.
        for (const auto& object : drawing.Root().children)
            order.push_back(object->number);
        return order;
    }

    // Returns standard output only. A tool that cannot be started gives an empty string, and one
    // that exceeds the time limit gives what it had written so far.
    static QString run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(kHangBoundMs);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    int pages() const {
        for (const QString& line : run(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Pages:")))
                return line.mid(6).trimmed().toInt();
        // No "Pages:" line, as when the PDF is missing or unreadable; -1 cannot be mistaken for a
        // page count.
        return -1;
    }
    // The text of one page, runs of blanks folded to one.
    QString text(int pageNumber) const {
        const QString raw = run(QStringLiteral("pdftotext"),
                                {QStringLiteral("-f"), QString::number(pageNumber), QStringLiteral("-l"),
                                 QString::number(pageNumber), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // Line breaks are folded too, so a search text may match across two printed lines.
        return raw.simplified();
    }

    QTemporaryDir dir;
    QString pdf;
    mdraw::Drawing drawing;
    Lorry lorry;
    DrawbarTrailer drawbar;
    Combination combination;
    VehicleLoads loads;
    // Declared after the objects it points to, so it is destroyed before them.
    PrintSource source;
    std::int32_t floor = 0;
};

}  // namespace printouttest
