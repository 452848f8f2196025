/*
 * Prints the worked calculation that splits a load over the axles of a vehicle combination, and
 * below it a table of empty, cargo and laden loads. FormulaSheetSize runs FormulaSheet with
 * measuring_ set to find a type size at which the sheet fits; a run without it prints.
 * FormulaSheet keeps the computed values in f_ and leaves formulaRow_ on its last line, and
 * CheckTable continues from both, so it has to come after. Vertical places are row numbers, moved
 * on by FormulaLine, SideLine and BelowLine and turned into coordinates by FormulaY.
 */
#include "printout/VehiclePrintout.h"

#include "drawing/Layout.h"
#include "model/Combination.h"
#include "model/VehicleLoads.h"
#include "model/WholeVehicleType.h"
#include "platform/printer/Printer.h"
#include "printout/PrintFormat.h"
#include "runtime/Convert.h"

#include <QStringList>

#include <cmath>

using PrintFormat::F;

namespace {

const QString kKg = QStringLiteral(" kg");

}  // namespace

std::int16_t VehiclePrintout::FormulaLeftX() const {
    return rt::CInt(p_.TextWidth(QStringLiteral("WW")) + l_.SheetLeft);
}

// Rows count from formulaTop_ in units of the height FormulaLine set last: row 5 with a height of
// 40 and a top of 1000 gives 1200. A change of formulaRowHeight_ therefore moves a row number that
// was already used.
std::int16_t VehiclePrintout::FormulaY(std::int16_t row) const {
    return rt::Add16(rt::Mul16(row, formulaRowHeight_), formulaTop_);
}

QString VehiclePrintout::Restatement(std::int32_t value) const {
    return PrintText(51) + QLatin1Char(' ') + F(value) + QStringLiteral("  * ");
}

// Prints one equation as name, fraction in symbols, restated load, fraction in numbers and result,
// and returns the result text. Of measured just the height is used, as the new row height;
// FormulaSheet passes a text it has already built. The row moves on by three, which leaves room
// for a numerator above and a denominator below the middle line.
QString VehiclePrintout::FormulaLine(const QString& N, const QString& Sn, const QString& Sd, const QString& R,
                                     const QString& Vn, const QString& Vd, std::int32_t value,
                                     const QString& measured, bool first) {
    formulaRow_ = rt::Add16(formulaRow_, 3);
    formulaRowHeight_ = rt::CInt(p_.TextHeight(measured));
    const std::int16_t h = formulaRowHeight_;
    const std::int16_t y = FormulaY(formulaRow_);
    // With h = 30 the denominator starts 20 below y, the numerator 20 above it, and the bar lies
    // at y + 15, halfway down the middle text.
    const double below = y + rt::Mul16(2, h) / 3.0;
    const double above = y - rt::Mul16(2, h) / 3.0;
    const double bar = y + h / 2.0;

    // A fraction: denominator under the bar, numerator centred over it.
    const auto fraction = [&](std::int16_t x, const QString& numerator, const QString& denominator) {
        // The denominator sets the width, as it is the sum in which the numerator is one term. The
        // width is returned so that the next piece can start where the fraction ends.
        const std::int16_t w = rt::CInt(p_.TextWidth(denominator));
        PrintAt(x, below, denominator);
        PrintAt(x + (w - p_.TextWidth(numerator)) / 2.0f, above, numerator);
        if (!measuring_)
            p_.Line(x, bar, rt::Add16(x, w), bar);
        return w;
    };

    const std::int16_t x0 = FormulaLeftX();
    const std::int16_t wN = rt::CInt(p_.TextWidth(N));
    // Formula text goes through PrintAt even when printing, without the FittedText step of
    // SheetText, so keeping it inside the edge rests on the size found by FormulaSheetSize.
    PrintAt(x0, y, N);
    const std::int16_t xs = rt::Add16(x0, wN);
    const std::int16_t wS = fraction(xs, Sn, Sd);
    // The first equation fixes one column for the restatements, two and a half fraction widths
    // from the start of its fraction: xs = 300 and wS = 120 give 600. Later equations read it, so
    // the call with first set has to precede them.
    if (first)
        restatementX_ = rt::CInt(xs + rt::Mul16(5, wS) / 2.0);
    const std::int16_t wR = rt::CInt(p_.TextWidth(R));
    PrintAt(restatementX_, y, R);
    const std::int16_t xn = rt::Add16(restatementX_, wR);
    const std::int16_t wV = fraction(xn, Vn, Vd);
    const QString result = QStringLiteral(" = ") + F(value) + kKg;
    PrintAt(rt::Add16(xn, wV), y, result);
    // The word SPACE is measured but not printed; its width is the gap between the first result
    // and the side column.
    if (first)
        sideColumnX_ = rt::CInt(xn + wV + p_.TextWidth(result + QStringLiteral("SPACE")));
    return result;
}

