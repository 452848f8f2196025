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

// A load too long for the page moves to page 2; formulas stay on page 1.
TEST_F(FormulaTest, FormulasStayOnPageOneInEveryLanguage) {
    VehiclePrintout(source, vb::Printer(), true, 3000).Print();
    const QString t = text(1);
    EXPECT_TRUE(t.contains(QStringLiteral("Angaben vom Transporteur zu liefern :")));
    EXPECT_TRUE(t.contains(QStringLiteral("Kontrolle: 7,200 + 4,800 = 12,000 kg")));
    EXPECT_TRUE(t.contains(QStringLiteral("Pro Achse: 10,032 kg")));
    EXPECT_TRUE(t.contains(QStringLiteral("entweder 12,000 *")));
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

// With a carrying dolly the kingpin share is split over the tractor and the
// table has a dolly column.
TEST_F(PrintoutTest, CarryingDollyPrintsTheTractorSplit) {
    interdollyCombination(combination);
    useCombination();
    place(Layout::DrawingFrontX + combination.FrontTruck.VZHK + 6000, 2000, 1500, 20000);
    VehiclePrintout printout(source, vb::Printer(), true, 1000);
    printout.Print();
    const FormulaValues& v = printout.Formulas();
    ASSERT_TRUE(v.DollyCarries);
    const QString t = text(1);
    using PrintFormat::F;
    for (const QString& expected :
         {QStringLiteral("D111 = ") + F(v.D111), QStringLiteral("P112 = P11 *"), QStringLiteral("P111 = P11 *"),
          QStringLiteral("Axle load on each axle of the Dolly: ") + F(v.P12) + QStringLiteral(" / 2 = "),
          QStringLiteral("Check : ") + F(v.P112) + QStringLiteral(" + ") + F(v.P111) + QStringLiteral(" = ") +
              F(v.P112 + v.P111) + QStringLiteral(" kg"),
          QStringLiteral("Axle load on each rear axle of tractor: ") + F(v.P112) + QStringLiteral(" => "),
          QStringLiteral("Front axles Rear axles Fifth wheel load Front axles Rear axles")})
        EXPECT_TRUE(t.contains(expected)) << expected.toStdString() << "\n" << t.toStdString();
    EXPECT_EQ(pages(), 1);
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
