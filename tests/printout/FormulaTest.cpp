#include "PrintoutTestSupport.h"

#include "printout/FormulaValues.h"
#include "printout/PrintFormat.h"
#include "printout/VehiclePrintout.h"

namespace printouttest {
namespace {

// Tractor 4x2 with a flat semi-trailer and one load of 12,000 kg whose
// centre lies 3,000 behind the kingpin; the rear axles' centre is 7,500
// behind it, the tractor's front axle 2,400 ahead and its rear axle 1,350
// behind. By hand:
//   D1 = 3,000  D2 = 4,500  D11 = 2,400  D12 = 1,350
//   P2 = 3,000 / 7,500 x 12,000 = 4,800     P1 = 4,500 / 7,500 x 12,000 = 7,200
//   P12 = 2,400 / 3,750 x 7,200 = 4,608     P11 = 1,350 / 3,750 x 7,200 = 2,592
// Check table, empty kingpin 4,000 kg shared 2,400 / 3,750: rear +2,560,
// front +1,440:
//   empty  7,440  5,560  4,000  5,000
//   cargo  2,592  4,608  7,200  4,800
//   laden 10,032 10,168 11,200  9,800    per axle 10,032  10,168  -  3,267
class FormulaTest : public PrintoutTest {
protected:
    void SetUp() override {
        PrintoutTest::SetUp();
        tractor4x2(combination.FrontTruck);
        flatSemiTrailer(combination.RearTrailer);
        useCombination();
        const std::int32_t kingpinX = Layout::DrawingFrontX + combination.FrontTruck.VZHK;
        place(kingpinX + 3000 - 1000, 2000, 1500, 12000);
    }
};

TEST_F(FormulaTest, ValuesAndCheckTableByHand) {
    const FormulaValues v = FormulaMath::Compute(combination, loads.Item(1), Layout::DrawingFrontX);
    EXPECT_FALSE(v.DollyCarries);
    EXPECT_EQ(v.D1, 3000);
    EXPECT_EQ(v.D2, 4500);
    EXPECT_EQ(v.D11, 2400);
    EXPECT_EQ(v.D12, 1350);
    EXPECT_EQ(v.P2, 4800);
    EXPECT_EQ(v.P1, 7200);
    EXPECT_EQ(v.P12, 4608);
    EXPECT_EQ(v.P11, 2592);

    const FormulaMath::CheckTable t = FormulaMath::Check(combination, v);
    EXPECT_EQ(t.Columns, 4);
    EXPECT_EQ(std::vector<std::int32_t>(t.Empty, t.Empty + 4), (std::vector<std::int32_t>{7440, 5560, 4000, 5000}));
    EXPECT_EQ(std::vector<std::int32_t>(t.Cargo, t.Cargo + 4), (std::vector<std::int32_t>{2592, 4608, 7200, 4800}));
}

TEST_F(FormulaTest, PrintedSheetInPortrait) {
    const std::size_t objects = drawing.Root().children.size();
    VehiclePrintout(source, vb::Printer(), true, 1000).Print();
    EXPECT_EQ(pages(), 1);
    const QString t = text(1);
    for (const char* expected :
         {"Data to be supplied by carrier :", "D1 = 3,000 D2 = 4,500 D11 = 2,400 D12 = 1,350 P = 12,000 kg",
          "Data stated in millimetres", "P2 = P *", "i.e. 12,000 *", "= 4,800 kg",
          "Axle load on each trailer axle: 4,800 / 3 = 1,600 kg", "P1 = P *", "= 7,200 kg",
          "Check : 7,200 + 4,800 = 12,000 kg", "P12 = P1 *", "i.e. 7,200 *", "= 4,608 kg",
          "Axle load on each rear axle of tractor: 4,608 / 1 = 4,608 kg", "P11 = P1 *", "= 2,592 kg",
          "Axle load on front axle of tractor: 2,592 / 1 = 2,592 kg", "Check : 4,608 + 2,592 = 7,200 kg",
          "Front axles Rear axles Fifth wheel load Rear axles", "Empty: 7,440 kg 5,560 kg 4,000 kg 5,000 kg",
          "Loaded: 2,592 kg 4,608 kg 7,200 kg 4,800 kg", "Loaded: 10,032 kg 10,168 kg 11,200 kg 9,800 kg",
          "Per Axle: 10,032 kg 10,168 kg 3,267 kg"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(expected))) << expected << "\n" << t.toStdString();
    // The annotations stood on the printed drawing and are gone again.
    EXPECT_TRUE(t.contains(QStringLiteral("D12")));
    EXPECT_FALSE(t.contains(QStringLiteral("P111")));
    EXPECT_EQ(drawing.Root().children.size(), objects);
    EXPECT_EQ(vb::Printer().FontSize(), 8);
}

TEST_F(FormulaTest, LandscapePutsSideLinesBesideTheFormulas) {
    vb::Printer().Orientation(vb::PrinterObject::kLandscape);
    VehiclePrintout(source, vb::Printer(), true, 1000).Print();
    const QString t = text(1);
    EXPECT_TRUE(t.contains(QStringLiteral("= 4,800 kg Axle load on each trailer axle: 4,800 / 3 = 1,600 kg")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("= 7,200 kg Check : 7,200 + 4,800 = 12,000 kg")));
}

// A page so short that the single load goes to page 2: the drawing, the
// formulas and the check table stay on page 1 in every language. The
// semi-trailer column ends at row 33, so the load is tested at row 34.
TEST_F(FormulaTest, FormulasStayOnPageOneInEveryLanguage) {
    VehiclePrintout first(source, vb::Printer(), true, 1000);
    first.Print();
    ASSERT_EQ(pages(), 1);
    pageHeightInPixels(44 * first.LayoutValues().RowHeight + first.LayoutValues().TopMargin - 1);
    struct Language {
        std::int16_t offset;
        const char* check;
        const char* perAxle;
        const char* load;
    };
    for (const Language& l : std::vector<Language>{
             {1000, "Check : 7,200 + 4,800 = 12,000 kg", "Per Axle: 10,032 kg", "LOADED 1"},
             {2000, "Controle: 7,200 + 4,800 = 12,000 kg", "Per as: 10,032 kg", "LADING 1"},
             {3000, "Kontrolle: 7,200 + 4,800 = 12,000 kg", "Pro Achse: 10,032 kg", "LADUNG 1"},
             {4000, "CONTRÔLE: 7,200 + 4,800 = 12,000 kg", "Par essieu: 10,032 kg", "CHARGE 1"},
             {5000, "Comprobar: 7,200 + 4,800 = 12,000 kg", "Por eje: 10,032 kg", "CARGA 1"}}) {
        SCOPED_TRACE(l.offset);
        VehiclePrintout printout(source, vb::Printer(), true, l.offset);
        printout.Print();
        ASSERT_EQ(pages(), 2);
        const QString page1 = text(1);
        const QString page2 = text(2);
        EXPECT_TRUE(page1.contains(QString::fromUtf8(l.check))) << page1.toStdString();
        EXPECT_TRUE(page1.contains(QString::fromUtf8(l.perAxle)));
        EXPECT_TRUE(page1.contains(QStringLiteral("= 4,800 kg")));
        EXPECT_FALSE(page1.contains(QString::fromUtf8(l.load)));
        EXPECT_TRUE(page2.contains(QString::fromUtf8(l.load))) << page2.toStdString();
        EXPECT_FALSE(page2.contains(QString::fromUtf8(l.check)));
        EXPECT_FALSE(page2.contains(QStringLiteral("D12")));
    }
}

// A lifted rear axle carries nothing: P2 is shared over the two others and
// measured to their centre, (6,190 + 7,500) / 2 = 6,845. By hand: D2 =
// 3,845, P2 = 3,000 / 6,845 x 12,000 = 5,259, P1 = 6,741, each carrying
// axle 5,259 / 2 = 2,630 kg.
TEST_F(FormulaTest, LiftedAxlesAreLeftOutOfThePerAxleShares) {
    combination.RearTrailer.RearAxes.Item(3).Lifted = true;
    VehiclePrintout(source, vb::Printer(), true, 1000).Print();
    const QString t = text(1);
    for (const char* expected :
         {"D1 = 3,000 D2 = 3,845", "= 5,259 kg", "Axle load on each trailer axle: 5,259 / 2 = 2,630 kg",
          "= 6,741 kg", "Check : 6,741 + 5,259 = 12,000 kg"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(expected))) << expected << "\n" << t.toStdString();
}

// A print that fails after the annotations were added leaves the view's
// drawing as it was.
TEST_F(FormulaTest, FailedPrintRemovesTheAnnotations) {
    const std::vector<std::int32_t> before = drawingOrder();
    source.TotalLengthText = QStringLiteral("long");
    try {
        VehiclePrintout(source, vb::Printer(), true, 1000).Print();
        FAIL() << "no error";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), rt::kTypeMismatch);
    }
    EXPECT_EQ(drawingOrder(), before);
    EXPECT_FALSE(drawing.PrintOption());
}

