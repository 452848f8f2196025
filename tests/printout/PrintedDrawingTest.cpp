#include "PdfWords.h"
#include "PrintoutTestSupport.h"

#include "printout/VehiclePrintout.h"

#include <QImage>

#include <algorithm>

namespace printouttest {
namespace {

// The longest names and codes the database holds: 50 characters.
std::string fifty(const char* text) {
    std::string s(text);
    while (s.size() < 50)
        s += s;
    s.resize(50);
    while (s.back() == ' ')
        s.back() = 'X';
    return s;
}

void longNames(Truck& t) {
    t.VehicleName = fifty("Sattelzugmaschine 4x2 Fernverkehr mit Nebenantrieb ");
    t.VehicleCode = fifty("ZM-4X2-FERNVERKEHR-2026-0815-");
}
void longNames(Trailer& t) {
    t.VehicleName = fifty("Semitieflader mit Ausgleichsschwanenhals und Rampen ");
    t.VehicleCode = fifty("SE-TL-AUSGLEICH-TELESKOP-0042-");
}

enum class Vehicle { Lorry, DrawbarTrailer, StandardSemiTrailer, CarryingDolly, JeepDolly };

struct Case {
    const char* name;
    Vehicle vehicle;
    bool a3Landscape;
};

// The blue band under the calculation drawing.
constexpr std::uint32_t kBandColor = 0xFF0000;

class PrintedDrawing : public PrintoutTest, public ::testing::WithParamInterface<Case> {
protected:
    // The vehicle of the case with one load, and the names it shows.
    std::vector<std::string> build(Vehicle vehicle) {
        switch (vehicle) {
        case Vehicle::Lorry:
            useLorry();
            lorry.VehicleName = fifty("Motorwagen 6x2 mit Ladebordwand und Plane ");
            lorry.VehicleCode = fifty("MW-6X2-LADEBORDWAND-PLANE-");
            place(Layout::DrawingFrontX + lorry.VZBak + 1000, 4000, 1800, 9000);
            return {lorry.VehicleName, lorry.VehicleCode};
        case Vehicle::DrawbarTrailer:
            useDrawbarTrailer();
            drawbar.VehicleName = fifty("Tiefladeanhaenger mit Teleskop und Rampen ");
            drawbar.VehicleCode = fifty("AH-TL-TELESKOP-RAMPEN-");
            place(Layout::DrawingFrontX + 6000, 5000, 2000, 12000);
            break;
        case Vehicle::StandardSemiTrailer:
            tractor4x2(combination.FrontTruck);
            flatSemiTrailer(combination.RearTrailer);
            break;
        case Vehicle::CarryingDolly:
            interdollyCombination(combination);
            combination.RearTrailer.RearAxes.Item(3).Lifted = true;
            break;
        case Vehicle::JeepDolly:
            interdollyCombination(combination);
            combination.RearTrailer.VehicleType = 12;
            combination.RearTrailer.FrontAxes.Item(1).Lifted = true;
            break;
        }
        if (vehicle == Vehicle::DrawbarTrailer)
            return {drawbar.VehicleName, drawbar.VehicleCode};
        longNames(combination.FrontTruck);
        longNames(combination.RearTrailer);
        useCombination();
        const std::int32_t kingpinX = Layout::DrawingFrontX + combination.FrontTruck.VZHK;
        place(kingpinX + 2500, 6000, 2200, 14000);
        return {combination.FrontTruck.VehicleName, combination.FrontTruck.VehicleCode,
                combination.RearTrailer.VehicleName, combination.RearTrailer.VehicleCode};
    }
    void band() {
        const std::int32_t w = drawing.DrawingWidth();
        const std::int32_t h = drawing.DrawingHeight();
        drawing.AddObject(mdraw::kRectangle, 0, h - 750, w, h);
        drawing.ObjectBackColor(kBandColor);
        drawing.FillColor(kBandColor);
        drawing.LineColor(kBandColor);
        drawing.FillStyle(0);
    }
    // The band's box on the page in points, from the rendered page.
    QRectF bandOnPage() const {
        const QString base = QDir(dir.path()).filePath(QStringLiteral("page"));
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
             QStringLiteral("1"), QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, base});
        const QImage page(base + QStringLiteral(".png"));
        // The band's rows are blue across the drawing; a blue text is not.
        QRect found;
        for (int y = 0; y < page.height(); ++y) {
            QRect row;
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                    row |= QRect(x, y, 1, 1);
            }
            if (row.width() > page.width() / 3)
                found |= row;
        }
        // A pixel of 1 point is rounded outwards.
        return QRectF(found).adjusted(1, 1, -1, -1);
    }
};

