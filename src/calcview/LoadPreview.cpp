/*
 * Shows a single library picture in a preview control. Show empties the drawing, inserts the file,
 * stretches it to the load's proportions, zooms until it fits with a margin and centres it;
 * FitPage matches the page to the control's size. Show gives 0, the number of the read error, or
 * kEmptyPicture for a picture without width or height.
 */
#include "calcview/LoadPreview.h"

#include "calcview/LoadDrawing.h"
#include "platform/mdraw/MDrawPro.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"

#include <algorithm>

namespace {

using rt::CLng;
using rt::CSng;

void clearDrawing(MDrawPro& d) {
    d.DrawingWidth(0);
    d.DrawingHeight(0);
    d.Clear();
}

double visibleWidth(const MDrawPro& d) { return d.PixelToX(CLng(d.ClientWidth(2))); }
double visibleHeight(const MDrawPro& d) { return d.PixelToY(CLng(d.ClientHeight(2))); }

}  // namespace

namespace LoadPreview {

void FitPage(MDrawPro& preview) {
    // A control without a size still gets a page of at least 1 x 1.
    preview.PageWidth(std::max(1, CLng(preview.Width())));
    preview.PageHeight(std::max(1, CLng(preview.Height())));
    preview.DrawingWidth(preview.PageWidth());
    preview.DrawingHeight(preview.PageHeight());
}

void Clear(MDrawPro& preview) {
    mdraw::RedrawOff off(preview);
    clearDrawing(preview);
}

std::int32_t Show(MDrawPro& d, const QString& file, std::int32_t length, std::int32_t height, bool mirrored,
                  int folder) {
    mdraw::RedrawOff off(d);
    clearDrawing(d);
    std::int32_t error = LoadDrawing::kEmptyPicture;
    try {
        d.LoadFile(file, mdraw::kFileInsertPicture, rt::Links::Refuse, folder);
    } catch (const rt::Error& e) {
        // This return skips the end of the function, so the tool is reset here as well.
        d.DrawTool(mdraw::kToolNone);
        return e.number();
    }
    d.ObjectAction(mdraw::kActionAfterInsert);
    const std::int32_t w = d.ObjectRight() - d.ObjectLeft();
    std::int32_t h = d.ObjectBottom() - d.ObjectTop();
    if (w >= 1 && h >= 1) {
        if (height > 0 && length > 0) {
            // The width stays and the height follows the load: a picture 800 wide for a load of
            // 4000 x 2000 gets k = 0.2 and a height of 400. If either measure is missing, the
            // picture keeps its own proportions.
            const float k = CSng(static_cast<double>(w) / length);
            const std::int32_t newHeight = CLng(static_cast<double>(height) * k);
            d.SetObjectBounds(d.ObjectLeft(), d.ObjectTop(), d.ObjectRight(), d.ObjectTop() + newHeight, mdraw::kMoveFlags);
            h = d.ObjectBottom() - d.ObjectTop();
        }
        const std::int32_t wm = CLng(w + w / 10.0);
        const std::int32_t hm = CLng(h + h / 10.0);
        const double cw = visibleWidth(d);
        const double ch = visibleHeight(d);
        if (cw > 0 && ch > 0) {
            float fx = CSng(wm / cw);
            float fy = CSng(hm / ch);
            // f divides below and must not be 0; a very flat load can have its height rounded down
            // to 0.
            if (fx == 0)
                fx = 1;
            if (fy == 0)
                fy = 1;
            // The larger ratio counts, so that both directions fit: 880 in 440 gives 2, 440 in 400
            // gives 1.1, and both view sizes are divided by 2.
            const float f = fx > fy ? fx : fy;
            d.ViewWidth(d.ViewWidth() / f);
            d.ViewHeight(d.ViewHeight() / f);
            // Asked again because the zoom has changed the visible size.
            const double cx = CLng(visibleWidth(d)) / 2.0;
            const double cy = CLng(visibleHeight(d)) / 2.0;
            d.MoveObject(CLng(cx - (d.ObjectRight() + d.ObjectLeft()) / 2.0),
                         CLng(cy - (d.ObjectBottom() + d.ObjectTop()) / 2.0), mdraw::kMoveFlags);
        }
        if (mirrored)
            d.ObjectAction(mdraw::kActionMirrorLeftRight);
        error = 0;
    }
    d.DrawTool(mdraw::kToolNone);
    return error;
}

}  // namespace LoadPreview
