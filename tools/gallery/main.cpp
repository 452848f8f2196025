// Draws every vehicle type in both forms, telescoped and with a lifted axle
// where the type allows, into PNG files in the folder named on the command
// line: a picture book to check the drawings by eye.
#include "drawing/CabPicture.h"
#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"
#include "model/Combination.h"
#include "model/DrawbarTrailer.h"
#include "model/Lorry.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/mdraw/Drawing.h"
#include "platform/mdraw/Renderer.h"
#include "runtime/Error.h"
#include "runtime/Text.h"

#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

// All calculation pages share this height, while their width follows the vehicle, so the
// proportions differ from picture to picture.
constexpr std::int32_t kCalculationPageHeight = 12500;
// Width in pixels of each PNG, whatever the page width. A long vehicle is therefore drawn at a
// smaller scale than a short one.
constexpr int kImageWidth = 2000;

// Adds one axle per value, in list order, each with an empty text. The set is not cleared first,
// so a vehicle must be new when one of the fillers below runs on it; a second run would add its
// axles again.
void axles(Axes& set, std::initializer_list<std::int32_t> distances) {
    for (std::int32_t d : distances)
        set.Add(d, "");
}

// Fills a new tractor with sample values. Tractor axle distances are steps from the axle before:
// {3300, 1350} puts the last rear axle 4650 behind the first front axle. The front loads set
// before the switch hold for single front axles, and the default case replaces them.
void tractor(Truck& t, int type) {
    t.VehicleType = static_cast<float>(type);
    t.VO = 1400;
    t.FrontAxLoadEmpty = 6200;
    t.FrontAxLoadLoaded = 8000;
    switch (type) {
    case 1:
        axles(t.FrontAxes, {0});
        axles(t.RearAxes, {3600});
        t.VZHK = 4450;
        t.RearAxLoadEmpty = 3200;
        t.RearAxLoadLoaded = 11500;
        break;
    case 2:
    case 3:
    case 4:
        axles(t.FrontAxes, {0});
        axles(t.RearAxes, {3300, 1350});
        t.VZHK = 4900;
        t.RearAxLoadEmpty = 4400;
        t.RearAxLoadLoaded = 19000;
        break;
    case 5:
    case 7:
        axles(t.FrontAxes, {0});
        axles(t.RearAxes, {3200, 1350, 1350});
        t.VZHK = 5400;
        t.RearAxLoadEmpty = 5600;
        t.RearAxLoadLoaded = 27000;
        break;
    default:
        // Types 6 and 8 from drawAll end up here, the tractors with two front axles.
        axles(t.FrontAxes, {0, 1900});
        axles(t.RearAxes, {3200, 1350});
        t.VZHK = 6500;
        t.FrontAxLoadEmpty = 8800;
        t.FrontAxLoadLoaded = 16000;
        t.RearAxLoadEmpty = 4600;
        t.RearAxLoadLoaded = 19000;
        break;
    }
}

