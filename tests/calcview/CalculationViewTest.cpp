/*
 * Runs the calculation view inside the real main window on the sample database and checks what a
 * user sees after choosing a vehicle. A choice fills one of CurrentLorry, CurrentDrawbarTrailer or
 * CurrentCombination, and results are read back from three places: text objects in the drawing,
 * status bar panels and the legend grid. Several tests go past the dialog and write weights, loads
 * or an extension straight into the current vehicle, then call the matching calculation or redraw
 * to bring them to the screen. Message boxes collect in one shared list, so a test that counts
 * them clears the list just before the step it watches.
 */
#include "CalcViewFixture.h"
#include "CalcViewTestSupport.h"

#include "calcview/CalcPictures.h"
#include "calcview/dlgVehicleSelect.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/flexgrid/MSFlexGrid.h"
#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/MDrawPro.h"
#include "platform/statusbar/StatusBar.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "shell/data/MainDatabase.h"
#include "shell/mdConst.h"

#include "runtime/Text.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Red sits in the lowest byte of a drawing colour, so plain 255 is full red and 0x8000 is a green
// of half strength.
constexpr std::uint32_t kGreen = 0x8000;
constexpr std::uint32_t kRed = 255;

using CalculationView = CalcViewTest;

// Both axle sets of a vehicle are measured from one common origin, not from axle to axle. A
// drawbar trailer with {0, 1360} in front and {6360, 7720} behind has 1360 between the axles of
// each pair and 5000 between the pairs.
std::vector<std::int32_t> distances(const Axes& axes) {
    std::vector<std::int32_t> d;
    for (const Ax& ax : axes)
        d.push_back(ax.Distance);
    return d;
}

// Reads from row 0, so title and heading rows are included. A heading merged across both columns
// gives its text in column 0 and again in column 1, which is why the expected lists below repeat
// "Motorwagen" or "Abmessungen".
QStringList column(const MSFlexGrid& grid, int col) {
    QStringList texts;
    for (int r = 0; r < grid.Rows(); ++r)
        texts << grid.TextMatrix(r, col);
    return texts;
}

