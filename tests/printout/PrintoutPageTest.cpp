#include "PdfWords.h"
#include "PrintoutTestSupport.h"

#include "printout/VehiclePrintout.h"

#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTime>

#include <algorithm>
#include <functional>
#include <vector>

namespace printouttest {
namespace {

using testsupport::FindWord;
using testsupport::PdfWord;
using testsupport::PdfWords;

constexpr std::int16_t kEnglish = 1000;
constexpr double kMarginPoints = 6.0 / 25.4 * 72;  // the printer's page margin
constexpr double kPointsPerPixel = 72.0 / 600;

class PrintoutPageTest : public PrintoutTest {
protected:
    VehiclePrintout print(bool withFormulas = false, std::int16_t language = kEnglish) {
        VehiclePrintout printout(source, vb::Printer(), withFormulas, language);
        printout.Print();
        return printout;
    }
    // A text object of the drawing, for finding it on the page.
    std::int32_t mark(std::int32_t x, std::int32_t y, const QString& text) {
        const std::int32_t n = drawing.AddObject(mdraw::kText, x, y, x, y);
        drawing.FontSize(40);
        drawing.Text(text);
        return n;
    }
    // The words of the drawing (left of the data column and above the
    // formulas) that are among `texts`, in order from the left.
    std::vector<QString> drawingWordsAmong(const VehiclePrintout& printout, const std::vector<QString>& texts) const {
        const double columnLeft = kMarginPoints + printout.LayoutValues().DataColumnLeft * kPointsPerPixel;
        const PdfWord formulas = FindWord(PdfWords(pdf, 1), QStringLiteral("supplied"));
        std::vector<PdfWord> line;
        for (const PdfWord& w : PdfWords(pdf, 1))
            if (w.xMax < columnLeft && w.yMax < formulas.yMin &&
                std::find(texts.begin(), texts.end(), w.text) != texts.end())
                line.push_back(w);
        std::sort(line.begin(), line.end(),
                  [](const PdfWord& a, const PdfWord& b) { return a.xMin + a.xMax < b.xMin + b.xMax; });
        std::vector<QString> found;
        for (const PdfWord& w : line)
            found.push_back(w.text);
        return found;
    }
    // Where a drawing point was printed, in page points.
    QPointF printedAt(double x, double y) const {
        const double s = drawing.PrintWidth() > 0 ? drawing.PrintWidth() / drawing.DrawingWidth()
                                                  : drawing.PrintHeight() / drawing.DrawingHeight();
        return {kMarginPoints + (drawing.PrintLeft() + x * s) * kPointsPerPixel,
                kMarginPoints + (drawing.PrintTop() + y * s) * kPointsPerPixel};
    }
};

// Every printer resolution gives the same page; an A3 page at 2400 dpi
// stays inside the printout's 16-bit positions.
TEST_F(PrintoutPageTest, SamePageAtEveryResolution) {
    useLorry();
    place(Layout::DrawingFrontX + 4000, 3000, 1200, 2500);
    for (const QPageSize::PageSizeId size : {QPageSize::A4, QPageSize::A3}) {
        std::vector<PdfWord> reference;
        for (const int dpi : {300, 600, 1200, 2400}) {
            SCOPED_TRACE(dpi);
            vb::Printer().Device().setResolution(dpi);
            vb::Printer().Device().setPageSize(QPageSize(size));
            print();
            EXPECT_EQ(pages(), 1);
            // The page line's clock time moves on between prints; leave it out.
            std::vector<PdfWord> words = PdfWords(pdf, 1);
            std::erase_if(words, [](const PdfWord& w) {
                return QTime::fromString(w.text, QStringLiteral("H:mm:ss")).isValid() ||
                       QTime::fromString(w.text, QStringLiteral("H:mm")).isValid();
            });
            ASSERT_GT(words.size(), 50u);
            if (reference.empty()) {
                reference = words;
                continue;
            }
            ASSERT_EQ(words.size(), reference.size());
            for (std::size_t i = 0; i < words.size(); ++i) {
                EXPECT_EQ(words[i].text, reference[i].text);
                EXPECT_NEAR(words[i].xMin, reference[i].xMin, 0.3) << words[i].text.toStdString();
                EXPECT_NEAR(words[i].yMin, reference[i].yMin, 0.3) << words[i].text.toStdString();
            }
        }
        // The data column's numbers end 2 indent steps left of the frame.
        const PdfWord weight = FindWord(reference, QStringLiteral("2,500"));
        const double right = QPageSize(size).size(QPageSize::Point).width() - kMarginPoints;
        EXPECT_LT(weight.xMax, right - 5) << "A3: " << (size == QPageSize::A3);
        EXPECT_GT(weight.xMax, right - 40);
    }
}

// The drawing stands on page 1 only; page 2 has nothing in its place.
TEST_F(PrintoutPageTest, DrawingOnPageOneOnly) {
    useLorry();
    mark(Layout::DrawingFrontX + 2000, 2000, QStringLiteral("DRAWINGMARK"));
    for (int i = 0; i < 12; ++i)
        place(Layout::DrawingFrontX + 4000, 1000, 800, 1000 + i);
    const VehiclePrintout printout = print();
    ASSERT_EQ(pages(), 2);
    EXPECT_TRUE(text(1).contains(QStringLiteral("DRAWINGMARK")));
    EXPECT_FALSE(text(2).contains(QStringLiteral("DRAWINGMARK")));

    // Page 2 is blank between the frame and the data column, where page 1
    // carries the drawing.
    const auto& l = printout.LayoutValues();
    const auto area = [&](int page) {
        const QString base = QDir(dir.path()).filePath(QStringLiteral("page%1").arg(page));
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-gray"),
                                          QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
                                          QStringLiteral("-l"), QString::number(page), pdf, base});
        const QImage image(base + QStringLiteral(".pgm"));
        const double k = 30.0 / 600;  // image pixels per printer pixel
        const int margin = static_cast<int>(std::ceil(6.0 / 25.4 * 30));
        int dark = 0;
        for (int y = margin + static_cast<int>(l.DrawingAreaTop * k) + 2;
             y < margin + static_cast<int>(l.DrawingAreaBottom * k) - 2; ++y)
            for (int x = margin + 3; x < margin + static_cast<int>(l.DataColumnLeft * k) - 3; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_GT(area(1), 100);
    EXPECT_EQ(area(2), 0);
}

// The drawing box: a wide drawing fills the box width from 50 pixels in and
// is centred in the box's height; a tall one fills the height and is centred
// in the area left of the data column, 50 pixels to the right.
TEST_F(PrintoutPageTest, DrawingBoxPositionAndCentring) {
    page(9900);
    for (const bool tall : {false, true}) {
        SCOPED_TRACE(tall ? "tall" : "wide");
        drawing.Clear();
        const std::int32_t DW = 14000;
        const std::int32_t DH = tall ? 60000 : 7000;
        drawing.DrawingWidth(DW);
        drawing.DrawingHeight(DH);
        mark(0, 0, QStringLiteral("CORNER"));
        const std::int32_t middle = mark(DW / 2, DH / 2, QStringLiteral("MIDDLE"));
        drawing.CurrentObject(middle);
        const double mLeft = drawing.ObjectLeft();
        const double mTop = drawing.ObjectTop();
        const VehiclePrintout printout = print();
        const auto& l = printout.LayoutValues();

        const double W = l.SheetRight - l.SheetLeft - (l.DataColumnWidth + 100);
        const double H = l.DrawingAreaBottom - l.DrawingAreaTop;
        double left = 0, top = 0, s = 0;
        if (tall) {
            s = H / DH;
            left = l.SheetLeft + 50 + ((l.SheetRight - l.SheetLeft - l.DataColumnWidth) - s * DW) / 2;
            top = l.DrawingAreaTop;
            EXPECT_DOUBLE_EQ(drawing.PrintHeight(), H);
            EXPECT_EQ(drawing.PrintWidth(), 0);
        } else {
            s = W / DW;
            left = l.SheetLeft + 50;
            top = l.DrawingAreaTop + (H - s * DH) / 2;
            EXPECT_DOUBLE_EQ(drawing.PrintWidth(), W);
            EXPECT_EQ(drawing.PrintHeight(), 0);
        }
        EXPECT_NEAR(drawing.PrintLeft(), left, 1e-6);
        EXPECT_NEAR(drawing.PrintTop(), top, 1e-6);

        const std::vector<PdfWord> words = PdfWords(pdf, 1);
        const PdfWord corner = FindWord(words, QStringLiteral("CORNER"));
        EXPECT_NEAR(corner.xMin, kMarginPoints + left * kPointsPerPixel, 1.0);
        EXPECT_NEAR(corner.yMin, kMarginPoints + top * kPointsPerPixel, 1.0);
        const PdfWord mid = FindWord(words, QStringLiteral("MIDDLE"));
        EXPECT_NEAR(mid.xMin, kMarginPoints + (left + mLeft * s) * kPointsPerPixel, 1.0);
        EXPECT_NEAR(mid.yMin, kMarginPoints + (top + mTop * s) * kPointsPerPixel, 1.0);
    }
}

// A load block stays on the page when the test row fits exactly and moves
// to page 2 when one pixel is missing. The lorry column ends at row 18, so
// load 3 is tested at row 35: (35 + 10) x RowHeight + TopMargin.
TEST_F(PrintoutPageTest, PageBreakBoundary) {
    useLorry();
    for (int i = 0; i < 3; ++i)
        place(Layout::DrawingFrontX + 4000, 1000, 800, 1000 + i);
    const VehiclePrintout first = print();
    ASSERT_EQ(pages(), 1);
    const int needed = 45 * first.LayoutValues().RowHeight + first.LayoutValues().TopMargin;

    pageHeightInPixels(needed);
    EXPECT_EQ(print().PageNumber(), 1);
    EXPECT_EQ(pages(), 1);
    EXPECT_TRUE(text(1).contains(QStringLiteral("LOADED 3")));

    pageHeightInPixels(needed - 1);
    EXPECT_EQ(print().PageNumber(), 2);
    ASSERT_EQ(pages(), 2);
    EXPECT_TRUE(text(1).contains(QStringLiteral("LOADED 2")));
    EXPECT_FALSE(text(1).contains(QStringLiteral("LOADED 3")));
    EXPECT_TRUE(text(2).contains(QStringLiteral("Page : 2")));
    EXPECT_TRUE(text(2).contains(QStringLiteral("LOADED 3")));
}

// The page line's time is the locale's short time format (Catalan once
// showed "8:02:07 ()").
TEST_F(PrintoutPageTest, PageLineUsesTheShortTimeFormat) {
    useLorry();
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Catalan, QLocale::Spain));
    const QLocale catalan;
    const QString before = catalan.toString(QTime::currentTime(), QLocale::ShortFormat);
    print();
    const QString after = catalan.toString(QTime::currentTime(), QLocale::ShortFormat);
    QLocale::setDefault(saved);
    const QString page1 = text(1);
    const QString date = catalan.toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_TRUE(page1.contains(QStringLiteral("Date : ") + date + QLatin1Char(' ') + before) ||
                page1.contains(QStringLiteral("Date : ") + date + QLatin1Char(' ') + after))
        << page1.toStdString();
    EXPECT_FALSE(page1.contains(QStringLiteral("()")));
}