// In landscape the text shares the row of the equation just printed, so formulaRow_ stays;
// otherwise it takes two more rows through BelowLine. The result refers to the argument itself, so
// a caller passing a temporary has to copy it within the same expression, as the assignments to
// side do.
const QString& VehiclePrintout::SideLine(const QString& text) {
    if (p_.Orientation() == vb::PrinterObject::kLandscape) {
        SheetText(sideColumnX_, FormulaY(formulaRow_), text);
        return text;
    }
    return BelowLine(text);
}

const QString& VehiclePrintout::BelowLine(const QString& text) {
    formulaRow_ = rt::Add16(formulaRow_, 2);
    SheetText(FormulaLeftX(), FormulaY(formulaRow_), text);
    return text;
}

void VehiclePrintout::SheetText(double x, double y, const QString& text) {
    // The sheet's size was fitted to its widest line, but no smaller than the
    // smallest type: a line that still passes the edge is printed as the
    // check table's cells are.
    if (measuring_)
        PrintAt(x, y, text);
    else
        FittedText(x, y, formulaRight_, text);
}

// Adds the shares after their conversion to whole numbers, so the sum can differ from the load
// that was split: 5 over equal arms gives two equal whole shares, which cannot add up to 5.
QString VehiclePrintout::CheckLine(std::int32_t a, std::int32_t b) const {
    return PrintText(53) + QStringLiteral(": ") + F(a) + QStringLiteral(" + ") + F(b) + QStringLiteral(" = ") +
           F(rt::Add32(a, b)) + kKg;
}

QString VehiclePrintout::FrontAxleLine(std::int32_t value) const {
    const std::int32_t n = src_.CurrentCombination->FrontTruck.FrontAxes.Count();
    return PrintText(55) + QStringLiteral(": ") + F(value) + QStringLiteral(" / ") + QString::number(n) +
           QStringLiteral(" = ") + F(rt::Divide(value, n)) + kKg;
}

// Shows how the load on the tractor's rear axles is divided, by vehicle type. The last row of
// CheckTable repeats these proportions in its own switch, so a change to one has to be made in
// both.
QString VehiclePrintout::TractorRearAxleLine(std::int32_t value) const {
    const Truck& truck = src_.CurrentCombination->FrontTruck;
    QString line = PrintText(54) + QStringLiteral(": ") + F(value);
    const QString arrow = QStringLiteral(" => ");
    const QString dash = QStringLiteral(" - ");
    switch (WholeVehicleType(truck.VehicleType)) {
    case 1: case 4: case 6: case 8: {
        const std::int32_t k = truck.RearAxes.Count();
        line += QStringLiteral(" / ") + QString::number(k) + QStringLiteral(" = ") + F(rt::Divide(value, k)) + kKg;
        break;
    }
    case 2: case 3: {
        // Type 2 gives the first axle 11.5 of 19 parts, type 3 gives it 7.5: 19000 becomes 11500 -
        // 7500 or 7500 - 11500. The second figure is the remainder, so before formatting the two
        // add up to value.
        const double first = value * (WholeVehicleType(truck.VehicleType) == 2 ? 11.5 : 7.5) / 19;
        line += arrow + F(first) + dash + F(value - first) + kKg;
        break;
    }
    case 5: case 7:
        // The parts are 8, 12 and 12 of 32: 16000 becomes 4000 - 6000 - 6000.
        line += arrow + F(rt::Mul32(value, 8) / 32.0) + dash + F(rt::Mul32(value, 12) / 32.0) + dash +
                F(rt::Mul32(value, 12) / 32.0) + kKg;
        break;
    // For other types the line ends after the undivided load.
    default:
        break;
    }
    return line;
}