// Every word of page 1 stands clear of every other, off the band and
// inside the printable area, and each name and code is printed whole.
TEST_P(PrintedDrawing, WordsAreWholeAndApart) {
    const Case& c = GetParam();
    if (c.a3Landscape)
        vb::Printer().Device().setPageLayout(QPageLayout(QPageSize(QPageSize::A3), QPageLayout::Landscape,
                                                         QMarginsF(6, 6, 6, 6), QPageLayout::Millimeter));
    const std::vector<std::string> names = build(c.vehicle);
    band();
    const bool formulas = source.CurrentCombination != nullptr;
    VehiclePrintout printout(source, vb::Printer(), formulas, 1000);
    printout.Print();

    const auto words = testsupport::PdfWords(pdf, 1);
    ASSERT_FALSE(words.empty());
    const QRectF page = vb::Printer().Device().pageLayout().fullRect(QPageLayout::Point);
    const double margin = 6 / 25.4 * 72;
    const QRectF printable = page.adjusted(margin, margin, -margin, -margin).adjusted(-0.5, -0.5, 0.5, 0.5);
    const QRectF bandBox = bandOnPage();
    ASSERT_FALSE(bandBox.isEmpty());
    // A word's box is its line's height; touching neighbours in a column
    // share a border, so a little overlap counts as none.
    const auto box = [](const testsupport::PdfWord& w) {
        return QRectF(QPointF(w.xMin, w.yMin), QPointF(w.xMax, w.yMax)).adjusted(0.3, 0.6, -0.3, -0.6);
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const QRectF a = box(words[i]);
        EXPECT_TRUE(printable.contains(a)) << words[i].text.toStdString() << " outside the printable area";
        EXPECT_FALSE(a.intersects(bandBox)) << words[i].text.toStdString() << " on the band";
        for (std::size_t j = i + 1; j < words.size(); ++j)
            EXPECT_FALSE(a.intersects(box(words[j])))
                << words[i].text.toStdString() << " overlaps " << words[j].text.toStdString() << " at " << words[i].xMin
                << "," << words[i].yMin;
    }

    // Lines of words as they stand on the page.
    std::vector<testsupport::PdfWord> sorted = words;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return std::abs(a.yMax - b.yMax) > 1.0 ? a.yMax < b.yMax : a.xMin < b.xMin;
    });
    QStringList lines;
    double lineY = -100;
    for (const auto& w : sorted) {
        if (std::abs(w.yMax - lineY) > 1.0) {
            lines << QString();
            lineY = w.yMax;
        } else {
            lines.last() += QLatin1Char(' ');
        }
        lines.last() += w.text;
    }
    for (const std::string& name : names) {
        const QString whole = QString::fromStdString(name);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(whole); }))
            << name << " not whole in\n" << lines.join(QLatin1Char('\n')).toStdString();
        // Made smaller only as far as needed: it ends an indent step before
        // the frame's right line, the gap the texts keep from the frame.
        const QString last = whole.section(QLatin1Char(' '), -1);
        const auto it = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.text == last; });
        ASSERT_NE(it, words.end()) << name;
        const double frameRight = printable.right() - 0.5;
        const double entryEnd = frameRight - printout.LayoutValues().IndentStep * 72.0 / 600;
        EXPECT_LE(it->xMax, entryEnd + 0.3) << name;
        EXPECT_NEAR(it->xMax, entryEnd, 5) << name;
        // No smaller than 5 points: the page number's label is in the 8
        // point data type, and pdftotext's boxes of small type come out up
        // to 3 % low.
        const double dataHeight = testsupport::FindWord(words, printout.PrintText(37)).yMax -
                                  testsupport::FindWord(words, printout.PrintText(37)).yMin;
        ASSERT_GT(dataHeight, 0);
        EXPECT_GE(8 * (it->yMax - it->yMin) / dataHeight, 5 * 0.97) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Vehicles, PrintedDrawing,
    ::testing::Values(Case{"LorryA4", Vehicle::Lorry, false}, Case{"LorryA3", Vehicle::Lorry, true},
                      Case{"DrawbarTrailerA4", Vehicle::DrawbarTrailer, false},
                      Case{"DrawbarTrailerA3", Vehicle::DrawbarTrailer, true},
                      Case{"StandardSemiTrailerA4", Vehicle::StandardSemiTrailer, false},
                      Case{"StandardSemiTrailerA3", Vehicle::StandardSemiTrailer, true},
                      Case{"CarryingDollyA4", Vehicle::CarryingDolly, false},
                      Case{"CarryingDollyA3", Vehicle::CarryingDolly, true},
                      Case{"JeepDollyA4", Vehicle::JeepDolly, false}, Case{"JeepDollyA3", Vehicle::JeepDolly, true}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The status bar rounds the total length to 10 mm: a load that ends 5 mm
// before the trailer's rear shows a total 5 mm longer than the vehicle,
// and still no load overhang is drawn.
TEST_F(PrintoutTest, RoundedTotalLengthDrawsNoLoadOverhang) {
    tractor4x2(combination.FrontTruck);
    flatSemiTrailer(combination.RearTrailer);
    useCombination();
    const std::int32_t rearEnd = Layout::DrawingFrontX + combination.FrontTruck.VZHK + combination.RearTrailer.HKAZMin;
    place(rearEnd - 5 - 3000, 3000, 1500, 12000);
    const std::int32_t length = combination.FrontTruck.VZHK + combination.RearTrailer.HKAZMin;
    source.TotalLengthText = QStringLiteral("%1 mm").arg(length + 5);
    VehiclePrintout(source, vb::Printer(), true, 1000).Print();
    for (const auto& w : testsupport::PdfWords(pdf, 1))
        EXPECT_NE(w.text, QStringLiteral("5")) << "a load overhang of 5 mm";
}

}  // namespace
}  // namespace printouttest
