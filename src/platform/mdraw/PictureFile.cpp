/*
 * Turns drawing objects into a little-endian byte stream and back. WritePicture appends the header
 * fields, the object trees and the end marker through a Writer; ReadPicture walks the same layout
 * with a Reader, whose cursor only moves forward. Objects carry neither a length nor field tags,
 * so Reader::object has to take the fields in exactly the order in which Writer::object puts them,
 * and a change to one needs the same change in the other. Refused input leaves through bad() as an
 * exception, so a caller gets either the complete content or nothing.
 */
#include "platform/mdraw/PictureFile.h"

#include "platform/mdraw/Drawing.h"
#include "runtime/Error.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>
#include <cstring>

namespace mdraw {
namespace {

// The literal also holds a terminating zero, nine bytes in all, so kMagicSize rather than sizeof
// gives the length that is written and compared. The end marker is handled as four bytes for the
// same reason.
constexpr char kMagic[] = "WMDRAW\r\n";
constexpr std::size_t kMagicSize = 8;
constexpr char kEndMarker[] = "END.";
// Counted in UTF-8 bytes, not in characters: 1,048,576 bytes are still accepted.
constexpr std::uint32_t kMaxString = 1u << 20;
constexpr std::uint32_t kMaxObjects = 1'000'000;
constexpr std::uint32_t kMaxPoints = 1'000'000;
constexpr std::uint32_t kMaxImageBytes = 32u << 20;
constexpr int kMaxImageSide = 8192;
constexpr int kMaxDepth = 32;
constexpr double kMaxCoordinate = 1e9;

// Being noreturn, it can end a check without a following return or break, as in the default branch
// of the type switch in Reader::object.
[[noreturn]] void bad(const std::string& what) {
    throw rt::Error(kErrBadFile, "Die Zeichnungsdatei ist beschädigt oder keine Zeichnungsdatei (" + what + ").");
}

// Appends values to `out` lowest byte first by shifting, so the result does not depend on the byte
// order of the machine. For example, u16(0x0102) appends 02 and then 01.
class Writer {
public:
    QByteArray out;

