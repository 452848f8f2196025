#pragma once

#include "printout/FormulaValues.h"
#include "printout/PrintSource.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vb { class PrinterObject; }
class Axes;
class DrawbarTrailer;
class Lorry;
class Trailer;
class Truck;

// The printed vehicle data sheet: page 1 with title, frame, header rows,
// footer, the vehicle's data column and the calculation drawing (with the
// lever-rule formulas and their check table when asked), then the placed
// loads, continued on further pages when the data column is full. Positions
// are printer pixels in 16-bit arithmetic that fails with overflow.
class VehiclePrintout {
public:
    VehiclePrintout(PrintSource& source, vb::PrinterObject& printer, bool withFormulas,
                    std::int16_t languageOffset);

    // Prints the whole document and ends it. Errors are raised to the caller,
    // which abandons the document.
    void Print();

    // Text n of the print language: string 10000 + LanguageOffset + n.
    QString PrintText(std::int16_t n) const;

    // Layout values, for tests.
    struct SheetLayout {
        std::int16_t SheetLeft = 0, SheetRight = 0, SheetHeight = 0, TopMargin = 0;
        std::int16_t TitleWidth = 0, TitleHeight = 0;
        std::int16_t TitleGapLeft = 0, TitleGapRight = 0, TitleGapTop = 0, TitleGapBottom = 0;
        std::int16_t DataColumnWidth = 0, DataColumnLeft = 0, IndentStep = 0, RowHeight = 0;
        std::int16_t DrawingAreaTop = 0, DrawingAreaBottom = 0;
    };
    const SheetLayout& LayoutValues() const { return l_; }
    std::int16_t PageNumber() const { return pageNumber_; }
    // The formula values of the last print with formulas.
    const FormulaValues& Formulas() const { return f_; }

private:
    // Codes, names, the formula sheet and the annotations are made smaller
    // to fit a small paper, down to this size in points.
    static constexpr double kSmallestType = 5;

    // Sheet.
    void FirstPageSheet();
    void PageHeader();
    void PageLine();
    void TitleFont();
    void DataFont();
    void TitleAndFrame();
    void ColumnLine();
    std::int16_t RowY(std::int16_t row) const;
    void PrintAt(double x, double y, const QString& text);

    // Data-row rule.
    void KindHeader(std::int16_t row, const QString& text);
    void GroupHeading(std::int16_t row, const QString& text);
    void RowLabel(std::int16_t row, const QString& text);
    // A code or a name at x, printed whole: smaller where it would pass the
    // printable area.
    void WholeEntry(double x, std::int16_t row, const QString& text);
    // A text at (x, y) made smaller, and below the smallest type narrower,
    // where it would pass `right`.
    void FittedText(double x, double y, double right, const QString& text);
    // Sets the type in which `text` fits `room` by those rules; the caller
    // puts size and stretch back.
    void FitType(const QString& text, double room);
    // Where such an entry ends, and the leftmost start at which it is not
    // made smaller than the smallest type.
    double EntryRight() const;
    double SmallestTypeX(const QString& text) const;
    // A labelled code or name; takes the row below when it needs the room.
    void IdentificationRow(std::int16_t& row, const QString& label, const QString& text);
    void LoadEntry(std::int16_t row, const QString& text);
    void NumberValue(std::int16_t row, const QString& text);
    void MassRow(std::int16_t row, std::int16_t label, std::int32_t kg);
    void LengthRow(std::int16_t row, std::int16_t label, std::int32_t mm);
    void CountRow(std::int16_t row, std::int16_t label, std::int32_t count);
    void Identification(std::int16_t& row, const std::string& code, const std::string& name);
    // One axle group: heading, axle count, empty load, the empty load when
    // fully extended (telescoping trailers only) and the laden load.
    void AxleGroupRows(std::int16_t& row, std::int16_t heading, std::int32_t count, std::int16_t emptyLabel,
                       std::int32_t empty, std::int32_t laden, std::optional<std::int32_t> extended = {});

    // Vehicle columns.
    void LorryColumn(const Lorry& lorry);
    void TractorColumn(const Truck& truck);
    void SemiTrailerColumn(const Trailer& trailer);
    void DrawbarTrailerColumn(const DrawbarTrailer& trailer);

    // Placed loads and page flow.
    void PlacedLoads();
    // The row after `row`, on the next page where the frame ends before it.
    std::int16_t NextRow(std::int16_t row);
    // Prints the drawing when page 1 is done, and begins the next page.
    void NextPage();
    void DrawingOnFirstPage();

