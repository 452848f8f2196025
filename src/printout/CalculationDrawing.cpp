#include "printout/VehiclePrintout.h"

#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"
#include "model/Combination.h"
#include "model/DrawbarTrailer.h"
#include "model/EquationsForTrekkerEnStandaardOpleggerModule.h"
#include "model/Lorry.h"
#include "model/VehicleLoads.h"
#include "model/WholeVehicleType.h"
#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Drawing.h"
#include "platform/printer/Printer.h"
#include "platform/strings/ResStrings.h"
#include "printout/PrintFormat.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "runtime/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The English "Data to be supplied by carrier" sets the formula line height
// in every language.
constexpr int kLineHeightTextId = 11050;

// Printer pixels of 1/600 inch.
constexpr double kPrinterPixelsPerPoint = 600.0 / 72.0;
// The annotations' symbols and distances print no smaller than the data
// text beside them: 9 points.
constexpr double kAnnotationTextPixels = 9.0 * kPrinterPixelsPerPoint;

// The status bar's total length ("###,##0 mm") as a whole number.
std::int32_t DisplayedTotalLength(const QString& panelText) {
    QString number = panelText.left(std::max<qsizetype>(0, panelText.size() - 2));
    number.remove(QString::fromStdString(rt::GroupSeparator()));
    const auto value = rt::ParseNumber(number.toStdString());
    if (!value)
        rt::raise(rt::kTypeMismatch);
    return rt::CLng(*value);
}

// Where the annotations would print smaller than the smallest type, the
// formula sheet's type gives way for them in steps of this size.
constexpr double kSheetSizeStep = 0.25;

// The heights of the annotation tables suit texts of this size.
constexpr double kTableTextSize = 12;
// The lowest lever arms stand this high above the road, clear of the
// vehicle; the levels above them spread as the texts grow.
constexpr double kAnnotationBase = 4000;
// How far above the road a chain's distance may rise off the texts it would
// touch: to the wheels' hubs.
constexpr double kChainClimb = 500;
// Readable annotations may shrink the drawing to this part of the size it
// would have without them.
constexpr double kSmallestDrawing = 0.75;

// The box of a text of the drawing and the top-level group it belongs to.
struct TextBox {
    mdraw::Box box;
    std::int32_t group = 0;
    std::int32_t number = 0;
};

void collectTexts(const mdraw::DrawObject& object, std::int32_t group, std::vector<TextBox>& out) {
    if (object.type == mdraw::kText && !object.text.text.isEmpty()) {
        const mdraw::Box& b = mdraw::Bounds(object);
        if (!b.empty)
            out.push_back({b, group, object.number});
    }
    for (const auto& child : object.children)
        collectTexts(*child, group, out);
}

std::vector<TextBox> drawingTexts(const mdraw::Drawing& d) {
    std::vector<TextBox> texts;
    for (const auto& object : d.Root().children)
        collectTexts(*object, object->number, texts);
    return texts;
}

bool touches(const mdraw::Box& a, const mdraw::Box& b, double gap) {
    return a.left < b.right + gap && b.left < a.right + gap && a.top < b.bottom + gap && b.top < a.bottom + gap;
}

}  // namespace

void VehiclePrintout::VehicleObjectsToFront() {
    mdraw::Drawing& d = *src_.MDWelka;
    std::vector<std::int32_t> objects;
    if (src_.CurrentLorry) {
        objects = {src_.CurrentLorry->ObjectNr};
    } else if (src_.CurrentDrawbarTrailer) {
        const DrawbarTrailer& t = *src_.CurrentDrawbarTrailer;
        objects = {t.ObjectNr};
        if (t.HKAZMax != t.HKAZMin)
            objects.insert(objects.end(), {t.ExtendObject, t.ObjectEnd});
    } else if (src_.CurrentCombination) {
        const Trailer& t = src_.CurrentCombination->RearTrailer;
        objects = {src_.CurrentCombination->FrontTruck.ObjectNr, t.ObjectNr};
        if (t.HKAZMax != t.HKAZMin)
            objects.insert(objects.end(), {t.ExtendObject, t.ObjectEnd});
    }
    for (std::int32_t number : objects) {
        d.CurrentObject(number);
        d.ObjectAction(mdraw::kActionToFront);
    }
}

