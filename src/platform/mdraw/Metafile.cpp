/*
 * Turns the bytes of a Windows metafile into drawing objects by replaying its records against a
 * small model of the graphics state. ReadMetafile checks the header, then walks the records in
 * file order and hands each one to a Player until the end record. The player keeps the current
 * pen, brush, background, window and object table; a drawing record becomes a shape that copies
 * the state of that moment and is scaled before it is stored. The order of the records therefore
 * decides how a shape looks and where it lies. Malformed records throw, while several kinds of
 * content that cannot be taken over are counted.
 */
#include "platform/mdraw/Metafile.h"

#include "platform/mdraw/Drawing.h"
#include "runtime/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <set>
#include <string>

namespace mdraw {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;
// Both caps hold for the whole file, not for one record: Player::add checks them against the
// running totals before a shape is stored.
constexpr std::size_t kMaxShapes = 100'000;
constexpr std::size_t kMaxPoints = 2'000'000;
// Real files hold a few hundred objects at once and far fewer records than
// this; the caps keep a hostile file's cost small and linear.
constexpr std::size_t kMaxObjectSlots = 4096;
constexpr std::size_t kMaxRecords = 1'000'000;

// Record functions.
enum : std::uint16_t {
    kRecEof = 0x0000,
    kRecSetBkMode = 0x0102,
    kRecSetBkColor = 0x0201,
    kRecSetWindowOrg = 0x020B,
    kRecSetWindowExt = 0x020C,
    kRecLineTo = 0x0213,
    kRecMoveTo = 0x0214,
    kRecSelectObject = 0x012D,
    kRecDeleteObject = 0x01F0,
    kRecCreatePenIndirect = 0x02FA,
    kRecCreateFontIndirect = 0x02FB,
    kRecCreateBrushIndirect = 0x02FC,
    kRecCreatePalette = 0x00F7,
    kRecCreatePatternBrush = 0x01F9,
    kRecDibCreatePatternBrush = 0x0142,
    kRecCreateRegion = 0x06FF,
    kRecPolygon = 0x0324,
    kRecPolyline = 0x0325,
    kRecPolyPolygon = 0x0538,
    kRecEllipse = 0x0418,
    kRecRectangle = 0x041B,
    kRecRoundRect = 0x061C,
    kRecArc = 0x0817,
    kRecPie = 0x081A,
    kRecChord = 0x0830,
    kRecSetPixel = 0x041F,
    kRecFloodFill = 0x0419,
    kRecExtFloodFill = 0x0548,
    kRecFillRegion = 0x0228,
    kRecFrameRegion = 0x0429,
    kRecInvertRegion = 0x012A,
    kRecPaintRegion = 0x012B,
    kRecTextOut = 0x0521,
    kRecExtTextOut = 0x0A32,
    kRecBitBlt = 0x0922,
    kRecStretchBlt = 0x0B23,
    kRecDibBitBlt = 0x0940,
    kRecDibStretchBlt = 0x0B41,
    kRecStretchDib = 0x0F43,
    kRecSetDibToDev = 0x0D33,
};

// Does not return, which callers rely on: slot and create, for example, dereference straight after
// their check.
[[noreturn]] void bad(const std::string& what) {
    throw rt::Error(kErrBadFile, "Die Metadatei ist beschädigt oder keine Windows-Metadatei (" + what + ").");
}

// Reads little-endian, so the bytes D7 CD give 0xCDD7. The casts to uint8_t come first because a
// char of 0x80 or above could otherwise be sign-extended and spoil the high byte. The bounds are
// the caller's duty.
std::uint16_t u16At(const QByteArray& d, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(d[static_cast<qsizetype>(at)]) |
                                      (static_cast<std::uint8_t>(d[static_cast<qsizetype>(at + 1)]) << 8));
}

std::uint32_t u32At(const QByteArray& d, std::size_t at) {
    return static_cast<std::uint32_t>(u16At(d, at)) | (static_cast<std::uint32_t>(u16At(d, at + 2)) << 16);
}

// Gives the offset of the standard header: 22 when the placeable key comes first, otherwise 0. A
// non-zero result proves just the key, not that the rest of the file is long enough.
std::size_t headerStart(const QByteArray& d) {
    const auto size = static_cast<std::size_t>(d.size());
    return size >= 4 && u32At(d, 0) == kPlaceableKey ? kPlaceableSize : 0;
}

