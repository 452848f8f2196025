/*
 * Draws a sample vehicle for each type and turns it into the editor's picture or a list-bar icon.
 * typical makes up a row of columns, drawTypical passes it to Draw, and render scales the result
 * into an image. For the picture, markWithLegend recognises the printed numbers by their text and
 * puts abbreviations in their place, so the sample values and the number format must agree with
 * what the drawing prints. The icon takes the same vehicle but deletes dimensions and labels
 * instead.
 */
#include "vehicles/VehiclePicture.h"

#include "drawing/DrawingSupport.h"
#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"
#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Drawing.h"
#include "platform/mdraw/Renderer.h"
#include "runtime/Error.h"
#include "runtime/Text.h"
#include "shell/data/Schema.h"
#include "vehicles/VehicleEditorLayout.h"

#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>

namespace VehiclePicture {

namespace {

using VehicleEditorLayout::GroupOf;

// A typical vehicle of a type: its axle counts, common spacings, dimensions
// and loads. Every dimension and load has a value of its own, so that the
// picture's labels tell which is which.
struct Typical {
    // Keyed by column name; drawTypical answers Draw's requests from here.
    std::map<QString, std::int32_t> columns;
    // The distinct spacings in use, by which markWithLegend knows a distance label.
    std::set<std::int32_t> distances;
};

// The type is 1-based and indexes the table unchecked, so callers test it with knownType first.
Typical typical(int type) {
    const auto& row = WelkaSchema::VehicleTypes()[static_cast<size_t>(type - 1)];
    // At least one axle is assumed at each end, except that types 9 to 11 get no front axles.
    int nF = std::max(row.frontAxles, 1);
    const int nR = std::max(row.rearAxles, 1);
    if (type >= 9 && type <= 11)
        nF = 0;
    const bool semi = VehicleEditorLayout::IsSemiTrailer(type);
    Typical t;
    t.columns = {{"vty-nummer", type},
                 {"Voe-AantalVoorassen", nF},
                 {"Voe-AantalAchterassen", nR},
                 {"Voe-DrukVoorasLeeg", 4000},
                 {"Voe-DrukVoorasBeladen", 7500},
                 {"Voe-DrukAchterasLeeg", 5000},
                 {"Voe-DrukAchterasUitgeschoven", 5500},
                 {"Voe-DrukAchterasBeladen", 18000},
                 {"Voe-DrukKoppelLeeg", 3000},
                 {"Voe-DrukKoppelBeladen", 12000},
                 {"Voe-LenVooroverbouw", 1400},
                 // A lorry's coupling lies behind its platform.
                 {"Voe-LenVoorzijdeHartKoppel", GroupOf(type) == VehicleEditorLayout::Lorry ? 9200 : 3000},
                 {"Voe-LenMinHartKoppelAchterzijde", semi ? 11000 : 8000},
                 {"Voe-LenMaxHartKoppelAchterzijde", semi ? 11000 : 8000},
                 {"Voe-LenNek", 3100},
                 {"Voe-LenKuil", 3200},
                 {"Voe-LenVoorasstel", 1600},
                 {"Voe-LenHartKoppelVooras", 1700},
                 {"Voe-LenVoorzijdeBak", 1800},
                 {"Voe-LenBak", 7000}};
    // A semi-trailer has one distance more than it has gaps between axles, as its a1 leads up to
    // the first axle: 2 + 3 axles need 5 distances, on other vehicles 4.
    const int spacings = semi ? nF + nR : nF + nR - 1;
    for (int k = 1; k <= 15; ++k) {
        std::int32_t d = 0;
        if (k <= spacings)
            d = 1350;
        // The special distances replace the common 1350. A semi-trailer with 2 + 3 axles gets 700,
        // 1350, 5500, 1350, 1350; a lorry with 1 + 2 gets 3600, 1350.
        if (semi && k == 1)
            d = nF > 0 ? 700 : 6500;
        else if (semi && nF > 0 && k == nF + 1)
            d = 5500;
        else if (!semi && k == std::max(nF, 1))
            d = GroupOf(type) == VehicleEditorLayout::DrawbarTrailer ? 4500 : 3600;
        // Distances not in use are stored as 0, because a column left out would reach Draw as an
        // empty one.
        t.columns[QStringLiteral("Voe-Asafstand%1").arg(k)] = d;
        if (d > 0)
            t.distances.insert(d);
    }
    return t;
}

// Names are compared without regard to case, which the map's own lookup would not do. A name not
// found gives a null value, which Draw takes for an empty column.
void drawTypical(mdraw::Drawing& drawing, const Typical& t) {
    Draw(drawing, [&t](const QString& name) -> QVariant {
        for (const auto& [key, value] : t.columns)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    });
}

// Visits each parent before its children, but not the starting object itself. The visitor must not
// add or delete objects, as the child lists are being walked.
template <typename Visit>
void forEachObject(const mdraw::DrawObject& object, const Visit& visit) {
    for (const auto& child : object.children) {
        visit(*child);
        forEachObject(*child, visit);
    }
}

// Starts from a null rectangle, which a union ignores, so the origin is not drawn into the box.
QRectF extent(const mdraw::Drawing& drawing) {
    QRectF box;
    for (const auto& o : drawing.Root().children)
        if (const mdraw::Box& b = mdraw::Bounds(*o); !b.empty)
            box |= b.rect();
    return box;
}

// The margin is in drawing units and is added before scaling. The smaller scale keeps the
// proportions and the rest is split evenly: a box of 12000 x 5000 in 315 x 175 pixels scales by
// 0.02625, is 131.25 high and starts 21.875 from the top.
QImage render(const mdraw::Drawing& drawing, QSize size, double margin) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QRectF box = extent(drawing);
    // Without this an empty drawing would lead to a division by zero below.
    if (box.isEmpty())
        return image;
    box.adjust(-margin, -margin, margin, margin);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = std::min(image.width() / box.width(), image.height() / box.height());
    const QSizeF target(box.width() * scale, box.height() * scale);
    mdraw::Render(painter, drawing, box,
                  QRectF(QPointF((image.width() - target.width()) / 2, (image.height() - target.height()) / 2), target));
    return image;
}

// Packs red into the lowest byte, then green, then blue: 255, 128, 0 becomes 33023.
std::uint32_t colorOf(int legendRow) {
    const auto& row = VehicleEditorLayout::kLegend[legendRow];
    return static_cast<std::uint32_t>(row.r) | static_cast<std::uint32_t>(row.g) << 8 |
           static_cast<std::uint32_t>(row.b) << 16;
}

QString thousands(std::int32_t v) { return QString::fromStdString(rt::FormatThousands(v)); }

// Replaces the picture's values by the legend's abbreviations in their
// colours; a value no legend row stands for is left out.
void markWithLegend(mdraw::Drawing& drawing, const Typical& t) {
    const auto value = [&t](const char* column) { return t.columns.at(QString::fromLatin1(column)); };
    using namespace VehicleEditorLayout;
    // Holds only the values that can stand first in a load pair, since the second half is not
    // looked up.
    const std::map<QString, int> loads{
        {thousands(value("Voe-DrukVoorasLeeg")), kLegendVAL},
        {thousands(value("Voe-DrukAchterasLeeg")), kLegendAAL},
        {thousands(value("Voe-DrukAchterasUitgeschoven")), kLegendAAL},
        {thousands(value("Voe-DrukKoppelLeeg")), kLegendKD},
    };
    const std::map<QString, int> lengths{
        {thousands(value("Voe-LenVooroverbouw")), kLegendVo},
        {thousands(value("Voe-LenVoorzijdeHartKoppel")), kLegendVzhk},
        {thousands(value("Voe-LenMinHartKoppelAchterzijde")), kLegendHkaz},
        {thousands(value("Voe-LenNek")), kLegendNek},
        {thousands(value("Voe-LenKuil")), kLegendKuil},
        {thousands(value("Voe-LenVoorasstel")), kLegendVas},
        {thousands(value("Voe-LenHartKoppelVooras")), kLegendHkva},
        {thousands(value("Voe-LenVoorzijdeBak")), kLegendVzbak},
        {thousands(value("Voe-LenBak")), kLegendBak},
    };
    std::set<QString> distances;
    for (std::int32_t d : t.distances)
        distances.insert(thousands(d));

    struct Label {
        std::int32_t number;
        double x;
    };
    // Several spacings share the value 1350, so a label's number cannot come from its text; the
    // horizontal position is kept to order them afterwards.
    std::vector<Label> distanceLabels;
    std::vector<std::pair<std::int32_t, int>> marks;
    std::vector<std::int32_t> unknown;
    // Loads are printed as two values with a dash between them, of which the first is captured.
    // The form matters as much as the value: 3000 is a coupling load in a pair, but can be a
    // length when it stands alone.
    static const QRegularExpression pair(QStringLiteral("^(\\S+)\\s+-\\s+\\S+$"));
    // Only collects object numbers; the changes follow once the walk is over. Text without a digit
    // is left as it is, while a number that matches nothing is noted for blanking.
    forEachObject(drawing.Root(), [&](const mdraw::DrawObject& o) {
        if (o.type != mdraw::kText || o.text.text.isEmpty())
            return;
        const QString text = o.text.text.trimmed();
        const auto p = pair.match(text);
        const QString first = p.hasMatch() ? p.captured(1) : text;
        if (p.hasMatch() && loads.count(first))
            marks.emplace_back(o.number, loads.at(first));
        else if (distances.count(first))
            distanceLabels.push_back({o.number, mdraw::Bounds(o).rect().center().x()});
        else if (lengths.count(first))
            marks.emplace_back(o.number, lengths.at(first));
        else if (std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            unknown.push_back(o.number);
    });
    // The edits below work through the current object, so the caller's choice is kept here and
    // restored at the end.
    const std::int32_t before = drawing.CurrentObject();
    const auto mark = [&drawing](std::int32_t number, const QString& text, std::uint32_t color) {
        drawing.CurrentObject(number);
        drawing.Text(text);
        drawing.TextColor(color);
        // Doubled from the label's own size, so the abbreviations stay readable in the small
        // picture.
        drawing.FontSize(drawing.FontSize() * 2);
    };
    for (const auto& [number, row] : marks)
        mark(number, QString::fromLatin1(kLegend[row].code), colorOf(row));
    // The distances a1, a2, ... from the front.
    std::sort(distanceLabels.begin(), distanceLabels.end(), [](const Label& a, const Label& b) { return a.x < b.x; });
    for (size_t i = 0; i < distanceLabels.size(); ++i)
        mark(distanceLabels[i].number, QStringLiteral("a%1").arg(i + 1), colorOf(kLegendDistance));
    for (std::int32_t number : unknown) {
        drawing.CurrentObject(number);
        drawing.Text(QString());
    }
    drawing.CurrentObject(before);
}

// The lorry's drawing has no dimension for the front-to-coupling length that
// the editor's legend explains; the type picture adds it below the axle loads.
void markLorryCoupling(mdraw::Drawing& drawing, const Typical& t) {
    // The sample lorry's 9200 lies beyond its platform end at 1800 + 7000 = 8800.
    const std::int32_t vzhk = t.columns.at(QStringLiteral("Voe-LenVoorzijdeHartKoppel"));
    const std::int32_t road = mdDrawing::detail::PictureRoadY(drawing);
    const std::int32_t front = Layout::DrawingFrontX;
    mdDrawing::DrawExtensionLine(drawing, front + vzhk, road - 1500, 4450.0);
    mdDrawing::DrawDimension(drawing, front, road + 2700, vzhk, mdDrawing::detail::Fmt(vzhk), false);
}

bool knownType(int type) { return type >= 1 && type <= static_cast<int>(WelkaSchema::VehicleTypes().size()); }

}  // namespace

void TypeDrawing(mdraw::Drawing& drawing, int type) {
    if (!knownType(type))
        throw rt::Error(rt::kInvalidCall, "Diesen Fahrzeugtyp gibt es nicht.");
    const Typical t = typical(type);
    drawTypical(drawing, t);
    // The added dimension must be in place before the marking, which turns its number into an
    // abbreviation like the others.
    if (GroupOf(type) == VehicleEditorLayout::Lorry)
        markLorryCoupling(drawing, t);
    markWithLegend(drawing, t);
}

// Each known type is drawn once and then served from the cache, which has no lock, so calls belong
// on one thread. An unknown type gives a null image and is not cached.
QImage TypePicture(int type) {
    static std::map<int, QImage> cache;
    if (const auto it = cache.find(type); it != cache.end())
        return it->second;
    if (!knownType(type))
        return {};
    QImage image(315, 175, QImage::Format_RGB32);
    image.fill(Qt::white);
    try {
        mdraw::Drawing drawing;
        TypeDrawing(drawing, type);
        image = render(drawing, image.size(), 200);
    } catch (const rt::Error&) {
        // A type picture that cannot be drawn stays blank.
    }
    // A blank picture is cached too, so a type that failed is not tried again.
    cache[type] = image;
    return image;
}

// Draws afresh on each call, as the size varies. Unlike TypePicture it returns a null image when
// the drawing fails.
QImage TypeIcon(int type, QSize size) {
    if (!knownType(type) || size.isEmpty())
        return {};
    mdraw::Drawing drawing;
    try {
        drawTypical(drawing, typical(type));
    } catch (const rt::Error&) {
        return {};
    }
    // Dimensions (lines, arrowheads and labels) and load brackets are no
    // part of the vehicle.
    std::vector<std::int32_t> marks;
    // Tells marks by shape: a closed polyline under 400 units both ways is an arrowhead, and an
    // open polyline directly followed by a text is a load bracket.
    const auto sortOut = [&marks](const std::vector<std::unique_ptr<mdraw::DrawObject>>& objects) {
        for (size_t i = 0; i < objects.size(); ++i) {
            const mdraw::DrawObject& o = *objects[i];
            const QRectF box = mdraw::Bounds(o).rect();
            const bool arrowHead = o.type == mdraw::kClosedPolyline && box.width() < 400 && box.height() < 400;
            const bool bracket = o.type == mdraw::kPolyline && i + 1 < objects.size() &&
                                 objects[i + 1]->type == mdraw::kText;
            if (o.type == mdraw::kLine || o.type == mdraw::kText || arrowHead || bracket)
                marks.push_back(o.number);
        }
    };
    sortOut(drawing.Root().children);
    // Looks one level into groups; objects nested deeper are not examined.
    for (const auto& o : drawing.Root().children)
        if (o->isGroup())
            sortOut(o->children);
    // Deleting waits until everything is sorted, because a bracket is known only by the text that
    // follows it.
    for (std::int32_t number : marks)
        drawing.DeleteObject(number);
    QImage image = render(drawing, size, 100);
    // Transparent around the vehicle, as list-bar icons are.
    for (int y = 0; y < image.height(); ++y) {
        // The cast relies on render's 32-bit ARGB format. Only pure white is cleared, including
        // white areas within the vehicle; blended edge pixels keep their colour.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == qRgb(255, 255, 255))
                line[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

}  // namespace VehiclePicture
