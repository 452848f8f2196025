// Dimension lines, extension lines, markers, the kingpin arrow and the
// axle-load labels.
#include "drawing/DrawingSupport.h"
#include "drawing/mdDrawing.h"

#include "platform/mdraw/Drawing.h"
#include "runtime/Convert.h"

#include <array>

namespace mdDrawing {

using namespace detail;

namespace {

// A horizontal dimension; arrowheads `head` long and 2 x `halfHeight` high.
void DimensionParts(mdraw::Drawing& drawing, Coord X, Coord Y, Coord Length, const QString& LabelText, bool TextAbove,
                    Coord head, Coord halfHeight, bool printPart, double fontSize) {
    // Clears the part flag of the current object, so it must follow each creation before the next
    // AddObject makes another object current. DrawDimension passes printPart false and leaves the
    // flags alone.
    auto part = [&] {
        if (printPart)
            drawing.PartFlag(false);
    };
    AddPoly(drawing, kLine, {{X, Y}, {X + Length, Y}});
    drawing.LineWidth(1);
    part();
    // AddObject takes two corners, AddPoints the third. With X 1000, head 150 and halfHeight 100
    // the left tip is at (1000, Y) and its base runs from (1150, Y - 100) to (1150, Y + 100).
    drawing.AddObject(kPolygon, L(X), L(Y), L(X + head), L(Y - halfHeight));
    part();
    drawing.AddPoints(2, 1, std::array{L(X + head), L(Y + halfHeight)}, 0);
    drawing.FillColor(kBlack);
    drawing.AddObject(kPolygon, L(X + Length), L(Y), L(X + Length - head), L(Y - halfHeight));
    part();
    drawing.AddPoints(2, 1, std::array{L(X + Length - head), L(Y + halfHeight)}, 0);
    drawing.FillColor(kBlack);

    const Coord textY = TextAbove ? Y - 50 : Y + 50;
    const Coord textX = rt::CLng(X + Length / 2.0);
    drawing.AddObject(kText, L(textX), L(textY), L(textX), L(textY));
    drawing.TextAlignH(1);
    drawing.TextAlignV(0);
    drawing.TextColor(kGreen);
    drawing.Text(LabelText);
    drawing.FontSize(fontSize);
    part();
    // The text's height is known only once text and font size are set, so it is placed roughly
    // first and shifted here. Above the line its bottom edge lands on Y - 50: with Y 1000 and a
    // bottom measured at 1080 it moves by 950 - 1080 = -130. Below the line its top edge lands on
    // Y + 50.
    if (TextAbove)
        drawing.MoveObject(0, L(textY - drawing.ObjectBottom()), kMoveFlags);
    else
        drawing.MoveObject(0, L(textY - drawing.ObjectTop()), kMoveFlags);
}

void VerticalLine(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Y, double Length) {
    drawing.AddObject(kLine, X, Y, X, rt::CLng(Y + Length));
    drawing.LineWidth(1);
    drawing.ObjectAction(2);
}

// Centres the current text on x and puts its bottom edge on y.
void CentreTextAbove(mdraw::Drawing& drawing, Coord x, Coord y) {
    // Works on measured bounds, so text and font size must be final by now. Bounds from 900 to
    // 1100 give centre 1000, and a target x of 1200 moves the text by 200.
    const Coord centre = rt::CLng((Coord{drawing.ObjectLeft()} + drawing.ObjectRight()) / 2.0);
    drawing.MoveObject(L(x - centre), L(y - drawing.ObjectBottom()), kMoveFlags);
}

// A red label whose top edge lies at (x, top).
void RedLabelBelow(mdraw::Drawing& drawing, Coord x, Coord top, const QString& text) {
    drawing.AddObject(kText, L(x), L(top), L(x), L(top));
    drawing.TextAlignH(1);
    drawing.TextAlignV(0);
    drawing.TextColor(kRed);
    drawing.Text(text);
    drawing.FontSize(DrawingTextSize(drawing));
    drawing.MoveObject(0, L(top - drawing.ObjectTop()), kMoveFlags);
}

}  // namespace

void DrawDimension(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Y, std::int32_t Length, const QString& LabelText,
                   bool TextAbove) {
    // Opens no group of its own, so the parts join the group the caller has open. Below a Length
    // of 300 the two 150 long heads overlap.
    DimensionParts(drawing, X, Y, Length, LabelText, TextAbove, 150, 100, false, DrawingTextSize(drawing));
}

std::int32_t DrawDimensionGroup(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Y, std::int32_t Length,
                                const QString& LabelText, bool TextAbove, double fontSize) {
    drawing.NewGroup(0);
    OpenCurrentGroup(drawing);
    DimensionParts(drawing, X, Y, Length, LabelText, TextAbove, 200, 75, true, fontSize);
    // Navigate(4) leads from the last part back to the group, whose number can then be read; the
    // group must be current for GroupOpen(false) to close it.
    drawing.Navigate(4);
    const std::int32_t group = drawing.CurrentObject();
    drawing.GroupOpen(false);
    return group;
}

void DrawExtensionLine(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Y, double Length) {
    VerticalLine(drawing, X, Y, Length);
}

void DrawLoadPointMarker(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Y, double Length) {
    VerticalLine(drawing, X, Y, Length);
    drawing.AddObject(kText, X, Y, X, Y);
    drawing.TextAlignV(0);
    drawing.TextAlignH(1);
    drawing.Text(QStringLiteral("LP"));
    CentreTextAbove(drawing, X, Y);
}

std::int32_t DrawMarkerGroup(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Y, std::int32_t Length, bool WithArrow,
                             const QString& LabelText, double fontSize) {
    const Coord x = X;
    const Coord y = Y;
    drawing.NewGroup(0);
    OpenCurrentGroup(drawing);
    // The line starts 150 above Y, the arrowhead runs from 50 above Y to its tip 150 below, and
    // the label's bottom edge lies 175 above, 25 clear of the line.
    AddPoly(drawing, kLine, {{x, y - 150}, {x, y + Length}});
    drawing.LineWidth(1);
    drawing.LineStyle(3);
    drawing.PartFlag(false);
    if (WithArrow) {
        drawing.AddObject(kPolygon, L(x - 75), L(y - 50), L(x + 75), L(y - 50));
        drawing.PartFlag(false);
        // X rather than x, since std::array deduces its type only from elements of one type and L
        // returns 32 bits.
        drawing.AddPoints(2, 1, std::array{X, L(y + 150)}, 0);
        drawing.FillColor(kBlack);
    }
    drawing.AddObject(kText, X, L(y - 175), X, L(y - 175));
    drawing.TextAlignV(0);
    drawing.TextAlignH(1);
    drawing.FontSize(fontSize);
    drawing.Text(LabelText);
    drawing.PartFlag(false);
    CentreTextAbove(drawing, x, y - 175);
    drawing.Navigate(4);
    const std::int32_t group = drawing.CurrentObject();
    drawing.GroupOpen(false);
    return group;
}

void DrawPointLoadArrow(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Y, std::int32_t Length,
                        const QString& LabelText) {
    const Coord x = X;
    const Coord tip = Coord{Y} + Length;
    // The head takes the last 200 of Length: Y 1000 and Length 500 put the neck at 1300 and the
    // tip at 1500. A Length below 200 would lift the neck above Y.
    const Coord neck = tip - 200;
    AddPoly(drawing, kPolygon,
            {{x - 45, Y}, {x - 45, neck}, {x - 90, neck}, {x, tip}, {x + 90, neck}, {x + 45, neck}, {x + 45, Y}});
    drawing.FillColor(kWhite);
    RedLabelBelow(drawing, x, tip, LabelText);
}

void DrawAxleLoadLabel(mdraw::Drawing& drawing, std::int32_t X, std::int32_t Width, std::int32_t Y,
                       std::int32_t StemLength, const QString& LabelText) {
    const Coord x = X;
    const Coord y = Y;
    const Coord right = x + Width;
    const Coord middle = rt::CLng(x + Width / 2.0);
    // One stroke draws the whole bracket: up and down again at the right end, back along the base
    // to the middle, then down the stem.
    AddPoly(drawing, kPolyline,
            {{x, y - 90}, {x, y}, {right, y}, {right, y - 90}, {right, y}, {middle, y}, {middle, y + StemLength}});
    drawing.FillColor(kWhite);
    RedLabelBelow(drawing, middle, y + StemLength, LabelText);
}

}  // namespace mdDrawing
