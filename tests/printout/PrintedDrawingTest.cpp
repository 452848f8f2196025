#include "PdfWords.h"
#include "PrintoutTestSupport.h"

#include "printout/VehiclePrintout.h"

#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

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
    std::string name;
    Vehicle vehicle;
    QPageSize::PageSizeId paper;
    QPageLayout::Orientation orientation;
    std::int16_t language;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr std::int16_t kEnglish = 1000;
constexpr std::int16_t kGerman = 3000;
constexpr std::int16_t kFrench = 4000;
constexpr double kMarginPoints = 6 / 25.4 * 72;
constexpr double kPointsPerPixel = 72.0 / 600;

// Every paper the printout is laid out for, from A5 up.
constexpr std::pair<QPageSize::PageSizeId, const char*> kPapers[] = {
    {QPageSize::A5, "A5"}, {QPageSize::A4, "A4"}, {QPageSize::A3, "A3"},         {QPageSize::A2, "A2"},
    {QPageSize::A1, "A1"}, {QPageSize::A0, "A0"}, {QPageSize::Letter, "Letter"}, {QPageSize::Legal, "Legal"}};

// The blue band under the calculation drawing.
constexpr std::uint32_t kBandColor = 0xFF0000;

using testsupport::PdfWord;

// A word's box is its line's height; touching neighbours in a column share
// a border, so a little overlap counts as none.
QRectF wordBox(const PdfWord& w) {
    return QRectF(QPointF(w.xMin, w.yMin), QPointF(w.xMax, w.yMax)).adjusted(0.3, 0.6, -0.3, -0.6);
}