// Fills a new semi-trailer. Neck, Bed, VAS and the front axles are set only for the types that use
// them, and otherwise keep what a new Trailer holds. VO and the fifth wheel loads are defaults
// that a case may replace, as type 12 does.
void semiTrailer(Trailer& t, int type, bool telescoping) {
    t.VehicleType = static_cast<float>(type);
    t.VO = 1600;
    t.FifthWheelLoadEmpty = 4500;
    t.FifthWheelLoadLoaded = 15000;
    t.RearAxLoadEmpty = 5800;
    t.RearAxLoadExtended = 6600;
    t.RearAxLoadLoaded = 27000;
    switch (type) {
    case 9:
        t.HKAZMin = 12000;
        // Unlike the tractor's steps, trailer distances are positions from one common origin:
        // 7700, 9010 and 10320 are axles 1310 apart. Read as steps they would add up to 27030, far
        // beyond the HKAZMin of 12000.
        axles(t.RearAxes, {7700, 9010, 10320});
        break;
    case 10:
        t.HKAZMin = 12500;
        t.Neck = 3500;
        axles(t.RearAxes, {8500, 9860, 11220});
        break;
    case 11:
        t.HKAZMin = 14500;
        t.Neck = 3500;
        t.Bed = 5000;
        axles(t.RearAxes, {10000, 11360, 12720});
        break;
    case 12:
        t.VO = 1000;
        t.HKAZMin = 16000;
        t.Neck = 4000;
        t.Bed = 6000;
        axles(t.FrontAxes, {2000, 3360});
        axles(t.RearAxes, {12000, 13360, 14720});
        t.FrontAxLoadEmpty = 4000;
        t.FrontAxLoadLoaded = 18000;
        t.FifthWheelLoadEmpty = 3000;
        t.FifthWheelLoadLoaded = 12000;
        break;
    case 13:
        t.HKAZMin = 16500;
        t.Neck = 3000;
        t.VAS = 2800;
        t.Bed = 5000;
        axles(t.FrontAxes, {3900, 5200});
        axles(t.RearAxes, {12500, 13860, 15220});
        t.FrontAxLoadEmpty = 5000;
        t.FrontAxLoadLoaded = 18000;
        break;
    default:  // 26
        t.HKAZMin = 16000;
        t.Neck = 3500;
        axles(t.FrontAxes, {7000, 8360});
        axles(t.RearAxes, {13000, 14360});
        t.FrontAxLoadEmpty = 4500;
        t.FrontAxLoadLoaded = 18000;
        break;
    }
    // Equal limits mean a trailer that cannot telescope. Otherwise type 9 runs from 12000 to
    // 16000, and Extended at 2500 shows it partly drawn out, not at the limit. This must follow
    // the switch, which sets HKAZMin.
    t.HKAZMax = telescoping ? t.HKAZMin + 4000 : t.HKAZMin;
    t.Extended = telescoping ? 2500 : 0;
}

// Fills a new drawbar trailer, with axle distances as positions, as for semi-trailers. The front
// axle pair is the same for the three types and so is added outside the switch.
void drawbarTrailer(DrawbarTrailer& t, int type, bool telescoping) {
    t.VehicleType = static_cast<float>(type);
    t.HKAV = 3000;
    t.VO = 1000;
    t.FrontAxLoadEmpty = 3200;
    t.FrontAxLoadLoaded = 10000;
    t.RearAxLoadEmpty = 3000;
    t.RearAxLoadExtended = 3600;
    t.RearAxLoadLoaded = 18000;
    axles(t.FrontAxes, {0, 1310});
    switch (type) {
    case 14:
        t.HKAZMin = 10500;
        axles(t.RearAxes, {5000, 6310});
        break;
    case 15:
        t.HKAZMin = 10500;
        t.Neck = 2500;
        axles(t.RearAxes, {5500, 6810});
        break;
    default:  // 16
        t.HKAZMin = 12800;
        t.Neck = 2000;
        t.Bed = 4500;
        axles(t.RearAxes, {7500, 8810});
        break;
    }
    // Same scheme as for semi-trailers with a shorter range: type 14 goes from 10500 to 13500,
    // shown 1500 drawn out.
    t.HKAZMax = telescoping ? t.HKAZMin + 3000 : t.HKAZMin;
    t.Extended = telescoping ? 1500 : 0;
}

// Fills a new lorry. Axle distances are steps, as for tractors, and the loads set first are those
// of the two-axle type 17; cases with more axles raise them where needed.
void lorry(Lorry& l, int type) {
    l.VehicleType = static_cast<float>(type);
    l.VO = 1400;
    l.VZBak = 2400;
    l.FrontAxLoadEmpty = 6400;
    l.FrontAxLoadLoaded = 8000;
    l.RearAxLoadEmpty = 4800;
    l.RearAxLoadLoaded = 11500;
    switch (type) {
    case 17:
        axles(l.FrontAxes, {0});
        axles(l.RearAxes, {4500});
        l.Bak = 6200;
        break;
    case 20:
        axles(l.FrontAxes, {0, 1900});
        axles(l.RearAxes, {4200});
        l.Bak = 7800;
        break;
    case 22:
    case 24:
        axles(l.FrontAxes, {0});
        axles(l.RearAxes, {3800, 1350, 1350});
        l.Bak = 8200;
        l.RearAxLoadLoaded = 27000;
        break;
    case 23:
    case 25:
        axles(l.FrontAxes, {0, 1900});
        axles(l.RearAxes, {3800, 1350});
        l.Bak = 8600;
        l.FrontAxLoadLoaded = 16000;
        l.RearAxLoadLoaded = 19000;
        break;
    default:  // 18, 19, 21
        axles(l.FrontAxes, {0});
        axles(l.RearAxes, {4200, 1350});
        l.Bak = 7500;
        l.RearAxLoadLoaded = 19000;
        break;
    }
}

