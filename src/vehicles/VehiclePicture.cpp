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
#include "vehicles/VehicleEditorLayout.h"

#include <QPainter>

#include <algorithm>
#include <map>

namespace VehiclePicture {

namespace {

using VehicleEditorLayout::GroupOf;
using VehicleEditorLayout::TypeGroup;

// The whole number of a column; an empty column cannot be drawn.
std::int32_t whole(const ColumnValue& column, const QString& name) {
    const QVariant v = column(name);
    if (v.isNull())
        throw rt::Error(rt::kInvalidCall, "The vehicle has no value for " + name.toStdString() + ".");
    return rt::CLng(v.toDouble());
}

void fill(Axes& axes, const std::vector<std::int32_t>& distances) {
    for (std::int32_t d : distances) {
        axes.Add(0, 0, "");
        axes.Item(axes.Count()).Distance = d;
    }
}

template <typename Vehicle>
void setLoads(Vehicle& v, const ColumnValue& c) {
    v.FrontAxLoadEmpty = whole(c, QStringLiteral("Voe-DrukVoorasLeeg"));
    v.FrontAxLoadLoaded = whole(c, QStringLiteral("Voe-DrukVoorasBeladen"));
    v.RearAxLoadEmpty = whole(c, QStringLiteral("Voe-DrukAchterasLeeg"));
    v.RearAxLoadLoaded = whole(c, QStringLiteral("Voe-DrukAchterasBeladen"));
}

std::int32_t pageWithMargins(std::int64_t length) {
    return rt::CLng(static_cast<double>(length) + 2.0 * Layout::DrawingFrontX);
}

}  // namespace

AxleSets Axles(int type, int nF, int nR, const std::array<std::int32_t, 15>& d) {
    const auto dist = [&d](int k) {
        if (k < 1 || k > 15)
            rt::raise(rt::kSubscriptOutOfRange);
        return d[static_cast<size_t>(k - 1)];
    };
    AxleSets sets;
    switch (GroupOf(type)) {
    case TypeGroup::Tractor:
    case TypeGroup::Lorry:
        sets.front.push_back(0);
        for (int j = 2; j <= nF; ++j)
            sets.front.push_back(dist(j - 1));
        for (int i = 1; i <= nR; ++i)
            sets.rear.push_back(dist(nF + i - 1));
        break;
    case TypeGroup::DrawbarTrailer:
        sets.front.push_back(0);
        for (int j = 2; j <= nF; ++j)
            sets.front.push_back(rt::Add32(dist(j - 1), sets.front.back()));
        for (int i = 1; i <= nR; ++i)
            sets.rear.push_back(rt::Add32(dist(nF + i - 1), i == 1 ? sets.front.back() : sets.rear.back()));
        break;
    case TypeGroup::StandardSemiTrailer:
    case TypeGroup::DollySemiTrailer:
        for (int j = 1; j <= nF; ++j)
            sets.front.push_back(rt::Add32(dist(j), j == 1 ? 0 : sets.front.back()));
        for (int i = 1; i <= nR; ++i) {
            const std::int32_t before = i > 1 ? sets.rear.back() : nF > 0 ? sets.front.back() : 0;
            sets.rear.push_back(rt::Add32(dist(nF + i), before));
        }
        break;
    case TypeGroup::NoGroup:
        rt::raise(rt::kInvalidCall);
    }
    return sets;
}

void Draw(mdraw::Drawing& drawing, const ColumnValue& c) {
    const int type = rt::CInt(whole(c, QStringLiteral("vty-nummer")));
    const int nF = rt::CInt(whole(c, QStringLiteral("Voe-AantalVoorassen")));
    const int nR = rt::CInt(whole(c, QStringLiteral("Voe-AantalAchterassen")));
    std::array<std::int32_t, 15> d{};
    for (int k = 1; k <= 15; ++k)
        d[static_cast<size_t>(k - 1)] = whole(c, QStringLiteral("voe-Asafstand%1").arg(k));
    const AxleSets axles = Axles(type, nF, nR, d);
    const std::int32_t vo = whole(c, QStringLiteral("Voe-LenVooroverbouw"));

    const auto sizePage = [&drawing](std::int32_t width) {
        drawing.DrawingWidth(0);
        drawing.DrawingHeight(0);
        drawing.Clear();
        drawing.PageWidth(width);
        drawing.PageHeight(drawing.PageWidth());
        drawing.DrawingWidth(drawing.PageWidth());
        drawing.DrawingHeight(drawing.PageHeight());
    };

    switch (GroupOf(type)) {
    case TypeGroup::Tractor: {
        Truck truck;
        fill(truck.FrontAxes, axles.front);
        fill(truck.RearAxes, axles.rear);
        setLoads(truck, c);
        truck.VO = vo;
        truck.VZHK = whole(c, QStringLiteral("Voe-LenVoorzijdeHartKoppel"));
        truck.VehicleType = static_cast<float>(type);
        std::int64_t w = 0;
        for (std::int32_t x : axles.front)
            w += x;
        for (std::int32_t x : axles.rear)
            w += x;
        sizePage(pageWithMargins(std::max<std::int64_t>(truck.VO + w + 500, truck.VZHK)));
        mdDrawing::DrawTruck(drawing, truck, 0, false);
        break;
    }
    case TypeGroup::Lorry: {
        Lorry lorry;
        fill(lorry.FrontAxes, axles.front);
        fill(lorry.RearAxes, axles.rear);
        setLoads(lorry, c);
        lorry.VO = vo;
        lorry.VZBak = whole(c, QStringLiteral("Voe-LenVoorzijdeBak"));
        lorry.Bak = whole(c, QStringLiteral("Voe-LenBak"));
        lorry.VehicleType = static_cast<float>(type);
        sizePage(pageWithMargins(std::int64_t(lorry.VZBak) + lorry.Bak));
        mdDrawing::DrawLorry(drawing, lorry, 0, false);
        break;
    }
    case TypeGroup::DrawbarTrailer: {
        DrawbarTrailer trailer;
        fill(trailer.FrontAxes, axles.front);
        fill(trailer.RearAxes, axles.rear);
        setLoads(trailer, c);
        trailer.RearAxLoadExtended = whole(c, QStringLiteral("Voe-DrukAchterasUitgeschoven"));
        trailer.HKAV = whole(c, QStringLiteral("Voe-LenHartKoppelVooras"));
        trailer.VO = vo;
        trailer.HKAZMin = whole(c, QStringLiteral("Voe-LenMinHartKoppelAchterzijde"));
        trailer.HKAZMax = whole(c, QStringLiteral("Voe-LenMaxHartKoppelAchterzijde"));
        trailer.Bed = whole(c, QStringLiteral("Voe-LenKuil"));
        trailer.Neck = whole(c, QStringLiteral("Voe-LenNek"));
        trailer.Extended = 0;
        trailer.VehicleType = static_cast<float>(type);
        sizePage(pageWithMargins(trailer.HKAZMin));
        mdDrawing::DrawDrawbarTrailer(drawing, trailer, 0, false);
        break;
    }
    case TypeGroup::StandardSemiTrailer:
    case TypeGroup::DollySemiTrailer: {
        Trailer trailer;
        fill(trailer.FrontAxes, axles.front);
        fill(trailer.RearAxes, axles.rear);
        setLoads(trailer, c);
        trailer.RearAxLoadExtended = whole(c, QStringLiteral("Voe-DrukAchterasUitgeschoven"));
        trailer.FifthWheelLoadEmpty = whole(c, QStringLiteral("Voe-DrukKoppelLeeg"));
        trailer.FifthWheelLoadLoaded = whole(c, QStringLiteral("Voe-DrukKoppelBeladen"));
        trailer.VO = vo;
        trailer.HKAZMin = whole(c, QStringLiteral("Voe-LenMinHartKoppelAchterzijde"));
        trailer.HKAZMax = whole(c, QStringLiteral("Voe-LenMaxHartKoppelAchterzijde"));
        trailer.Bed = whole(c, QStringLiteral("Voe-LenKuil"));
        trailer.Neck = whole(c, QStringLiteral("Voe-LenNek"));
        trailer.VAS = whole(c, QStringLiteral("Voe-LenVoorasstel"));
        trailer.Extended = 0;
        trailer.VehicleType = static_cast<float>(type);
        sizePage(pageWithMargins(std::int64_t(trailer.VO) + trailer.HKAZMin));
        mdDrawing::DrawTrailer(drawing, trailer, trailer.VO, false);
        break;
    }
    case TypeGroup::NoGroup:
        break;
    }
}

QImage TypePicture(int type) {
    static std::map<int, QImage> cache;
    if (const auto it = cache.find(type); it != cache.end())
        return it->second;

    // A typical vehicle of the type: the type's axle counts, common spacings,
    // dimensions and loads.
    const auto& types = WelkaSchema::VehicleTypes();
    if (type < 1 || type > static_cast<int>(types.size()))
        return {};
    const auto& row = types[static_cast<size_t>(type - 1)];
    int nF = std::max(row.frontAxles, 1), nR = std::max(row.rearAxles, 1);
    if (type >= 9 && type <= 11)
        nF = 0;
    const bool semi = VehicleEditorLayout::IsSemiTrailer(type);
    std::map<QString, std::int32_t> v{
        {"vty-nummer", type}, {"Voe-AantalVoorassen", nF}, {"Voe-AantalAchterassen", nR},
        {"Voe-DrukVoorasLeeg", 4000}, {"Voe-DrukVoorasBeladen", 7500}, {"Voe-DrukAchterasLeeg", 5000},
        {"Voe-DrukAchterasUitgeschoven", 5500}, {"Voe-DrukAchterasBeladen", 18000},
        {"Voe-DrukKoppelLeeg", 3000}, {"Voe-DrukKoppelBeladen", 12000}, {"Voe-LenVooroverbouw", 1400},
        {"Voe-LenVoorzijdeHartKoppel", 3000}, {"Voe-LenMinHartKoppelAchterzijde", semi ? 11000 : 8000},
        {"Voe-LenMaxHartKoppelAchterzijde", semi ? 11000 : 8000}, {"Voe-LenNek", 3000}, {"Voe-LenKuil", 3000},
        {"Voe-LenVoorasstel", 1500}, {"Voe-LenHartKoppelVooras", 1500}, {"Voe-LenVoorzijdeBak", 1500},
        {"Voe-LenBak", 7000}};
    const int spacings = semi ? nF + nR : nF + nR - 1;
    for (int k = 1; k <= 15; ++k) {
        std::int32_t d = 0;
        if (k <= spacings)
            d = 1350;
        if (semi && k == 1)
            d = nF > 0 ? 700 : 6500;
        else if (semi && nF > 0 && k == nF + 1)
            d = 5500;
        else if (!semi && k == std::max(nF, 1))
            d = GroupOf(type) == VehicleEditorLayout::DrawbarTrailer ? 4500 : 3600;
        v[QStringLiteral("Voe-Asafstand%1").arg(k)] = d;
    }
    mdraw::Drawing drawing;
    QImage image(315, 175, QImage::Format_RGB32);
    image.fill(Qt::white);
    try {
        Draw(drawing, [&v](const QString& name) -> QVariant {
            for (const auto& [key, value] : v)
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return value;
            return {};
        });
        drawing.GroupOpen(true);
        drawing.Navigate(mdraw::kNavigateAll);
        drawing.Navigate(mdraw::kNavigateFirst);
        QRectF box;
        while (drawing.CurrentObject() >= mdraw::kFirstObjectNumber) {
            box |= QRectF(QPointF(drawing.ObjectLeft(), drawing.ObjectTop()),
                          QPointF(drawing.ObjectRight(), drawing.ObjectBottom()));
            drawing.Navigate(mdraw::kNavigateNext);
        }
        box.adjust(-200, -200, 200, 200);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const double scale = std::min(image.width() / box.width(), image.height() / box.height());
        const QSizeF target(box.width() * scale, box.height() * scale);
        mdraw::Render(painter, drawing, box,
                      QRectF(QPointF((image.width() - target.width()) / 2, (image.height() - target.height()) / 2), target));
    } catch (const rt::Error&) {
        // A type picture that cannot be drawn stays blank.
    }
    cache[type] = image;
    return image;
}

}  // namespace VehiclePicture