bool plainHeader(const QByteArray& d, std::size_t at) {
    if (static_cast<std::size_t>(d.size()) < at + kHeaderSize)
        return false;
    const std::uint16_t type = u16At(d, at);
    const std::uint16_t version = u16At(d, at + 4);
    // The header states its own size in 16-bit words, so 9 matches the 18 bytes of kHeaderSize.
    return (type == 1 || type == 2) && u16At(d, at + 2) == 9 && (version == 0x0100 || version == 0x0300);
}

// The parameters of one record, read only within the record.
class Params {
public:
    // Counts and indexes are in 16-bit words, while the offset is in bytes. The data is held by
    // reference, so it must outlive this object.
    Params(const QByteArray& d, std::size_t at, std::size_t words) : d_(d), at_(at), words_(words) {}
    std::size_t words() const { return words_; }
    std::int16_t i16(std::size_t k) const {
        need(k + 1);
        return static_cast<std::int16_t>(u16At(d_, at_ + 2 * k));
    }
    std::uint16_t u16(std::size_t k) const {
        need(k + 1);
        return u16At(d_, at_ + 2 * k);
    }
    // Takes two words, low word first, so the last valid index is words() - 2.
    std::uint32_t u32(std::size_t k) const {
        need(k + 2);
        return u32At(d_, at_ + 2 * k);
    }
    // Takes a count, not an index. Calling it with the full length before a loop or a reserve
    // bounds the allocation by what the record really holds.
    void need(std::size_t words) const {
        if (words > words_)
            bad("ein Datensatz ist kürzer als sein Inhalt");
    }

private:
    const QByteArray& d_;
    std::size_t at_;
    std::size_t words_;
};

struct Pen {
    std::int32_t style = 0;
    std::uint32_t color = 0;
};

struct Brush {
    std::int32_t fillStyle = 0;
    std::uint32_t color = 0xFFFFFF;
};

struct GdiObject {
    enum Kind { kPenObject, kBrushObject, kOther } kind = kOther;
    Pen pen;
    Brush brush;
};

// Looks at the low four bits alone; values from 7 to 15 fall back to style 0.
std::int32_t penStyle(std::uint16_t style) {
    const int s = style & 0x0F;
    return s <= 6 ? s : 0;
}

Brush brushFrom(std::uint16_t style, std::uint32_t color, std::uint16_t hatch) {
    Brush b;
    b.color = color & 0xFFFFFF;
    switch (style) {
    case 0: b.fillStyle = 0; break;
    case 1: b.fillStyle = 1; break;
    case 2: {
        // Horizontal, vertical, falling, rising, cross, diagonal cross.
        static constexpr std::int32_t kHatch[] = {2, 3, 5, 4, 6, 7};
        // The hatch number picks from the table, so hatch 2 gives fill style 5. Numbers from 6 up
        // lie outside the table and become 6, the cross.
        b.fillStyle = hatch < 6 ? kHatch[hatch] : 6;
        break;
    }
    default:  // pattern brushes: a solid fill in the brush colour
        b.fillStyle = 0;
        break;
    }
    return b;
}

// The parametric angle, in degrees, of the ray from the box's centre
// through the point, as ArcPoint measures it.
double rayAngle(const QRectF& box, double x, double y) {
    // Dividing by the radii turns the ellipse into a unit circle. In a 200 by 100 box at the
    // origin the corner (200, 0) gives dx = 1 and dy = -1, hence 45 degrees, though the plain
    // angle is about 27. An empty side skips the division by zero.
    const double rx = box.width() / 2;
    const double ry = box.height() / 2;
    const double dx = rx > 0 ? (x - box.center().x()) / rx : x - box.center().x();
    const double dy = ry > 0 ? (y - box.center().y()) / ry : y - box.center().y();
    if (dx == 0 && dy == 0)
        return 0;
    // y grows downwards, so dy is negated to make angles run counter-clockwise: a point straight
    // above the centre gives 90.
    return std::atan2(-dy, dx) * 180.0 / std::numbers::pi;
}

class Player {
public:
    explicit Player(std::size_t objectSlots)
        : declaredSlots_(objectSlots), table_(std::min(objectSlots, kMaxObjectSlots)) {
        // Every slot starts free. The indexes arrive in ascending order, so the end hint keeps
        // each insertion cheap.
        for (std::size_t i = 0; i < table_.size(); ++i)
            free_.insert(free_.end(), i);
    }