    void u8(std::uint8_t v) { out.append(static_cast<char>(v)); }
    void u16(std::uint16_t v) {
        for (int i = 0; i < 2; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    // The bit pattern is copied with memcpy because shifts need an integer, and reading a double
    // through an integer pointer would break the aliasing rules.
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i)
            u8(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    // The length goes first as a u32, so an empty block is four zero bytes. Strings use the same
    // form, and their length is that of the UTF-8 text.
    void bytes(const QByteArray& b) {
        u32(static_cast<std::uint32_t>(b.size()));
        out.append(b);
    }
    void str(const QString& s) { bytes(s.toUtf8()); }
    void point(QPointF p) {
        f64(p.x());
        f64(p.y());
    }

    // Writes the part common to all types first and then what the type needs. A group writes its
    // child count and calls itself for each child, which gives a depth-first stream without end
    // marks. The box types, arcs, texts and pictures index points[0] and points[1] directly, so
    // they must come with at least two points.
    void object(const DrawObject& o) {
        u8(static_cast<std::uint8_t>(o.type));
        str(o.name);
        u16(static_cast<std::uint16_t>(o.attributes.size()));
        for (const auto& [key, value] : o.attributes) {
            str(key);
            str(value);
        }
        i32(o.options);
        // Bit 0 is the selection and bit 1 the part flag, so an object with both set gives 3, the
        // highest value the reader accepts.
        u8(static_cast<std::uint8_t>((o.selected ? 1 : 0) | (o.partFlag ? 2 : 0)));
        u32(o.style.lineColor);
        i32(o.style.lineStyle);
        i32(o.style.lineWidth);
        i32(o.style.fillStyle);
        u32(o.style.fillColor);
        i32(o.style.backStyle);
        u32(o.style.backColor);
        switch (o.type) {
        case kGroup:
            u32(static_cast<std::uint32_t>(o.children.size()));
            for (const auto& child : o.children)
                object(*child);
            break;
        case kLine:
        case kPolyline:
        case kClosedPolyline:
            u32(static_cast<std::uint32_t>(o.points.size()));
            for (QPointF p : o.points)
                point(p);
            break;
        case kArc:
        case kPie:
            point(o.points[0]);
            point(o.points[1]);
            f64(o.startAngle);
            f64(o.spanAngle);
            break;
        case kText:
            point(o.points[0]);
            point(o.points[1]);
            str(o.text.text);
            u32(o.text.color);
            f64(o.text.fontSize);
            i32(o.text.alignH);
            i32(o.text.alignV);
            u8(o.text.fitToBox ? 1 : 0);
            break;
        case kPicture: {
            point(o.points[0]);
            point(o.points[1]);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // A null image leaves `png` empty and is stored as a block of length zero, which the
            // reader turns back into a picture object with a null image.
            if (!o.image.isNull())
                QImageWriter(&buffer, "png").write(o.image);
            bytes(png);
            break;
        }
        default:  // rectangle, rounded rectangle, ellipse
            point(o.points[0]);
            point(o.points[1]);
            break;
        }
    }
};

// A cursor over the data with the totals of one reading. It keeps a reference to the byte array,
// which must therefore outlive it, and the counters run across the whole object tree, so one
// Reader serves one file.
class Reader {
public:
    explicit Reader(const QByteArray& data) : data_(data) {}

    // The subtraction cannot wrap, because pos_ advances only after need() has confirmed the bytes
    // and so never passes the size.
    std::size_t remaining() const { return static_cast<std::size_t>(data_.size()) - pos_; }

    void need(std::size_t n) {
        if (remaining() < n)
            bad("die Datei endet zu früh");
    }
    std::uint8_t u8() {
        need(1);
        return static_cast<std::uint8_t>(data_[static_cast<qsizetype>(pos_++)]);
    }
    std::uint16_t u16() {
        need(2);
        std::uint16_t v = 0;
        for (int i = 0; i < 2; ++i)
            v = static_cast<std::uint16_t>(v | (u8() << (8 * i)));
        return v;
    }
    std::uint32_t u32() {
        need(4);
        std::uint32_t v = 0;
        // The widening comes before the shift because u8() would otherwise be promoted to int. In
        // f64 this is essential: shifting a 32-bit int by 32 or more is undefined.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int32_t i32In(std::int32_t lo, std::int32_t hi, const char* what) {
        const std::int32_t v = i32();
        if (v < lo || v > hi)
            bad(std::string(what) + " ungültig");
        return v;
    }
    double f64(double limit, const char* what) {
        need(8);
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<std::uint64_t>(u8()) << (8 * i);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // The finite test is needed besides the limit, since a comparison with NaN is false and
        // NaN would pass the second condition. The limit applies to the magnitude, so negative
        // values down to -limit are accepted.
        if (!std::isfinite(v) || std::abs(v) > limit)
            bad(std::string(what) + " ungültig");
        return v;
    }
    QByteArray bytes(std::uint32_t limit) {
        const std::uint32_t n = u32();
        // Checked against the limit before need(), so an oversized length is reported as such even
        // when the file is also too short.
        if (n > limit)
            bad("ein Block ist zu groß");
        need(n);
        QByteArray b = data_.mid(static_cast<qsizetype>(pos_), static_cast<qsizetype>(n));
        pos_ += n;
        return b;
    }
    QString str() { return QString::fromUtf8(bytes(kMaxString)); }
    QPointF point() {
        // Two statements fix the order x, then y. As arguments of one constructor call in
        // parentheses the two reads could run in either order.
        const double x = f64(kMaxCoordinate, "Koordinate");
        const double y = f64(kMaxCoordinate, "Koordinate");
        return QPointF(x, y);
    }

    // Builds one object together with its subtree. Partly built objects are held by unique_ptr, so
    // an exception from any depth releases them.
    std::unique_ptr<DrawObject> object(int depth) {
        // Top-level objects have depth 1, so 32 levels are accepted and the 33rd is refused. This
        // bounds the recursion and thus the stack a file can use.
        if (depth > kMaxDepth)
            bad("Gruppen zu tief geschachtelt");
        // Nested objects count too, so the limit holds for the file as a whole and not for each
        // group.
        if (++objectCount_ > kMaxObjects)
            bad("zu viele Objekte");
        auto o = std::make_unique<DrawObject>();
        o->type = u8();
        switch (o->type) {
        case kLine: case kRectangle: case kRoundRectangle: case kEllipse: case kArc: case kPie:
        case kPolyline: case kClosedPolyline: case kText: case kGroup: case kPicture:
            break;
        default:
            bad("unbekannte Objektart " + std::to_string(o->type));
        }
        o->name = str();
        const std::uint16_t attributeCount = u16();
        for (std::uint16_t i = 0; i < attributeCount; ++i) {
            QString key = str();
            QString value = str();
            o->attributes.emplace_back(std::move(key), std::move(value));
        }
        o->options = i32();
        const std::uint8_t flags = u8();
        if (flags > 3)
            bad("Objektmerkmale ungültig");
        o->selected = flags & 1;
        o->partFlag = flags & 2;
        o->style.lineColor = u32();
        o->style.lineStyle = i32In(0, 6, "Linienart");
        o->style.lineWidth = i32In(0, 1000, "Linienbreite");
        o->style.fillStyle = i32In(0, 7, "Füllart");
        o->style.fillColor = u32();
        o->style.backStyle = i32In(0, 1, "Hintergrundart");
        o->style.backColor = u32();
        switch (o->type) {
        case kGroup: {
            const std::uint32_t n = u32();
            // A coarse check, as an object takes more than one byte. Nothing is reserved from this
            // count, and a count that is still too high ends in need() when the data run out.
            if (n > remaining())
                bad("Anzahl der Glieder ungültig");
            for (std::uint32_t i = 0; i < n; ++i) {
                auto child = object(depth + 1);
                // The pointer stays valid when `o` is returned, since moving the unique_ptr does
                // not move the object. Top-level objects are given no parent here.
                child->parent = o.get();
                o->children.push_back(std::move(child));
            }
            break;
        }
        case kLine:
        case kPolyline:
        case kClosedPolyline: {
            const std::uint32_t n = u32();
            // A point takes 16 bytes, two doubles, so 100 remaining bytes allow at most 6 points.
            // The test must stand before reserve(), which would otherwise allocate whatever the
            // file claims.
            if (n == 0 || n > kMaxPoints || n > remaining() / 16)
                bad("Anzahl der Eckpunkte ungültig");
            if (o->type == kLine && n != 2)
                bad("eine Linie braucht zwei Punkte");
            o->points.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i)
                o->points.push_back(point());
            break;
        }
        case kArc:
        case kPie:
            // Braces guarantee evaluation from left to right, so the first corner is read first.
            o->points = {point(), point()};
            o->startAngle = f64(1e6, "Winkel");
            o->spanAngle = f64(1e6, "Winkel");
            break;
        case kText:
            o->points = {point(), point()};
            o->text.text = str();
            o->text.color = u32();
            o->text.fontSize = f64(kMaxFontSize, "Schriftgröße");
            // f64 bounds only the magnitude, so negative sizes have to be refused separately. Zero
            // is allowed.
            if (o->text.fontSize < 0)
                bad("Schriftgröße ungültig");
            o->text.alignH = i32In(0, 2, "Ausrichtung");
            o->text.alignV = i32In(0, 2, "Ausrichtung");
            o->text.fitToBox = u8() != 0;
            break;
        case kPicture: {
            o->points = {point(), point()};
            const QByteArray png = bytes(kMaxImageBytes);
            if (!png.isEmpty()) {
                QBuffer buffer;
                buffer.setData(png);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer, "png");
                const QSize size = reader.size();
                // Limiting each side first also keeps the product below small: at most 8192 * 8192
                // = 67,108,864 pixels for one picture.
                if (!size.isValid() || size.width() > kMaxImageSide || size.height() > kMaxImageSide)
                    bad("Bildgröße ungültig");
                if (++pictureCount_ > kMaxPictures)
                    bad("mehr als " + std::to_string(kMaxPictures) + " Bilder");
                // Added up before decoding. One picture of 8192 x 8192 uses the whole allowance,
                // and after it even a 1 x 1 picture is refused.
                pixels_ += std::int64_t{size.width()} * size.height();
                if (pixels_ > kMaxPicturePixels)
                    bad("die Bilder haben zusammen mehr als 8192 x 8192 Bildpunkte");
                if (!reader.read(&o->image))
                    bad("unlesbares Bild");
            }
            break;
        }
        default:
            o->points = {point(), point()};
            break;
        }
        return o;
    }

private:
    const QByteArray& data_;
    std::size_t pos_ = 0;
    std::uint32_t objectCount_ = 0;
    std::uint32_t pictureCount_ = 0;
    std::int64_t pixels_ = 0;
};

}  // namespace

// Only the scalar fields and the name are taken from `header`; its own `objects` are ignored in
// favour of the span, so callers can write a selection without handing over ownership. The version
// is the current one.
QByteArray WritePicture(const PictureContent& header, std::span<const DrawObject* const> objects) {
    Writer w;
    w.out.append(kMagic, kMagicSize);
    w.u16(kFileVersion);
    w.u16(header.kind);
    w.i32(header.pageWidth);
    w.i32(header.pageHeight);
    w.i32(header.drawingWidth);
    w.i32(header.drawingHeight);
    w.i32(header.pageOptions);
    w.str(header.drawingName);
    w.u32(static_cast<std::uint32_t>(objects.size()));
    for (const DrawObject* o : objects)
        w.object(*o);
    w.out.append(kEndMarker, 4);
    return w.out;
}

PictureContent ReadPicture(const QByteArray& data) {
    if (data.size() > kMaxPictureFileSize)
        bad("größer als " + std::to_string(kMaxPictureFileSize >> 20) + " MB");
    Reader r(data);
    // Must come before memcmp, which would read past the end of shorter data.
    r.need(kMagicSize);
    if (std::memcmp(data.constData(), kMagic, kMagicSize) != 0)
        bad("keine Kennung einer Zeichnungsdatei");
    for (std::size_t i = 0; i < kMagicSize; ++i)
        r.u8();
    const std::uint16_t version = r.u16();
    if (version == 0 || version > kFileVersion)
        bad("die Dateiversion " + std::to_string(version) + " wird nicht unterstützt");
    PictureContent content;
    content.kind = r.u16();
    if (content.kind != kFileWholeDrawing && content.kind != kFileChosenAsPicture)
        bad("unbekannte Dateiart");
    constexpr std::int32_t kMaxExtent = 1'000'000'000;
    content.pageWidth = r.i32In(0, kMaxExtent, "Seitengröße");
    content.pageHeight = r.i32In(0, kMaxExtent, "Seitengröße");
    content.drawingWidth = r.i32In(0, kMaxExtent, "Zeichnungsgröße");
    content.drawingHeight = r.i32In(0, kMaxExtent, "Zeichnungsgröße");
    content.pageOptions = r.i32();
    content.drawingName = r.str();
    const std::uint32_t count = r.u32();
    if (count > r.remaining())
        bad("Anzahl der Objekte ungültig");
    for (std::uint32_t i = 0; i < count; ++i)
        content.objects.push_back(r.object(1));
    r.need(4);
    for (int i = 0; i < 4; ++i)
        if (r.u8() != static_cast<std::uint8_t>(kEndMarker[i]))
            bad("die Endemarke fehlt");
    // The marker has to be the very end of the data, so a file with anything appended is refused.
    if (r.remaining() != 0)
        bad("Daten nach der Endemarke");
    return content;
}

}  // namespace mdraw
