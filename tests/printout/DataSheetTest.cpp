/*
 * Prints data sheets with VehiclePrintout and checks the text of the resulting pages, the layout
 * values and the state of the drawing afterwards. A test fills the fixture's vehicle and loads,
 * prints, then reads the result with pages and text. The vehicle kinds run through one table whose
 * loop resets the shared fixture between cases, because source, drawing and loads outlive a single
 * print. Other tests cover page breaks, a sheet with no vehicle, the restored drawing order and
 * the overflow of a row number.
 */
#include "PrintoutTestSupport.h"

#include "printout/VehiclePrintout.h"

#include <functional>
#include <string>
#include <vector>

namespace printouttest {
namespace {

// The languages are offsets in steps of 1000, and print hands them to VehiclePrintout unchanged.
constexpr std::int16_t kEnglish = 1000;
constexpr std::int16_t kDutch = 2000;
constexpr std::int16_t kGerman = 3000;
constexpr std::int16_t kFrench = 4000;
constexpr std::int16_t kSpanish = 5000;

class DataSheetTest : public PrintoutTest {
protected:
    // Returns the printout itself, so that a test can still read LayoutValues and PageNumber once
    // the pages are printed.
    VehiclePrintout print(std::int16_t language, bool withFormulas = false) {
        VehiclePrintout printout(source, vb::Printer(), withFormulas, language);
        printout.Print();
        return printout;
    }
};

// One row of the table. setUp gets the running fixture, since the table's lambdas capture nothing
// and have to fill its vehicle members. The texts are matched as substrings of page 1, so an entry
// such as "Number 1" proves that the text occurs, not where or how often.
struct KindCase {
    const char* name;
    std::function<void(DataSheetTest&)> setUp;
    std::int16_t language;
    std::vector<const char*> present;
    std::vector<const char*> absent;
};

// Every vehicle kind in two languages: the data column's rows, the sheet's
// fixed texts and one placed load, all on one page.
TEST_F(DataSheetTest, DataColumnOfEveryVehicleKindInTwoLanguages) {
    const std::vector<KindCase> cases{
        {"lorry EN", [](DataSheetTest& t) { t.useLorry(); }, kEnglish,
         {"VEHICLE SPECIFICATION", "LORRY", "General", "Identification BK-18", "Name Rigid 6x2", "Front axles",
          "Number 1", "Empty 6,400 kg", "Loaded 8,000 kg", "Rear axles", "Number 2", "Loaded 19,000 kg",
          "Dimensions", "VO 1,400 mm", "VZ-Bak 2,400 mm", "Bak 7,500 mm", "Page : 1",
          "Calculated values are indicative, no rights can be taken from this.",
          "Gross length incl. Cargo: 9900 mm", "Gross combination weight: 40,000 kg", "LOADED 1", "Machines",
          "Crate 1", "Dead-weight 2,500 kg", "Length 3,000 mm", "Height 1,200 mm", "Centre of gravity 1,500 mm",
          "Cargo position pos-row-21 mm", "Harbelund BV"},
         {"HKAZ", "Fifth wheel"}},
        {"lorry DE", [](DataSheetTest& t) { t.useLorry(); }, kGerman,
         {"Fahrzeugspezifikation", "MOTORWAGEN", "Allgemein", "Identifikation BK-18", "Fahrwerk vorn", "Anzahl 1",
          "Leer 6,400 kg", "Beladen 8,000 kg", "Fahrwerk hinten", "Abmessungen", "Seite : 1", "LADUNG 1",
          "Masse 2,500 kg", "Schwerpunkt 1,500 mm", "Pos. der Ladung pos-row-21 mm", "Gesamt Zuggewicht: 40,000 kg"},
         {"VEHICLE"}},
        {"drawbar trailer EN", [](DataSheetTest& t) { t.useDrawbarTrailer(); }, kEnglish,
         {"DRAWBAR TRAILER", "Identification AH-16", "Front axles", "Number 2", "Empty (in) 3,200 kg",
          "Loaded 10,000 kg", "Empty (in) 3,000 kg", "Empty (out) 3,600 kg", "Loaded 18,000 kg", "VO 1,000 mm",
          "HKVA 3,000 mm", "Neck 2,000 mm", "Bed 4,500 mm", "HKAZ-min 12,800 mm", "HKAZ-max 15,800 mm",
          "Extended 1,500 mm"},
         {"Axles ", "Fifth wheel"}},
        {"drawbar trailer FR", [](DataSheetTest& t) { t.useDrawbarTrailer(); }, kFrench,
         {"SPECIFICATIONS VEHICULE", "REMORQUE", "Généralités", "A vide fermé 3,200 kg", "A vide allongé 3,600 kg",
          "Maxi en charge 18,000 kg", "Col de cygne 2,000 mm", "Plateau 4,500 mm", "Extension 1,500 mm",
          "CHARGE 1", "Pos. de la charge pos-row-21 mm"},
         {}},
        {"interdolly EN",
         [](DataSheetTest& t) {
             interdollyCombination(t.combination);
             t.useCombination();
         },
         kEnglish,
         {"TRUCK", "Identification TR-02", "Number 2", "VO 1,400 mm", "VHZK 4,900 mm", "SEMITRAILER",
          "Identification SE-13", "Empty (in) 5,000 kg", "Loaded 18,000 kg", "Empty (in) 5,800 kg",
          "Empty (out) 6,600 kg", "Fifth wheel load", "Empty 4,500 kg", "Loaded 15,000 kg", "VO 1,600 mm",
          "Neck 3,000 mm", "VAS 2,800 mm", "Bed 5,000 mm", "HKAZ-min 16,500 mm", "HKAZ-max 20,500 mm",
          "Extended 2,500 mm"},
         {"Axles "}},
        {"interdolly ES",
         [](DataSheetTest& t) {
             interdollyCombination(t.combination);
             t.useCombination();
         },
         kSpanish,
         {"Especificaciones de vehículo", "TRACTOR", "SEMIREMOLQUE", "Vacío (dentro) 5,000 kg",
          "Carga en quinta rueda", "Cuello 3,000 mm", "Cama 5,000 mm", "Extendido 2,500 mm", "Página : 1",
          "CARGA 1", "Tara 2,500 kg"},
         {}},
        {"flat semi-trailer NL",
         [](DataSheetTest& t) {
             tractor4x2(t.combination.FrontTruck);
             flatSemiTrailer(t.combination.RearTrailer);
             t.useCombination();
         },
         kDutch,
         {"VOERTUIGSPECIFICATIE", "TREKKER", "OPLEGGER", "Assen", "Aantal 3", "Leeg 5,000 kg", "Koppeldruk",
          "HKAZ-min 10,000 mm", "HKAZ-max 10,000 mm", "Pagina : 1"},
         {"Voorassen Aantal 0", "Nek", "Kuil", "Uitgeschoven", "Leeg (in)"}},
        {"flat semi-trailer EN",
         [](DataSheetTest& t) {
             tractor4x2(t.combination.FrontTruck);
             flatSemiTrailer(t.combination.RearTrailer);
             t.useCombination();
         },
         kEnglish,
         {"SEMITRAILER", "Axles Number 3", "Empty 5,000 kg"},
         {"Neck", "Bed", "VAS", "Extended", "Empty (in)", "Empty (out)"}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp before the test body, so each case first closes
        // the round before it. Then the drawing and the vehicles are emptied and the pointers in
        // source cleared, so that no vehicle or load of the last case can reach this sheet. The
        // framework's own TearDown matches the last SetUp.
        TearDown();
        drawing.Clear();
        lorry = Lorry();
        drawbar = DrawbarTrailer();
        combination = Combination();
        loads = VehicleLoads();
        source.CurrentLorry = nullptr;
        source.CurrentDrawbarTrailer = nullptr;
        source.CurrentCombination = nullptr;
        SetUp();
        c.setUp(*this);
        // The arguments are front position, length, height and weight. The centre of gravity
        // follows from the length: 3,000 / 2 gives the 1,500 mm expected in the lorry rows.
        place(Layout::DrawingFrontX + 4000, 3000, 1200, 2500);
        print(c.language);
        EXPECT_EQ(pages(), 1);
        const QString page1 = text(1);
        for (const char* expected : c.present)
            EXPECT_TRUE(page1.contains(QString::fromUtf8(expected))) << expected << "\n" << page1.toStdString();
        // The match is case-sensitive: the absent "Axles " rules out a heading of its own, while
        // "Front axles" and "Rear axles" may stand on the same sheet.
        for (const char* unexpected : c.absent)
            EXPECT_FALSE(page1.contains(QString::fromUtf8(unexpected))) << unexpected;
        EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    }
}

// The sheet's geometry follows its measured texts.
TEST_F(DataSheetTest, SheetLayoutValues) {
    useLorry();
    const VehiclePrintout printout = print(kSpanish);
    const auto& l = printout.LayoutValues();
    // TextWidth measures in the printer's current font, so the font the column width was measured
    // in has to be set before the values are recomputed.
    vb::Printer().FontName(QStringLiteral("Times New Roman"));
    vb::Printer().FontBold(false);
    vb::Printer().FontSize(8);
    // The width comes from the Dutch title although the sheet is Spanish, so here the column does
    // not follow the print language.
    EXPECT_EQ(l.DataColumnWidth, rt::CInt(vb::Printer().TextWidth(QStringLiteral("VOERTUIGSPECIFICATIE")) * 1.5));
    EXPECT_EQ(l.DataColumnLeft, l.SheetRight - l.DataColumnWidth);
    EXPECT_EQ(l.IndentStep, rt::CInt(l.DataColumnWidth / 20.0));
    EXPECT_EQ(l.SheetRight, rt::CInt(vb::Printer().ScaleWidth()));
    EXPECT_EQ(l.TopMargin, rt::CInt(l.TitleHeight / 2.0));
    // Half the page less half the title would centre the title; a further ninth of its width moves
    // this edge to the left. With a page of 9,000 and a title of 1,800 that is 4,500 - 900 - 200 =
    // 3,400.
    EXPECT_EQ(l.TitleGapLeft, rt::CInt(vb::Printer().ScaleWidth() / 2.0 - l.TitleWidth / 2.0 - l.TitleWidth / 9.0));
    EXPECT_EQ(l.DrawingAreaTop, 6 * l.RowHeight + l.TopMargin);
    EXPECT_EQ(l.DrawingAreaBottom, rt::CInt(l.SheetHeight - l.RowHeight * 3 / 2.0));
    EXPECT_EQ(pages(), 1);
}

// Load blocks go to a further page when the test row no longer fits; the
// drawing stays on page 1 and no blank page ends the document.
TEST_F(DataSheetTest, ManyLoadsFlowOntoFurtherPages) {
    interdollyCombination(combination);
    useCombination();
    constexpr int kLoads = 17;
    for (int i = 0; i < kLoads; ++i)
        place(Layout::DrawingFrontX + 6000 + 200 * i, 1000, 800, 1000 + i);
    const VehiclePrintout printout = print(kEnglish);
    const auto& l = printout.LayoutValues();

    // The semi-trailer column with dolly, telescoping, type 13 ends at row 42.
    std::vector<int> pageOfLoad;
    int row = 43;
    int pageNumber = 1;
    for (int i = 0; i < kLoads; ++i) {
        // A block moves on when ten rows from its start would pass the page height, though it
        // advances the row by only eight. The first load is thus tested at 43 + 10 = 53 rows and,
        // if it fits, the second at 51 + 10 = 61. After a break the count restarts at row 0 and
        // tests 10, 18, 26 and so on.
        if (vb::Printer().ScaleHeight() < (row + 10) * l.RowHeight + l.TopMargin) {
            ++pageNumber;
            row = 0;
        }
        pageOfLoad.push_back(pageNumber);
        row += 8;
    }
    // With fewer than three pages the test would not show a break from one further page to the
    // next.
    ASSERT_GE(pageNumber, 3);
    EXPECT_EQ(printout.PageNumber(), pageNumber);
    EXPECT_EQ(pages(), pageNumber);
    std::vector<QString> texts;
    for (int p = 1; p <= pageNumber; ++p)
        texts.push_back(text(p));
    for (int i = 0; i < kLoads; ++i) {
        // The space after the number keeps "Crate 1 " from matching crates 10 to 17. Each load has
        // to be on its computed page and missing from the others, so a block repeated on another
        // page fails too.
        for (int p = 1; p <= pageNumber; ++p)
            EXPECT_EQ(texts[static_cast<std::size_t>(p - 1)].contains(QStringLiteral("Crate %1 ").arg(i + 1)),
                      p == pageOfLoad[static_cast<std::size_t>(i)])
                << "load " << i + 1 << " page " << p;
    }
    for (int p = 2; p <= pageNumber; ++p) {
        const QString& t = texts[static_cast<std::size_t>(p - 1)];
        EXPECT_TRUE(t.contains(QStringLiteral("Page : %1").arg(p)));
        EXPECT_TRUE(t.contains(QStringLiteral("Welka")));
        EXPECT_FALSE(t.contains(QStringLiteral("VEHICLE SPECIFICATION")));
        EXPECT_FALSE(t.contains(QStringLiteral("Gross length")));
        EXPECT_FALSE(t.contains(QStringLiteral("Harbelund")));
    }
}

TEST_F(DataSheetTest, NoVehicleAndNoLoadGiveOnePage) {
    page(10000);
    print(kEnglish);
    EXPECT_EQ(pages(), 1);
    const QString t = text(1);
    EXPECT_TRUE(t.contains(QStringLiteral("VEHICLE SPECIFICATION")));
    EXPECT_FALSE(t.contains(QStringLiteral("LOADED")));
}

// The drawing is printed with the vehicle in front; afterwards the view's
// drawing order is exactly as before (the road in front of the tyres' tops,
// a load in front of the vehicle), nothing added or lost.
TEST_F(DataSheetTest, DrawingIsRestoredAfterPrinting) {
    useLorry();
    place(Layout::DrawingFrontX + 4000, 3000, 1200, 2500);
    drawing.AddObject(mdraw::kText, 1000, 1000, 2000, 1500);
    drawing.Text(QStringLiteral("free text"));
    const std::vector<std::int32_t> before = drawingOrder();
    ASSERT_NE(before.front(), lorry.ObjectNr);  // the road is drawn first
    print(kEnglish);
    // Comparing the whole sequence catches a moved, an added and a lost object alike.
    EXPECT_EQ(drawingOrder(), before);
    EXPECT_FALSE(drawing.PrintOption());
    EXPECT_TRUE(this->text(1).contains(QStringLiteral("free text")));
}

TEST_F(DataSheetTest, LegendRowBeyond16BitsRaisesOverflow) {
    useLorry();
    VehicleLoad& load = place(Layout::DrawingFrontX + 4000, 3000, 1200, 2500);
    load.FirstLegendaRow = 32767;  // the position row lies beyond 16 bits
    // Constructed outside the try block, so an error raised here would fail the test instead of
    // passing as the expected overflow.
    VehiclePrintout printout(source, vb::Printer(), false, kEnglish);
    try {
        printout.Print();
        FAIL() << "no error";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), rt::kOverflow);
    }
}

}  // namespace
}  // namespace printouttest
