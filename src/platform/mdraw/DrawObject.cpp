/*
 * Works out where drawing objects lie: their bounding boxes, the placement of their text, the
 * effect of scaling and moving them, and whether a point hits them. Bounds and LaidOut compute on
 * demand and keep their results in the object, and hit testing and transforming build on those
 * boxes. Code that changes an object's geometry or text must call invalidate() afterwards, or
 * Bounds keeps returning the old box. Coordinates grow downwards, while arc angles are in degrees
 * and run counter-clockwise from the right.
 */
#include "platform/mdraw/DrawObject.h"

#include "platform/mdraw/Drawing.h"
#include "platform/mdraw/TextMetrics.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mdraw {

void Box::add(QPointF p) {
    // The first point sets all four edges, so the initial edge values never count as a point of
    // the box.
    if (empty) {
        left = right = p.x();
        top = bottom = p.y();
        empty = false;
        return;
    }
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
}

void Box::add(const Box& other) {
    // An empty box has no meaningful edges; adding them would stretch this box to a place nothing
    // occupies.
    if (other.empty)
        return;
    add(QPointF(other.left, other.top));
    add(QPointF(other.right, other.bottom));
}

bool Box::contains(QPointF p, double tolerance) const {
    return !empty && p.x() >= left - tolerance && p.x() <= right + tolerance &&
           p.y() >= top - tolerance && p.y() <= bottom + tolerance;
}

// Touching edges count, and so does a box without width or height, such as that of a horizontal
// line.
bool Box::intersects(const QRectF& r) const {
    return !empty && left <= r.right() && right >= r.left() && top <= r.bottom() &&
           bottom >= r.top();
}

// Accepts any two opposite corners: (10, 2) and (4, 8) give left 4, top 2, width 6 and height 6.
QRectF normalized(QPointF a, QPointF b) {
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

bool DrawObject::isClosedShape() const {
    switch (type) {
    case kRectangle:
    case kRoundRectangle:
    case kEllipse:
    case kPie:
    case kClosedPolyline:
        return true;
    default:
        return false;
    }
}

// A group's box is made from its children's, so a change makes the boxes of all enclosing groups
// stale too. Boxes further down stay valid.
void DrawObject::invalidate() {
    for (DrawObject* o = this; o; o = o->parent)
        o->boundsValid = false;
}

// The sine is subtracted because y grows downwards: in an ellipse 100 wide and 50 high at the
// origin, 0 degrees gives (100, 25) and 90 degrees gives (50, 0).
QPointF ArcPoint(const QRectF& ellipse, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return QPointF(ellipse.center().x() + ellipse.width() / 2 * std::cos(a),
                   ellipse.center().y() - ellipse.height() / 2 * std::sin(a));
}

namespace {

// Measures how far the angle lies from the start in the direction of the span, brought into 0 to
// 360. For start 350 and span 20, angle 0 gives -350, then 10, which is within 20.
bool angleInSpan(double angle, double start, double span) {
    if (std::abs(span) >= 360)
        return true;
    double d = span >= 0 ? angle - start : start - angle;
    d = std::fmod(d, 360.0);
    if (d < 0)
        d += 360;
    return d <= std::abs(span);
}

// The arc as a polyline, with the centre first for a pie.
QPolygonF arcPolygon(const DrawObject& o) {
    QPolygonF poly;
    if (o.points.size() < 2)
        return poly;
    const QRectF e = normalized(o.points[0], o.points[1]);
    if (o.type == kPie)
        poly << e.center();
    // A full turn is cut into chords of 15 degrees, which lie at most about 0.9 % of the radius
    // inside the true curve.
    const int steps = 24;
    for (int i = 0; i <= steps; ++i)
        poly << ArcPoint(e, o.startAngle + o.spanAngle * i / steps);
    return poly;
}

// Projects p onto the line and clamps t to the segment's ends. For a = (0, 0), b = (10, 0) and p =
// (13, 4), t is 1.3, clamped to 1, and the distance is 5. When a and b coincide, t stays 0 and the
// distance to a results.
double segmentDistance(QPointF p, QPointF a, QPointF b) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    double t = 0;
    if (len2 > 0)
        t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2, 0.0, 1.0);
    return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

bool nearPolyline(const QPolygonF& poly, QPointF p, double tolerance, bool closed) {
    if (poly.size() == 1)
        return std::hypot(p.x() - poly[0].x(), p.y() - poly[0].y()) <= tolerance;
    for (qsizetype i = 0; i + 1 < poly.size(); ++i)
        if (segmentDistance(p, poly[i], poly[i + 1]) <= tolerance)
            return true;
    // The closing edge needs at least three points; with two it would repeat the only segment. An
    // empty polyline is never near.
    return closed && poly.size() > 2 && segmentDistance(p, poly.back(), poly.front()) <= tolerance;
}

Box computeBounds(const DrawObject& o) {
    Box box;
    switch (o.type) {
    case kGroup:
        // Asking through Bounds fills the children's caches as well.
        for (const auto& child : o.children)
            box.add(Bounds(*child));
        break;
    case kText:
        box = PlaceText(o).box;
        break;
    case kArc:
    case kPie: {
        if (o.points.size() < 2)
            break;
        const QRectF e = normalized(o.points[0], o.points[1]);
        // The end points alone are not enough: an arc from 45 to 135 degrees reaches its highest
        // point at 90. So each axis angle inside the span adds its extreme point.
        box.add(ArcPoint(e, o.startAngle));
        box.add(ArcPoint(e, o.startAngle + o.spanAngle));
        for (double axis : {0.0, 90.0, 180.0, 270.0})
            if (angleInSpan(axis, o.startAngle, o.spanAngle))
                box.add(ArcPoint(e, axis));
        if (o.type == kPie)
            box.add(e.center());
        break;
    }
    default:
        for (const QPointF& p : o.points)
            box.add(p);
        break;
    }
    return box;
}

}  // namespace