// One page: calculation form (road drawn first) or the picture's square page.
struct Page {
    // Page and drawing area get the same size, so coordinates inside a draw callback are in the
    // same units as the vehicle's measurements.
    mdraw::Drawing drawing;
    Page(std::int32_t width, std::int32_t height) {
        drawing.PageWidth(width);
        drawing.PageHeight(height);
        drawing.DrawingWidth(width);
        drawing.DrawingHeight(height);
    }
};

// Turns draw callbacks into numbered PNG files in one folder, which must already exist, and counts
// those written. Callbacks run before calculation or picture returns, so they may capture the
// caller's local variables by reference.
class Gallery {
public:
    explicit Gallery(QDir folder) : folder_(std::move(folder)) {}

    void calculation(const QString& name, std::int32_t vehicleLength, const std::function<void(mdraw::Drawing&)>& draw) {
        // The front margin is added at both ends, so the vehicle is centred when it starts at
        // DrawingFrontX.
        const std::int32_t width = vehicleLength + 2 * Layout::DrawingFrontX;
        Page page(width, kCalculationPageHeight);
        // The road goes in before the callback runs, so that the vehicle's objects come after it.
        mdDrawing::DrawRoad(page.drawing, Layout::RoadLevelY, width);
        draw(page.drawing);
        save(name, page.drawing);
    }
    void picture(const QString& name, std::int32_t side, const std::function<void(mdraw::Drawing&)>& draw) {
        Page page(side, side);
        draw(page.drawing);
        save(name, page.drawing);
    }
    int written() const { return written_; }

private:
    void save(const QString& name, const mdraw::Drawing& drawing) {
        // The cast keeps the fraction; with whole numbers a page wider than it is high would give
        // 0. A page 25000 wide and 12500 high gives 0.5, hence an image of 2000 by 1000 pixels.
        const double ratio = static_cast<double>(drawing.DrawingHeight()) / drawing.DrawingWidth();
        const QImage image = mdraw::RenderImage(drawing, QSize(kImageWidth, static_cast<int>(kImageWidth * ratio)));
        const QString path = folder_.filePath(name + QStringLiteral(".png"));
        // PNG is lossless, so the 80 affects only compression, not the pixels. A failed save
        // throws and ends the whole run, leaving the earlier files in place.
        if (!image.save(path, "PNG", 80))
            throw rt::Error(75, "Cannot write " + path.toStdString());
        // Reached only after a successful save, so the total printed by main counts real files.
        ++written_;
    }
    QDir folder_;
    int written_ = 0;
};

QString typeName(int type, const char* form) {
    // Pads the number to two digits, so type 1 gives "type01-picture" and the files sort by type.
    return QStringLiteral("type%1-%2").arg(type, 2, 10, QLatin1Char('0')).arg(QLatin1String(form));
}

// A redrawn bracket's text starts empty; the calculation view writes the
// load into it, and so does the gallery.
void showLoad(mdraw::Drawing& d, const Axes& set, std::int32_t load) {
    // Text goes to the current object, so the selection is switched to the axle set's object and
    // then put back for whatever is drawn next.
    const std::int32_t current = d.CurrentObject();
    d.CurrentObject(set.ObjectNr);
    d.Text(QString::fromStdString(rt::FormatThousands(load)));
    d.CurrentObject(current);
}