// Saves the main window for a look at the view when WELKA_SNAPSHOT_DIR is set.
void snapshot(QWidget& window, const char* name) {
    // The result of save is not looked at, so a snapshot that cannot be written does not decide
    // the outcome of a test.
    const QByteArray dir = qgetenv("WELKA_SNAPSHOT_DIR");
    if (!dir.isEmpty())
        window.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

TEST_F(CalculationView, StartsWithoutVehicleOnTheStartPicture) {
    frmDraw& v = view();
    EXPECT_EQ(v.TopLabel->text(), " Achslast berechnung");
    EXPECT_EQ(v.MDWelka->PageWidth(), 720);
    EXPECT_EQ(v.MDWelka->PageHeight(), 707);
    EXPECT_TRUE(v.LegendaGrid->isHidden());
    EXPECT_FALSE(v.CurrentLorry || v.CurrentDrawbarTrailer || v.CurrentCombination);
    // ObjectName reads whichever object is current, so the drawing itself has to be made current
    // first.
    v.MDWelka->CurrentObject(mdraw::kDrawingObject);
    EXPECT_EQ(v.MDWelka->ObjectName(), "Main");
    SSActiveToolBars& tools = main->SSATBMain();
    EXPECT_TRUE(tools.Tools("ID_SelectVehicle").Enabled());
    EXPECT_FALSE(tools.Tools("ID_SelectLoad").Enabled());
    EXPECT_FALSE(tools.Tools("ID_Print").Enabled());
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(main->stbBar().Panels(i).Visible());
    snapshot(*main, "start");
}

// The program draws the start picture on a worker thread while its main
// window is built: the picture is the one drawn in turn, pixel for pixel.
TEST(StartPicture, DrawnAsideIsTheSamePicture) {
    // The order carries the test: the first StartPicture after the preparation is taken as the
    // picture drawn aside, and the second call has no preparation before it and draws in turn.
    // Without the first line both images would come about the same way and the comparison would
    // say nothing about the worker thread.
    CalcPictures::PrepareStartPicture();
    const QImage aside = CalcPictures::StartPicture();
    const QImage inTurn = CalcPictures::StartPicture();
    // One pixel more each way than the 720 x 707 page the view starts with. The size is asserted
    // first, since two empty images would also compare equal.
    ASSERT_EQ(aside.size(), QSize(721, 708));
    EXPECT_EQ(aside, inTurn);
}

TEST_F(CalculationView, LorryShowsItsEmptyLoadsLegendAndTotals) {
    chooseVehicle("MW-4X2-01");
    ASSERT_TRUE(view().CurrentLorry);
    const Lorry& lorry = *view().CurrentLorry;
    EXPECT_EQ(distances(lorry.FrontAxes), std::vector<std::int32_t>{0});
    EXPECT_EQ(distances(lorry.RearAxes), std::vector<std::int32_t>{4800});
    // ObjectNr of an axle set is the number of the drawing text that shows its load. With nothing
    // placed this is the empty weight, and the two texts add up to the total in panel 4: 5000 +
    // 3200 = 8200.
    EXPECT_EQ(text(lorry.FrontAxes.ObjectNr), "5.000");
    EXPECT_EQ(colour(lorry.FrontAxes.ObjectNr), kGreen);
    EXPECT_EQ(text(lorry.RearAxes.ObjectNr), "3.200");
    EXPECT_EQ(panel(1), "Totale Kombinationslänge inklusive der Ladung:");
    EXPECT_EQ(panel(2), "9.500 mm");  // VZ-Bak 2300 + Bak 7200
    EXPECT_EQ(panel(4), "8.200 kg");
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(main->stbBar().Panels(i).Visible());
    for (const char* id : {"ID_SelectLoad", "ID_TextBox", "ID_Print"})
        EXPECT_TRUE(main->SSATBMain().Tools(id).Enabled()) << id;
    EXPECT_TRUE(view().VehicleShown);
    // Page: vehicle area 9500 wide between two margins of 750.
    EXPECT_EQ(view().VehicleDrawingWidth, 9500);
    // 750 + 9500 + 750 = 11000. Tests further down rely on the same left margin when they turn a
    // position on the vehicle into one on the page.
    EXPECT_EQ(view().MDWelka->PageWidth(), 11000);
    EXPECT_EQ(view().MDWelka->PageHeight(), 12500);

    const MSFlexGrid& grid = *view().LegendaGrid;
    EXPECT_FALSE(grid.isHidden());
    EXPECT_EQ(column(grid, 0),
              QStringList({"Motorwagen", "Allgemein", "ID", "Name", "Fahrwerk vorn", "Anzahl", "Leer", "Beladen",
                           "Fahrwerk hinten", "Anzahl", "Leer", "Beladen", "Abmessungen", "VO", "VZ-Bak", "Bak"}));
    EXPECT_EQ(column(grid, 1),
              QStringList({"Motorwagen", "Allgemein", "MW-4X2-01", "Pritschenwagen 4x2 18 t", "Fahrwerk vorn", "1",
                           "5.000 kg", "7.100 kg", "Fahrwerk hinten", "1", "3.200 kg", "11.500 kg", "Abmessungen",
                           "1.400 mm", "2.300 mm", "7.200 mm"}));
    EXPECT_EQ(grid.MergedCols(0, 0), 2);  // title across
    EXPECT_EQ(grid.MergedCols(4, 0), 2);  // heading across
    // -1 stands for no remembered row. The lorry does have "Leer" rows, at 6 and 10, but does not
    // record them; the drawbar trailer in the next test has its rows at the same places and does.
    EXPECT_EQ(view().FrontEmptyLegendaRow, -1);
    EXPECT_EQ(view().RearEmptyLegendaRow, -1);
    EXPECT_EQ(view().KingpinEmptyLegendaRow, -1);
    snapshot(*main, "lorry");
}

TEST_F(CalculationView, DrawbarTrailerReadsItsAxlesFloorAndLegend) {
    chooseVehicle("AH-STL-01");
    ASSERT_TRUE(view().CurrentDrawbarTrailer);
    const DrawbarTrailer& t = *view().CurrentDrawbarTrailer;
    EXPECT_EQ(distances(t.FrontAxes), std::vector<std::int32_t>({0, 1360}));
    EXPECT_EQ(distances(t.RearAxes), std::vector<std::int32_t>({6360, 7720}));
    // The floor starts at 4900: the HKVA of 2400, shown in legend row 14, plus the 2500 of the
    // neck. A trailer without a neck subtracts an overhang instead, as AH-PL-01 shows with 2500 -
    // 1200 = 1300.
    EXPECT_EQ(t.XLoadStartPosition, 2400 + 2500);  // behind the neck
    // The Org value stays beside the working value FrontAxLoadEmpty, so that a later change to the
    // working value can be told from what was read for the vehicle.
    EXPECT_EQ(t.FrontAxLoadOrgEmpty, 4000);
    EXPECT_EQ(text(t.FrontAxes.ObjectNr), "4.000");
    EXPECT_EQ(text(t.RearAxes.ObjectNr), "3.500");
    EXPECT_EQ(panel(2), "11.000 mm");
    EXPECT_EQ(panel(4), "7.500 kg");

    const MSFlexGrid& grid = *view().LegendaGrid;
    EXPECT_EQ(grid.Rows(), 18);
    EXPECT_EQ(grid.TextMatrix(0, 0), "Anhänger");
    EXPECT_EQ(view().FrontEmptyLegendaRow, 6);
    EXPECT_EQ(view().RearEmptyLegendaRow, 10);
    EXPECT_EQ(grid.TextMatrix(14, 0), "HKVA");
    EXPECT_EQ(grid.TextMatrix(14, 1), "2.400 mm");
    EXPECT_EQ(grid.TextMatrix(15, 0), "Schwanenhals");
    EXPECT_EQ(grid.TextMatrix(16, 0), "HKAZ-min");
    // Equal HKAZ values show as one merged value cell.
    EXPECT_EQ(grid.MergedRows(16, 1), 2);
    // The merged cell is counted at its top row, so row 16 reports 2 and row 17, which it covers,
    // reports 0.
    EXPECT_EQ(grid.MergedRows(17, 1), 0);
    snapshot(*main, "drawbar");
}

TEST_F(CalculationView, TelescopingCombinationAndItsExtensionLoads) {
    chooseVehicle("ZM-4X2-01", "AL-TELE-01");
    ASSERT_TRUE(view().CurrentCombination);
    Combination& c = *view().CurrentCombination;
    Trailer& trailer = c.RearTrailer;
    EXPECT_EQ(distances(trailer.RearAxes), std::vector<std::int32_t>({7700, 9010, 10320}));
    // 4400 is the tractor's part, from the vehicle front to the kingpin, and comes back in every
    // floor start of a ZM-4X2-01 combination in these tests. This semi-trailer's floor reaches
    // 1600 ahead of the kingpin, giving 2800.
    EXPECT_EQ(trailer.XLoadStartPosition, 4400 - 1600);
    EXPECT_GT(trailer.ObjectEnd, 0);
    view().MDWelka->CurrentObject(trailer.ObjectEnd);
    EXPECT_EQ(view().MDWelka->ObjectOptions(), 7);

    const MSFlexGrid& grid = *view().LegendaGrid;
    // A combination lists the tractor first, so the semi-trailer's block starts at row 15. With no
    // front axles its own rows follow without a front section, and the front row stays -1.
    EXPECT_EQ(grid.TextMatrix(15, 0), "Auflieger");
    EXPECT_EQ(grid.TextMatrix(19, 0), "Achsen");
    EXPECT_EQ(view().FrontEmptyLegendaRow, -1);
    EXPECT_EQ(view().RearEmptyLegendaRow, 21);
    EXPECT_EQ(grid.TextMatrix(21, 0), "Leer (in)");
    EXPECT_EQ(grid.TextMatrix(22, 0), "Leer (aus)");
    EXPECT_EQ(view().KingpinEmptyLegendaRow, 25);
    EXPECT_EQ(grid.TextMatrix(25, 0), "Leer (in)");
    EXPECT_EQ(trailer.ExtendGridRow, 31);
    EXPECT_EQ(grid.TextMatrix(31, 0), "Teleskopiert");
    EXPECT_EQ(grid.TextMatrix(31, 1), "0 mm");

    // Empty: kingpin 3500 shared by the tractor's axles (wheelbase 3600,
    // kingpin 600 ahead of the rear axle): front +583, rear +2917.
    const Truck& truck = c.FrontTruck;
    EXPECT_EQ(text(truck.FifthWheelObjectNr), "3.500");
    EXPECT_EQ(text(truck.FrontAxes.ObjectNr), "6.800");
    // Lever rule: 3500 * 600 / 3600 = 583 goes to the front axle and the remaining 2917 to the
    // rear axle.
    EXPECT_EQ(text(truck.RearAxes.ObjectNr), "6.700");
    EXPECT_EQ(text(trailer.RearAxes.ObjectNr), "6.000");
    EXPECT_EQ(panel(2), "16.400 mm");
    // 6800 + 6700 + 6000 = 19500. The kingpin's 3500 is already inside the tractor's two axle
    // loads; adding it again would give 23000.
    EXPECT_EQ(panel(4), "19.500 kg");  // kingpin not counted twice

    // Telescoped 3000 of 6000: 400 kg move from the kingpin to the rear.
    trailer.Extended = 3000;
    // CalcExtendedLoads has to come first: it turns Extended into AddRearLoad and
    // AddFifthWheelLoad and writes the "Teleskopiert" row. CalcAndDisplayMass then brings these
    // shares into the drawing texts and panels. In the other order the texts would still show the
    // retracted state.
    view().CalcExtendedLoads();
    view().CalcAndDisplayMass();
    EXPECT_EQ(trailer.AddRearLoad, 400);
    EXPECT_EQ(trailer.AddFifthWheelLoad, -400);
    EXPECT_EQ(grid.TextMatrix(31, 1), "3.000 mm");
    // 3500 - 400 = 3100 on the kingpin and 6000 + 400 = 6400 on the rear axles. Load is moved and
    // not added, so the gross weight stays at 19.500 while the length grows by the 3000 drawn out.
    EXPECT_EQ(text(truck.FifthWheelObjectNr), "3.100");
    EXPECT_EQ(text(trailer.RearAxes.ObjectNr), "6.400");
    EXPECT_EQ(panel(2), "19.400 mm");
    EXPECT_EQ(panel(4), "19.500 kg");

    // A lifted axle changes the working values: italics while they differ.
    trailer.RearAxLoadEmpty = 6200;
    view().CalcAndDisplayMass();
    EXPECT_EQ(grid.TextMatrix(21, 1), "6.200 kg");
    // Row and Col choose the cell that CellFontItalic reports on. Col keeps its 0 when only Row
    // changes further down, so row 23 is also read in its first column. It stays upright because
    // its value was not touched.
    view().LegendaGrid->Row(21);
    view().LegendaGrid->Col(0);
    EXPECT_TRUE(view().LegendaGrid->CellFontItalic());
    view().LegendaGrid->Row(23);
    EXPECT_FALSE(view().LegendaGrid->CellFontItalic());
    trailer.RearAxLoadEmpty = 6000;
    view().CalcAndDisplayMass();
    view().LegendaGrid->Row(21);
    view().LegendaGrid->Col(1);
    EXPECT_FALSE(view().LegendaGrid->CellFontItalic());
    snapshot(*main, "combination");
}

TEST_F(CalculationView, AxleSetsAndFloorStartOfEveryKind) {
    chooseVehicle("MW-6X24-21");  // F = 2, R = 1
    EXPECT_EQ(distances(view().CurrentLorry->FrontAxes), std::vector<std::int32_t>({0, 1900}));
    EXPECT_EQ(distances(view().CurrentLorry->RearAxes), std::vector<std::int32_t>({4500}));
    chooseVehicle("AH-PL-01");  // no neck
    EXPECT_EQ(view().CurrentDrawbarTrailer->XLoadStartPosition, 2500 - 1200);
    // Choosing a vehicle of another kind empties the pointer of the earlier kind, so code that
    // asks which pointer is set finds a single vehicle.
    EXPECT_FALSE(view().CurrentLorry);
    chooseVehicle("ZM-4X2-01", "AL-JD-01");  // F = 2, R = 3
    // The reference points into the current combination, so everything read through it comes
    // before the next choice, which brings a different semi-trailer.
    const Trailer& jeep = view().CurrentCombination->RearTrailer;
    EXPECT_EQ(distances(jeep.FrontAxes), std::vector<std::int32_t>({3000, 4400}));
    EXPECT_EQ(distances(jeep.RearAxes), std::vector<std::int32_t>({10600, 11960, 13320}));
    // Here the semi-trailer has front axles, so their section takes row 21 and pushes the rear row
    // to 25. In the telescoping trailer, without front axles, row 21 was the rear one.
    EXPECT_EQ(view().FrontEmptyLegendaRow, 21);
    EXPECT_EQ(view().LegendaGrid->TextMatrix(21, 1), "4.500 kg");
    EXPECT_EQ(view().RearEmptyLegendaRow, 25);
    chooseVehicle("ZM-4X2-01", "AL-TB-01");  // neck and bed, no running gear
    EXPECT_EQ(view().CurrentCombination->RearTrailer.XLoadStartPosition, 4400 + 3200);
    chooseVehicle("ZM-4X2-01", "AL-ID-01");  // neck, bed and running gear
    // Neck and running gear each push the floor back: 4400 + 3000 + 3000 = 10400. The bed-only
    // trailer above adds just its neck, 4400 + 3200 = 7600.
    EXPECT_EQ(view().CurrentCombination->RearTrailer.XLoadStartPosition, 4400 + 3000 + 3000);
}

TEST_F(CalculationView, SupportTextsRoundToTheStepAndColourOnTheUnroundedValue) {
    chooseVehicle("MW-4X2-01");  // front empty 5000, laden 7100
    frmDraw& v = view();
    v.PlacedLoads.Add(0, 1000, 1000, 1000, 500, 0, 0, 0);
    // Makes room in the lorry's mass lists for one placed load. Item(1), used below for the front
    // axle set, relies on this entry.
    v.GrowLoadMasses(1);
    Lorry& lorry = *v.CurrentLorry;
    struct Step {
        std::int32_t front;
        const char* text;
        std::uint32_t colour;
    };
    // The colour follows the unrounded value whether or not the text changes.
    const Step steps[] = {
        {7049, "7.000", kGreen}, {7051, "7.100", kGreen}, {7050, "7.000", kGreen},  // 70.5 to even
        {7100, "7.100", kGreen}, {7101, "7.100", kRed},   {7100, "7.100", kGreen},
        {7160, "7.200", kRed},   {7140, "7.100", kRed},   {7090, "7.100", kGreen},
        {7124, "7.100", kRed},   {6900, "6.900", kGreen}, {-50, "0", kRed},
        {0, "0", kGreen},        {-150, "-200", kRed},
    };
    for (const Step& s : steps) {
        // The load shown is the empty 5000 plus this extra mass, so 7049 needs 2049. Nothing else
        // adds to the front axle here, which keeps the tested value exact to the kilogram.
        lorry.FrontLoadMass.Item(1).ExtraMass = s.front - 5000;
        v.CalcAndDisplayMass();
        EXPECT_EQ(text(lorry.FrontAxes.ObjectNr), s.text) << s.front;
        EXPECT_EQ(colour(lorry.FrontAxes.ObjectNr), s.colour) << s.front;
    }
}

TEST_F(CalculationView, GrossWeightRoundsOnceAndLengthCountsLoadsBehind) {
    chooseVehicle("MW-4X2-01");
    frmDraw& v = view();
    Lorry& lorry = *v.CurrentLorry;
    VehicleLoad& load = v.PlacedLoads.Add(0, 7000, 1000, 1000, 500, 0, 0, 0);
    v.GrowLoadMasses(1);
    lorry.FrontLoadMass.Item(1).ExtraMass = 50;    // 5050
    lorry.RearLoadMass.Item(1).ExtraMass = 1850;   // 5050
    struct Case {
        std::int32_t rearEnd;  // from the vehicle front
        const char* length;
    };
    // A load that ends at 9000 lies within the vehicle, so the vehicle's own 9500 counts. Behind
    // it the load's rear end counts, rounded to 10 with halves to even: 12345 is 1234.5 steps and
    // gives 12.340, 12355 is 1235.5 steps and gives 12.360.
    for (const Case& c : {Case{9000, "9.500 mm"}, Case{12345, "12.340 mm"}, Case{12355, "12.360 mm"}}) {
        // Xpos is the load's front end on the page, so the 750 margin is added and the load's
        // length, held in LoadWidth, is taken off.
        load.Xpos = 750 + c.rearEnd - load.LoadWidth;
        v.CalcAndDisplayMass();
        EXPECT_EQ(panel(2), c.length);
    }
    EXPECT_EQ(text(lorry.FrontAxes.ObjectNr), "5.000");
    EXPECT_EQ(text(lorry.RearAxes.ObjectNr), "5.000");
    // Each axle load of 5050 is 50.5 steps and shows as 5.000, yet the total is 10.100. The gross
    // weight is summed from the exact values and rounded once; adding the rounded texts would give
    // 10.000.
    EXPECT_EQ(panel(4), "10.100 kg");

    // A step of 0 from a damaged setting shows whole kilograms.
    const std::int16_t saved = mdConst::CalculationRoundoff;
    mdConst::CalculationRoundoff = 0;
    v.CalcAndDisplayMass();
    mdConst::CalculationRoundoff = saved;
    EXPECT_EQ(text(lorry.FrontAxes.ObjectNr), "5.050");
    EXPECT_EQ(panel(4), "10.100 kg");
}

TEST_F(CalculationView, ExtensionLoadsFollowTheTelescopedLength) {
    frmDraw& v = view();
    struct Row {
        std::int32_t extended, rear, drawbarFront, standardKingpin, dollyKingpin, dollyFront;
    };
    // The rear gains (9200 - 8000) * extended / (15000 - 12000), rounded: 1 mm gives 0.4 and so 0,
    // 2 mm gives 0.8 and so 1, 1500 gives 600. Type 12 splits the relief between kingpin and front
    // axles by what each can carry, 12000 - 6000 against 16000 - 4000, or one to two: 600 becomes
    // 200 and 400.
    const Row rows[] = {
        {0, 0, 0, 0, 0, 0},         {1, 0, 0, 0, 0, 0},
        {2, 1, -1, -1, 0, -1},      {1500, 600, -600, -600, -200, -400},
        {3000, 1200, -1200, -1200, -400, -800},
    };
    for (const Row& r : rows) {
        // The view works on whichever vehicle pointer is set, so the combination left from the
        // previous row has to go before the drawbar trailer is calculated.
        v.CurrentCombination.reset();
        v.CurrentDrawbarTrailer = std::make_unique<DrawbarTrailer>();
        DrawbarTrailer& d = *v.CurrentDrawbarTrailer;
        d.RearAxLoadEmpty = 8000;
        d.RearAxLoadExtended = 9200;
        d.HKAZMin = 12000;
        d.HKAZMax = 15000;
        // Building the legend sets ExtendGridRow, the row into which CalcExtendedLoads writes the
        // drawn-out length and which is read back below.
        v.FillLegenda();
        d.Extended = r.extended;
        v.CalcExtendedLoads();
        EXPECT_EQ(d.AddRearLoad, r.rear) << r.extended;
        EXPECT_EQ(d.AddFrontLoad, r.drawbarFront) << r.extended;
        EXPECT_EQ(v.LegendaGrid->TextMatrix(d.ExtendGridRow, 1), QString::fromStdString(rt::FormatThousands(r.extended)) + " mm");

        v.CurrentDrawbarTrailer.reset();
        for (float type : {9.0F, 12.0F}) {
            v.CurrentCombination = std::make_unique<Combination>();
            Trailer& t = v.CurrentCombination->RearTrailer;
            t.VehicleType = type;
            t.RearAxLoadEmpty = 8000;
            t.RearAxLoadExtended = 9200;
            t.HKAZMin = 12000;
            t.HKAZMax = 15000;
            t.FifthWheelLoadEmpty = 6000;
            t.FifthWheelLoadLoaded = 12000;
            t.FrontAxLoadEmpty = 4000;
            t.FrontAxLoadLoaded = 16000;
            t.Extended = r.extended;
            v.CalcExtendedLoads();
            EXPECT_EQ(t.AddRearLoad, r.rear) << r.extended;
            EXPECT_EQ(t.AddFifthWheelLoad, type == 9 ? r.standardKingpin : r.dollyKingpin) << r.extended;
            EXPECT_EQ(t.AddFrontLoad, type == 9 ? 0 : r.dollyFront) << r.extended;
        }
    }
    // A trailer that does not telescope is left alone.
    v.CurrentCombination->RearTrailer.HKAZMax = 12000;
    // With HKAZMax equal to HKAZMin there is no range to divide by. The 77 is a marker: if the
    // calculation ran in spite of this, it would be overwritten.
    v.CurrentCombination->RearTrailer.AddRearLoad = 77;
    v.CalcExtendedLoads();
    EXPECT_EQ(v.CurrentCombination->RearTrailer.AddRearLoad, 77);
}

TEST_F(CalculationView, FailedChoicesLeaveTheCalculationAsItWas) {
    chooseVehicle("MW-4X2-01");
    frmDraw& v = view();
    // Kept to compare identity: the same address afterwards shows that the lorry object was not
    // rebuilt, which equal values alone would not prove.
    const Lorry* lorry = v.CurrentLorry.get();
    const int rows = v.LegendaGrid->Rows();
    const QString length = panel(2);

    // Cancel.
    choose(nullptr);
    EXPECT_EQ(v.CurrentLorry.get(), lorry);

    // Rows gone meanwhile: a single vehicle, the tractor, the semi-trailer.
    const int tractor = vehicleNumber("ZM-4X2-01");
    // A combination is passed as one number, tractor * 10000 + semi-trailer. The last two values
    // therefore each have one half that exists and one, 9998, that does not.
    for (std::int32_t n : {9998, 9998 * 10000 + vehicleNumber("AL-PL-136"), tractor * 10000 + 9998}) {
        MessageBoxScript::ClearShown();
        EXPECT_FALSE(v.LoadVehicle(n));
        ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u) << n;
        const auto& box = MessageBoxScript::ShownBoxes()[0];
        EXPECT_EQ(box.title, "Fahrzeugdefinition gelöscht");
        EXPECT_EQ(box.prompt, "Das gewählte Fahrzeug ist nicht mehr in der Datenbank vorhanden.");
        EXPECT_EQ(box.buttons, vb::vbCritical | vb::vbOKOnly);
    }
    // A tractor alone is no choice; damaged axle counts are refused.
    MessageBoxScript::ClearShown();
    EXPECT_FALSE(v.LoadVehicle(tractor));
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    const int lorry2 = vehicleNumber("MW-6X2-01");
    mdMain::MainDatabase->Execute(
        QStringLiteral("UPDATE Voertuig SET [Voe-AantalAchterassen] = 16 WHERE [voe-nummer] = %1").arg(lorry2));
    EXPECT_FALSE(v.LoadVehicle(lorry2));
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].prompt.left(24), "Die Fahrzeugdaten sind f");

    EXPECT_EQ(v.CurrentLorry.get(), lorry);
    EXPECT_EQ(v.LegendaGrid->Rows(), rows);
    EXPECT_EQ(panel(2), length);
    EXPECT_EQ(text(lorry->FrontAxes.ObjectNr), "5.000");
}