void VehiclePrintout::PrintDrawingAndFormulas(bool WithFormulas, std::int16_t SheetLeft, std::int16_t SheetRight,
                                              std::int16_t DrawingAreaTop, std::int16_t DrawingAreaBottom,
                                              std::int16_t DataColumnWidth, std::int16_t LanguageOffset) {
    (void)LanguageOffset;  // the texts follow languageOffset_, the same value
    if (!src_.MDWelka)
        return;
    annotationObjects_.fill(0);
    annotationCount_ = 1;
    // The formula sheet stays left of the data column, as far as the check
    // table reaches.
    formulaSize_ = WithFormulas ? FormulaSheetSize(SheetLeft, DrawingAreaBottom,
                                                   rt::Sub16(SheetRight, rt::Add16(DataColumnWidth, 100)))
                                : 8;
    try {
        PrintDrawing(WithFormulas, SheetLeft, SheetRight, DrawingAreaTop, DrawingAreaBottom, DataColumnWidth);
    } catch (...) {
        // The view must not keep the annotations or the print order of a
        // failed print; the first error is the one reported.
        try {
            RestoreDrawing();
        } catch (...) {
        }
        throw;
    }
    RestoreDrawing();

    if (WithFormulas) {
        p_.FontSize(formulaSize_);
        FormulaSheet(SheetLeft, DrawingAreaBottom);
        CheckTable(SheetLeft, SheetRight, DataColumnWidth);
    }
}

void VehiclePrintout::DeleteAnnotations() {
    mdraw::Drawing& d = *src_.MDWelka;
    for (std::int16_t i = 1; i < annotationCount_; ++i) {
        d.CurrentObject(annotationObjects_[static_cast<std::size_t>(i)]);
        d.DeleteObject(mdraw::kCurrentObjectArg);
    }
    annotationObjects_.fill(0);
    annotationCount_ = 1;
}

void VehiclePrintout::RestoreDrawing() {
    mdraw::Drawing& d = *src_.MDWelka;
    DeleteAnnotations();
    // Bringing every object to the front in its old order restores the
    // order exactly; sending the vehicle to the back would leave the road
    // over its tyres.
    for (std::int32_t number : drawingOrder_) {
        if (!d.Find(number))
            continue;
        d.CurrentObject(number);
        d.ObjectAction(mdraw::kActionToFront);
    }
    drawingOrder_.clear();
    d.PrintSourceLeft(0);
    d.PrintSourceTop(0);
    d.PrintSourceWidth(0);
    d.PrintSourceHeight(0);
    d.PrintOption(false);
}