// Gives the last axle's position only where distances are steps, as in tractors. For trailers,
// whose distances are positions, the sum would mean nothing.
std::int32_t sumOfDistances(const Axes& set) {
    std::int32_t sum = 0;
    for (const Ax& ax : set)
        sum += ax.Distance;
    return sum;
}

// The tractor of each semi-trailer type's calculation drawing, and the
// semi-trailer of each tractor type's.
constexpr int kTractorForSemiTrailers = 1;
// Indexed by tractor type minus 1, so type 8 gets semi-trailer 11. A new tractor type in drawAll's
// loop needs an entry here too.
constexpr int kSemiTrailerForTractor[] = {9, 10, 11, 12, 13, 26, 9, 11};

void drawCombination(Gallery& gallery, const QString& name, int tractorType, int trailerType, bool telescoping,
                     bool lift) {
    Combination combination;
    tractor(combination.FrontTruck, tractorType);
    semiTrailer(combination.RearTrailer, trailerType, telescoping);
    // Uses HKAZMax so that the page has room for a telescoped trailer: tractor 1 with trailer 9 is
    // 4450 + 12000 = 16450 long, or 20450 when telescoping.
    const std::int32_t length = combination.FrontTruck.VZHK + combination.RearTrailer.HKAZMax;
    gallery.calculation(name, length, [&](mdraw::Drawing& d) {
        mdDrawing::DrawTruckCombination(d, combination, 0);
        if (lift) {
            Trailer& trailer = combination.RearTrailer;
            // The lift works on the combination just drawn and leaves the bracket without text, so
            // showLoad has to come after it.
            mdDrawing::ToggleTrailerAxleLift(d, combination, QStringLiteral("Rear"), 1);
            showLoad(d, trailer.RearAxes, trailer.RearAxLoadEmpty);
            // Types 13 and 26 have their front group lifted as well. Type 12 also has front axles,
            // but only its rear group is lifted here.
            if (trailerType == 13 || trailerType == 26) {
                mdDrawing::ToggleTrailerAxleLift(d, combination, QStringLiteral("Front"), 1);
                showLoad(d, trailer.FrontAxes, trailer.FrontAxLoadEmpty);
            }
        }
    });
}

