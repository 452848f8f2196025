/*
 * Paints a drawing's object tree with QPainter, either through a given transform, from a source
 * rectangle into a target rectangle, or into a new image. RenderImage calls the rectangle form,
 * which calls the transform form, and that one walks the tree with paintObject. Shapes are given
 * to the painter in drawing units, while pen widths are in device pixels. Children are painted in
 * list order, so later ones cover earlier ones.
 */
#include "platform/mdraw/Renderer.h"

#include "platform/mdraw/Colors.h"
#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Drawing.h"
#include "platform/mdraw/TextMetrics.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace mdraw {
namespace {

// Shared by all painting functions during one Render call. It holds the caller's painter by
// reference and must not outlive that call.
struct Context {
    QPainter& painter;
    QRectF visible;  // drawing units, widened by a few pixels for line widths
    double lineScale;
    double deviceScale;  // device pixels per drawing unit (vertical)
};

QPen penFor(const Style& style, double lineScale) {
    if (style.lineStyle == 5)
        return Qt::NoPen;
    QPen pen(ToQColor(style.lineColor));
    // A cosmetic pen ignores the painter's transform, so zooming leaves the line width alone.
    // Width 0 counts as 1: with a lineScale of 2 it is drawn 2 pixels wide.
    pen.setCosmetic(true);
    pen.setWidthF(std::max(1, style.lineWidth) * lineScale);
    switch (style.lineStyle) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    // Styles 0 and 6 end here and keep the solid line a QPen starts with.
    default: break;
    }
    return pen;
}

Qt::BrushStyle hatch(std::int32_t fillStyle) {
    switch (fillStyle) {
    case 0: return Qt::SolidPattern;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::BDiagPattern;
    case 5: return Qt::FDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}

// Paints in up to two passes, so `draw` may run twice and must set neither pen nor brush. Hatch
// brushes leave the gaps between their lines unpainted, so the background colour goes down first
// without an outline; a solid fill would hide it and skips that pass. With fill style 1 and back
// style 1 the shape shows just the background and its outline.
template <class Draw>
void paintClosed(Context& c, const Style& style, Draw&& draw) {
    QPainter& p = c.painter;
    const Qt::BrushStyle pattern = hatch(style.fillStyle);
    if (style.backStyle == 1 && pattern != Qt::SolidPattern) {
        p.setPen(Qt::NoPen);
        p.setBrush(ToQColor(style.backColor));
        draw();
    }
    p.setPen(penFor(style, c.lineScale));
    p.setBrush(pattern == Qt::NoBrush ? QBrush() : QBrush(ToQColor(style.fillColor), pattern));
    draw();
}

void paintText(Context& c, const DrawObject& o) {
    const TextPlacement place = PlaceText(o);
    QPainter& p = c.painter;
    if (o.style.backStyle == 1 && !place.box.empty)
        p.fillRect(place.box.rect(), ToQColor(o.style.backColor));
    // The layout is measured in the reference font, and k converts it to drawing units.
    const double k = o.text.fontSize * kUnitsPerPoint / text::kReferenceSize * place.scale;
    // The product is the font size in device pixels. At 40 drawing units and a scale of 0.01 it is
    // 0.4, so the text is left out, though its background has already been filled.
    if (k * text::kReferenceSize * c.deviceScale < 0.5 || o.text.text.isEmpty())
        return;
    const TextLines& lines = LaidOut(o);
    // Taken here, not for every drawing: loading the font is needless for
    // drawings without text.
    p.setFont(text::ReferenceFont());
    p.setPen(ToQColor(o.text.color));
    for (qsizetype i = 0; i < lines.lines.size(); ++i) {
        const double lineWidth = lines.advances[static_cast<std::size_t>(i)];
        // With a widest line of 100, a line of 60 moves by 20 when centred and by 40 when aligned
        // right.
        const double shift = o.text.alignH == 1 ? (lines.widest - lineWidth) / 2
                             : o.text.alignH == 2 ? lines.widest - lineWidth
                                                  : 0;
        const double baseline = static_cast<double>(i) * text::LineHeight() + text::Ascent();
        // Saved and restored for each line, since translate and scale would otherwise add up from
        // line to line.
        p.save();
        p.translate(place.origin);
        p.scale(k, k);
        p.drawText(QPointF(shift, baseline), lines.lines[i]);
        p.restore();
    }
}

void paintObject(Context& c, const DrawObject& o) {
    // For a group this skips the whole subtree at once.
    if (!Bounds(o).intersects(c.visible))
        return;
    QPainter& p = c.painter;
    const auto corners = [&] {
        // The two points may be any opposite corners, hence the normalizing.
        return o.points.size() >= 2 ? normalized(o.points[0], o.points[1]) : QRectF();
    };
    switch (o.type) {
    case kGroup:
        for (const auto& child : o.children)
            paintObject(c, *child);
        break;
    case kLine:
    case kPolyline:
        p.setPen(penFor(o.style, c.lineScale));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(o.points.data(), static_cast<int>(o.points.size()));
        break;
    case kClosedPolyline:
        paintClosed(c, o.style,
                    [&] { p.drawPolygon(o.points.data(), static_cast<int>(o.points.size())); });
        break;
    case kRectangle:
        paintClosed(c, o.style, [&] { p.drawRect(corners()); });
        break;
    case kRoundRectangle:
        // Relative radii are percentages of half the sides: a 100 x 60 rectangle gets radii of 10
        // and 6.
        paintClosed(c, o.style, [&] { p.drawRoundedRect(corners(), 20, 20, Qt::RelativeSize); });
        break;
    case kEllipse:
        paintClosed(c, o.style, [&] { p.drawEllipse(corners()); });
        break;
    case kArc:
        p.setPen(penFor(o.style, c.lineScale));
        p.setBrush(Qt::NoBrush);
        // Qt takes angles in sixteenths of a degree, so 90 becomes 1440.
        p.drawArc(corners(), qRound(o.startAngle * 16), qRound(o.spanAngle * 16));
        break;
    case kPie:
        paintClosed(c, o.style, [&] {
            p.drawPie(corners(), qRound(o.startAngle * 16), qRound(o.spanAngle * 16));
        });
        break;
    case kText:
        paintText(c, o);
        break;
    case kPicture:
        if (!o.image.isNull())
            p.drawImage(corners(), o.image);
        break;
    default:
        break;
    }
}

}  // namespace