class DrawingWords : public PrintoutTest {
protected:
    void paper(QPageSize::PageSizeId size, QPageLayout::Orientation orientation) {
        vb::Printer().Device().setPageLayout(
            QPageLayout(QPageSize(size), orientation, QMarginsF(6, 6, 6, 6), QPageLayout::Millimeter));
    }
    // The printable area of the page in points, a rounding wider.
    QRectF printable() const {
        const QRectF page = vb::Printer().Device().pageLayout().fullRect(QPageLayout::Point);
        return page.adjusted(kMarginPoints, kMarginPoints, -kMarginPoints, -kMarginPoints).adjusted(-0.5, -0.5, 0.5, 0.5);
    }
    // The words left of the data column, between the header rows and the
    // footer.
    std::vector<PdfWord> leftOfData(const VehiclePrintout& printout, const std::vector<PdfWord>& words) const {
        const auto& l = printout.LayoutValues();
        const QRectF area = printable();
        const double columnLeft = area.left() + l.DataColumnLeft * kPointsPerPixel;
        const double top = area.top() + l.DrawingAreaTop * kPointsPerPixel;
        const double bottom = area.top() + l.DrawingAreaBottom * kPointsPerPixel;
        std::vector<PdfWord> left;
        for (const PdfWord& w : words)
            if (w.xMax < columnLeft && w.yMin > top && w.yMax < bottom)
                left.push_back(w);
        return left;
    }
    // The formula sheet's first line, under the drawing.
    PdfWord sheetStart(const VehiclePrintout& printout, const std::vector<PdfWord>& words) const {
        return testsupport::FindWord(leftOfData(printout, words), printout.PrintText(50).section(QLatin1Char(' '), 0, 0));
    }
    // The box the drawing is printed into: under the sheet's header rows,
    // left of the data column and above the formula sheet.
    QRectF drawingBox(const VehiclePrintout& printout, const std::vector<PdfWord>& words) const {
        const auto& l = printout.LayoutValues();
        const QRectF area = printable();
        const double bottom = source.CurrentCombination ? sheetStart(printout, words).yMin
                                                        : area.top() + l.DrawingAreaBottom * kPointsPerPixel;
        return QRectF(QPointF(area.left(), area.top() + l.DrawingAreaTop * kPointsPerPixel),
                      QPointF(area.left() + l.DataColumnLeft * kPointsPerPixel, bottom));
    }
    // Every symbol the formula sheet names stands in the drawing as a word
    // of its own, whole inside the drawing's box.
    void expectSheetSymbolsInDrawing(const VehiclePrintout& printout, const std::vector<PdfWord>& words) const {
        static const QRegularExpression symbol(QStringLiteral("^[PD][0-9]*$"));
        const PdfWord start = sheetStart(printout, words);
        ASSERT_NE(start.text, QStringLiteral("(missing)"));
        std::set<QString> symbols;
        for (const PdfWord& w : leftOfData(printout, words))
            if (w.yMin >= start.yMin - 0.5 && symbol.match(w.text).hasMatch())
                symbols.insert(w.text);
        EXPECT_GE(symbols.size(), 9u) << "the sheet's symbols were not found";
        const QRectF box = drawingBox(printout, words).adjusted(-0.5, -0.5, 0.5, 0.5);
        for (const QString& s : symbols) {
            int found = 0;
            for (const PdfWord& w : words) {
                if (w.yMax >= start.yMin || w.text != s)
                    continue;
                ++found;
                EXPECT_TRUE(box.contains(QRectF(QPointF(w.xMin, w.yMin), QPointF(w.xMax, w.yMax))))
                    << s.toStdString() << " at " << w.xMin << "," << w.yMin << " outside the drawing's box";
            }
            EXPECT_GE(found, 1) << s.toStdString() << " is not in the drawing above " << start.yMin;
        }
    }
    // Prints with the formulas in English: every symbol of the sheet is in
    // the drawing, and no two words left of the data column touch.
    void expectFormulaDrawingApart() {
        VehiclePrintout printout(source, vb::Printer(), true, kEnglish);
        printout.Print();
        const auto words = testsupport::PdfWords(pdf, 1);
        expectSheetSymbolsInDrawing(printout, words);
        const std::vector<PdfWord> inDrawing = leftOfData(printout, words);
        for (std::size_t i = 0; i < inDrawing.size(); ++i)
            for (std::size_t j = i + 1; j < inDrawing.size(); ++j)
                EXPECT_FALSE(wordBox(inDrawing[i]).intersects(wordBox(inDrawing[j])))
                    << inDrawing[i].text.toStdString() << " overlaps " << inDrawing[j].text.toStdString();
    }
    // The check table's headings read as they are, word by word: none runs
    // into its neighbour.
    void expectHeadingsApart(const VehiclePrintout& printout, const std::vector<PdfWord>& words) const {
        const int columns = dollyCase() ? 5 : 4;
        const std::vector<std::int16_t> ids =
            columns == 5 ? std::vector<std::int16_t>{9, 22, 17, 9, 22} : std::vector<std::int16_t>{9, 22, 17, 22};
        QStringList expected;
        for (std::int16_t id : ids)
            expected << printout.PrintText(id).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const std::vector<PdfWord> left = leftOfData(printout, words);
        const PdfWord start = sheetStart(printout, words);
        PdfWord fifthWheel{QStringLiteral("(missing)")};
        for (const PdfWord& w : left)
            // The table is the sheet's last part.
            if (w.yMin > std::max(start.yMin, fifthWheel.yMin) &&
                w.text == printout.PrintText(17).section(QLatin1Char(' '), -1))
                fifthWheel = w;
        ASSERT_NE(fifthWheel.text, QStringLiteral("(missing)"));
        std::vector<PdfWord> row;
        for (const PdfWord& w : left)
            if (std::abs(w.yMax - fifthWheel.yMax) < 1.0)
                row.push_back(w);
        std::sort(row.begin(), row.end(), [](const PdfWord& a, const PdfWord& b) { return a.xMin < b.xMin; });
        QStringList printed;
        for (const PdfWord& w : row)
            printed << w.text;
        EXPECT_EQ(printed.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
    }
    // The check table as printed: its heading row and the four rows under
    // it, each row's words from the left.
    std::vector<std::vector<PdfWord>> checkTableRows(const VehiclePrintout& printout,
                                                     const std::vector<PdfWord>& words) const {
        PdfWord fifthWheel{QStringLiteral("(missing)")};
        for (const PdfWord& w : leftOfData(printout, words))
            if (w.text == printout.PrintText(17).section(QLatin1Char(' '), -1) && w.yMin > fifthWheel.yMin)
                fifthWheel = w;
        if (fifthWheel.text == QStringLiteral("(missing)"))
            return {};
        const double columnLeft = printable().left() + printout.LayoutValues().DataColumnLeft * kPointsPerPixel;
        std::vector<PdfWord> below;
        for (const PdfWord& w : words)
            if (w.xMax < columnLeft && w.yMax > fifthWheel.yMax - 2)
                below.push_back(w);
        std::sort(below.begin(), below.end(), [](const PdfWord& a, const PdfWord& b) { return a.yMax < b.yMax; });
        std::vector<std::vector<PdfWord>> rows;
        double rowY = -100;
        for (const PdfWord& w : below) {
            // Cells in a smaller type stand on the row's bottom, a little higher.
            if (w.yMax - rowY > 2.5) {
                if (rows.size() == 5)
                    break;  // the footer
                rows.emplace_back();
            }
            rowY = w.yMax;
            rows.back().push_back(w);
        }
        for (auto& row : rows)
            std::sort(row.begin(), row.end(), [](const PdfWord& a, const PdfWord& b) { return a.xMin < b.xMin; });
        return rows;
    }
    // Prints with the formulas on every paper, both orientations, in every
    // language, and hands each printout with the words of its page 1 to
    // `check`.
    void onEveryPaper(const std::function<void(const VehiclePrintout&, const std::vector<PdfWord>&)>& check) {
        for (const auto& [size, paperName] : kPapers) {
            for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
                for (const std::int16_t language : {1000, 2000, 3000, 4000, 5000}) {
                    SCOPED_TRACE(std::string(paperName) +
                                 (orientation == QPageLayout::Portrait ? " portrait " : " across ") +
                                 std::to_string(language));
                    paper(size, orientation);
                    VehiclePrintout printout(source, vb::Printer(), true, language);
                    printout.Print();
                    check(printout, testsupport::PdfWords(pdf, 1));
                }
            }
        }
    }
    bool dollyCase() const {
        const std::int16_t type = source.CurrentCombination ? source.CurrentCombination->RearTrailer.VehicleType : 0;
        return type == 12 || type == 13 || type == 26;
    }
};

