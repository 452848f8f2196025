/*
 * Lays out and prints the vehicle data sheet. The first page is measured once into l_, and later
 * pages reuse those values. The vehicle columns then write label and value rows downwards, passing
 * the row number along and leaving the last one in currentRow_, where the next section goes on. A
 * page that is full is closed by NextPage, which first puts the drawing on page 1, since a
 * finished page cannot be returned to. The placed loads come last, and their method also ends the
 * document.
 */
#include "printout/VehiclePrintout.h"

#include "model/Combination.h"
#include "model/DrawbarTrailer.h"
#include "model/Lorry.h"
#include "model/VehicleLoads.h"
#include "model/WholeVehicleType.h"
#include "platform/printer/Printer.h"
#include "platform/strings/ResStrings.h"
#include "printout/PrintFormat.h"
#include "runtime/Convert.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>

namespace {

constexpr int kTitleId = 7200;
constexpr int kNarrowestStretch = 75;
const QString kFontName = QStringLiteral("Times New Roman");
// Only measured: the data column is as wide in every language.
const QString kColumnWidthText = QStringLiteral("VOERTUIGSPECIFICATIE");

}  // namespace

// Source and printer are held by reference, so both must outlive this object.
VehiclePrintout::VehiclePrintout(PrintSource& source, vb::PrinterObject& printer, bool withFormulas,
                                 std::int16_t languageOffset)
    : src_(source), p_(printer), withFormulas_(withFormulas), languageOffset_(languageOffset) {}

QString VehiclePrintout::PrintText(std::int16_t n) const {
    return LoadResString(rt::Add16(rt::Add16(10000, languageOffset_), n));
}

// Row 0 lies on the frame's top line: with rows of 40 pixels and a top margin of 100, row 3 starts
// at 220.
std::int16_t VehiclePrintout::RowY(std::int16_t row) const {
    return rt::Add16(rt::Mul16(row, l_.RowHeight), l_.TopMargin);
}

// While measuring, only the right end of the text is kept. KindHeader prints directly to the
// printer and so takes no part in measuring.
void VehiclePrintout::PrintAt(double x, double y, const QString& text) {
    if (measuring_) {
        measuredRight_ = std::max(measuredRight_, x + p_.TextWidth(text));
        return;
    }
    p_.CurrentX(x);
    p_.CurrentY(y);
    p_.Print(text);
}

// The sheet must come first, as it sets the layout and the starting row. The semi-trailer goes on
// from the row at which the tractor stopped. PlacedLoads is called even when there are no loads,
// because it also prints the drawing and ends the document.
void VehiclePrintout::Print() {
    FirstPageSheet();
    if (src_.CurrentLorry) {
        LorryColumn(*src_.CurrentLorry);
    } else if (src_.CurrentDrawbarTrailer) {
        DrawbarTrailerColumn(*src_.CurrentDrawbarTrailer);
    } else if (src_.CurrentCombination) {
        TractorColumn(src_.CurrentCombination->FrontTruck);
        SemiTrailerColumn(src_.CurrentCombination->RearTrailer);
    }
    PlacedLoads();
}

// --- the sheet ---------------------------------------------------------------

void VehiclePrintout::TitleFont() {
    p_.FontName(kFontName);
    p_.FontStretch(100);
    p_.FontBold(true);
    p_.FontItalic(false);
    p_.FontSize(36);
}

void VehiclePrintout::DataFont() {
    p_.FontName(kFontName);
    p_.FontStretch(100);
    p_.FontBold(false);
    p_.FontItalic(false);
    p_.FontSize(8);
}