// The reference points into the object's cache, so a later recomputation changes what it shows;
// copy it to compare old and new.
const Box& Bounds(const DrawObject& object) {
    if (!object.boundsValid) {
        object.boundsCache = computeBounds(object);
        object.boundsValid = true;
    }
    return object.boundsCache;
}

// The font size plays no part in these measurements, so only a changed text makes them stale.
// PlaceText applies the size as a factor.
const TextLines& LaidOut(const DrawObject& o) {
    TextLines& l = o.textLines;
    if (l.valid && l.source == o.text.text)
        return l;
    l.source = o.text.text;
    l.lines = l.source.split(QLatin1Char('\n'));
    l.advances.clear();
    l.widest = 0;
    for (const QString& line : l.lines) {
        l.advances.push_back(text::Advance(line));
        l.widest = std::max(l.widest, l.advances.back());
    }
    l.valid = true;
    return l;
}

TextPlacement PlaceText(const DrawObject& o) {
    TextPlacement out;
    const TextStyle& t = o.text;
    const QRectF frame = o.points.size() >= 2 ? normalized(o.points[0], o.points[1]) : QRectF();
    const double k = std::max(0.0, t.fontSize) * kUnitsPerPoint / text::kReferenceSize;
    const TextLines& lines = LaidOut(o);
    const double w = lines.widest * k;
    const double h = static_cast<double>(lines.lines.size()) * text::LineHeight() * k;

    // Fitted text keeps its proportions and is centred: text of 50 x 10 in a frame of 100 x 40
    // gets scale min(2, 4) = 2 and starts 10 below the top. The box is then the whole frame, not
    // just the text.
    if (t.fitToBox && frame.width() > 0 && frame.height() > 0) {
        out.scale = (w > 0 && h > 0) ? std::min(frame.width() / w, frame.height() / h) : 1.0;
        out.box.add(frame.topLeft());
        out.box.add(frame.bottomRight());
        out.origin = QPointF(frame.left() + (frame.width() - w * out.scale) / 2,
                             frame.top() + (frame.height() - h * out.scale) / 2);
        return out;
    }
    // Alignment 1 is centre, 2 is right or bottom, and other values mean left or top. Text 30 wide
    // in a frame from 0 to 100 starts at 35 when centred and at 70 when right-aligned. Text larger
    // than the frame sticks out of it.
    const double anchorX = t.alignH == 1 ? frame.center().x() : t.alignH == 2 ? frame.right() : frame.left();
    const double anchorY = t.alignV == 1 ? frame.center().y() : t.alignV == 2 ? frame.bottom() : frame.top();
    const double left = anchorX - (t.alignH == 1 ? w / 2 : t.alignH == 2 ? w : 0);
    const double top = anchorY - (t.alignV == 1 ? h / 2 : t.alignV == 2 ? h : 0);
    out.box.add(QPointF(left, top));
    out.box.add(QPointF(left + w, top + h));
    out.origin = QPointF(left, top);
    return out;
}