class PrintedDrawing : public DrawingWords, public ::testing::WithParamInterface<Case> {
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
        // The band's rows are blue without a break across the drawing, which
        // is small on a small paper: the longest blue runs of the page. The
        // blue of a text or a cab runs shorter.
        std::vector<QRect> rows;
        for (int y = 0; y < page.height(); ++y) {
            QRect longest;
            QRect run;
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.blue() > 200 && c.red() < 60 && c.green() < 60) {
                    run |= QRect(x, y, 1, 1);
                    if (run.width() > longest.width())
                        longest = run;
                } else {
                    run = QRect();
                }
            }
            rows.push_back(longest);
        }
        int widest = 0;
        for (const QRect& r : rows)
            widest = std::max(widest, r.width());
        QRect found;
        for (const QRect& r : rows)
            if (r.width() > 40 && r.width() >= widest * 9 / 10)
                found |= r;
        // A pixel of 1 point is rounded outwards.
        return QRectF(found).adjusted(1, 1, -1, -1);
    }
};

// Every word of page 1 stands clear of every other, off the band and
// inside the printable area, and each name and code is printed whole; with
// the formulas every symbol of the sheet stands whole in the drawing and
// the check table's headings stay apart.
TEST_P(PrintedDrawing, WordsAreWholeAndApart) {
    const Case& c = GetParam();
    paper(c.paper, c.orientation);
    const std::vector<std::string> names = build(c.vehicle);
    band();
    const bool formulas = source.CurrentCombination != nullptr;
    VehiclePrintout printout(source, vb::Printer(), formulas, c.language);
    printout.Print();

    const auto words = testsupport::PdfWords(pdf, 1);
    ASSERT_FALSE(words.empty());
    const QRectF area = printable();
    const QRectF bandBox = bandOnPage();
    ASSERT_FALSE(bandBox.isEmpty());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const QRectF a = wordBox(words[i]);
        EXPECT_TRUE(area.contains(a)) << words[i].text.toStdString() << " outside the printable area";
        EXPECT_FALSE(a.intersects(bandBox)) << words[i].text.toStdString() << " on the band";
        for (std::size_t j = i + 1; j < words.size(); ++j)
            EXPECT_FALSE(a.intersects(wordBox(words[j])))
                << words[i].text.toStdString() << " overlaps " << words[j].text.toStdString() << " at " << words[i].xMin
                << "," << words[i].yMin;
    }
    if (formulas) {
        expectSheetSymbolsInDrawing(printout, words);
        expectHeadingsApart(printout, words);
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
        const double frameRight = area.right() - 0.5;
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

// Every vehicle group on A5, A4, A3 and Letter, each upright and across, in a
// language of its own per paper.
std::vector<Case> everyPaper() {
    const std::pair<Vehicle, const char*> vehicles[] = {{Vehicle::Lorry, "Lorry"},
                                                        {Vehicle::DrawbarTrailer, "DrawbarTrailer"},
                                                        {Vehicle::StandardSemiTrailer, "StandardSemiTrailer"},
                                                        {Vehicle::CarryingDolly, "CarryingDolly"},
                                                        {Vehicle::JeepDolly, "JeepDolly"}};
    const std::tuple<QPageSize::PageSizeId, const char*, std::int16_t> papers[] = {
        {QPageSize::A5, "A5", kGerman},
        {QPageSize::A4, "A4", kFrench},
        {QPageSize::A3, "A3", kGerman},
        {QPageSize::Letter, "Letter", kEnglish}};
    std::vector<Case> cases;
    for (const auto& [vehicle, vehicleName] : vehicles)
        for (const auto& [size, paperName, language] : papers)
            for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape})
                cases.push_back({std::string(vehicleName) + paperName +
                                     (orientation == QPageLayout::Portrait ? "Portrait" : "Landscape"),
                                 vehicle, size, orientation, language});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Vehicles, PrintedDrawing, ::testing::ValuesIn(everyPaper()),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