void VehiclePrintout::PrintDrawing(bool WithFormulas, std::int16_t SheetLeft, std::int16_t SheetRight,
                                   std::int16_t DrawingAreaTop, std::int16_t DrawingAreaBottom,
                                   std::int16_t DataColumnWidth) {
    mdraw::Drawing& d = *src_.MDWelka;
    drawingOrder_.clear();
    for (const auto& object : d.Root().children)
        drawingOrder_.push_back(object->number);
    VehicleObjectsToFront();

    const std::int16_t W = rt::Sub16(rt::Sub16(SheetRight, SheetLeft), rt::Add16(DataColumnWidth, 100));
    const double widthRatio = rt::Divide(W, d.DrawingWidth());
    std::int32_t H = 0;
    double above = 0;
    // The formula band and the box above it. Where the box leaves the
    // annotations too small to read, the sheet's type is made smaller, down
    // to the smallest type, and the box grows by what its lines give up.
    for (;;) {
        const std::int16_t savedSize = rt::CInt(p_.FontSize());
        p_.FontSize(formulaSize_);
        formulaLineHeight_ = rt::CInt(p_.TextHeight(LoadResString(kLineHeightTextId)));
        p_.FontSize(savedSize);
        formulaSpace_ = WithFormulas ? FormulaSpace() : 0;
        H = rt::Sub32(rt::Sub32(DrawingAreaBottom, formulaSpace_), DrawingAreaTop);
        if (!WithFormulas)
            break;
        // A box lower than a line of the smallest type has no room for them:
        // on such a paper the drawing goes without.
        if (H >= kSmallestType * kPrinterPixelsPerPoint) {
            above = FitAnnotations(widthRatio, H);
            if (annotationPixels_ >= kSmallestType * kPrinterPixelsPerPoint)
                break;
        }
        if (formulaSize_ <= kSmallestType)
            break;
        formulaSize_ = std::max(kSmallestType, formulaSize_ - kSheetSizeStep);
    }
    // The printed extent: the drawing's, and with the formulas as much
    // above it as the annotations need.
    double extentHeight = d.DrawingHeight();
    if (WithFormulas) {
        extentHeight += above;
        if (above > 0) {
            d.PrintSourceLeft(0);
            d.PrintSourceTop(-above);
            d.PrintSourceWidth(d.DrawingWidth());
            d.PrintSourceHeight(extentHeight);
        }
        d.CurrentObject(mdraw::kDrawingObject);
        d.PrintOption(true);
    }
    const double heightRatio = rt::Divide(H, extentHeight);

    d.CurrentObject(mdraw::kDrawingObject);
    d.PrintMode(50);
    const std::int16_t left = rt::Add16(SheetLeft, 50);
    d.PrintLeft(left);
    d.PrintTop(DrawingAreaTop);
    if (heightRatio < widthRatio) {
        d.PrintHeight(H);
        d.PrintWidth(0);
        const double s = heightRatio;
        const std::int16_t area = rt::Sub16(rt::Sub16(SheetRight, SheetLeft), DataColumnWidth);
        d.PrintLeft(left + (area - s * d.DrawingWidth()) / 2.0);
    } else {
        d.PrintWidth(W);
        d.PrintHeight(0);
        const double s = widthRatio;
        d.PrintTop(DrawingAreaTop + (H - s * extentHeight) / 2.0);
    }
    d.PrintToDC(p_.hDC());
    d.CurrentObject(mdraw::kSelectionObject);
}

double VehiclePrintout::FitAnnotations(double widthRatio, std::int32_t H) {
    const double drawingHeight = src_.MDWelka->DrawingHeight();
    // The top of the annotations at scale s (pixels per unit), with their
    // texts printed no smaller than `pixels` and never smaller than the size
    // the heights of the table suit.
    const auto annotate = [&](double s, double pixels) {
        const double textSize = std::max(kTableTextSize, pixels / (mdraw::kUnitsPerPoint * s));
        annotationPixels_ = textSize * mdraw::kUnitsPerPoint * s;
        DeleteAnnotations();
        return Annotate(textSize, textSize / kTableTextSize);
    };
    // The room above the drawing, clear of the line of text at the top of
    // the box.
    const auto room = [&](double s, double top) { return std::max(0.0, 1.5 * formulaLineHeight_ / s - top); };
    // The drawing with its annotations fits the box, and the chain's
    // distances stay below the wheels' hubs.
    const auto fits = [&](double s, double pixels) {
        const double top = annotate(s, pixels);
        return !chainsClimb_ && (drawingHeight + room(s, top)) * s <= H;
    };
    // The largest value from `low`, which fits, to `high` that fits, by
    // halving.
    const auto largest = [](double low, double high, const auto& fitsAt) {
        while (high - low > low * 1e-3) {
            const double middle = (low + high) / 2;
            (fitsAt(middle) ? low : high) = middle;
        }
        return low;
    };

    // The texts as large as the data text, at the largest scale at which
    // they fit: a lower scale enlarges them in drawing units, and with them
    // the room they take, but less than it enlarges the room on offer. The
    // drawing shrinks for them down to a part of its own size only; below
    // that the texts are made smaller, down to the table's size.
    double s = widthRatio;
    double pixels = kAnnotationTextPixels;
    if (!fits(s, pixels)) {
        const double smallest = std::min(widthRatio, H / drawingHeight) * kSmallestDrawing;
        if (fits(smallest, pixels)) {
            s = largest(smallest, s, [&](double v) { return fits(v, pixels); });
        } else {
            s = smallest;
            const double tablePixels = kTableTextSize * mdraw::kUnitsPerPoint * s;
            if (!fits(s, tablePixels)) {
                // Too low a box for that: the table's sizes throughout,
                // which shrink with the drawing, so that their top is fixed.
                const double top = annotate(s, 0);
                s = std::min({widthRatio, H / drawingHeight, (H - 1.5 * formulaLineHeight_) / (drawingHeight - top)});
                s = std::max(s, smallest / 4);
                return room(s, annotate(s, 0));
            }
            pixels = largest(tablePixels, pixels, [&](double v) { return fits(s, v); });
        }
    }
    return room(s, annotate(s, pixels));
}