// An interdolly (type 13, not extended) behind a 6x2 tractor (type 2), one
// load of 20,000 kg whose centre lies 8,000 behind the kingpin. By hand:
//   dolly centre (3,900 + 5,200) / 2 = 4,550; the support lies
//   (18,000 - 5,000) / (13,000 + 10,500) x 4,550 = 2,517 behind the kingpin;
//   D1 = 8,000 - 2,517 = 5,483, D2 = 13,860 - 8,000 = 5,860:
//   P2 = 5,483 / 11,343 x 20,000 = 9,668 (3 axles: 3,223), P1 = 10,332;
//   D11 = 2,517, D12 = 4,550 - 2,517 = 2,033:
//   P12 (dolly) = 10,332 x 2,517 / 4,550 = 5,716 (2 axles: 2,858),
//   P11 (kingpin) = 10,332 x 2,033 / 4,550 = 4,616;
//   D111 = 4,900 - 1,400 = 3,500, D112 = 3,300 + 1,350 x 7.5 / 19 - 3,500 = 333:
//   P112 = 4,616 x 3,500 / 3,833 = 4,215, split 4,215 x 11.5 / 19 = 2,551
//   and 1,664; P111 = 4,616 x 333 / 3,833 = 401.
TEST_F(PrintoutTest, CarryingDollyByHand) {
    interdollyCombination(combination);
    combination.RearTrailer.Extended = 0;
    useCombination();
    place(Layout::DrawingFrontX + combination.FrontTruck.VZHK + 7000, 2000, 1500, 20000);
    VehiclePrintout(source, vb::Printer(), true, 1000).Print();
    EXPECT_EQ(pages(), 1);
    const QString t = text(1);
    for (const char* expected :
         {"D1 = 5,483", "D2 = 5,860", "D11 = 2,517", "D12 = 2,033", "D111 = 3,500", "D112 = 333", "= 9,668 kg",
          "Axle load on each trailer axle: 9,668 / 3 = 3,223 kg", "= 10,332 kg", "Check : 10,332 + 9,668 = 20,000 kg",
          "= 5,716 kg", "Axle load on each axle of the Dolly: 5,716 / 2 = 2,858 kg", "= 4,616 kg",
          "Check : 5,716 + 4,616 = 10,332 kg", "= 4,215 kg", "Axle load on each rear axle of tractor: 4,215 => 2,551 - 1,664 kg",
          "= 401 kg", "Axle load on front axle of tractor: 401 / 1 = 401 kg", "Check : 4,215 + 401 = 4,616 kg",
          "Front axles Rear axles Fifth wheel load Front axles Rear axles"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(expected))) << expected << "\n" << t.toStdString();
}