// The rows as read, for a failure message.
std::string rowsAsText(const std::vector<std::vector<PdfWord>>& rows) {
    std::string all;
    for (const auto& row : rows) {
        for (const PdfWord& w : row)
            all += w.text.toStdString() + "@" + std::to_string(w.xMin) + "-" + std::to_string(w.xMax) + "/" +
                   std::to_string(w.yMax) + " ";
        all += "\n";
    }
    return all;
}

// The check table over every paper from A5 up, both orientations and every
// language: no cell smaller than the smallest type of the page (5 points),
// every cell inside its own column, ending at the column's right edge.
TEST_F(DrawingWords, CheckTableKeepsTheSmallestTypeInsideItsColumns) {
    // The dolly table has five columns; a tractor 8x2/4 1+3 in front gives
    // the longest per-axle cell, three numbers.
    interdollyCombination(combination);
    Truck& truck = combination.FrontTruck;
    truck.VehicleType = 5;
    truck.RearAxes = Axes();
    addAxles(truck.RearAxes, {3300, 1350, 1350});
    useCombination();
    place(Layout::DrawingFrontX + combination.FrontTruck.VZHK + 2500, 6000, 2200, 14000);

    onEveryPaper([&](const VehiclePrintout& printout, const std::vector<PdfWord>& words) {
        const auto rows = checkTableRows(printout, words);
        ASSERT_EQ(rows.size(), 5u) << rowsAsText(rows);
        // Sizes against the 8 point data type of the page line's label.
        const PdfWord data = testsupport::FindWord(words, printout.PrintText(37));
        const double dataHeight = data.yMax - data.yMin;
        ASSERT_GT(dataHeight, 0);
        // The columns' right edges: where the empty row's cells end.
        std::vector<double> rights;
        for (const PdfWord& w : rows[1])
            if (w.text == QStringLiteral("kg"))
                rights.push_back(w.xMax);
        ASSERT_EQ(rights.size(), 5u);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::vector<QStringList> cells(rights.size());
            std::vector<double> ends(rights.size());
            // The row's label ends with a colon; the heading row has none.
            std::size_t first = 0;
            for (std::size_t i = 0; r > 0 && i < rows[r].size(); ++i)
                if (rows[r][i].text.endsWith(QLatin1Char(':')))
                    first = i + 1;
            const double labelEnd = first > 0 ? rows[r][first - 1].xMax : 0;
            for (std::size_t i = 0; i < rows[r].size(); ++i) {
                const PdfWord& w = rows[r][i];
                EXPECT_GE(8 * (w.yMax - w.yMin) / dataHeight, 4.98)
                    << "row " << r << ": " << w.text.toStdString() << " smaller than 5 points";
                if (i < first)
                    continue;
                const auto column = std::find_if(rights.begin(), rights.end(),
                                                 [&](double right) { return w.xMax <= right + 0.3; });
                ASSERT_NE(column, rights.end()) << w.text.toStdString() << " right of the last column";
                const std::size_t k = static_cast<std::size_t>(column - rights.begin());
                const double columnLeft = k == 0 ? labelEnd : rights[k - 1];
                EXPECT_GT(w.xMin, columnLeft) << "row " << r << ": " << w.text.toStdString()
                                              << " reaches into the column before";
                cells[k] << w.text;
                ends[k] = w.xMax;
            }
            // Each cell ends at its column's right edge; only the
            // fifth wheel has no per-axle value.
            for (std::size_t k = 0; k < cells.size(); ++k) {
                if (r == 4 && k == 2) {
                    EXPECT_TRUE(cells[k].isEmpty()) << cells[k].join(' ').toStdString();
                    continue;
                }
                ASSERT_FALSE(cells[k].isEmpty()) << "row " << r << " column " << k;
                EXPECT_NEAR(ends[k], rights[k], 0.3) << cells[k].join(' ').toStdString();
                if (r > 0)
                    EXPECT_EQ(cells[k].last(), QStringLiteral("kg")) << cells[k].join(' ').toStdString();
                else
                    EXPECT_EQ(cells[k].join(' '), printout.PrintText(k == 2 ? 17 : k == 0 || k == 3 ? 9 : 22));
            }
        }
    });
}