void Transform(DrawObject& o, double sx, double sy, double tx, double ty, bool scaleText) {
    const auto map = [&](QPointF p) { return QPointF(sx * p.x() + tx, sy * p.y() + ty); };
    if (o.type == kGroup) {
        for (auto& child : o.children)
            Transform(*child, sx, sy, tx, ty, scaleText);
        o.invalidate();
        return;
    }
    // A copy, because the cache behind the reference is overwritten when Bounds runs again below.
    const Box before = Bounds(o);
    for (QPointF& p : o.points)
        p = map(p);
    if (o.type == kArc || o.type == kPie) {
        // Mirroring reverses the direction of the sweep: start 30 and span 60 become 150 and -60
        // for a negative sx. With both factors negative the result is -150 and 60, a half turn.
        // Plain stretching leaves the angles alone, since ArcPoint applies them before the radii.
        if (sx < 0) {
            o.startAngle = 180 - o.startAngle;
            o.spanAngle = -o.spanAngle;
        }
        if (sy < 0) {
            o.startAngle = -o.startAngle;
            o.spanAngle = -o.spanAngle;
        }
    } else if (o.type == kPicture && !o.image.isNull() && (sx < 0 || sy < 0)) {
        // Only the flip changes the pixels; the new size lies in the points alone.
        o.image = o.image.mirrored(sx < 0, sy < 0);
    }
    o.invalidate();
    // Fitted text is left out, as its size and place follow from the mapped frame.
    if (o.type == kText && !o.text.fitToBox && !before.empty) {
        // A font has one size, so the vertical factor decides: sx = 2 and sy = 3 turn 10 points
        // into 30.
        if (scaleText)
            o.text.fontSize *= std::abs(sy);
        // Keep the text readable: its new box takes the place of the mapped
        // old box instead of the glyphs being mirrored.
        const QRectF target = normalized(map(QPointF(before.left, before.top)),
                                         map(QPointF(before.right, before.bottom)));
        // Relies on the invalidate() above to measure the text with its mapped points and new
        // size. The shift then aligns the left and top edges, and makes the box stale once more.
        const Box now = Bounds(o);
        const double dx = target.left() - now.left;
        const double dy = target.top() - now.top;
        for (QPointF& p : o.points)
            p += QPointF(dx, dy);
        o.invalidate();
    }
}

bool HitTest(const DrawObject& o, QPointF p, double tolerance) {
    const Box& box = Bounds(o);
    // Cheap rejection first; the cases below rely on p lying within the box widened by the
    // tolerance.
    if (!box.contains(p, tolerance))
        return false;
    const bool filled = o.style.fillStyle != 1;
    switch (o.type) {
    case kGroup:
        // The gaps between a group's children do not hit.
        return std::any_of(o.children.begin(), o.children.end(),
                           [&](const auto& c) { return HitTest(*c, p, tolerance); });
    case kText:
    case kPicture:
        return true;
    case kLine:
    case kPolyline:
        return nearPolyline(QPolygonF(QList<QPointF>(o.points.begin(), o.points.end())), p, tolerance,
                            false);
    case kClosedPolyline: {
        const QPolygonF poly(QList<QPointF>(o.points.begin(), o.points.end()));
        return (filled && poly.containsPoint(p, Qt::OddEvenFill)) ||
               nearPolyline(poly, p, tolerance, true);
    }
    case kRectangle:
    case kRoundRectangle: {
        const QRectF r = box.rect();
        if (filled)
            return true;
        // Being close to the line of one edge is enough, since p cannot lie far beyond the edge's
        // ends here. Rounded corners are tested as square ones.
        return std::abs(p.x() - r.left()) <= tolerance || std::abs(p.x() - r.right()) <= tolerance ||
               std::abs(p.y() - r.top()) <= tolerance || std::abs(p.y() - r.bottom()) <= tolerance;
    }
    case kEllipse: {
        const QRectF r = box.rect();
        const double rx = r.width() / 2;
        const double ry = r.height() / 2;
        // Such a thin ellipse is hit anywhere in its box, which also avoids dividing by a zero
        // radius.
        if (rx <= tolerance || ry <= tolerance)
            return true;
        const double nx = (p.x() - r.center().x()) / rx;
        const double ny = (p.y() - r.center().y()) / ry;
        const double n = std::sqrt(nx * nx + ny * ny);
        // n is 1 on the outline, and the smaller radius turns the difference into an approximate
        // distance. With radii 50 and 20, a point 46 right of the centre has n = 0.92 and counts
        // as 1.6 away.
        return (filled && n <= 1) || std::abs(n - 1) * std::min(rx, ry) <= tolerance;
    }
    case kArc:
    case kPie: {
        const QPolygonF poly = arcPolygon(o);
        const bool pie = o.type == kPie;
        // For a pie the polygon starts at the centre, so closing it adds the second straight side;
        // an arc stays open and has no inside.
        return (pie && filled && poly.containsPoint(p, Qt::OddEvenFill)) ||
               nearPolyline(poly, p, tolerance, pie);
    }
    default:
        return false;
    }
}

}  // namespace mdraw
