#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace mdraw {

// An axis-aligned box that may be empty; unlike QRectF a box of zero size
// still has a place.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;

    void add(QPointF p);
    void add(const Box& other);
    bool contains(QPointF p, double tolerance) const;
    bool intersects(const QRectF& r) const;
    QRectF rect() const { return QRectF(left, top, right - left, bottom - top); }
};

struct Style {
    std::uint32_t lineColor = 0;
    std::int32_t lineStyle = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 inside solid
    std::int32_t lineWidth = 0;  // screen pixels at 96 dpi; 0 the thinnest line
    std::int32_t fillStyle = 0;  // 0 solid, 1 transparent, 2-7 hatches
    std::uint32_t fillColor = 0xFFFFFF;
    std::int32_t backStyle = 0;  // 0 transparent, 1 opaque
    std::uint32_t backColor = 0xFFFFFF;

    bool operator==(const Style&) const = default;
};

struct TextStyle {
    QString text;
    std::uint32_t color = 0;
    double fontSize = 12.0;
    std::int32_t alignH = 0;
    std::int32_t alignV = 0;
    bool fitToBox = false;
};

// A text split into lines and measured at the reference size of
// TextMetrics.h, for the text it was made from.
struct TextLines {
    QString source;
    QStringList lines;
    std::vector<double> advances;
    double widest = 0;
    bool valid = false;
};

struct DrawObject {
    std::int32_t number = 0;
    std::int32_t type = 0;
    DrawObject* parent = nullptr;
    QString name;
    std::vector<std::pair<QString, QString>> attributes;
    std::int32_t options = 0;
    bool selected = false;
    bool partFlag = true;
    Style style;
    // Line and polylines: the vertices. Rectangle, rounded rectangle,
    // ellipse, text and picture: two opposite corners. Arc and pie: the
    // corners of the whole ellipse's box, with the angles below (degrees,
    // counter-clockwise as seen on the page).
    std::vector<QPointF> points;
    double startAngle = 0;
    double spanAngle = 0;
    TextStyle text;
    QImage image;
    std::vector<std::unique_ptr<DrawObject>> children;

    mutable Box boundsCache;
    mutable bool boundsValid = false;
    mutable TextLines textLines;

    bool isGroup() const { return type == 20; }
    bool isClosedShape() const;
    // The object and its ancestors must measure their bounds again.
    void invalidate();
};

QRectF normalized(QPointF a, QPointF b);

// Bounding box: geometry without line widths; a text's box from its text.
const Box& Bounds(const DrawObject& object);

// x' = sx * x + tx, y' = sy * y + ty, applied to the object and its members.
// A negative factor mirrors. scaleText also scales font sizes by |sy|.
void Transform(DrawObject& object, double sx, double sy, double tx, double ty, bool scaleText);

bool HitTest(const DrawObject& object, QPointF p, double tolerance);

// The box of a text object laid out at its anchor, and the factor by which
// its glyphs are scaled from their natural size (1 unless fitted to a box).
struct TextPlacement {
    Box box;
    double scale = 1.0;
    QPointF origin;  // top-left of the first line at that scale
};
TextPlacement PlaceText(const DrawObject& object);

// The object's text split and measured; done again only when the text changed.
const TextLines& LaidOut(const DrawObject& object);

// Angle, in degrees, of the point on the ellipse's box where an arc ends.
QPointF ArcPoint(const QRectF& ellipse, double degrees);

}  // namespace mdraw