// The formula sheet over every paper from A5 up, both orientations and every
// language, with the long lines of a jeep dolly under 60,000 kg: no line
// ends further right than the check table under them, left of the data
// column; where the smallest type is not small enough the letters are made
// narrower, never smaller.
TEST_F(DrawingWords, FormulaSheetKeepsItsLinesInsideItsColumn) {
    jeepDollyBehind6x4(combination);
    useCombination();
    // Where the calculation view places a 3,000 mm block: 1,229 mm behind the floor's start.
    place(Layout::DrawingFrontX + combination.FrontTruck.VZHK + combination.RearTrailer.Neck + 1229, 3000, 1500,
          60000);
    onEveryPaper([&](const VehiclePrintout& printout, const std::vector<PdfWord>& words) {
        const double columnLeft = printable().left() + printout.LayoutValues().DataColumnLeft * kPointsPerPixel;
        const PdfWord start = sheetStart(printout, words);
        ASSERT_NE(start.text, QStringLiteral("(missing)"));
        // The check table under the lines: its last column's right edge.
        const auto rows = checkTableRows(printout, words);
        ASSERT_EQ(rows.size(), 5u) << rowsAsText(rows);
        const double right = rows[1].back().xMax;
        double tableTop = rows[0].front().yMin;
        for (const PdfWord& w : rows[0])
            tableTop = std::min(tableTop, w.yMin);
        const PdfWord data = testsupport::FindWord(words, printout.PrintText(37));
        const double dataHeight = data.yMax - data.yMin;
        ASSERT_GT(dataHeight, 0);
        int sheetWords = 0;
        for (const PdfWord& w : words) {
            if (w.xMin >= columnLeft || w.yMin < start.yMin - 0.5 || w.yMax > tableTop)
                continue;
            ++sheetWords;
            EXPECT_LE(w.xMax, right + 0.3) << w.text.toStdString() << " at " << w.xMin << "," << w.yMin;
            EXPECT_GE(8 * (w.yMax - w.yMin) / dataHeight, 4.98) << w.text.toStdString() << " smaller than 5 points";
        }
        EXPECT_GT(sheetWords, 100);
    });
}