void drawAll(Gallery& gallery) {
    // The four loops use separate type numbers, so no file name occurs twice. They make 16, 24, 12
    // and 18 files, 70 in a full run.
    for (int type = 1; type <= 8; ++type) {
        Truck truck;
        tractor(truck, type);
        // Position of the last axle plus 500 for what lies behind it. For type 1 this is 1400 +
        // 3600 + 500 = 5500, more than its VZHK of 4450, so the page is sized by the larger of the
        // two.
        const std::int32_t reach = truck.VO + sumOfDistances(truck.FrontAxes) + sumOfDistances(truck.RearAxes) + 500;
        gallery.picture(typeName(type, "picture"), std::max(reach, truck.VZHK) + 2 * Layout::DrawingFrontX,
                        [&](mdraw::Drawing& d) { mdDrawing::DrawTruck(d, truck, 0, false); });
        drawCombination(gallery, typeName(type, "calculation"), type, kSemiTrailerForTractor[type - 1], false,
                        false);
    }
    for (int type : {9, 10, 11, 12, 13, 26}) {
        Trailer trailer;
        semiTrailer(trailer, type, true);
        // Shows a trailer that can telescope in its closed position: HKAZMax stays above HKAZMin,
        // but nothing is drawn out, so HKAZMin is enough for the page.
        trailer.Extended = 0;
        gallery.picture(typeName(type, "picture"), trailer.VO + trailer.HKAZMin + 2 * Layout::DrawingFrontX,
                        [&](mdraw::Drawing& d) { mdDrawing::DrawTrailer(d, trailer, trailer.VO, false); });
        drawCombination(gallery, typeName(type, "calculation"), kTractorForSemiTrailers, type, false, false);
        drawCombination(gallery, typeName(type, "calculation-telescoped"), kTractorForSemiTrailers, type, true,
                        false);
        drawCombination(gallery, typeName(type, "calculation-lifted"), kTractorForSemiTrailers, type, false, true);
    }
    for (int type = 14; type <= 16; ++type) {
        DrawbarTrailer picture;
        drawbarTrailer(picture, type, true);
        picture.Extended = 0;
        gallery.picture(typeName(type, "picture"), picture.HKAZMin + 2 * Layout::DrawingFrontX,
                        [&](mdraw::Drawing& d) { mdDrawing::DrawDrawbarTrailer(d, picture, 0, false); });
        // The form name is both the end of the file name and the switch for telescoping and
        // lifting, so a renamed form must keep its ending. Each form starts with a new trailer
        // because the filler adds axles.
        for (const char* form : {"calculation", "calculation-telescoped", "calculation-lifted"}) {
            DrawbarTrailer trailer;
            const QString formName = QString::fromLatin1(form);
            drawbarTrailer(trailer, type, formName.endsWith(QStringLiteral("telescoped")));
            gallery.calculation(typeName(type, form), trailer.HKAZMax, [&](mdraw::Drawing& d) {
                mdDrawing::DrawDrawbarTrailer(d, trailer, 0, true);
                if (formName.endsWith(QStringLiteral("lifted"))) {
                    mdDrawing::ToggleDrawbarTrailerAxleLift(d, trailer, QStringLiteral("Rear"), 1);
                    showLoad(d, trailer.RearAxes, trailer.RearAxLoadEmpty);
                    mdDrawing::ToggleDrawbarTrailerAxleLift(d, trailer, QStringLiteral("Front"), 2);
                    showLoad(d, trailer.FrontAxes, trailer.FrontAxLoadEmpty);
                }
            });
        }
    }
    for (int type = 17; type <= 25; ++type) {
        Lorry vehicle;
        lorry(vehicle, type);
        const std::int32_t length = vehicle.VZBak + vehicle.Bak;
        gallery.picture(typeName(type, "picture"), length + 2 * Layout::DrawingFrontX,
                        [&](mdraw::Drawing& d) { mdDrawing::DrawLorry(d, vehicle, 0, false); });
        // The calculation gets its own lorry, so nothing that drawing the picture may have stored
        // in the first one carries over.
        Lorry calc;
        lorry(calc, type);
        gallery.calculation(typeName(type, "calculation"), length,
                            [&](mdraw::Drawing& d) { mdDrawing::DrawLorry(d, calc, 0, true); });
    }
}

}  // namespace

// Exit code 2 means wrong usage; 1 means the folder could not be made, an exception ended the run
// or a drawing error was reported; 0 means all went well.
int main(int argc, char** argv) {
    // Nothing is shown on screen: render without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform while this object is built, so the variable must be set before. Qt
    // also removes its own options from argc and argv here, which is why the argument count is
    // checked afterwards.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: welka_gallery <output folder>\n";
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates the folder with any missing parents and also succeeds if it already exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << folder.path() << "\n";
        return 1;
    }
    // Drawing errors are reported as message boxes; here they go to stderr.
    MessageBoxScript::Begin();
    try {
        // Layout is shared state that the page sizes and the drawing code read, so it and the cab
        // picture's path are set before drawAll.
        Layout::SetCalculationLayout();
        Layout::CabPicturePath = folder.filePath(QString::fromLatin1(CabPicture::kFileName));
        CabPicture::Write(Layout::CabPicturePath);
        Gallery gallery(folder);
        drawAll(gallery);
        // A drawing error does not stop the run: the remaining pictures are still made, and the
        // messages are listed at the end and turn the exit code to 1.
        for (const auto& box : MessageBoxScript::ShownBoxes())
            QTextStream(stderr) << "drawing error: " << box.prompt << "\n";
        QTextStream(stdout) << gallery.written() << " pictures in " << folder.path() << "\n";
        return MessageBoxScript::ShownBoxes().empty() ? 0 : 1;
    } catch (const std::exception& e) {
        QTextStream(stderr) << e.what() << "\n";
        return 1;
    }
}