// The tractor's rear-axle line by tractor type, with P12 = 4,608 and P11 =
// 2,592 kg in every case (axles chosen for a wheelbase of 3,750 and a front
// group 2,400 ahead of the kingpin, as in the fixture above).
TEST_F(PrintoutTest, TractorSplitTextsByType) {
    struct SplitCase {
        std::int32_t type;
        std::vector<std::int32_t> front, rear;
        std::int32_t kingpin;
        const char* rearLine;
        const char* frontLine;
    };
    const std::vector<SplitCase> cases{
        {2, {0}, {3000, 1900}, 3800, "tractor: 4,608 => 2,789 - 1,819 kg", "tractor: 2,592 / 1 = 2,592 kg"},
        {3, {0}, {2600, 1900}, 3800, "tractor: 4,608 => 1,819 - 2,789 kg", "tractor: 2,592 / 1 = 2,592 kg"},
        {5, {0}, {1950, 1600, 1600}, 3800, "tractor: 4,608 => 1,152 - 1,728 - 1,728 kg",
         "tractor: 2,592 / 1 = 2,592 kg"},
        {6, {0, 1800}, {2150, 1400}, 4700, "tractor: 4,608 / 2 = 2,304 kg", "tractor: 2,592 / 2 = 1,296 kg"},
        {8, {0, 1800}, {2150, 1400}, 4700, "tractor: 4,608 / 2 = 2,304 kg", "tractor: 2,592 / 2 = 1,296 kg"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.type);
        TearDown();
        drawing.Clear();
        combination = Combination();
        loads = VehicleLoads();
        SetUp();
        tractor4x2(combination.FrontTruck);
        Truck& truck = combination.FrontTruck;
        truck.VehicleType = c.type;
        truck.FrontAxes = Axes();
        truck.RearAxes = Axes();
        for (std::int32_t d : c.front)
            truck.FrontAxes.Add(d, "");
        for (std::int32_t d : c.rear)
            truck.RearAxes.Add(d, "");
        truck.VZHK = c.kingpin;
        flatSemiTrailer(combination.RearTrailer);
        useCombination();
        place(Layout::DrawingFrontX + c.kingpin + 3000 - 1000, 2000, 1500, 12000);
        VehiclePrintout(source, vb::Printer(), true, 1000).Print();
        const QString t = text(1);
        EXPECT_TRUE(t.contains(QStringLiteral("Axle load on each rear axle of ") + QString::fromUtf8(c.rearLine)))
            << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("Axle load on front axle of ") + QString::fromUtf8(c.frontLine)));
        EXPECT_TRUE(t.contains(QStringLiteral("D11 = 2,400 D12 = 1,350")));
    }
}