// A vehicle list the database cannot give is no fleet without vehicles:
// every try tells why, and no empty choice is left open.
TEST_F(CalculationView, AVehicleListThatCannotBeReadIsToldAtEveryTry) {
    chooseVehicle("MW-4X2-01");
    const Lorry* lorry = view().CurrentLorry.get();
    mdMain::MainDatabase->Execute(QStringLiteral("ALTER TABLE VoertuigType RENAME TO VoertuigTypeWeg"));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        MessageBoxScript::ClearShown();
        // Starts as true so that the check also fails when the dialog callback is not run at all.
        bool shown = true;
        choose([&](dlgVehicleSelect& d) { shown = d.isVisible(); });
        EXPECT_FALSE(shown) << "an empty choice was left open";
        ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
        EXPECT_TRUE(MessageBoxScript::ShownBoxes()[0].prompt.endsWith(QStringLiteral("[3078]")))
            << MessageBoxScript::ShownBoxes()[0].prompt.toStdString();
        EXPECT_EQ(view().CurrentLorry.get(), lorry);
    }
    // The table gets its name back within the same test to show that the failed tries leave
    // nothing behind: the next choice reads the list again and succeeds.
    mdMain::MainDatabase->Execute(QStringLiteral("ALTER TABLE VoertuigTypeWeg RENAME TO VoertuigType"));
    chooseVehicle("MW-6X2-01");
    EXPECT_NE(view().CurrentLorry.get(), lorry);
}