// The order matters, because widths and heights are those of the font in force: the title is
// measured in its own font, the column and row sizes in the data font. ColumnLine must run before
// IndentStep is worked out, as it sets DataColumnLeft, and RowHeight must be known before PageLine
// and RowY are used.
void VehiclePrintout::FirstPageSheet() {
    p_.ScaleMode(vb::PrinterObject::kScalePixels);
    p_.DrawWidth(2);
    p_.Print(QString());

    TitleFont();
    p_.ForeColor(0);
    const QString title = LoadResString(kTitleId);
    l_.TitleWidth = rt::CInt(p_.TextWidth(title));
    l_.TitleHeight = rt::CInt(p_.TextHeight(title));
    l_.SheetLeft = 0;
    l_.SheetRight = rt::CInt(static_cast<double>(p_.ScaleWidth()) - l_.SheetLeft);
    // Half the title's height, so the frame's top line runs level with the middle of the title.
    l_.TopMargin = rt::CInt(l_.TitleHeight / 2.0);
    l_.SheetHeight = rt::CInt(p_.ScaleHeight());
    const double half = p_.ScaleWidth() / 2.0;
    // The top line is broken around the title, with a ninth of its width free on both sides. On a
    // sheet 4800 wide, a title of 1800 leaves a gap from 2400 - 900 - 200 = 1300 to 3500.
    l_.TitleGapLeft = rt::CInt(half - l_.TitleWidth / 2.0 - l_.TitleWidth / 9.0);
    l_.TitleGapRight = rt::CInt(half + l_.TitleWidth / 2.0 + l_.TitleWidth / 9.0);
    l_.TitleGapTop = rt::CInt(l_.TopMargin - l_.TitleHeight / 2.0);
    l_.TitleGapBottom = rt::CInt(l_.TitleHeight / 2.0 + l_.TopMargin);
    TitleAndFrame();

    DataFont();
    l_.DataColumnWidth = rt::CInt(p_.TextWidth(kColumnWidthText) * 3.0 / 2.0);
    ColumnLine();
    // A twentieth of the data column, the unit of its indents: a column of 1200 pixels gives steps
    // of 60. Headings start at one step, labels at two and identification values at nine where
    // they fit.
    l_.IndentStep = rt::CInt(rt::Sub16(l_.SheetRight, l_.DataColumnLeft) / 20.0);
    l_.RowHeight = rt::CInt(p_.TextHeight(PrintText(1)));

    PageLine();

    p_.CurrentX(rt::Add16(l_.DataColumnLeft, l_.IndentStep));
    p_.CurrentY(rt::Add16(l_.RowHeight, l_.TopMargin));
    p_.FontBold(true);
    p_.Print(PrintText(1));
    p_.FontBold(false);
    // Row 1 holds the column's heading and row 2 stays blank, so the vehicle starts at row 3.
    currentRow_ = 3;

    // The left area's texts end an indent step before the column line, made
    // smaller where a small paper leaves them too little room.
    const double leftRight = rt::Sub16(l_.DataColumnLeft, l_.IndentStep);
    FittedText(l_.IndentStep, l_.SheetHeight - rt::Mul16(l_.RowHeight, 3) / 2.0, leftRight, PrintText(70));
    FittedText(l_.IndentStep, RowY(currentRow_), leftRight, PrintText(71));
    FittedText(l_.IndentStep, RowY(rt::Add16(currentRow_, 2)), leftRight,
               PrintText(60) + QLatin1Char(' ') + src_.TotalLengthText);
    FittedText(l_.IndentStep, RowY(rt::Add16(currentRow_, 3)), leftRight,
               PrintText(61) + QLatin1Char(' ') + src_.GrossWeightText);

    // Set before any vehicle row is printed, because a long column can turn the page and so print
    // the drawing early.
    l_.DrawingAreaTop = RowY(rt::Add16(currentRow_, 3));
}