    // Applies one record to the state or adds its shapes. Parameters are stored in the reverse of
    // the usual call order, which is why y is read before x and the bottom right corner before the
    // top left.
    void play(std::uint16_t function, const Params& p) {
        switch (function) {
        case kRecSetBkMode: backStyle_ = p.u16(0) == 2 ? 1 : 0; break;
        case kRecSetBkColor: backColor_ = p.u32(0) & 0xFFFFFF; break;
        case kRecSetWindowOrg:
            orgY_ = p.i16(0);
            orgX_ = p.i16(1);
            break;
        case kRecSetWindowExt: {
            const double y = p.i16(0);
            const double x = p.i16(1);
            if (x == 0 || y == 0)
                bad("ein Fenster ohne Breite oder Höhe");
            // The first extent fixes the reference size and later ones change the scale against
            // it. Signs are dropped here but kept in extX_ and extY_, so a negative extent gives a
            // negative factor in add.
            if (!refW_) {
                refW_ = std::abs(x);
                refH_ = std::abs(y);
            }
            extX_ = x;
            extY_ = y;
            break;
        }
        case kRecMoveTo:
            posY_ = p.i16(0);
            posX_ = p.i16(1);
            break;
        case kRecLineTo: {
            const double y = p.i16(0);
            const double x = p.i16(1);
            // Each LineTo becomes a two-point object of its own. The position stays in logical
            // units, because add does the scaling.
            addPoly(kLine, {QPointF(posX_, posY_), QPointF(x, y)});
            posX_ = x;
            posY_ = y;
            break;
        }
        case kRecCreatePenIndirect: {
            GdiObject o;
            o.kind = GdiObject::kPenObject;
            o.pen.style = penStyle(p.u16(0));
            // The colour starts at word 3; words 1 and 2 hold the pen width, which is not taken
            // over, as shape sets a width of 1.
            o.pen.color = p.u32(3) & 0xFFFFFF;
            create(o);
            break;
        }
        case kRecCreateBrushIndirect: {
            GdiObject o;
            o.kind = GdiObject::kBrushObject;
            o.brush = brushFrom(p.u16(0), p.u32(1), p.u16(3));
            create(o);
            break;
        }
        case kRecCreateFontIndirect:
        case kRecCreatePalette:
        case kRecCreatePatternBrush:
        case kRecDibCreatePatternBrush:
        case kRecCreateRegion:
            // Not drawn, but they take a place in the object table.
            create(function == kRecCreatePatternBrush || function == kRecDibCreatePatternBrush
                       ? GdiObject{GdiObject::kBrushObject, {}, Brush{}}
                       : GdiObject{});
            break;
        case kRecSelectObject: {
            const GdiObject& o = slot(p.u16(0));
            // Pen and brush are copied, so deleting the object later leaves the current drawing
            // state as it is. Selecting any other kind changes nothing, but the slot must still be
            // occupied.
            if (o.kind == GdiObject::kPenObject)
                pen_ = o.pen;
            else if (o.kind == GdiObject::kBrushObject)
                brush_ = o.brush;
            break;
        }
        case kRecDeleteObject:
            // Called for its check: an index outside the table or an empty slot throws before the
            // table and the free list are touched.
            slot(p.u16(0));
            table_[p.u16(0)].reset();
            free_.insert(p.u16(0));
            break;
        case kRecPolyline:
        case kRecPolygon: {
            const std::int16_t count = p.i16(0);
            if (count < 0)
                bad("eine negative Anzahl von Punkten");
            p.need(1 + 2 * static_cast<std::size_t>(count));
            std::vector<QPointF> points;
            points.reserve(static_cast<std::size_t>(count));
            for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
                points.emplace_back(p.i16(1 + 2 * i), p.i16(2 + 2 * i));
            addPoly(function == kRecPolygon ? kClosedPolyline : kPolyline, std::move(points));
            break;
        }
        case kRecPolyPolygon: {
            const std::size_t polygons = p.u16(0);
            p.need(1 + polygons);
            // The point counts of the polygons come first, then the points of all of them in one
            // run. With two polygons of 3 and 4 points the counts are words 1 and 2, the first
            // points start at word 3 and the second at 3 + 2 * 3 = 9.
            std::size_t next = 1 + polygons;
            for (std::size_t k = 0; k < polygons; ++k) {
                const std::size_t count = p.u16(1 + k);
                p.need(next + 2 * count);
                std::vector<QPointF> points;
                points.reserve(count);
                for (std::size_t i = 0; i < count; ++i)
                    points.emplace_back(p.i16(next + 2 * i), p.i16(next + 2 * i + 1));
                next += 2 * count;
                addPoly(kClosedPolyline, std::move(points));
            }
            break;
        }
        case kRecRectangle:
        case kRecEllipse:
            addBox(function == kRecRectangle ? kRectangle : kEllipse, p, 0);
            break;
        case kRecRoundRect:
            addBox(kRoundRectangle, p, 2);
            break;
        case kRecArc:
        case kRecPie: {
            p.need(8);
            const QRectF box = normalized(QPointF(p.i16(7), p.i16(6)), QPointF(p.i16(5), p.i16(4)));
            const double start = rayAngle(box, p.i16(3), p.i16(2));
            const double end = rayAngle(box, p.i16(1), p.i16(0));
            // Both angles lie between -180 and 180, so adding 720 keeps the dividend positive for
            // fmod. A start of 90 and an end of 0 give 630, hence a span of 270.
            double span = std::fmod(end - start + 720.0, 360.0);
            // Equal start and end rays mean the full ellipse, not an empty arc.
            if (span == 0)
                span = 360;
            auto o = shape(function == kRecPie ? kPie : kArc, function == kRecPie);
            o->points = {box.topLeft(), box.bottomRight()};
            o->startAngle = start;
            o->spanAngle = span;
            add(std::move(o));
            break;
        }
        case kRecChord:
            ++leftOut_.chords;
            break;
        case kRecSetPixel:
        case kRecFloodFill:
        case kRecExtFloodFill:
        case kRecFillRegion:
        case kRecFrameRegion:
        case kRecInvertRegion:
        case kRecPaintRegion:
            ++leftOut_.otherShapes;
            break;
        case kRecTextOut:
        case kRecExtTextOut:
            ++leftOut_.texts;
            break;
        case kRecBitBlt:
        case kRecDibBitBlt:
        case kRecStretchBlt:
        case kRecDibStretchBlt: {
            // Without a bitmap these only fill a rectangle with a pattern.
            const std::size_t plain = function == kRecBitBlt || function == kRecDibBitBlt ? 9 : 11;
            // A longer parameter list means that a bitmap follows the fixed words, and only then
            // is something counted as left out.
            if (p.words() > plain)
                ++leftOut_.bitmaps;
            break;
        }
        case kRecStretchDib:
        case kRecSetDibToDev:
            ++leftOut_.bitmaps;
            break;
        default:
            // Clipping, mapping modes, escapes: passed over.
            break;
        }
    }