void VehiclePrintout::AddAnnotation(std::int32_t number) {
    if (annotationCount_ >= static_cast<std::int16_t>(annotationObjects_.size()))
        rt::raise(rt::kSubscriptOutOfRange);
    annotationObjects_[static_cast<std::size_t>(annotationCount_)] = number;
    annotationCount_ = rt::Add16(annotationCount_, 1);
}

std::int32_t VehiclePrintout::FormulaSpace() const {
    const Trailer& trailer = src_.CurrentCombination->RearTrailer;
    const bool carries = FormulaMath::HasDolly(trailer) && FormulaMath::DollyCarries(trailer);
    const bool landscape = p_.Orientation() == vb::PrinterObject::kLandscape;
    const std::int16_t lines = carries ? (landscape ? 30 : 42) : (landscape ? 24 : 32);
    return rt::Mul16(lines, formulaLineHeight_);
}

double VehiclePrintout::Annotate(double textSize, double heightScale) {
    namespace Standard = EquationsForTrekkerEnStandaardOpleggerModule;
    mdraw::Drawing& d = *src_.MDWelka;
    const Truck& truck = src_.CurrentCombination->FrontTruck;
    const Trailer& trailer = src_.CurrentCombination->RearTrailer;
    const VehicleLoad& load = src_.PlacedLoads->Item(1);
    const std::int32_t front = Layout::DrawingFrontX;
    const std::int32_t road = Layout::RoadLevelY;

    const bool dolly = FormulaMath::HasDolly(trailer);
    const bool carries = dolly && FormulaMath::DollyCarries(trailer);
    std::int32_t dollyCentre = 0;
    std::int32_t supportOffset = 0;
    if (carries) {
        dollyCentre = FormulaMath::DollyCentre(trailer);
        supportOffset = FormulaMath::FrontSupportOffset(trailer, dollyCentre);
    }

    std::int32_t frontGroupX = rt::Add32(front, truck.VO);
    if (truck.FrontAxes.Count() == 2)
        frontGroupX = rt::Add32(front, rt::CLng(truck.VO + truck.FrontAxes.Item(2).Distance / 2.0));
    const std::int32_t rearAxleX = rt::Add32(frontGroupX, rt::CInt(Standard::TractorTheoreticalWheelbase(truck)));
    const std::int32_t kingpinX = rt::Add32(front, truck.VZHK);
    const std::int32_t rearGroupX = rt::Add32(kingpinX, Standard::SemiTrailerWheelbase(trailer, false));
    const std::int32_t loadCentreX = rt::Add32(load.Xpos, load.LoadMiddle);
    const std::int32_t rearEndX = rt::Add32(rt::Add32(kingpinX, trailer.HKAZMin), trailer.Extended);
    const std::int32_t dollyShift = WholeVehicleType(trailer.VehicleType) == 26 ? trailer.Extended : 0;

    // Above the lowest lever arms the table's heights grow with the texts;
    // a marker keeps the lower end of its line where the table puts it.
    const auto above = [&](std::int32_t y) {
        const double height = road - y;
        return rt::CLng(road - (height <= kAnnotationBase ? height
                                                          : kAnnotationBase + (height - kAnnotationBase) * heightScale));
    };
    std::vector<AnnotationLabel> labels;
    std::vector<std::int32_t> extensions;
    std::vector<std::int32_t> chains;
    const auto marker = [&](std::int32_t x, std::int32_t y, std::int32_t length, bool arrow, const char* text) {
        const bool extensionLine = !arrow && text[0] == '\0';
        const std::int32_t top = extensionLine ? y : above(y);
        const std::int32_t number = mdDrawing::DrawMarkerGroup(d, x, top, rt::Sub32(rt::Add32(y, length), top), arrow,
                                                               QString::fromLatin1(text), textSize);
        AddAnnotation(number);
        if (extensionLine)
            extensions.push_back(number);
        else
            labels.push_back({number});
    };
    const auto dimension = [&](std::int32_t x, std::int32_t to, std::int32_t y, const QString& text) {
        const std::int32_t number = mdDrawing::DrawDimensionGroup(d, x, above(y), rt::Sub32(to, x), text, true, textSize);
        AddAnnotation(number);
        labels.push_back({number, static_cast<double>(std::min(x, to)), static_cast<double>(std::max(x, to))});
    };
    const auto extension = [&](std::int32_t x) { marker(x, rt::Sub32(road, 500), 2500, false, ""); };
    const auto chain = [&](std::int32_t x, std::int32_t to) {
        const std::int32_t number = mdDrawing::DrawDimensionGroup(d, x, rt::Add32(road, 2000), rt::Sub32(to, x),
                                                                  PrintFormat::F(rt::Sub32(to, x)), true, textSize);
        AddAnnotation(number);
        chains.push_back(number);
    };

    // The tractor's front axle group.
    if (!dolly)
        marker(frontGroupX, rt::Sub32(road, 4500), 4000, true, "P11");
    else
        marker(frontGroupX, rt::Sub32(road, 5000), 4500, true, carries ? "P111" : "P11");

    // The axle chain below the road.
    extension(front);
    std::int32_t previous = rt::Add32(front, truck.VO);
    chain(front, previous);
    extension(previous);
    const auto tractorAxles = [&](const Axes& axes, std::int32_t first) {
        for (std::int32_t i = first; i <= axes.Count(); ++i) {
            const std::int32_t x = rt::Add32(previous, axes.Item(i).Distance);
            extension(x);
            chain(previous, x);
            previous = x;
        }
    };
    tractorAxles(truck.FrontAxes, 2);
    tractorAxles(truck.RearAxes, 1);
    const auto rearAxleAt = [&](std::int32_t j) {
        return rt::Add32(rt::Add32(kingpinX, trailer.Extended), trailer.RearAxes.Item(j).Distance);
    };
    if (!dolly) {
        chain(previous, rearAxleAt(1));
        for (std::int32_t j = 1; j <= trailer.RearAxes.Count(); ++j) {
            extension(rearAxleAt(j));
            if (j >= 2)
                chain(rearAxleAt(j - 1), rearAxleAt(j));
        }
    } else {
        const auto dollyAxleAt = [&](std::int32_t i) {
            return rt::Add32(rt::Add32(kingpinX, trailer.FrontAxes.Item(i).Distance), dollyShift);
        };
        chain(previous, dollyAxleAt(1));
        for (std::int32_t i = 1; i <= trailer.FrontAxes.Count(); ++i) {
            extension(dollyAxleAt(i));
            if (i >= 2)
                chain(dollyAxleAt(i - 1), dollyAxleAt(i));
        }
        previous = dollyAxleAt(trailer.FrontAxes.Count());
        for (std::int32_t j = 1; j <= trailer.RearAxes.Count(); ++j) {
            extension(rearAxleAt(j));
            chain(previous, rearAxleAt(j));
            previous = rearAxleAt(j);
        }
    }

    // Forces and lever arms.
    const auto loadMarker = [&](std::int32_t y) {
        const std::int32_t top = above(y);
        const std::int32_t length = rt::CLng((trailer.LoadLevel - load.LoadHeight / 3.0) - top);
        const std::int32_t number =
            mdDrawing::DrawMarkerGroup(d, loadCentreX, top, length, false, QStringLiteral("P"), textSize);
        AddAnnotation(number);
        labels.push_back({number});
    };
    if (!dolly) {
        marker(rearAxleX, rt::Sub32(road, 4500), 4000, true, "P12");
        marker(kingpinX, rt::Sub32(road, 6000), 5000, true, "P1");
        dimension(frontGroupX, kingpinX, rt::Sub32(road, 4000), QStringLiteral("D11"));
        marker(rearGroupX, rt::Sub32(road, 6000), 5500, true, "P2");
        dimension(kingpinX, loadCentreX, rt::Sub32(road, 5500), QStringLiteral("D1"));
        dimension(loadCentreX, rearGroupX, rt::Sub32(road, 5500), QStringLiteral("D2"));
        loadMarker(rt::Sub32(road, 6000));
        dimension(kingpinX, rearAxleX, rt::Sub32(road, 4000), QStringLiteral("D12"));
    } else {
        const std::int32_t supportX = rt::Add32(kingpinX, supportOffset);
        marker(rearAxleX, rt::Sub32(road, 5000), 4500, true, carries ? "P112" : "P12");
        marker(kingpinX, rt::Sub32(road, 6000), 5000, true, carries ? "P11" : "P1");
        if (carries)
            marker(rt::Add32(kingpinX, dollyCentre), rt::Sub32(road, 6000), 5500, true, "P12");
        dimension(frontGroupX, kingpinX, rt::Sub32(road, 4500), carries ? QStringLiteral("D111") : QStringLiteral("D11"));
        if (carries)
            marker(supportX, rt::Sub32(road, 7000), 6500, true, "P1");
        marker(rearGroupX, rt::Sub32(road, 7000), 6500, true, "P2");
        dimension(supportX, loadCentreX, rt::Sub32(road, 6500), QStringLiteral("D1"));
        dimension(loadCentreX, rearGroupX, rt::Sub32(road, 6500), QStringLiteral("D2"));
        loadMarker(rt::Sub32(road, 7000));
        dimension(kingpinX, rearAxleX, rt::Sub32(road, 4500), carries ? QStringLiteral("D112") : QStringLiteral("D12"));
        if (carries) {
            dimension(kingpinX, supportX, rt::Sub32(road, 5500), QStringLiteral("D11"));
            dimension(supportX, rt::Add32(kingpinX, dollyCentre), rt::Sub32(road, 5500), QStringLiteral("D12"));
        }
    }

    // Rear overhang of the semi-trailer, then of the load.
    extension(rearEndX);
    chain(rearAxleAt(trailer.RearAxes.Count()), rearEndX);
    // The load's own rear end decides, and the displayed total must pass
    // the trailer's end: that total is rounded to 10 mm, so it may pass the
    // end where the load does not, or fall short of it where the load does.
    const std::int32_t total = DisplayedTotalLength(src_.TotalLengthText);
    const std::int32_t loadEndX = rt::Add32(load.Xpos, load.LoadWidth);
    const std::int32_t endX = rt::Add32(front, total);
    if (loadEndX > rearEndX && endX > rearEndX) {
        marker(endX, rt::Sub32(road, 1000), 3000, false, "");
        chain(rearEndX, endX);
    }

    SeparateAnnotationTexts(labels, chains, extensions, textSize * mdraw::kUnitsPerPoint / 5);
    double top = road;
    for (std::int16_t i = 1; i < annotationCount_; ++i)
        if (const mdraw::DrawObject* group = d.Find(annotationObjects_[static_cast<std::size_t>(i)]))
            top = std::min(top, mdraw::Bounds(*group).top);
    return top;
}