// Expects TitleFont to be in force and leaves the type at 12 points bold, so the callers set
// DataFont before they print rows.
void VehiclePrintout::TitleAndFrame() {
    const QString title = LoadResString(kTitleId);
    const double half = p_.ScaleWidth() / 2.0;
    PrintAt(half - l_.TitleWidth / 2.0, 0, title);
    p_.FontSize(12);
    PrintAt(half + l_.TitleWidth / 2.0, 0, QStringLiteral("®"));

    const SheetLayout& l = l_;
    p_.Line(l.SheetLeft, l.TopMargin, l.TitleGapLeft, l.TopMargin);
    p_.Line(l.TitleGapLeft, l.TitleGapTop, l.TitleGapLeft, l.TitleGapBottom);
    p_.Line(l.TitleGapRight, l.TitleGapTop, l.TitleGapRight, l.TitleGapBottom);
    p_.Line(l.TitleGapRight, l.TopMargin, l.SheetRight, l.TopMargin);
    p_.Line(l.SheetRight, l.TopMargin, l.SheetRight, l.SheetHeight);
    p_.Line(l.SheetRight, l.SheetHeight, l.SheetLeft, l.SheetHeight);
    p_.Line(l.SheetLeft, l.SheetHeight, l.SheetLeft, l.TopMargin);
}

// Derives the column's left edge from its width, so DataColumnWidth and SheetRight must be set
// first.
void VehiclePrintout::ColumnLine() {
    l_.DataColumnLeft = rt::Sub16(l_.SheetRight, l_.DataColumnWidth);
    p_.Line(l_.DataColumnLeft, l_.TopMargin, l_.DataColumnLeft, l_.SheetHeight);
}

void VehiclePrintout::PageLine() {
    // One and a half rows above the frame's top line: 60 pixels for rows of 40.
    const double y = l_.TopMargin - rt::Mul16(l_.RowHeight, 3) / 2.0;
    PrintAt(l_.IndentStep, y, PrintText(37) + QStringLiteral(" : ") + PrintFormat::Count(pageNumber_));
    // Measured and printed as one text, so it ends IndentStep from the edge.
    const QLocale locale;
    const QString date = PrintText(38) + QStringLiteral(" : ") +
                         locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         locale.toString(QTime::currentTime(), QLocale::ShortFormat);
    PrintAt((p_.ScaleWidth() - l_.IndentStep) - p_.TextWidth(date), y, date);
}

// PageLine runs before TitleFont so that it is not set in the title's large type, and DataFont
// follows the title so that the rows go on in 8 points. Nothing is measured anew.
void VehiclePrintout::PageHeader() {
    PageLine();
    TitleFont();
    TitleAndFrame();
    DataFont();
    ColumnLine();
}

// --- the data-row rule ---------------------------------------------------------

void VehiclePrintout::KindHeader(std::int16_t row, const QString& text) {
    p_.CurrentX(rt::Add16(l_.DataColumnLeft, l_.IndentStep));
    p_.CurrentY(RowY(row));
    p_.FontBold(true);
    p_.Print(text.toUpper());
    p_.FontBold(false);
}

void VehiclePrintout::GroupHeading(std::int16_t row, const QString& text) {
    PrintAt(rt::Add16(l_.DataColumnLeft, l_.IndentStep), RowY(row), text);
}

void VehiclePrintout::RowLabel(std::int16_t row, const QString& text) {
    PrintAt(rt::Add16(l_.DataColumnLeft, rt::Mul16(2, l_.IndentStep)), RowY(row), text);
}

// A code or a name identifies the vehicle only when printed whole: one that
// would pass the printable area's right edge gets a smaller type, just small
// enough. Below the smallest type its letters are first made narrower, as
// a condensed face would be.
void VehiclePrintout::WholeEntry(double x, std::int16_t row, const QString& text) {
    FittedText(x, RowY(row), EntryRight(), text);
}

// Puts back the size it found but sets the stretch to 100 without reading it, so a caller must not
// rely on another stretch surviving. A fitted text is moved down by the height it lost: 28 instead
// of 40 pixels high, it prints 12 lower.
void VehiclePrintout::FittedText(double x, double y, double right, const QString& text) {
    const double size = p_.FontSize();
    const double room = right - x;
    if (p_.TextWidth(text) <= room) {
        PrintAt(x, y, text);
        return;
    }
    const double rowHeight = p_.TextHeight(text);
    FitType(text, room);
    // On the row's baseline, near enough: bottom to bottom.
    PrintAt(x, y + rowHeight - p_.TextHeight(text), text);
    p_.FontSize(size);
    p_.FontStretch(100);
}

