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