    // The drawing on page 1, with the formulas.
    void PrintDrawingAndFormulas(bool WithFormulas, std::int16_t SheetLeft, std::int16_t SheetRight,
                                 std::int16_t DrawingAreaTop, std::int16_t DrawingAreaBottom,
                                 std::int16_t DataColumnWidth, std::int16_t LanguageOffset);
    void PrintDrawing(bool WithFormulas, std::int16_t SheetLeft, std::int16_t SheetRight,
                      std::int16_t DrawingAreaTop, std::int16_t DrawingAreaBottom, std::int16_t DataColumnWidth);
    // Deletes the annotations, puts the drawing order back as it was and
    // ends the print option, also after a failed print.
    void RestoreDrawing();
    void VehicleObjectsToFront();
    // The band under the drawing that the formula sheet takes, pixels.
    std::int32_t FormulaSpace() const;
    // Adds the annotations at the largest scale at which they fit the box of
    // height H above the drawing; returns the room they take above it,
    // drawing units.
    double FitAnnotations(double widthRatio, std::int32_t H);
    // Adds the annotation groups with texts of `textSize` points; their
    // heights above the lowest lever arms are the table's times
    // `heightScale`. Returns the top of the highest annotation, drawing
    // units.
    double Annotate(double textSize, double heightScale);
    void AddAnnotation(std::int32_t number);
    void DeleteAnnotations();
    // The group of a force's or a lever arm's label, and for a lever arm the
    // x of its ends, drawing units.
    struct AnnotationLabel {
        std::int32_t group = 0;
        double left = 0, right = 0;
    };
    // Moves the labels of forces and lever arms sideways and raises chain
    // texts off every text they would touch, and ends the extension lines
    // short of the texts that they would cross.
    void SeparateAnnotationTexts(const std::vector<AnnotationLabel>& labels, const std::vector<std::int32_t>& chains,
                                 const std::vector<std::int32_t>& extensions, double gap);
    // The type size of the formula sheet: the data font's, or smaller, just
    // small enough, where its lines would pass `right`.
    double FormulaSheetSize(std::int16_t SheetLeft, std::int16_t DrawingAreaBottom, double right);
    void FormulaSheet(std::int16_t SheetLeft, std::int16_t DrawingAreaBottom);
    // Prints one formula line; returns its result text.
    QString FormulaLine(const QString& N, const QString& Sn, const QString& Sd, const QString& R, const QString& Vn,
                        const QString& Vd, std::int32_t value, const QString& measured, bool first);
    // The text beside a formula line (landscape) or two rows under it.
    const QString& SideLine(const QString& text);
    const QString& BelowLine(const QString& text);
    // A whole line of the sheet at (x, y): narrower, or smaller, where it
    // would pass the sheet's right edge.
    void SheetText(double x, double y, const QString& text);
    QString Restatement(std::int32_t value) const;
    QString TractorRearAxleLine(std::int32_t value) const;
    QString FrontAxleLine(std::int32_t value) const;
    QString CheckLine(std::int32_t a, std::int32_t b) const;
    void CheckTable(std::int16_t SheetLeft, std::int16_t SheetRight, std::int16_t DataColumnWidth);
    std::int16_t FormulaLeftX() const;
    std::int16_t FormulaY(std::int16_t row) const;

    PrintSource& src_;
    vb::PrinterObject& p_;
    bool withFormulas_;
    std::int16_t languageOffset_;
    SheetLayout l_;
    std::int16_t currentRow_ = 0;
    std::int16_t pageNumber_ = 1;

    // Formula printout.
    double formulaSize_ = 8;  // type size of the formula sheet and its table
    std::int16_t formulaLineHeight_ = 0;
    // While the formula sheet is only measured: PrintAt prints nothing and
    // keeps the right end of the widest text.
    bool measuring_ = false;
    double measuredRight_ = 0;
    double formulaRight_ = 0;  // where the sheet's lines must end
    std::int32_t formulaSpace_ = 0;
    std::array<std::int32_t, 71> annotationObjects_{};
    std::int16_t annotationCount_ = 1;
    std::vector<std::int32_t> drawingOrder_;  // top-level objects before the print
    bool chainsClimb_ = false;                // a chain text rose into the vehicle
    double annotationPixels_ = 0;             // printed size of the annotations' texts
    FormulaValues f_;
    std::int16_t formulaTop_ = 0;
    std::int16_t formulaRow_ = 0;
    std::int16_t formulaRowHeight_ = 0;
    std::int16_t restatementX_ = 0;
    std::int16_t sideColumnX_ = 0;
};