void VehiclePrintout::SeparateAnnotationTexts(const std::vector<AnnotationLabel>& labels,
                                              const std::vector<std::int32_t>& chains,
                                              const std::vector<std::int32_t>& extensions, double gap) {
    mdraw::Drawing& d = *src_.MDWelka;
    chainsClimb_ = false;
    std::vector<TextBox> texts = drawingTexts(d);
    const auto isChain = [&](std::int32_t group) { return std::find(chains.begin(), chains.end(), group) != chains.end(); };

    // A label of a force or a lever arm goes sideways off whatever it
    // touches, the least way, and its line stays: each is placed after the
    // drawing's own texts and the labels before it. A lever arm's label too
    // wide for the room between its ends stands beside the nearer end.
    const auto isLabel = [&](std::int32_t group) {
        return std::any_of(labels.begin(), labels.end(), [&](const AnnotationLabel& l) { return l.group == group; });
    };
    std::vector<TextBox> fixed;
    for (const TextBox& t : texts)
        if (!isLabel(t.group) && !isChain(t.group))
            fixed.push_back(t);
    const auto shifted = [](mdraw::Box box, double dx) {
        box.left += dx;
        box.right += dx;
        return box;
    };
    const auto shiftClear = [&](mdraw::Box box, double direction) {
        double shift = 0;
        for (int step = 0; step < 20; ++step) {
            double move = 0;
            for (const TextBox& other : fixed)
                if (touches(box, other.box, gap))
                    move = direction < 0 ? std::min(move, other.box.left - gap - box.right)
                                         : std::max(move, other.box.right + gap - box.left);
            if (move == 0)
                return shift;
            box = shifted(box, move);
            shift += move;
        }
        return std::numeric_limits<double>::infinity();
    };
    for (const AnnotationLabel& label : labels) {
        auto it = std::find_if(texts.begin(), texts.end(), [&](const TextBox& t) { return t.group == label.group; });
        if (it == texts.end())
            continue;
        double left = 0;
        double right = 0;
        if (it->box.right - it->box.left + 2 * gap > label.right - label.left && label.right > label.left) {
            left = label.left - gap - it->box.right;
            right = label.right + gap - it->box.left;
        }
        left += shiftClear(shifted(it->box, left), -1);
        right += shiftClear(shifted(it->box, right), 1);
        const double shift = std::abs(left) <= std::abs(right) ? left : right;
        if (shift != 0 && std::isfinite(shift)) {
            d.CurrentObject(it->number);
            d.MoveObject(rt::CLng(shift < 0 ? std::floor(shift) : std::ceil(shift)), 0, mdraw::kMoveFlags);
            it->box = mdraw::Bounds(*d.Find(it->number));
        }
        fixed.push_back(*it);
    }

    // A chain text goes up, step by step, above whatever it touches: the
    // axle loads under the road, and the chain texts placed before it.
    std::vector<TextBox> placed;
    for (const TextBox& t : texts)
        if (!isChain(t.group))
            placed.push_back(t);
    for (std::int32_t group : chains) {
        auto it = std::find_if(texts.begin(), texts.end(), [&](const TextBox& t) { return t.group == group; });
        if (it == texts.end())
            continue;
        mdraw::Box box = it->box;
        for (int step = 0; step < 20; ++step) {
            double bottom = box.bottom;
            for (const TextBox& other : placed)
                if (touches(box, other.box, gap))
                    bottom = std::min(bottom, other.box.top - gap);
            if (bottom >= box.bottom)
                break;
            const double dy = bottom - box.bottom;
            box.top += dy;
            box.bottom += dy;
        }
        if (box.top != it->box.top) {
            d.CurrentObject(it->number);
            d.MoveObject(0, rt::CLng(box.top - it->box.top), mdraw::kMoveFlags);
            box = mdraw::Bounds(*d.Find(it->number));
        }
        it->box = box;
        placed.push_back(*it);
        chainsClimb_ = chainsClimb_ || box.top < Layout::RoadLevelY - kChainClimb;
    }

    // An extension line rises from the chain only up to the first text in
    // its way.
    for (std::int32_t group : extensions) {
        const mdraw::DrawObject* object = d.Find(group);
        if (!object)
            continue;
        const mdraw::Box line = mdraw::Bounds(*object);
        const double x = (line.left + line.right) / 2;
        double top = line.top;
        for (const TextBox& t : texts)
            if (t.group != group && t.box.left - gap / 2 < x && x < t.box.right + gap / 2 && t.box.top < line.bottom &&
                t.box.bottom + gap > top)
                top = std::max(top, t.box.bottom + gap);
        top = std::min(top, line.bottom - gap);
        if (top > line.top) {
            d.CurrentObject(group);
            d.SetObjectBounds(rt::CLng(line.left), rt::CLng(top), rt::CLng(line.right), rt::CLng(line.bottom),
                              mdraw::kMoveFlags);
        }
    }
}
