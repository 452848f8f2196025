/*
 * Turns the columns of one vehicle row into a side view. Draw first checks the type and the axle
 * counts, then fills the model object of the type's group, sizes a square page from that object's
 * lengths and hands both to the group's drawing procedure. Reading comes before sizing in each
 * branch, so a row that cannot be read leaves the drawing untouched.
 */
#include "vehicles/VehiclePicture.h"

#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"
#include "model/DrawbarTrailer.h"
#include "model/Lorry.h"
#include "model/Trailer.h"
#include "model/Truck.h"
#include "platform/mdraw/Drawing.h"
#include "platform/mdraw/Renderer.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "shell/data/Schema.h"
#include "shell/data/VehicleRow.h"
#include "vehicles/VehicleEditorLayout.h"

#include <QPainter>

#include <algorithm>
#include <map>

namespace VehiclePicture {

namespace {

using VehicleEditorLayout::GroupOf;
using VehicleEditorLayout::TypeGroup;

// Adds the front margin at both ends. The sum is made in double, so a length beyond 32 bits
// reaches the conversion intact.
std::int32_t pageWithMargins(std::int64_t length) {
    return rt::CLng(static_cast<double>(length) + 2.0 * Layout::DrawingFrontX);
}

}  // namespace

void Draw(mdraw::Drawing& drawing, const ColumnValue& c) {
    // An empty column cannot be drawn.
    const VehicleRow row(c, true);
    const int type = rt::CInt(row.Long("vty-nummer"));
    const TypeGroup group = GroupOf(type);
    if (group == TypeGroup::NoGroup)
        rt::raise(rt::kInvalidCall);
    const bool semi = group == TypeGroup::StandardSemiTrailer || group == TypeGroup::DollySemiTrailer;
    if (!row.AxleCountsValid(semi))
        rt::raise(rt::kSubscriptOutOfRange);

    // The drawing is emptied before it gets its new size, and the height is read back from the
    // page width to keep the page square.
    const auto sizePage = [&drawing](std::int32_t width) {
        drawing.DrawingWidth(0);
        drawing.DrawingHeight(0);
        drawing.Clear();
        drawing.PageWidth(width);
        drawing.PageHeight(drawing.PageWidth());
        drawing.DrawingWidth(drawing.PageWidth());
        drawing.DrawingHeight(drawing.PageHeight());
    };

    switch (group) {
    case TypeGroup::Tractor: {
        Truck truck;
        row.Read(truck);
        std::int64_t w = 0;
        for (const Ax& ax : truck.FrontAxes)
            w += ax.Distance;
        for (const Ax& ax : truck.RearAxes)
            w += ax.Distance;
        // The page must hold the longer of two lengths: VO 1400 with distances of 4950 gives 6850
        // including the extra 500, which outweighs a VZHK of 3000.
        sizePage(pageWithMargins(std::max<std::int64_t>(truck.VO + w + 500, truck.VZHK)));
        mdDrawing::DrawTruck(drawing, truck, 0, false);
        break;
    }
    case TypeGroup::Lorry: {
        Lorry lorry;
        row.Read(lorry);
        sizePage(pageWithMargins(std::int64_t(lorry.VZBak) + lorry.Bak));
        mdDrawing::DrawLorry(drawing, lorry, 0, false);
        break;
    }
    case TypeGroup::DrawbarTrailer: {
        DrawbarTrailer trailer;
        row.Read(trailer);
        sizePage(pageWithMargins(trailer.HKAZMin));
        mdDrawing::DrawDrawbarTrailer(drawing, trailer, 0, false);
        break;
    }
    case TypeGroup::StandardSemiTrailer:
    case TypeGroup::DollySemiTrailer: {
        Trailer trailer;
        row.Read(trailer, 0);
        // The trailer is drawn at position VO, so the page is longer by the same amount.
        sizePage(pageWithMargins(std::int64_t(trailer.VO) + trailer.HKAZMin));
        mdDrawing::DrawTrailer(drawing, trailer, trailer.VO, false);
        break;
    }
    case TypeGroup::NoGroup:
        break;
    }
}

}  // namespace VehiclePicture