    // Empties the player's list, so it is meant to be called once, after the last record. The
    // counts in leftOut() stay readable afterwards.
    std::vector<std::unique_ptr<DrawObject>> take() { return std::move(shapes_); }
    const MetafileLeftOut& leftOut() const { return leftOut_; }

private:
    // The reference points into the table and is valid until the slot is reset or overwritten.
    GdiObject& slot(std::size_t index) {
        if (index >= table_.size() || !table_[index])
            bad("ein Objekt, das es nicht gibt");
        return *table_[index];
    }

    // A new object takes the lowest free slot, as the player that wrote the
    // file numbered them.
    void create(const GdiObject& o) {
        // The table may be smaller than the header declares because of kMaxObjectSlots; the
        // declared number is kept so that the message can tell the two cases apart.
        if (free_.empty())
            bad(declaredSlots_ > kMaxObjectSlots
                    ? "mehr als " + std::to_string(kMaxObjectSlots) + " Objekte zugleich"
                    : std::string("mehr Objekte, als der Kopf angibt"));
        // The set is ordered, so begin() is the lowest free index. After slots 0, 1 and 2 are
        // filled and 1 is deleted, the next object goes into 1. Any other choice would make later
        // select and delete records hit the wrong object.
        table_[*free_.begin()] = o;
        free_.erase(free_.begin());
    }

    // Copies the current pen, brush and background into a new object, so later state changes do
    // not reach it. Open figures get fill style 1, the same value brushFrom gives the hollow
    // brush, whatever brush is selected.
    std::unique_ptr<DrawObject> shape(std::int32_t type, bool closed) {
        auto o = std::make_unique<DrawObject>();
        o->type = type;
        o->style.lineStyle = pen_.style;
        o->style.lineColor = pen_.color;
        o->style.lineWidth = 1;
        o->style.fillStyle = closed ? brush_.fillStyle : 1;
        o->style.fillColor = brush_.color;
        o->style.backStyle = backStyle_;
        o->style.backColor = backColor_;
        return o;
    }

    void addPoly(std::int32_t type, std::vector<QPointF> points) {
        // Fewer than two points make no line; the figure is dropped without an error and without
        // being counted.
        if (points.size() < 2)
            return;
        auto o = shape(type, type == kClosedPolyline);
        o->points = std::move(points);
        add(std::move(o));
    }

    // The skip parameter is the number of words before the box: 0 for rectangle and ellipse, 2 for
    // the rounded rectangle, whose corner size comes first.
    void addBox(std::int32_t type, const Params& p, std::size_t skip) {
        p.need(skip + 4);
        auto o = shape(type, true);
        // Bottom, right, top, left.
        o->points = {QPointF(p.i16(skip + 3), p.i16(skip + 2)), QPointF(p.i16(skip + 1), p.i16(skip))};
        add(std::move(o));
    }