// First tries the smallest type, to learn whether shrinking alone is enough. If the text is 500
// wide there and the room 450, the stretch becomes 90 - 1 = 89 percent; a room of 300 would give
// 59, which is held at 75. The old size is then put back, so that FitFontSize starts from it with
// the stretch already in place.
void VehiclePrintout::FitType(const QString& text, double room) {
    if (p_.TextWidth(text) <= room)
        return;
    const double size = p_.FontSize();
    p_.FontSize(kSmallestType);
    if (p_.TextWidth(text) > room) {
        // A percent less than the exact figure: widths are not quite
        // proportional to the stretch.
        p_.FontStretch(std::max(kNarrowestStretch, static_cast<int>(100 * room / p_.TextWidth(text)) - 1));
    }
    p_.FontSize(size);
    vb::FitFontSize(p_, text, room);
}

// An indent step before the frame's right line, as the texts keep from the
// frame lines: a fitted entry ending at the line would read as struck through.
double VehiclePrintout::EntryRight() const { return rt::Sub16(l_.SheetRight, l_.IndentStep); }

// Takes width as proportional to type size. A text 800 wide at 8 points counts as 500 at 5 points,
// so with the right end at 4740 it may start at 4240 at the latest.
double VehiclePrintout::SmallestTypeX(const QString& text) const {
    return EntryRight() - p_.TextWidth(text) * kSmallestType / p_.FontSize();
}

// A load's group or name at the labels' indent, or as far left as the
// headings where that keeps it at the smallest type.
void VehiclePrintout::LoadEntry(std::int16_t row, const QString& text) {
    // Held between one and two indent steps. With the column at 3600 and steps of 60 that is 3660
    // to 3720, so a limit of 3690 is used as it is, while one of 3500 gives 3660 and WholeEntry
    // then has to narrow the text.
    const double x = std::max<double>(rt::Add16(l_.DataColumnLeft, l_.IndentStep),
                                      std::min<double>(rt::Add16(l_.DataColumnLeft, rt::Mul16(2, l_.IndentStep)),
                                                       SmallestTypeX(text)));
    WholeEntry(x, row, text);
}

// Aligns values on the right by working the start back from the text's width. In a column ending
// at 4800 with steps of 60, a value 200 wide starts at 4480 and ends at 4680, two steps before the
// edge.
void VehiclePrintout::NumberValue(std::int16_t row, const QString& text) {
    const float width = p_.TextWidth(text);
    const float right = rt::Add16(l_.DataColumnLeft, l_.DataColumnWidth);
    const float x = rt::CSng(right - (width + static_cast<float>(rt::Mul16(2, l_.IndentStep))));
    PrintAt(x, RowY(row), text);
}

void VehiclePrintout::MassRow(std::int16_t row, std::int16_t label, std::int32_t kg) {
    RowLabel(row, PrintText(label));
    NumberValue(row, PrintFormat::Kg(kg));
}

void VehiclePrintout::LengthRow(std::int16_t row, std::int16_t label, std::int32_t mm) {
    RowLabel(row, PrintText(label));
    NumberValue(row, PrintFormat::Mm(mm));
}

void VehiclePrintout::CountRow(std::int16_t row, std::int16_t label, std::int32_t count) {
    RowLabel(row, PrintText(label));
    NumberValue(row, PrintFormat::Count(count));
}

// The row is passed by reference and comes back as the last one used, which can be on a new page.
void VehiclePrintout::Identification(std::int16_t& row, const std::string& code, const std::string& name) {
    GroupHeading(row = NextRow(row), PrintText(7));
    IdentificationRow(row, PrintText(6), QString::fromStdString(code));
    IdentificationRow(row, PrintText(8), QString::fromStdString(name));
}