// With formulas, tractor 4x2 and flat semi-trailer: the annotations'
// distances are no smaller than the data text, in both orientations, and
// the axle chain reads from the front: VO 1,400, wheelbase 3,750, to the
// first trailer axle 3,800 + 6,190 - 5,150 = 4,840, 1,310, 1,310 and the
// overhang 3,800 + 10,000 - 12,610 = 1,190.
TEST_F(PrintoutPageTest, AnnotationsReadableAndChainInOrder) {
    tractor4x2(combination.FrontTruck);
    flatSemiTrailer(combination.RearTrailer);
    useCombination();
    place(Layout::DrawingFrontX + combination.FrontTruck.VZHK + 2000, 2000, 1500, 12000);
    for (const int orientation : {vb::PrinterObject::kPortrait, vb::PrinterObject::kLandscape}) {
        SCOPED_TRACE(orientation);
        vb::Printer().Orientation(orientation);
        const VehiclePrintout printout = print(true);
        const std::vector<PdfWord> words = PdfWords(pdf, 1);
        const PdfWord data = FindWord(words, QStringLiteral("Identification"));
        const PdfWord distance = FindWord(words, QStringLiteral("4,840"));
        ASSERT_NE(distance.text, QStringLiteral("(missing)"));
        EXPECT_GE(distance.yMax - distance.yMin, data.yMax - data.yMin);
        const std::vector<QString> chain{"1,400", "3,750", "4,840", "1,310", "1,310", "1,190"};
        EXPECT_EQ(drawingWordsAmong(printout, chain), chain);
    }
}

// The chain of a dolly semi-trailer of type 26, whose dolly moves with the
// extension of 2,500: tractor 1,400 3,300 1,350; dolly axles at 4,900 +
// 3,900 + 2,500 = 11,300 and 12,600; rear axles at 4,900 + 2,500 + 12,500 =
// 19,900, 21,260, 22,620; rear end 23,900; the load sticks out to 25,400.
TEST_F(PrintoutPageTest, ChainOfATelescopedType26) {
    interdollyCombination(combination);
    combination.RearTrailer.VehicleType = 26;
    useCombination();
    place(Layout::DrawingFrontX + combination.FrontTruck.VZHK + 18500, 2000, 1500, 20000);
    const VehiclePrintout printout = print(true);
    const PdfWord distance = FindWord(PdfWords(pdf, 1), QStringLiteral("7,300"));
    ASSERT_NE(distance.text, QStringLiteral("(missing)"));
    const std::vector<QString> chain{"1,400", "3,300", "1,350", "5,250", "1,300",
                                     "7,300", "1,360", "1,360", "1,280", "1,500"};
    EXPECT_EQ(drawingWordsAmong(printout, chain), chain);
}

}  // namespace
}  // namespace printouttest