// Returns the size without applying it. The edge given as right stays in formulaRight_, where
// SheetText and the wrapping of the given data read it when printing, so this has to run before
// the printing pass.
double VehiclePrintout::FormulaSheetSize(std::int16_t SheetLeft, std::int16_t DrawingAreaBottom, double right) {
    formulaRight_ = right;
    const double size = p_.FontSize();
    double fitted = size;
    measuring_ = true;
    try {
        // Widths follow the size closely, not exactly: measured again at the
        // size found until the sheet fits.
        for (int step = 0; step < 4; ++step) {
            p_.FontSize(fitted);
            measuredRight_ = 0;
            FormulaSheet(SheetLeft, DrawingAreaBottom);
            // The left margin contains the width of WW and so changes with the type; it is read
            // again at each size tried.
            const double start = FormulaLeftX();
            // The second test also keeps the divisor below above zero when nothing reached past
            // the margin.
            if (measuredRight_ <= right || measuredRight_ <= start)
                break;
            // Scales by the room available over the room used, then rounds down with a hundredth
            // to spare: size 10, start 100, right 1000 and a measured edge of 1100 give 9.00 less
            // 0.01, so 8.99.
            fitted = std::floor(100 * fitted * (right - start) / (measuredRight_ - start) - 1) / 100;
            if (fitted <= kSmallestType) {
                fitted = kSmallestType;
                break;
            }
        }
    } catch (...) {
        // Left set, measuring_ would make the next FormulaSheet run skip the fraction bars and the
        // given data.
        measuring_ = false;
        throw;
    }
    measuring_ = false;
    p_.FontSize(size);
    return fitted;
}

// Runs the same way for measuring and printing and sets its top, rows and values afresh, so a
// measuring pass leaves nothing behind that a printing pass depends on, apart from formulaRight_.
// Each equation uses a result of an earlier one: P gives P2 and P1, P1 gives P12 and P11, and with
// a carrying dolly P11 gives P112 and P111.
void VehiclePrintout::FormulaSheet(std::int16_t SheetLeft, std::int16_t DrawingAreaBottom) {
    Combination& combination = *src_.CurrentCombination;
    const Trailer& trailer = combination.RearTrailer;
    p_.CurrentX(rt::Add16(SheetLeft, formulaLineHeight_));
    p_.CurrentY(rt::Sub32(DrawingAreaBottom, formulaSpace_));
    // Just the first placed load enters the calculation. The values stay in f_ for CheckTable.
    f_ = FormulaMath::Compute(combination, src_.PlacedLoads->Item(1), Layout::DrawingFrontX);
    const FormulaValues& v = f_;
    formulaTop_ = rt::CInt(p_.CurrentY());
    const std::int16_t x = FormulaLeftX();

    SheetText(x, formulaTop_, PrintText(50) + QStringLiteral(" : "));
    QStringList pieces{QStringLiteral("D1 = ") + F(v.D1), QStringLiteral("D2 = ") + F(v.D2),
                       QStringLiteral("D11 = ") + F(v.D11), QStringLiteral("D12 = ") + F(v.D12)};
    if (v.DollyCarries)
        pieces << QStringLiteral("D111 = ") + F(v.D111) << QStringLiteral("D112 = ") + F(v.D112);
    pieces << QStringLiteral("P = ") + F(v.P) + kKg;
    const QString gap = QStringLiteral("       ");
    const QString given = pieces.join(gap);
    // The given data go on as many lines as the room left of the data column
    // needs; the sheet's size is fitted to its other lines.
    std::int16_t row = 1;
    if (!measuring_) {
        QString line;
        for (const QString& piece : pieces) {
            const QString longer = line.isEmpty() ? piece : line + gap + piece;
            // A piece is taken without a test when the line is empty, so one that is too wide
            // still gets printed, and SheetText fits it. The line in hand is printed after the
            // loop, which leaves row at its number.
            if (!line.isEmpty() && x + p_.TextWidth(longer) > formulaRight_) {
                SheetText(x, rt::Add16(rt::Mul16(row, formulaLineHeight_), formulaTop_), line);
                row = rt::Add16(row, 1);
                line = piece;
            } else {
                line = longer;
            }
        }
        SheetText(x, rt::Add16(rt::Mul16(row, formulaLineHeight_), formulaTop_), line);
    }
    SheetText(x, rt::Add16(rt::Mul16(rt::Add16(row, 1), formulaLineHeight_), formulaTop_), PrintText(56));
    // Rows so far were spaced by formulaLineHeight_; from here FormulaY uses formulaRowHeight_.
    // With one line of given data this is 2 and the first equation lands on row 5; with two lines
    // it is 3 and 6.
    formulaRow_ = rt::Add16(row, 1);

    const QString plus = QStringLiteral(" + ");
    const QString d12 = QStringLiteral(" D1 + D2 ");
    QString result = FormulaLine(QStringLiteral("P2 = P * "), QStringLiteral("D1"), d12, Restatement(v.P), F(v.D1),
                                 F(v.D1) + plus + F(v.D2), v.P2, given, true);
    const std::int16_t rearAxles = FormulaMath::CarryingAxles(trailer, false);
    SideLine(PrintText(52) + QStringLiteral(": ") + F(v.P2) + QStringLiteral(" / ") + QString::number(rearAxles) +
             QStringLiteral(" = ") + F(rt::Divide(v.P2, rearAxles)) + kKg);
    result = FormulaLine(QStringLiteral("P1 = P * "), QStringLiteral("D2"), d12, Restatement(v.P), F(v.D2),
                         F(v.D1) + plus + F(v.D2), v.P1, result, false);
    SideLine(CheckLine(v.P1, v.P2));
    const QString d1112 = QStringLiteral(" D11 + D12 ");
    result = FormulaLine(QStringLiteral("P12 = P1 * "), QStringLiteral("D11"), d1112, Restatement(v.P1), F(v.D11),
                         F(v.D11) + plus + F(v.D12), v.P12, result, false);
    QString side;
    // P12 rests on the dolly's axles if these carry, and otherwise on the tractor's rear axles.
    if (v.DollyCarries) {
        const std::int16_t m = FormulaMath::CarryingAxles(trailer, true);
        side = SideLine(PrintText(57) + QStringLiteral(": ") + F(v.P12) + QStringLiteral(" / ") + QString::number(m) +
                        QStringLiteral(" = ") + F(rt::Divide(v.P12, m)) + kKg);
    } else {
        side = SideLine(TractorRearAxleLine(v.P12));
    }

    // The other share of P1, and with a carrying dolly its split over the tractor.
    result = FormulaLine(QStringLiteral("P11 = P1 * "), QStringLiteral("D12"), d1112, Restatement(v.P1), F(v.D12),
                         F(v.D11) + plus + F(v.D12), v.P11, side, false);
    // Without a carrying dolly P11 is already the front axle load, so the chain ends here.
    if (!v.DollyCarries) {
        SideLine(FrontAxleLine(v.P11));
        BelowLine(CheckLine(v.P12, v.P11));
        return;
    }
    SideLine(CheckLine(v.P12, v.P11));
    const QString d111112 = QStringLiteral(" D111 + D112 ");
    FormulaLine(QStringLiteral("P112 = P11 * "), QStringLiteral("D111"), d111112, Restatement(v.P11), F(v.D111),
                F(v.D111) + plus + F(v.D112), v.P112, result, false);
    side = SideLine(TractorRearAxleLine(v.P112));
    FormulaLine(QStringLiteral("P111 = P11 * "), QStringLiteral("D112"), d111112, Restatement(v.P11), F(v.D112),
                F(v.D111) + plus + F(v.D112), v.P111, side, false);
    SideLine(FrontAxleLine(v.P111));
    // Goes below in landscape too, so that formulaRow_ ends on the sheet's last line, from which
    // CheckTable counts on.
    BelowLine(CheckLine(v.P112, v.P111));
}