// The value column where there is room; where the entry would then be
// smaller than the smallest type, it starts right after its label, and where
// even that is too little, it takes the row below, from the headings' indent.
void VehiclePrintout::IdentificationRow(std::int16_t& row, const QString& label, const QString& text) {
    RowLabel(row = NextRow(row), label);
    const double labelEnd = rt::Add16(l_.DataColumnLeft, rt::Mul16(2, l_.IndentStep)) + p_.TextWidth(label) +
                            p_.TextWidth(QStringLiteral(" "));
    const double smallest = SmallestTypeX(text);
    // With the column at 3600 and steps of 60 the value column is at 4140. If the label ends at
    // 3900, a limit of 4000 starts the entry at 4000. A limit of 3800 lies left of the label's
    // end, so the entry moves to the next row at 3660.
    const double x =
        std::max(labelEnd, std::min<double>(rt::Add16(l_.DataColumnLeft, rt::Mul16(9, l_.IndentStep)), smallest));
    if (x > smallest)
        WholeEntry(rt::Add16(l_.DataColumnLeft, l_.IndentStep), row = NextRow(row), text);
    else
        WholeEntry(x, row, text);
}

// Each row is requested from NextRow, so a group can be split between two pages. The caller must
// go on from the row handed back, not from a count of its own.
void VehiclePrintout::AxleGroupRows(std::int16_t& row, std::int16_t heading, std::int32_t count,
                                    std::int16_t emptyLabel, std::int32_t empty, std::int32_t laden,
                                    std::optional<std::int32_t> extended) {
    GroupHeading(row = NextRow(row), PrintText(heading));
    CountRow(row = NextRow(row), 10, count);
    MassRow(row = NextRow(row), emptyLabel, empty);
    if (extended)
        MassRow(row = NextRow(row), 13, *extended);
    MassRow(row = NextRow(row), 14, laden);
}

// --- vehicle columns -----------------------------------------------------------

void VehiclePrintout::LorryColumn(const Lorry& lorry) {
    // The working row starts on the heading's row and is stored back at the end; without that the
    // next section would print over this one.
    std::int16_t r = currentRow_;
    KindHeader(r, PrintText(5));
    Identification(r, lorry.VehicleCode, lorry.VehicleName);
    AxleGroupRows(r, 9, lorry.FrontAxes.Count(), 11, lorry.FrontAxLoadEmpty, lorry.FrontAxLoadLoaded);
    AxleGroupRows(r, 22, lorry.RearAxes.Count(), 11, lorry.RearAxLoadEmpty, lorry.RearAxLoadLoaded);
    GroupHeading(r = NextRow(r), PrintText(15));
    LengthRow(r = NextRow(r), 23, lorry.VO);
    LengthRow(r = NextRow(r), 25, lorry.VZBak);
    LengthRow(r = NextRow(r), 26, lorry.Bak);
    currentRow_ = r;
}

void VehiclePrintout::TractorColumn(const Truck& truck) {
    std::int16_t r = currentRow_;
    KindHeader(r, PrintText(2));
    Identification(r, truck.VehicleCode, truck.VehicleName);
    AxleGroupRows(r, 9, truck.FrontAxes.Count(), 11, truck.FrontAxLoadEmpty, truck.FrontAxLoadLoaded);
    AxleGroupRows(r, 22, truck.RearAxes.Count(), 11, truck.RearAxLoadEmpty, truck.RearAxLoadLoaded);
    GroupHeading(r = NextRow(r), PrintText(15));
    LengthRow(r = NextRow(r), 23, truck.VO);
    LengthRow(r = NextRow(r), 30, truck.VZHK);
    currentRow_ = r;
}