// The narrowed cells of A5 in French stand as they do at every printer
// resolution; on A4 the French headings keep their type, a little smaller
// than the sheet's, and stay apart.
TEST_F(DrawingWords, CheckTableTheSameAtEveryResolution) {
    interdollyCombination(combination);
    useCombination();
    place(Layout::DrawingFrontX + combination.FrontTruck.VZHK + 2500, 6000, 2200, 14000);
    std::vector<PdfWord> reference;
    paper(QPageSize::A5, QPageLayout::Portrait);
    for (const int dpi : {600, 300, 1200, 2400}) {
        SCOPED_TRACE(dpi);
        vb::Printer().Device().setResolution(dpi);
        VehiclePrintout printout(source, vb::Printer(), true, kFrench);
        printout.Print();
        std::vector<PdfWord> table;
        for (const auto& row : checkTableRows(printout, testsupport::PdfWords(pdf, 1)))
            table.insert(table.end(), row.begin(), row.end());
        ASSERT_GT(table.size(), 30u);
        if (reference.empty()) {
            reference = table;
            continue;
        }
        ASSERT_EQ(table.size(), reference.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].text, reference[i].text);
            EXPECT_NEAR(table[i].xMin, reference[i].xMin, 0.3) << table[i].text.toStdString();
            EXPECT_NEAR(table[i].xMax, reference[i].xMax, 0.3) << table[i].text.toStdString();
            EXPECT_NEAR(table[i].yMax, reference[i].yMax, 0.3) << table[i].text.toStdString();
        }
    }

    vb::Printer().Device().setResolution(600);
    paper(QPageSize::A4, QPageLayout::Portrait);
    VehiclePrintout printout(source, vb::Printer(), true, kFrench);
    printout.Print();
    const auto words = testsupport::PdfWords(pdf, 1);
    expectHeadingsApart(printout, words);
    const PdfWord data = testsupport::FindWord(words, printout.PrintText(37));
    const auto rows = checkTableRows(printout, words);
    ASSERT_FALSE(rows.empty());
    const PdfWord sellette = testsupport::FindWord(rows[0], QStringLiteral("sellette"));
    EXPECT_NEAR(8 * (sellette.yMax - sellette.yMin) / (data.yMax - data.yMin), 7.8, 0.1);
}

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

// A load just past the trailer's end whose rounded total is no longer than
// the vehicle gets no overhang segment ("0" or "-3"); one that passes it
// by more than the rounding gets its segment.
TEST_F(DrawingWords, LoadOverhangOnlyWhenTheTotalIsLonger) {
    struct Overhang {
        std::int32_t trailerExtra;  // vehicle length off the 10 mm grid
        std::int32_t past;          // load end behind the trailer's end
        std::int32_t shownPast;     // status bar total minus the grid length
        const char* segment;        // the chain's last text, if any
    };
    for (const Overhang o : {Overhang{0, 3, 0, nullptr}, Overhang{3, 1, 0, nullptr}, Overhang{0, 38, 40, "40"}}) {
        SCOPED_TRACE(o.past);
        drawing.Clear();
        loads = VehicleLoads();
        combination = Combination();
        tractor4x2(combination.FrontTruck);
        flatSemiTrailer(combination.RearTrailer);
        combination.RearTrailer.HKAZMin += o.trailerExtra;
        combination.RearTrailer.HKAZMax += o.trailerExtra;
        useCombination();
        const std::int32_t length = combination.FrontTruck.VZHK + combination.RearTrailer.HKAZMin;
        place(Layout::DrawingFrontX + length + o.past - 4000, 4000, 1500, 12000);
        source.TotalLengthText = QStringLiteral("%1 mm").arg(length - o.trailerExtra + o.shownPast);
        VehiclePrintout printout(source, vb::Printer(), true, kEnglish);
        printout.Print();
        const auto words = testsupport::PdfWords(pdf, 1);
        const QRectF box = drawingBox(printout, words);
        bool segment = false;
        for (const PdfWord& w : leftOfData(printout, words)) {
            if (w.yMax > box.bottom())
                continue;
            EXPECT_NE(w.text, QStringLiteral("0"));
            EXPECT_FALSE(w.text.startsWith(QLatin1Char('-'))) << w.text.toStdString();
            segment = segment || (o.segment && w.text == QLatin1String(o.segment));
        }
        EXPECT_EQ(segment, o.segment != nullptr);
    }
}