void Render(QPainter& painter, const Drawing& drawing, const QTransform& drawingToDevice,
            const QRectF& deviceClip, const RenderOptions& options) {
    bool invertible = false;
    const QTransform toDrawing = drawingToDevice.inverted(&invertible);
    // A scale of zero in either direction ends here, for example from an empty target rectangle.
    if (!invertible)
        return;
    // The margin is added in device units before mapping back, so it is the same number of pixels
    // at any zoom: 16 on each side for a lineScale of 2.
    const double margin = 8 * options.lineScale;
    Context c{painter, toDrawing.mapRect(deviceClip.adjusted(-margin, -margin, margin, margin)),
              options.lineScale, std::abs(drawingToDevice.m22())};
    painter.save();
    // Set before the transform, because a clip rectangle is read in the painter's current
    // coordinates. The transform is then combined with the one the caller has already set.
    painter.setClipRect(deviceClip, Qt::IntersectClip);
    painter.setTransform(drawingToDevice, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const auto& object : drawing.Root().children)
        paintObject(c, *object);
    painter.restore();
}

void Render(QPainter& painter, const Drawing& drawing, const QRectF& source, const QRectF& target,
            const RenderOptions& options) {
    if (source.width() <= 0 || source.height() <= 0)
        return;
    // Points pass through these steps in reverse order. With a source of 200 units from x = 100
    // and a target of 400 from 0, x = 150 becomes 50 and then 100.
    QTransform t;
    t.translate(target.left(), target.top());
    t.scale(target.width() / source.width(), target.height() / source.height());
    t.translate(-source.left(), -source.top());
    Render(painter, drawing, t, target, options);
}

QImage RenderImage(const Drawing& drawing, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const double pw = drawing.PageWidth();
    const double ph = drawing.PageHeight();
    if (pw <= 0 || ph <= 0 || size.isEmpty())
        return image;
    // The smaller ratio keeps the whole page visible and its proportions intact. A 1000 x 500 page
    // in an 800 x 600 image gets 0.8, fills 800 x 400 and leaves white strips of 100 above and
    // below.
    const double scale = std::min(size.width() / pw, size.height() / ph);
    const QRectF target((size.width() - pw * scale) / 2, (size.height() - ph * scale) / 2, pw * scale,
                        ph * scale);
    QPainter painter(&image);
    Render(painter, drawing, QRectF(0, 0, pw, ph), target);
    return image;
}

}  // namespace mdraw