TEST_F(CalculationView, AMissingCabPictureIsDrawnAsAnOutline) {
    struct Case {
        const char* file;
        QByteArray content;  // empty: no file at all; "fifo": a named pipe
        const char* number;
        const char* said;    // what the message says is wrong
    };
    for (const Case& c : {Case{"missing.qmv", {}, "[53]", "fehlt oder ist nicht lesbar"},
                          Case{"damaged.qmv", "not a picture", "[321]", "fehlt oder ist nicht lesbar"},
                          Case{"pipe.qmv", "fifo", "[75]",
                               "kann nicht gelesen werden: Das ist keine gewöhnliche Datei, sondern eine benannte "
                               "Pipe (FIFO). Das Fahrerhaus wird als Umriss gezeichnet."}}) {
        SCOPED_TRACE(c.file);
        const QString path = QDir(mdMain::DataPath).filePath(QString::fromLatin1(c.file));
        if (c.content == "fifo") {
            // Opening a named pipe for reading waits until something writes to it. The view has to
            // recognise the file type first, or this case would hang instead of failing.
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (!c.content.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        // Each case uses a path of its own. The message comes once for a path, so a reused name
        // could stay silent because of the case before.
        Layout::CabPicturePath = path;
        MessageBoxScript::ClearShown();
        chooseVehicle("ZM-4X2-01", "AL-PL-136");
        chooseVehicle("MW-4X2-01");  // drawn again: no second message
        chooseVehicle("ZM-4X2-01", "AL-PL-136");
        // The path is shared by the whole program. It is cleared before the next ASSERT, because a
        // failing ASSERT leaves the test at once and would hand the bad path on to later tests.
        Layout::CabPicturePath.clear();
        ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
        EXPECT_TRUE(calcviewtest::lastMessage().startsWith("Das Fahrerhausbild ")) << calcviewtest::lastMessage().toStdString();
        EXPECT_TRUE(calcviewtest::lastMessage().endsWith(QLatin1String(c.number)));
        EXPECT_TRUE(calcviewtest::lastMessage().contains(QString::fromUtf8(c.said)))
            << calcviewtest::lastMessage().toStdString();

        // The semi-trailer and every group load are there as always.
        ASSERT_TRUE(view().CurrentCombination);
        const Combination& combination = *view().CurrentCombination;
        EXPECT_GT(combination.RearTrailer.ObjectNr, 0);
        EXPECT_EQ(text(combination.FrontTruck.FifthWheelObjectNr), "3.000");
        EXPECT_EQ(text(combination.RearTrailer.RearAxes.ObjectNr), "5.500");
        EXPECT_FALSE(text(combination.FrontTruck.FrontAxes.ObjectNr).isEmpty());
        // The outline stands where the picture would: 2200 wide from the front, half a tyre above the road.
        MDrawPro& md = *view().MDWelka;
        bool found = false;
        // The tractor's parts are numbered from its own object up to that of the semi-trailer, so
        // the outline is looked for in that range. Numbers without an object give null and are
        // skipped.
        for (std::int32_t n = combination.FrontTruck.ObjectNr; n < combination.RearTrailer.ObjectNr; ++n) {
            const mdraw::DrawObject* o = md.Find(n);
            if (!o || o->name != "Truck" || o->type != mdraw::kRectangle)
                continue;
            found = true;
            md.CurrentObject(n);
            EXPECT_EQ(md.ObjectLeft(), 750);
            EXPECT_EQ(md.ObjectRight(), 750 + 2200);
            EXPECT_EQ(md.ObjectBottom(), 9500 - 500);
        }
        EXPECT_TRUE(found);
    }
}

// Right end of the road line on the page.
std::int32_t roadEnd(MDrawPro& md) {
    // ObjectRight reads the current object, so the road line is made current and stays so after
    // the call. Without a road line the result is -1, which no expected page width equals.
    for (std::int32_t n = mdraw::kFirstObjectNumber; n < 100000; ++n)
        if (const mdraw::DrawObject* o = md.Find(n); o && o->name == "Road-Obj") {
            md.CurrentObject(n);
            return md.ObjectRight();
        }
    return -1;
}

TEST_F(CalculationView, PageWidthTakesInWhatLoadsStickOutBehindTheFloor) {
    chooseVehicle("MW-4X2-01");
    frmDraw& v = view();
    Lorry& lorry = *v.CurrentLorry;
    lorry.VZBak = 1500;
    lorry.Bak = 6000;
    struct Placed {
        std::int32_t length;
        std::int32_t fromFloorStart;  // front end behind the floor start
    };
    struct Case {
        std::vector<Placed> loads;
        std::int32_t area;
    };
    // The lorry's area is 1500 + 6000 = 7500, and what passes the floor's end is added. A load of
    // 3000 placed 6000 behind the floor start ends at 9000, so 3000 more gives 10500. For the load
    // starting at -500 its end would give 8000, but its full length counts: 7000 - 6000 = 1000, so
    // 8500.
    const Case cases[] = {
        {{}, 7500},
        {{{7000, 0}}, 8500},                // 1000 behind the floor's end
        {{{4000, 1000}}, 7500},             // wholly on the floor
        {{{5000, 2000}, {3000, 6000}}, 10500},  // the rear end furthest back counts, whatever the order
        {{{3000, 6000}, {5000, 2000}}, 10500},
        {{{7000, -500}}, 8500},             // in front of the floor start: its length alone
    };
    for (const Case& c : cases) {
        // A fresh collection for each case, since loads left from the case before would still
        // widen the page.
        v.PlacedLoads = VehicleLoads();
        for (const Placed& p : c.loads)
            v.PlacedLoads.Add(0, p.length, 1000, 1000, 500, 750 + 1500 + p.fromFloorStart, 0, 0);
        v.RedrawLorry();
        EXPECT_EQ(v.VehicleDrawingWidth, c.area) << c.loads.size();
        EXPECT_EQ(v.MDWelka->PageWidth(), c.area + 1500);
        EXPECT_EQ(roadEnd(*v.MDWelka), c.area + 1500);
    }
    v.PlacedLoads = VehicleLoads();

    // Floor length of the semi-trailer types, seen through a load of 20000
    // that starts before the floor: the area is base + 20000 - floor length.
    chooseVehicle("ZM-4X2-01", "AL-PL-136");
    v.PlacedLoads.Add(0, 20000, 1000, 1000, 500, 0, 0, 0);
    Trailer& t = v.CurrentCombination->RearTrailer;
    struct Semi {
        float type;
        std::int32_t vo, neck, vas, bed, floor;
    };
    // Type 9 has a floor of HKAZMax + VO = 13000. Types 10 and 12 take off the neck, 12000 - 3000
    // = 9000, and take off VAS as well once there is a bed: 7500. With no bed a VAS of 1500
    // changes nothing. The last row then expects 4400 + 12000 + 20000 - 7500 = 28900.
    for (const Semi& c : {Semi{9, 1000, 0, 0, 0, 13000}, Semi{10, 0, 3000, 0, 0, 9000},
                          Semi{10, 0, 3000, 1500, 0, 9000}, Semi{10, 0, 3000, 1500, 4000, 7500},
                          Semi{12, 0, 3000, 1500, 4000, 7500}}) {
        t.VehicleType = c.type;
        t.VO = c.vo;
        t.Neck = c.neck;
        t.VAS = c.vas;
        t.Bed = c.bed;
        t.HKAZMax = 12000;
        EXPECT_EQ(v.VehicleAreaWidth(), 4400 + 12000 + 20000 - c.floor) << c.type << " " << c.vas << " " << c.bed;
    }
    v.PlacedLoads = VehicleLoads();
}

TEST_F(CalculationView, LeavingTheViewHidesItsPanelsAndTools) {
    chooseVehicle("MW-4X2-01");
    view().SetViewSettings(false);
    EXPECT_FALSE(main->SSATBMain().Tools("ID_SelectVehicle").Visible());
    EXPECT_FALSE(main->stbBar().Panels(2).Visible());
    // The lorry is still chosen while the view is left, so coming back restores the state for a
    // chosen vehicle and not the start state, where printing is disabled.
    view().SetViewSettings(true);
    EXPECT_TRUE(main->SSATBMain().Tools("ID_Print").Enabled());
    EXPECT_TRUE(main->stbBar().Panels(4).Visible());
}

}  // namespace