TEST(FormulaMathTest, SharesRoundHalfToEven) {
    // 10,001 kg over equal arms: 5,000.5 twice, both 5,000.
    EXPECT_EQ(FormulaMath::Share(1000, 1000, 1000, 10001), 5000);
    // Dolly split of the kingpin share.
    EXPECT_EQ(FormulaMath::Share(1500, 2200, 1500, 5405), 2191);
    EXPECT_EQ(FormulaMath::Share(2200, 2200, 1500, 5405), 3214);
    EXPECT_EQ(FormulaMath::Share(2500, 2500, 1200, 8000), 5405);
    try {
        FormulaMath::Share(0, 0, 0, 100);
        FAIL();
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), rt::kDivisionByZero);
    }
}

// With a carrying dolly the front support lies between kingpin and dolly.
TEST(FormulaMathTest, CarryingDollySplitsOverTractorAndDolly) {
    Combination c;
    interdollyCombination(c);
    c.RearTrailer.Extended = 0;
    VehicleLoad load;
    load.LoadWeight = 20000;
    load.LoadMiddle = 1000;
    load.Xpos = Layout::DrawingFrontX + c.FrontTruck.VZHK + 7000;
    const FormulaValues v = FormulaMath::Compute(c, load, Layout::DrawingFrontX);
    ASSERT_TRUE(v.DollyCarries);
    // Dolly centre (3,900 + 5,200) / 2 = 4,550; support at
    // 13,000 / (13,000 + 10,500) x 4,550 = 2,517.
    EXPECT_EQ(v.DollyCentre, 4550);
    EXPECT_EQ(v.FrontSupportOffset, 2517);
    EXPECT_EQ(v.D1, 8000 - 2517);
    EXPECT_EQ(v.D2, 13860 - 2517 - v.D1);
    EXPECT_EQ(v.D11, 2517);
    EXPECT_EQ(v.D12, 4550 - 2517);
    EXPECT_EQ(v.D111, 3500);
    // Tractor 6x2: wheelbase 3,300 + 1,350 x 7.5 / 19 = 3,832.9.
    EXPECT_EQ(v.D112, 3833 - 3500);
    EXPECT_EQ(v.P1 + v.P2, 20000);
    EXPECT_EQ(v.P111 + v.P112, v.P11);

    c.RearTrailer.FrontAxes.Item(1).Lifted = true;
    c.RearTrailer.FrontAxes.Item(2).Lifted = true;
    const FormulaValues lifted = FormulaMath::Compute(c, load, Layout::DrawingFrontX);
    EXPECT_FALSE(lifted.DollyCarries);
    EXPECT_EQ(lifted.D1, 8000);
    EXPECT_EQ(lifted.D11, 3500);
    EXPECT_EQ(FormulaMath::Check(c, lifted).Columns, 5);
    EXPECT_EQ(FormulaMath::Check(c, lifted).Cargo[3], 0);
}

}  // namespace
}  // namespace printouttest