// A page lower than any paper's leaves the drawing less room than readable
// annotations need: they get smaller, down to the sizes that shrink with the
// drawing, and still every symbol stands whole in the drawing.
TEST_F(DrawingWords, LowPageKeepsEverySymbol) {
    interdollyCombination(combination);
    combination.RearTrailer.RearAxes.Item(3).Lifted = true;
    useCombination();
    place(Layout::DrawingFrontX + combination.FrontTruck.VZHK + 2500, 6000, 2200, 14000);
    for (const double height : {500.0, 300.0}) {
        SCOPED_TRACE(height);
        vb::Printer().Device().setPageLayout(
            QPageLayout(QPageSize(QSizeF(842, height), QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Landscape, QMarginsF(6, 6, 6, 6), QPageLayout::Millimeter));
        expectFormulaDrawingApart();
    }
}

// A semi-trailer's column longer than an A5 page across is high goes on on
// page 2 from its first row, and nothing of it is printed past the frame.
TEST_F(DrawingWords, LongColumnGoesOnOnTheNextPage) {
    paper(QPageSize::A5, QPageLayout::Landscape);
    interdollyCombination(combination);
    useCombination();
    place(Layout::DrawingFrontX + combination.FrontTruck.VZHK + 2500, 6000, 2200, 14000);
    VehiclePrintout printout(source, vb::Printer(), true, kEnglish);
    printout.Print();
    const auto& l = printout.LayoutValues();
    const QRectF area = printable();
    const double frameBottom = area.top() + l.SheetHeight * kPointsPerPixel;
    for (const PdfWord& w : testsupport::PdfWords(pdf, 1))
        EXPECT_LE(w.yMax, frameBottom) << w.text.toStdString() << " past the frame";
    const auto second = testsupport::PdfWords(pdf, 2);
    const PdfWord last = testsupport::FindWord(second, printout.PrintText(28));
    EXPECT_EQ(last.text, printout.PrintText(28)) << "the column's last row is not on page 2";
    // Row 1, under the frame's top line, as a load block on a further page.
    const double rowOne = area.top() + (l.TopMargin + l.RowHeight) * kPointsPerPixel;
    const double frameTop = area.top() + l.TopMargin * kPointsPerPixel;
    double first = frameBottom;
    for (const PdfWord& w : second)
        if (w.xMin > area.left() + l.DataColumnLeft * kPointsPerPixel && w.yMin > frameTop)
            first = std::min(first, w.yMin);
    EXPECT_NEAR(first, rowOne, 1.0);
}

// A load whose centre lies just ahead of the trailer's axle group: the
// labels "P2" and "P" stand apart, each whole.
TEST_F(DrawingWords, LoadCentreNearTheRearGroup) {
    tractor4x2(combination.FrontTruck);
    flatSemiTrailer(combination.RearTrailer);
    useCombination();
    const std::int32_t rearGroupX = Layout::DrawingFrontX + combination.FrontTruck.VZHK + 7500;
    place(rearGroupX - 200 - 2000, 4000, 2000, 21000);
    for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        SCOPED_TRACE(orientation);
        paper(QPageSize::A4, orientation);
        expectFormulaDrawingApart();
    }
}

}  // namespace
}  // namespace printouttest
