/*
 * Holds what the drawing routines share: checked narrowing of coordinates, building of polygons
 * and lines, text sizes, error display and the closing of groups. Positions are computed in the
 * wider Coord and pass through L on their way to the control. OpenCurrentGroup notes each group it
 * opens in the active DrawerScope, so that Unwind can later close those still open.
 */
#include "drawing/DrawingSupport.h"

#include "model/Axes.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/mdraw/Drawing.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "runtime/Text.h"

#include <algorithm>
#include <limits>

namespace mdDrawing::detail {

// Raises the overflow error instead of wrapping, so a position beyond 32 bits stops the drawing
// rather than landing somewhere else.
std::int32_t L(Coord value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        rt::raise(rt::kOverflow);
    return static_cast<std::int32_t>(value);
}

// An object is created from its first two points, hence the minimum; the others follow as flat x,
// y pairs. Five points give AddPoints a count of 3 and six numbers.
void AddPoly(mdraw::Drawing& drawing, int type, const std::vector<Pt>& points) {
    if (points.size() < 2)
        rt::raise(rt::kInvalidCall);
    drawing.AddObject(type, L(points[0].x), L(points[0].y), L(points[1].x), L(points[1].y));
    if (points.size() > 2) {
        std::vector<std::int32_t> rest;
        rest.reserve((points.size() - 2) * 2);
        for (std::size_t i = 2; i < points.size(); ++i) {
            rest.push_back(L(points[i].x));
            rest.push_back(L(points[i].y));
        }
        drawing.AddPoints(2, static_cast<std::int32_t>(points.size() - 2), rest, 0);
    }
}

void AddPoly(mdraw::Drawing& drawing, int type, std::initializer_list<Pt> points) {
    AddPoly(drawing, type, std::vector<Pt>(points));
}

void FilledShape(mdraw::Drawing& drawing, const std::vector<Pt>& points, std::uint32_t fill, bool sendBack) {
    AddPoly(drawing, kPolygon, points);
    drawing.LineWidth(0);
    drawing.FillColor(fill);
    if (sendBack)
        drawing.ObjectAction(2);
}

void OpenLine(mdraw::Drawing& drawing, const std::vector<Pt>& points, bool sendBack) {
    AddPoly(drawing, kPolyline, points);
    drawing.LineWidth(0);
    if (sendBack)
        drawing.ObjectAction(2);
}

QString Fmt(double value) {
    return QString::fromStdString(rt::FormatThousands(value));
}

// One thousandth of the drawing's width, up to the cap: a width of 12000 gives 12.
double DrawingTextSize(mdraw::Drawing& drawing) {
    // A drawing many kilometres long still gets a text the control can take.
    return std::min(drawing.DrawingWidth() * 24.0 / 24000.0, mdraw::kMaxFontSize);
}

std::int32_t PictureRoadY(mdraw::Drawing& drawing) {
    return rt::CLng(drawing.DrawingHeight() / 3.0 * 2.0);
}

void SetTextOf(mdraw::Drawing& drawing, std::int32_t textNr, const QString& text, std::int32_t restore) {
    drawing.CurrentObject(textNr);
    drawing.Text(text);
    drawing.CurrentObject(restore);
}

namespace {
// The innermost living scope; the outer ones hang behind it through outer_, so scopes must end in
// the reverse order of their creation.
DrawerScope* activeScope = nullptr;
}

DrawerScope::DrawerScope(mdraw::Drawing& drawing)
    : drawing_(drawing), entryObject_(drawing.CurrentObject()), outer_(activeScope) {
    activeScope = this;
}

// Only takes the scope off the chain; closing groups is left to Unwind, which has to be called
// before this.
DrawerScope::~DrawerScope() {
    activeScope = outer_;
}

DrawerScope* DrawerScope::Active() {
    return activeScope;
}

void DrawerScope::Opened(std::int32_t group) {
    opened_.push_back(group);
}

void DrawerScope::Unwind() noexcept {
    // Innermost first, so each close returns insertion to the group around it.
    for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) {
        // One try per group, so that a deleted group does not keep the outer ones from being
        // closed. GroupOpen is asked first because Opened only ever adds, and a group may have
        // been closed since.
        try {
            drawing_.CurrentObject(*it);
            if (drawing_.GroupOpen())
                drawing_.GroupOpen(false);
        } catch (...) {
            // Deleted meanwhile: nothing left to close.
        }
    }
    opened_.clear();
    try {
        drawing_.CurrentObject(entryObject_);
    } catch (...) {
    }
}

void OpenCurrentGroup(mdraw::Drawing& drawing) {
    drawing.GroupOpen(true);
    // Noted only once the open has succeeded; without an active scope the group is opened but not
    // tracked.
    if (DrawerScope* scope = DrawerScope::Active())
        scope->Opened(drawing.CurrentObject());
}

void ReportDrawingError(const std::exception& error) {
    if (const auto* e = dynamic_cast<const rt::Error*>(&error))
        vb::ShowError(*e);
    else
        vb::ShowUnexpected(error);
}

// Returns the stored Distance of the first and the last axle that is not lifted, without summing:
// 0, 1300 and 2600 with the last axle lifted give 0 and 1300. With no carrying axle the span keeps
// its defaults, so callers have to look at found.
CarryingSpan FindCarryingSpan(const Axes& axes) {
    CarryingSpan span;
    for (std::int32_t i = 1; i <= axes.Count(); ++i) {
        if (!axes.Item(i).Lifted) {
            span.first = axes.Item(i).Distance;
            span.found = true;
            break;
        }
    }
    for (std::int32_t i = axes.Count(); i >= 1; --i) {
        if (!axes.Item(i).Lifted) {
            span.last = axes.Item(i).Distance;
            break;
        }
    }
    return span;
}

}  // namespace mdDrawing::detail