    void add(std::unique_ptr<DrawObject> o) {
        if (shapes_.size() >= kMaxShapes)
            bad("zu viele Formen");
        // The total includes the new shape before it is compared, so the shape that crosses the
        // limit is the one refused.
        points_ += o->points.size();
        if (points_ > kMaxPoints)
            bad("zu viele Punkte");
        // Logical coordinates to the window's: the first extent is the scale.
        const double kx = refW_ ? *refW_ / extX_ : 1.0;
        const double ky = refH_ ? *refH_ / extY_ : 1.0;
        // The offset is scaled too, which amounts to (x - origin) * factor. With a first extent of
        // 1000, a current one of 500 and an origin of 10, the factor is 2 and x = 60 lands at 100.
        // Without any extent record the factor is 1.
        Transform(*o, kx, ky, -orgX_ * kx, -orgY_ * ky, false);
        shapes_.push_back(std::move(o));
    }

    std::size_t declaredSlots_;
    std::vector<std::optional<GdiObject>> table_;
    // Holds exactly the indexes whose table entry is empty; create and the delete record must
    // change both together.
    std::set<std::size_t> free_;
    Pen pen_;
    Brush brush_;
    std::int32_t backStyle_ = 1;
    std::uint32_t backColor_ = 0xFFFFFF;
    double orgX_ = 0, orgY_ = 0;
    // Never zero, since a zero extent is rejected when it is read; add divides by these.
    double extX_ = 1, extY_ = 1;
    // Empty until the first window extent. Both are set together, so testing refW_ answers for
    // both.
    std::optional<double> refW_, refH_;
    double posX_ = 0, posY_ = 0;
    std::vector<std::unique_ptr<DrawObject>> shapes_;
    std::size_t points_ = 0;
    MetafileLeftOut leftOut_;
};

}  // namespace

// A cheap test of the first bytes. A file that passes can still make ReadMetafile throw, for
// instance when it ends right after the placeable key.
bool LooksLikeMetafile(const QByteArray& data) {
    const std::size_t start = headerStart(data);
    return start > 0 || plainHeader(data, 0);
}

// Returns at least one shape or throws. The optional leftOut is filled once the end record has
// been reached; an error before that leaves it untouched.
std::vector<std::unique_ptr<DrawObject>> ReadMetafile(const QByteArray& data, MetafileLeftOut* leftOut) {
    const auto size = static_cast<std::size_t>(data.size());
    const std::size_t start = headerStart(data);
    if (start > 0 && size < start + kHeaderSize)
        bad("der Kopf ist abgeschnitten");
    if (!plainHeader(data, start))
        bad("kein Kopf einer Metadatei");
    // The word at offset 10 of the header is the number of object slots the file needs.
    Player player(u16At(data, start + 10));

    std::size_t at = start + kHeaderSize;
    for (std::size_t records = 0;; ++records) {
        if (records > kMaxRecords)
            bad("mehr als " + std::to_string(kMaxRecords) + " Datensätze");
        // The position never passes the end of the data, because each record is checked against
        // the remaining bytes, so this unsigned subtraction cannot wrap.
        if (size - at < 6)
            bad("der Schlussdatensatz fehlt");
        // Held in 64 bits so that doubling a large 32-bit count cannot overflow in the check
        // below.
        const std::uint64_t words = u32At(data, at);
        const std::uint16_t function = u16At(data, at + 4);
        // The size counts the record's own header of three words. A smaller value would make the
        // subtraction below wrap, and zero would keep the loop on the same record.
        if (words < 3)
            bad("ein Datensatz ist kleiner als sein eigener Kopf");
        if (words * 2 > size - at)
            bad("ein Datensatz reicht über das Dateiende hinaus");
        // Tested after the size checks, so the end record must be well formed too. Bytes behind it
        // are ignored.
        if (function == kRecEof)
            break;
        player.play(function, Params(data, at + 6, static_cast<std::size_t>(words) - 3));
        at += static_cast<std::size_t>(words) * 2;
    }
    auto shapes = player.take();
    // Done before the check for an empty result, so that a caller catching that error can still
    // see what was left out.
    if (leftOut) {
        *leftOut = player.leftOut();
        leftOut->noShapes = shapes.empty();
    }
    if (shapes.empty())
        throw rt::Error(kErrBadFile, "Die Metadatei enthält keine Linien oder Formen, die übernommen werden können.");
    return shapes;
}

}  // namespace mdraw