void VehiclePrintout::SemiTrailerColumn(const Trailer& trailer) {
    const bool front = trailer.FrontAxes.Count() > 0;
    // Equal limits mean a fixed length: the extended load and length rows are then left out and
    // the empty load takes label 11 instead of 12.
    const bool telescopes = trailer.HKAZMin < trailer.HKAZMax;
    const std::int32_t type = WholeVehicleType(trailer.VehicleType);
    const std::int16_t emptyLabel = telescopes ? 12 : 11;

    // Leaves one blank row after the tractor, or starts at row 1 when the page is full.
    std::int16_t r = NextRow(rt::Add16(currentRow_, 1));
    KindHeader(r, PrintText(3));
    Identification(r, trailer.VehicleCode, trailer.VehicleName);
    if (front)
        AxleGroupRows(r, 9, trailer.FrontAxes.Count(), emptyLabel, trailer.FrontAxLoadEmpty,
                      trailer.FrontAxLoadLoaded);
    AxleGroupRows(r, front ? 22 : 16, trailer.RearAxes.Count(), emptyLabel, trailer.RearAxLoadEmpty,
                  trailer.RearAxLoadLoaded, telescopes ? std::optional(trailer.RearAxLoadExtended) : std::nullopt);
    GroupHeading(r = NextRow(r), PrintText(17));
    MassRow(r = NextRow(r), 11, trailer.FifthWheelLoadEmpty);
    MassRow(r = NextRow(r), 14, trailer.FifthWheelLoadLoaded);
    GroupHeading(r = NextRow(r), PrintText(15));
    LengthRow(r = NextRow(r), 23, trailer.VO);
    // The type decides which lengths are listed: type 9 gets neither Neck nor Bed, types 10 and 26
    // only Neck, type 13 Neck, VAS and Bed, and the others Neck and Bed.
    if (type != 9)
        LengthRow(r = NextRow(r), 18, trailer.Neck);
    if (type == 13)
        LengthRow(r = NextRow(r), 19, trailer.VAS);
    if (type != 9 && type != 10 && type != 26)
        LengthRow(r = NextRow(r), 20, trailer.Bed);
    LengthRow(r = NextRow(r), 27, trailer.HKAZMin);
    LengthRow(r = NextRow(r), 28, trailer.HKAZMax);
    if (telescopes)
        LengthRow(r = NextRow(r), 29, trailer.Extended);
    currentRow_ = r;
}

void VehiclePrintout::DrawbarTrailerColumn(const DrawbarTrailer& trailer) {
    const bool telescopes = trailer.HKAZMin < trailer.HKAZMax;
    const std::int32_t type = WholeVehicleType(trailer.VehicleType);
    const std::int16_t emptyLabel = telescopes ? 12 : 11;

    std::int16_t r = currentRow_;
    KindHeader(r, PrintText(4));
    Identification(r, trailer.VehicleCode, trailer.VehicleName);
    AxleGroupRows(r, 9, trailer.FrontAxes.Count(), emptyLabel, trailer.FrontAxLoadEmpty, trailer.FrontAxLoadLoaded);
    AxleGroupRows(r, 22, trailer.RearAxes.Count(), emptyLabel, trailer.RearAxLoadEmpty, trailer.RearAxLoadLoaded,
                  telescopes ? std::optional(trailer.RearAxLoadExtended) : std::nullopt);
    GroupHeading(r = NextRow(r), PrintText(15));
    LengthRow(r = NextRow(r), 23, trailer.VO);
    LengthRow(r = NextRow(r), 24, trailer.HKAV);
    // Type 14 lists neither Neck nor Bed, type 15 only Neck, and the other types both.
    if (type != 14)
        LengthRow(r = NextRow(r), 18, trailer.Neck);
    if (type != 14 && type != 15)
        LengthRow(r = NextRow(r), 20, trailer.Bed);
    LengthRow(r = NextRow(r), 27, trailer.HKAZMin);
    LengthRow(r = NextRow(r), 28, trailer.HKAZMax);
    if (telescopes)
        LengthRow(r = NextRow(r), 29, trailer.Extended);
    currentRow_ = r;
}

// --- placed loads and page flow --------------------------------------------------