// Prints one column per axle group plus one for the fifth wheel, with figures aligned right. It
// needs f_ and formulaRow_ as FormulaSheet left them.
void VehiclePrintout::CheckTable(std::int16_t SheetLeft, std::int16_t SheetRight, std::int16_t DataColumnWidth) {
    Combination& combination = *src_.CurrentCombination;
    const Truck& truck = combination.FrontTruck;
    const Trailer& trailer = combination.RearTrailer;
    const QString colon = QStringLiteral(":");

    std::int16_t labelWidth = rt::CInt(p_.TextWidth(PrintText(11) + colon));
    for (std::int16_t n : {std::int16_t{14}, std::int16_t{31}}) {
        const float w = p_.TextWidth(PrintText(n) + colon);
        if (w > labelWidth)
            labelWidth = rt::CInt(w);
    }
    const FormulaMath::CheckTable t = FormulaMath::Check(combination, f_);
    const std::int16_t columns = t.Columns;
    const float ww = p_.TextWidth(QStringLiteral("WW"));
    // Room for the columns is the sheet less margin, labels and data column: 2000 - (40 + 500 +
    // 260) = 1200 for a data column of 400, so four columns get 300 each and five get 240.
    const std::int16_t available = rt::CInt(static_cast<float>(rt::Sub16(SheetRight, SheetLeft)) -
                                            (ww + static_cast<float>(rt::Add16(DataColumnWidth, 100)) + labelWidth));
    const std::int16_t columnWidth = rt::CInt(available / static_cast<double>(columns));

    const auto columnRight = [&](int column) {
        return ww + SheetLeft + labelWidth +
               static_cast<float>(rt::Mul16(static_cast<std::int16_t>(column + 1), columnWidth));
    };
    // A text that would touch its neighbour on the left, the row's label or
    // the column before, gets a smaller type, just small enough, and below
    // the smallest type narrower letters, as the names in the data column.
    const float space = p_.TextWidth(QStringLiteral(" "));
    double rowStart = FormulaLeftX();
    // FitType may alter size and stretch, so both are put back for the next cell. A text reduced
    // from height 40 to 30 starts 10 lower to keep its bottom in line.
    const auto cell = [&](std::int16_t row, int column, const QString& text) {
        const float right = columnRight(column);
        const double left = column == 0 ? rowStart : columnRight(column - 1) + space;
        const double size = p_.FontSize();
        const double height = p_.TextHeight(text);
        FitType(text, right - left);
        p_.CurrentX(rt::CInt(right - p_.TextWidth(text)));
        // On the row's baseline, near enough: bottom to bottom.
        p_.CurrentY(FormulaY(row) + height - p_.TextHeight(text));
        p_.Print(text);
        p_.FontSize(size);
        p_.FontStretch(100);
    };
    // Has to run before the row's first cell, because rowStart tells that cell where the label
    // ends. This matters for text 39, whose width is not counted in labelWidth.
    const auto label = [&](std::int16_t row, const QString& text) {
        p_.CurrentX(FormulaLeftX());
        p_.CurrentY(FormulaY(row));
        p_.Print(text);
        rowStart = FormulaLeftX() + p_.TextWidth(text) + space;
    };

    const std::int16_t headingRow = rt::Add16(formulaRow_, 2);
    const std::int16_t headings[5] = {9, 22, 17, 9, 22};
    // With four columns the fourth entry, for the dolly, is skipped: 9, 22, 17, 22.
    for (int k = 0; k < columns; ++k)
        cell(headingRow, k, PrintText(columns == 5 ? headings[k] : headings[k == 3 ? 4 : k]));

    std::int32_t laden[5] = {};
    for (int k = 0; k < columns; ++k)
        laden[k] = rt::Add32(t.Empty[k], t.Cargo[k]);

    formulaRow_ = rt::Add16(headingRow, 1);
    label(formulaRow_, PrintText(11) + colon);
    for (int k = 0; k < columns; ++k)
        cell(formulaRow_, k, PrintFormat::Kg(t.Empty[k]));
    formulaRow_ = rt::Add16(formulaRow_, 1);
    label(formulaRow_, PrintText(31) + colon);
    for (int k = 0; k < columns; ++k)
        cell(formulaRow_, k, PrintFormat::Kg(t.Cargo[k]));
    formulaRow_ = rt::Add16(formulaRow_, 1);
    label(formulaRow_, PrintText(14) + colon);
    for (int k = 0; k < columns; ++k)
        cell(formulaRow_, k, PrintFormat::Kg(laden[k]));

    formulaRow_ = rt::Add16(formulaRow_, 1);
    label(formulaRow_, PrintText(39) + colon);
    // From here loads are per axle. Column 2 stays blank, as a fifth wheel has no axles to divide
    // by.
    cell(formulaRow_, 0, PrintFormat::Kg(rt::Divide(laden[0], truck.FrontAxes.Count())));
    const std::int32_t L = laden[1];
    const QString dash = QStringLiteral(" - ");
    QString rear;
    switch (WholeVehicleType(truck.VehicleType)) {
    case 2: case 3: {
        const double first = L * (WholeVehicleType(truck.VehicleType) == 2 ? 11.5 : 7.5) / 19;
        rear = F(first) + dash + F(L - first);
        break;
    }
    case 5: case 7:
        rear = F(rt::Mul32(L, 8) / 32.0) + dash + F(rt::Mul32(L, 12) / 32.0) + dash + F(rt::Mul32(L, 12) / 32.0);
        break;
    default:
        rear = F(rt::Divide(L, truck.RearAxes.Count()));
        break;
    }
    cell(formulaRow_, 1, rear + kKg);
    if (columns == 5) {
        const std::int16_t n = FormulaMath::CarryingAxles(trailer, true);
        // A dolly with its axles lifted keeps its column but has no carrying axle, so 0 is shown
        // in place of a division by zero.
        cell(formulaRow_, 3, PrintFormat::Kg(n < 1 ? 0.0 : rt::Divide(laden[3], n)));
    }
    const int rearColumn = columns - 1;
    cell(formulaRow_, rearColumn,
         PrintFormat::Kg(rt::Divide(laden[rearColumn], FormulaMath::CarryingAxles(trailer, false))));
    p_.FontSize(8);
}