void VehiclePrintout::DrawingOnFirstPage() {
    // Ends the drawing one and a half rows above the frame's bottom line, level with the text that
    // FirstPageSheet prints there.
    l_.DrawingAreaBottom = rt::CInt(l_.SheetHeight - rt::Mul16(l_.RowHeight, 3) / 2.0);
    PrintDrawingAndFormulas(withFormulas_, l_.SheetLeft, l_.SheetRight, l_.DrawingAreaTop, l_.DrawingAreaBottom,
                            l_.DataColumnWidth, languageOffset_);
}

void VehiclePrintout::NextPage() {
    // The drawing has to be printed before NewPage closes page 1. Raising the number afterwards
    // keeps it from being printed twice, and doing so before PageHeader gives the new page its own
    // number.
    if (pageNumber_ == 1)
        DrawingOnFirstPage();
    pageNumber_ = rt::Add16(pageNumber_, 1);
    p_.NewPage();
    PageHeader();
}

// A vehicle's column is longer than a small paper is high: the rows that
// would pass the frame's bottom line go on, from row 1, on the next page.
std::int16_t VehiclePrintout::NextRow(std::int16_t row) {
    const std::int16_t next = rt::Add16(row, 1);
    // The whole row must fit, not just its top. With rows of 40, a top margin of 100 and a sheet
    // height of 6600, row 161 ends at 6580 and stays, while row 162 would end at 6620 and turns
    // the page.
    if (rt::Add16(RowY(next), l_.RowHeight) <= l_.SheetHeight)
        return next;
    NextPage();
    return 1;
}

void VehiclePrintout::PlacedLoads() {
    // Leaves a blank row between the vehicle and the first load; the loads themselves follow each
    // other without one.
    currentRow_ = rt::Add16(currentRow_, 1);
    const std::int16_t n = src_.PlacedLoads ? rt::CInt(src_.PlacedLoads->Count()) : std::int16_t{0};
    for (std::int16_t i = 1; i <= n; ++i) {
        std::int16_t b = currentRow_;
        // A load's eight rows are kept together, so room is tested once for the block, with some
        // to spare, and its rows do not go through NextRow. With rows of 40, a top margin of 100
        // and a page height of 6600, a block after row 152 needs 6580 and fits; after row 153 it
        // needs 6620 and starts a new page.
        const std::int16_t needed = rt::Add16(rt::Mul16(rt::Add16(currentRow_, 10), l_.RowHeight), l_.TopMargin);
        if (p_.ScaleHeight() < static_cast<float>(needed)) {
            NextPage();
            // Puts the load's heading on row 1 of the new page.
            b = 0;
        }
        const VehicleLoad& load = src_.PlacedLoads->Item(i);
        KindHeader(rt::Add16(b, 1), PrintText(31) + QLatin1Char(' ') + PrintFormat::Count(i));
        LoadEntry(rt::Add16(b, 2), QString::fromStdString(load.Group));
        LoadEntry(rt::Add16(b, 3), QString::fromStdString(load.LoadName));
        MassRow(rt::Add16(b, 4), 32, load.LoadWeight);
        LengthRow(rt::Add16(b, 5), 33, load.LoadWidth);
        RowLabel(rt::Add16(b, 6), PrintText(35));
        NumberValue(rt::Add16(b, 6), PrintFormat::Mm(load.LoadHeight));
        LengthRow(rt::Add16(b, 7), 34, load.LoadMiddle);
        currentRow_ = rt::Add16(b, 8);
        RowLabel(currentRow_, PrintText(36));
        // Calling an empty std::function would throw, so without a legend source the value stays
        // blank.
        NumberValue(currentRow_, src_.LegendText ? src_.LegendText(rt::Add16(load.FirstLegendaRow, 5)) : QString());
    }
    // Still on page 1 means that no page turn has printed the drawing yet.
    if (pageNumber_ == 1)
        DrawingOnFirstPage();
    p_.NewPage();
    p_.EndDoc();
}
