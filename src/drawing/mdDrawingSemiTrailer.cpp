// Semi-trailers: the picture dispatcher, the standard types 9 (flat), 10
// (semi low-loader) and 11 (low-loader), and the types with a front axle
// group of their own, 12 (jeep dolly), 13 (interdolly) and 26 (compensating
// gooseneck). All positions count from the kingpin K; y from the road R.
#include "drawing/DrawingSupport.h"
#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"

#include "model/EquationsForTrekkerEnDollyOpleggerModule.h"
#include "model/EquationsForTrekkerEnStandaardOpleggerModule.h"
#include "model/Trailer.h"
#include "platform/mdraw/Drawing.h"
#include "runtime/Convert.h"

#include <functional>
#include <vector>

namespace mdDrawing {

using namespace detail;

namespace {

// The values every step of one semi-trailer drawing reads.
struct Frame {
    int type = 0;
    Coord K = 0;   // kingpin (type 12: the dolly's coupling)
    Coord R = 0;   // road
    // The shortest setting. The shapes are drawn with it, and telescoping is applied afterwards by
    // moving the rear part.
    Coord H = 0;   // HKAZMin
    Coord N = 0;   // Neck
    Coord B = 0;   // Bed
    Coord V = 0;   // VAS
    // How far the front edge lies ahead of K; the drawers place it at K - VO.
    Coord VO = 0;
    bool split = false;       // calculation view of a telescoping trailer
    bool telescopes = false;  // HKAZMax differs from HKAZMin: texts show pairs
};

// What differs between the six types.
struct Plan {
    // Attribute of the group opened first. That group is the front part in a split drawing and the
    // whole trailer otherwise.
    QString firstAttribute = QStringLiteral("Front");
    bool named = false;               // type 9 names its parts
    bool markerInFrontGroup = false;  // type 9
    Coord loadLevel = 0;
    // The x at which the front body ends and the rear body begins. It must match the coordinates
    // used in frontShapes and rearShapes, because the extensor starts here and fills the gap when
    // the rear moves away.
    Coord splitX = 0;
    Coord extensorTop = 0;
    Coord extensorBottom = 0;
    Coord markerX = 0;
    // Decides which part the front axles belong to in a split drawing. In FirstGroup they stay
    // with the kingpin; in RearGroup they move with the rear when the trailer telescopes. In an
    // unsplit drawing both end up in the same group.
    enum class FrontAxles { None, FirstGroup, RearGroup } frontAxles = FrontAxles::None;
    std::int16_t frontTyre = kSmallTyre;
    std::int16_t rearTyre = kSmallTyre;
    // Writes the front axle load text even when the empty load is zero.
    bool frontTextAlways = false;
    // Optional, and the only callback tested before it is called. Of the others, frontShapes and
    // rearShapes are needed for a split drawing, wholeShapes for an unsplit one and dataSheet for
    // the picture; calling an empty std::function throws. The drawers' lambdas capture locals by
    // reference, so a plan must not outlive the drawer that fills it.
    std::function<void()> dolly;
    std::function<void()> frontShapes;
    std::function<void()> rearShapes;
    std::function<void()> wholeShapes;
    std::function<void()> dataSheet;
};

// The front support is shared between kingpin and front group by what each
// takes laden beyond empty. The editor accepts laden loads equal to the
// empty ones; with nothing to share by, the picture shares evenly.
bool FrontSupportWithoutCapacity(const Trailer& tr) {
    // The cast on the first operand makes the whole sum 64-bit, so large loads cannot overflow it.
    // It is also zero when the two differences cancel out: a front group that gains 1000 and a
    // kingpin that loses 1000 count as no capacity.
    return static_cast<std::int64_t>(tr.FrontAxLoadLoaded) - tr.FrontAxLoadEmpty + tr.FifthWheelLoadLoaded -
               tr.FifthWheelLoadEmpty ==
           0;
}

// Reads as empty, then telescoped empty after a slash, then laden after a dash. The middle value
// is left out for a trailer that does not telescope.
QString KingpinPairText(std::int32_t empty, double telescopedEmpty, std::int32_t laden, bool telescopes) {
    QString text = Fmt(empty);
    if (telescopes)
        text += QStringLiteral(" / ") + Fmt(telescopedEmpty);
    return text + QStringLiteral(" - ") + Fmt(laden);
}

QString RearText(const Trailer& tr, bool telescopes) {
    QString text = Fmt(tr.RearAxLoadEmpty);
    if (telescopes)
        text += QStringLiteral(" / ") + Fmt(tr.RearAxLoadExtended);
    return text + QStringLiteral(" - ") + Fmt(tr.RearAxLoadLoaded);
}

QString PairIf(bool pair, Coord value, Coord telescoped) {
    QString text = Fmt(static_cast<double>(value));
    if (pair)
        text += QStringLiteral(" - ") + Fmt(static_cast<double>(telescoped));
    return text;
}

// A vertical helper line. Since y grows downward, it ends at top + length: a top of R - 4100 with
// length 4600 ends at R + 500, just below the road.
struct ExtensionLine {
    Coord x;
    Coord top;
    Coord length;
};

void ExtensionLines(mdraw::Drawing& drawing, const std::vector<ExtensionLine>& lines) {
    for (const ExtensionLine& line : lines)
        DrawExtensionLine(drawing, L(line.x), L(line.top), static_cast<double>(line.length));
}

void Kingpin(mdraw::Drawing& drawing, const std::vector<Pt>& points, bool sendBack) {
    FilledShape(drawing, points, kBlack, sendBack);
}

// Spacing dimensions along R + 250 over one axle set, continuing x and
// previous; returns the x of the set's first axle (or `first` unchanged when
// the set is empty). `pairFirst` adds the telescoped distance to axle 1.
Coord AxleSpacings(mdraw::Drawing& drawing, const Frame& f, const Axes& axes, Coord& x, Coord& previous,
                   Coord first, bool pairFirst, Coord extra) {
    // Items count from 1 and their distances are measured from K, so each spacing is the
    // difference from the axle before. With K = 1000 and distances 7000 and 8310, the spacings are
    // 7000 and 1310, x ends at 9310 and 8000 is returned.
    for (std::int32_t i = 1; i <= axes.Count(); ++i) {
        const Coord d = axes.Item(i).Distance;
        const Coord spacing = d - previous;
        // Telescoping shifts the set as a whole, so only the gap in front of its first axle
        // changes. A spacing of 7000 with 2000 extra shows 7000 and 9000; the gaps within the set
        // keep a single value.
        DrawDimension(drawing, L(x), L(f.R + 250), L(spacing), PairIf(i == 1 && pairFirst, spacing, extra + spacing),
                      false);
        // Both references are left at the last axle, which lets a second call for the rear set
        // carry on from the front set.
        previous = d;
        x = f.K + d;
        DrawExtensionLine(drawing, L(x), L(f.R - 500), 1000);
        if (i == 1)
            first = x;
    }
    return first;
}

// Data sheet of types 9 to 11.
void StandardDataSheet(mdraw::Drawing& drawing, const Trailer& tr, const Frame& f) {
    const Coord K = f.K;
    const Coord R = f.R;
    // The pin hangs from R - 1150 and widens downward from 100 to 200. It is 80 high for type 11
    // and 100 high for types 9 and 10.
    if (f.type == 11)
        Kingpin(drawing, {{K - 50, R - 1150}, {K + 50, R - 1150}, {K + 100, R - 1070}, {K - 100, R - 1070}}, true);
    else
        Kingpin(drawing, {{K - 50, R - 1150}, {K + 50, R - 1150}, {K + 100, R - 1050}, {K - 100, R - 1050}},
                f.type == 9);

    // With two supports, the kingpin loses what the rear axles gain. A kingpin load of 3000 and a
    // rear load that goes from 5000 to 5400 leave 2600 on the kingpin.
    const double telescopedKingpin =
        static_cast<double>(Coord{tr.FifthWheelLoadEmpty} - (Coord{tr.RearAxLoadExtended} - tr.RearAxLoadEmpty));
    DrawPointLoadArrow(drawing, L(K), L(R + 750), 500,
                       KingpinPairText(tr.FifthWheelLoadEmpty, telescopedKingpin, tr.FifthWheelLoadLoaded,
                                       f.telescopes));

    // The overall length sits well above the neck and bed dimensions that types 10 and 11 add
    // below, at R - 1900 and R - 1750, so the rows do not overlap.
    const Coord lengthY = f.type == 9 ? R - 2350 : (f.type == 10 ? R - 3350 : R - 2900);
    DrawDimension(drawing, L(K), L(lengthY), L(f.H), PairIf(f.telescopes, f.H, tr.HKAZMax), true);
    DrawDimension(drawing, L(K - f.VO), L(R + 250), L(f.VO), Fmt(static_cast<double>(f.VO)), false);
    if (f.type == 10)
        DrawDimension(drawing, L(K), L(R - 1900), L(f.N), Fmt(static_cast<double>(f.N)), true);
    if (f.type == 11) {
        DrawDimension(drawing, L(K), L(R - 1750), L(f.N), Fmt(static_cast<double>(f.N)), true);
        // The bed takes up the full telescoping length. With HKAZMin 9000, HKAZMax 11000 and a bed
        // of 6000, the pair is 6000 and 8000.
        DrawDimension(drawing, L(K + f.N), L(R - 1750), L(f.B),
                      PairIf(f.telescopes, f.B, tr.HKAZMax - f.H + f.B), true);
    }

    // The lines at K and K - VO reach R + 500 for all three types, so they bound the VO dimension
    // at R + 250. The others stop above the road, for example at R - 750 for the neck of types 10
    // and 11.
    if (f.type == 9)
        ExtensionLines(drawing, {{K, R - 4100, 4600}, {K - f.VO, R - 1350, 1850}, {K + f.H, R - 4100, 3080}});
    else if (f.type == 10)
        ExtensionLines(drawing, {{K, R - 4100, 4600},
                                 {K + f.N, R - 2350, 1600},
                                 {K - f.VO, R - 1350, 1850},
                                 {K + f.H, R - 4100, 3330}});
    else
        ExtensionLines(drawing, {{K, R - 3650, 4150},
                                 {K + f.N, R - 2150, 1400},
                                 {K + f.N + f.B, R - 2150, 1400},
                                 {K - f.VO, R - 1150, 1650},
                                 {K + f.H, R - 3650, 2880}});

    Coord x = K;
    Coord previous = 0;
    // K is passed as the fallback for the first axle. With no rear axles, x and first both stay at
    // K and the label below is just two margins wide.
    const Coord first = AxleSpacings(drawing, f, tr.RearAxes, x, previous, K, f.telescopes, tr.HKAZMax - f.H);
    const Coord margin = f.type == 9 ? 500 : 400;
    // The label spans the axle set plus a margin on either side. Axles at 8000 and 9310 with a
    // margin of 400 give a start of 7600 and a width of 2110, so it ends at 9710.
    DrawAxleLoadLabel(drawing, L(first - margin), L(x - first + 2 * margin), L(R + 750), 500, RearText(tr, f.telescopes));
}

// Data sheet of types 12, 13 and 26.
void DollyDataSheet(mdraw::Drawing& drawing, const Trailer& tr, const Frame& f) {
    const Coord K = f.K;
    const Coord R = f.R;
    // Depends on the load level already being stored for this drawing. DrawSemiTrailer writes it
    // before it calls the data sheet.
    const Coord LL = tr.LoadLevel;
    const bool bed = f.B > 0;
    if (f.type == 26)
        Kingpin(drawing, {{K - 50, R - 1150}, {K + 50, R - 1150}, {K + 100, R - 1050}, {K - 100, R - 1050}}, false);
    else if (f.type == 13)
        Kingpin(drawing, {{K - 50, R - 1150}, {K + 50, R - 1150}, {K + 100, R - 1070}, {K - 100, R - 1070}}, true);
    else
        Kingpin(drawing, {{K - 50, R - 1080}, {K + 50, R - 1080}, {K + 100, R - 980}, {K - 100, R - 980}}, true);

    // The weight that telescoping takes off the front support, shared between
    // kingpin and front group in the ratio of their capacities.
    const double shift = static_cast<double>(Coord{tr.RearAxLoadExtended} - tr.RearAxLoadEmpty);
    // Stays 0 for a trailer that does not telescope, whose texts leave out the telescoped values.
    // The capacity test comes before the share is computed, so the equation is not called when
    // there is nothing to share by.
    double share = 0;
    if (f.telescopes)
        share = FrontSupportWithoutCapacity(tr) ? 0.5
                                                : EquationsForTrekkerEnStandaardOpleggerModule::KingpinShareOfFrontSupport(tr);
    DrawPointLoadArrow(drawing, L(K), L(R + 1500), 500,
                       KingpinPairText(tr.FifthWheelLoadEmpty, tr.FifthWheelLoadEmpty - share * shift,
                                       tr.FifthWheelLoadLoaded, f.telescopes));

    const Coord lengthY = f.type == 26 ? R - 3350 : (f.type == 13 ? LL - 2000 : R - 2900);
    // Type 26 shows the pair even when it does not telescope; both values are then equal.
    DrawDimension(drawing, L(K), L(lengthY), L(f.H), PairIf(f.type == 26 || f.telescopes, f.H, tr.HKAZMax), true);
    DrawDimension(drawing, L(K - f.VO), L(R + 250), L(f.VO), Fmt(static_cast<double>(f.VO)), false);

    const Coord neckY = f.type == 26 ? LL - 1000 : (f.type == 13 ? LL - 1200 : LL - 1400);
    DrawDimension(drawing, L(K), L(neckY), L(f.N), Fmt(static_cast<double>(f.N)), true);
    const QString bedText = PairIf(f.telescopes, f.B, tr.HKAZMax - f.H + f.B);
    // Only type 13 has the V section between the neck and the bed, so its bed starts at K + N + V.
    // For type 12 the bed follows directly on the neck.
    if (f.type == 13)
        DrawDimension(drawing, L(K + f.N), L(LL - 1200), L(f.V), Fmt(static_cast<double>(f.V)), true);
    if (f.type == 12)
        DrawDimension(drawing, L(K + f.N), L(LL - 1400), L(f.B), bedText, true);

    // Used by type 13 alone. Its lines start higher without a bed, but their lengths are computed
    // back from T, so the lower ends stay put. The line at K is 4150 long with a bed and 4400
    // without, and ends at R + 500 either way.
    const Coord T = bed ? R - 900 : R - 1150;
    if (f.type == 26)
        ExtensionLines(drawing, {{K, R - 4100, 4600},
                                 {K + f.N, R - 2350, 1600},
                                 {K - f.VO, R - 1350, 1850},
                                 {K + f.H, R - 4100, 3330}});
    else if (f.type == 13)
        ExtensionLines(drawing, {{K, T - 2750, R + 500 - (T - 2750)},
                                 {K + f.N, T - 1250, R - 750 - (T - 1250)},
                                 {K + f.N + f.V, T - 1250, R - 750 - (T - 1250)},
                                 {K - f.VO, T - 250, R + 500 - (T - 250)},
                                 {K + f.H, T - 2750, R - 770 - (T - 2750)}});
    else
        ExtensionLines(drawing, {{K, R - 3650, 4150},
                                 {K + f.N, R - 2400, 1650},
                                 {K + f.N + f.B, R - 2400, 1650},
                                 {K - f.VO, R - 1150, 1650},
                                 {K + f.H, R - 3650, 2880}});
    // Without a bed, the V section runs straight into the rear deck and there is no second span to
    // measure.
    if (f.type == 13 && bed) {
        DrawDimension(drawing, L(K + f.N + f.V), L(LL - 1200), L(f.B), bedText, true);
        ExtensionLines(drawing, {{K + f.N + f.V + f.B, T - 1250, R - 750 - (T - 1250)}});
    }

    // AxleSpacings draws a line at each axle only, so the starting point of the first spacing at K
    // needs its own.
    DrawExtensionLine(drawing, L(K), L(R - 500), 1000);
    Coord x = K;
    Coord previous = 0;
    const Coord extra = tr.HKAZMax - f.H;
    // The front axles of type 26 lie behind the telescoping section, so the gap from K to the
    // first of them grows. Types 12 and 13 telescope behind the front group, which is why their
    // pair goes on the first rear axle in the second call.
    Coord first = AxleSpacings(drawing, f, tr.FrontAxes, x, previous, K, f.telescopes && f.type == 26, extra);
    QString front = Fmt(tr.FrontAxLoadEmpty);
    // The front group bears what the kingpin does not. With a shift of 600 and a share of 0.25,
    // the kingpin text drops by 150 and this one by 600 - 150 = 450.
    if (f.telescopes)
        front += QStringLiteral(" / ") + Fmt(tr.FrontAxLoadEmpty - shift + share * shift);
    front += QStringLiteral(" - ") + Fmt(tr.FrontAxLoadLoaded);
    DrawAxleLoadLabel(drawing, L(first - 400), L(x - first + 800), L(R + 1000), 500, front);

    // x and previous still stand at the last front axle, so the first rear spacing is measured
    // from there and not from K. Passing first keeps the front group's position if the rear set is
    // empty.
    first = AxleSpacings(drawing, f, tr.RearAxes, x, previous, first, f.telescopes && f.type != 26, extra);
    DrawAxleLoadLabel(drawing, L(first - 400), L(x - first + 800), L(R + 1000), 500, RearText(tr, f.telescopes));
}

// Runs the sequence common to all six types. A split drawing becomes three objects (front group,
// extensor and rear group), and their numbers go to ObjectNr, ExtendObject and ObjectEnd. An
// unsplit drawing stays in the one group opened here and sets only ObjectNr. The order matters, as
// later steps read the load level and the values that earlier callbacks leave behind.
void DrawSemiTrailer(mdraw::Drawing& drawing, Trailer& tr, const Frame& f, const Plan& plan, bool calcView) {
    drawing.NewGroup(0);
    drawing.ObjectAttribute(QStringLiteral("Vehicle"), plan.firstAttribute);
    OpenCurrentGroup(drawing);

    // Comes before every shape callback, because type 12 works out the kingpin position here that
    // its body shapes use.
    if (plan.dolly)
        plan.dolly();

    auto frontAxles = [&] {
        DrawAxles(drawing, tr.FrontAxes, L(f.K), plan.frontTyre, QStringLiteral("RW"), calcView);
        if (calcView && (plan.frontTextAlways || tr.FrontAxLoadEmpty > 0)) {
            // Text goes to the current object, so the axle set's own object has to be selected
            // first.
            drawing.CurrentObject(tr.FrontAxes.ObjectNr);
            drawing.Text(Fmt(tr.FrontAxLoadEmpty));
        }
    };
    // Reads the load level at the time of the call, so both branches below store it first. The
    // marker starts 4000 above that level and is 4000 long, so it ends on it.
    auto marker = [&] { DrawLoadPointMarker(drawing, L(plan.markerX), L(Coord{tr.LoadLevel} - 4000), 4000); };

    if (plan.frontAxles == Plan::FrontAxles::FirstGroup)
        frontAxles();

    if (f.split) {
        tr.LoadLevel = L(plan.loadLevel);
        plan.frontShapes();
        if (plan.markerInFrontGroup)
            marker();
        drawing.Navigate(4);
        if (plan.named)
            drawing.ObjectName(QStringLiteral("Front of Trailer"));
        tr.ObjectNr = drawing.CurrentObject();
        drawing.Selected(false);
        drawing.GroupOpen(false);

        // Left and right edge are both splitX, so the extensor starts with no width. It only
        // becomes visible once the last step pulls its right edge out by the extended length.
        drawing.AddObject(kRectangle, L(plan.splitX), L(plan.extensorTop), L(plan.splitX), L(plan.extensorBottom));
        drawing.ObjectAttribute(QStringLiteral("Vehicle"), QStringLiteral("Extendor"));
        if (plan.named)
            drawing.ObjectName(QStringLiteral("Extensor"));
        drawing.FillColor(kBlack);
        tr.ExtendObject = drawing.CurrentObject();
        drawing.ObjectAction(2);
        // By now the front group is closed and the rear group is not yet open, so this marker
        // belongs to neither. For type 9 it was drawn inside the front group above.
        if (!plan.markerInFrontGroup)
            marker();

        // Everything drawn from here on belongs to the rear part and moves with it. Without a
        // split this block is skipped and the same steps below draw into the first group.
        drawing.NewGroup(0);
        drawing.ObjectAttribute(QStringLiteral("Vehicle"), QStringLiteral("Rear"));
        OpenCurrentGroup(drawing);
    }

    if (plan.frontAxles == Plan::FrontAxles::RearGroup)
        frontAxles();

    DrawAxles(drawing, tr.RearAxes, L(f.K), plan.rearTyre, QStringLiteral("RW"), calcView);
    if (calcView) {
        drawing.CurrentObject(tr.RearAxes.ObjectNr);
        drawing.Text(Fmt(tr.RearAxLoadEmpty));
    }

    if (f.split) {
        plan.rearShapes();
        drawing.Navigate(4);
        // Must be read while the rear group is the current object, because the move at the end
        // selects it by this number.
        tr.ObjectEnd = drawing.CurrentObject();
        if (plan.named)
            drawing.ObjectName(QStringLiteral("Rear of Trailer"));
    } else {
        // Stored before the branches below, since both the marker and DollyDataSheet read it. The
        // dimensions are drawn before the group is closed and so become part of the trailer.
        tr.LoadLevel = L(plan.loadLevel);
        plan.wholeShapes();
        if (calcView)
            marker();
        else
            plan.dataSheet();
        drawing.Navigate(4);
        tr.ObjectNr = drawing.CurrentObject();
        if (plan.named)
            drawing.ObjectName(QStringLiteral("Trailer"));
    }
    drawing.Selected(false);
    drawing.GroupOpen(false);

    // Only a split drawing has a rear group and an extensor of its own.
    if (f.split && tr.Extended > 0) {
        // The shapes stand at the shortest setting, so the extended length is added here. With a
        // split at 20000 and 1500 extended, the rear moves 1500 to the right and the extensor
        // grows to span 20000 to 21500, which keeps the two parts joined.
        drawing.CurrentObject(tr.ObjectEnd);
        drawing.MoveObject(tr.Extended, 0, kMoveFlags);
        drawing.CurrentObject(tr.ExtendObject);
        drawing.SetObjectBounds(drawing.ObjectLeft(), drawing.ObjectTop(),
                                L(Coord{drawing.ObjectRight()} + tr.Extended), drawing.ObjectBottom(), 0);
    }
}

Frame MakeFrame(mdraw::Drawing& drawing, const Trailer& tr, std::int32_t x, bool calcView, int type) {
    Frame f;
    f.type = type;
    // The calculation view has a fixed road level, while the picture derives it from the drawing.
    f.R = calcView ? Layout::RoadLevelY : PictureRoadY(drawing);
    f.K = Coord{x} + Layout::DrawingFrontX;
    f.H = tr.HKAZMin;
    f.N = tr.Neck;
    f.B = tr.Bed;
    f.V = tr.VAS;
    f.VO = tr.VO;
    // Stricter than the test for telescopes: a split needs HKAZMax to be the larger value, while
    // the paired texts appear whenever the two differ.
    f.split = calcView && tr.HKAZMin < tr.HKAZMax;
    f.telescopes = tr.HKAZMax != tr.HKAZMin;
    return f;
}

// Body of type 10 and 26 (gooseneck and lower deck): the shapes are the same.
struct GooseneckShapes {
    mdraw::Drawing& drawing;
    // A reference, so the shapes must not outlive the drawer's frame.
    const Frame& f;
    bool sendWholeBack;
    bool sendFrontBodyBack;

    // The outline follows the deck top at R - 900 forward, climbs the neck to R - 1350, runs to
    // the front edge and returns along the underside. The deck is 200 thick and the neck 160.
    // Apart from the cut, front() and rear() trace the same contour, so a change of height here
    // belongs in them too.
    void whole() const {
        const Coord K = f.K, R = f.R, N = f.N, H = f.H, VO = f.VO;
        FilledShape(drawing,
                    {{K + H - 240, R - 900}, {K + N, R - 900}, {K + N, R - 1100}, {K + N - 800, R - 1350},
                     {K - VO, R - 1350}, {K - VO, R - 1190}, {K + N - 960, R - 1190}, {K + N - 160, R - 940},
                     {K + N - 160, R - 700}, {K + H - 240, R - 700}, {K + H - 140, R - 400}, {K + H, R - 400},
                     {K + H, R - 800}},
                    kRed, sendWholeBack);
        OpenLine(drawing,
                 {{K - VO, R - 1190}, {K - VO, R - 1150}, {K + N - 960, R - 1150}, {K + N - 320, R - 850},
                  {K + N - 320, R - 550}, {K + H, R - 550}},
                 true);
    }
    // Ends in a straight cut at K + N + 1000. The drawers of types 10 and 26 use the same x as
    // splitX, and rear() starts there, so the three must change together.
    void front() const {
        const Coord K = f.K, R = f.R, N = f.N, VO = f.VO;
        FilledShape(drawing,
                    {{K + N + 1000, R - 900}, {K + N, R - 900}, {K + N, R - 1100}, {K + N - 800, R - 1350},
                     {K - VO, R - 1350}, {K - VO, R - 1190}, {K + N - 960, R - 1190}, {K + N - 160, R - 940},
                     {K + N - 160, R - 700}, {K + N + 1000, R - 700}},
                    kRed, sendFrontBodyBack);
        OpenLine(drawing,
                 {{K - VO, R - 1190}, {K - VO, R - 1150}, {K + N - 960, R - 1150}, {K + N - 320, R - 850},
                  {K + N - 320, R - 550}, {K + N + 1000, R - 550}, {K + N + 1000, R - 760}},
                 true);
    }
    void rear() const {
        const Coord K = f.K, R = f.R, N = f.N, H = f.H;
        FilledShape(drawing,
                    {{K + H - 240, R - 900}, {K + N + 1000, R - 900}, {K + N + 1000, R - 700}, {K + H - 240, R - 700},
                     {K + H - 140, R - 400}, {K + H, R - 400}, {K + H, R - 800}},
                    kRed, true);
        // Continues the lower line of front() from the cut to the rear end, at the same height of
        // R - 550.
        OpenLine(drawing, {{K + N + 1000, R - 700}, {K + N + 1000, R - 550}, {K + H, R - 550}}, true);
    }
};

// The lowered bed with the rear deck over the axles (types 11 and 12), from
// the bed's front x `bedFront` (split x or neck end).
void RearDeckWithBed(mdraw::Drawing& drawing, const Frame& f, Coord bedFront, Coord rampY) {
    // The bed has its top at R - 550 and its underside at R - 200, and ends at K + N + B, where
    // the body steps up to the rear deck at R - 900. Only the front edge of the bed depends on the
    // caller.
    const Coord K = f.K, R = f.R, N = f.N, B = f.B, H = f.H;
    FilledShape(drawing,
                {{K + H - 240, R - 900}, {K + N + B, R - 900}, {K + N + B, R - 550}, {bedFront, R - 550},
                 {bedFront, R - 200}, {K + N + B + 200, R - 200}, {K + N + B + 200, R - 700}, {K + H - 240, R - 700},
                 {K + H - 140, R - 400}, {K + H, R - 400}, {K + H, R - 800}},
                kRed, true);
    OpenLine(drawing, {{K + N + B + 190, R - 550}, {K + H, R - 550}}, true);
    // The ramp runs from the rear deck down into the bed: flat at rampY until 200 ahead of the
    // bed's end, then sloping to R - 530 at 400 ahead.
    OpenLine(drawing, {{K + N + B + 20, rampY}, {K + N + B - 200, rampY}, {K + N + B - 400, R - 530}}, true);
}

}  // namespace

void DrawTrailer(mdraw::Drawing& drawing, Trailer& trailer, std::int32_t x, bool /*calcView*/) {
    // A named local, so it lives until the chosen drawer has returned.
    Layout::RoadLevelGuard road(PictureRoadY(drawing));
    // The type is a float, but whole numbers this small are held exactly, so comparing with == is
    // reliable. Any type not listed draws nothing. The view argument is ignored and the drawers
    // always get false, which makes this the entry for the picture only.
    const float type = trailer.VehicleType;
    if (type == 9)
        DrawFlatTrailer(drawing, trailer, x, false);
    else if (type == 10)
        DrawSemiLowLoaderTrailer(drawing, trailer, x, false);
    else if (type == 11)
        DrawLowLoaderTrailer(drawing, trailer, x, false);
    else if (type == 12)
        DrawJeepdollyTrailer(drawing, trailer, x, false);
    else if (type == 13)
        DrawInterdollyTrailer(drawing, trailer, x, false);
    else if (type == 26)
        DrawCompensatingGooseneckTrailer(drawing, trailer, x, false);
}

void DrawFlatTrailer(mdraw::Drawing& drawing, Trailer& tr, std::int32_t x, bool calcView) {
    RunDrawer(drawing, [&] {
        const Frame f = MakeFrame(drawing, tr, x, calcView, 9);
        const Coord K = f.K, R = f.R, H = f.H, VO = f.VO;
        // Drawn after the red body in both views. Its upper edge at R - 1155 overlaps the body's
        // underside at R - 1150 by 5, so no gap shows between them.
        const std::vector<Pt> underFrame{{K + 2200, R - 1155}, {K + 2540, R - 910}, {K + H, R - 910}, {K + H, R - 1155}};
        Plan plan;
        plan.firstAttribute = QStringLiteral("Rear");
        plan.named = true;
        plan.markerInFrontGroup = true;
        plan.loadLevel = R - 1350;
        // The front body ends here and the rear body begins here. The extensor, from R - 1310 to R
        // - 1210, lies within the body's height of R - 1350 to R - 1150 and so looks like an inner
        // beam when pulled out.
        plan.splitX = K + 1800;
        plan.extensorTop = R - 1210;
        plan.extensorBottom = R - 1310;
        // The flat deck is loaded from its front edge, so the marker stands there and not behind a
        // neck as on the types with one.
        plan.markerX = K - VO;
        plan.rearTyre = kLargeTyre;
        plan.frontShapes = [&] {
            FilledShape(drawing, {{K + 1800, R - 1350}, {K - VO, R - 1350}, {K - VO, R - 1150}, {K + 1800, R - 1150}},
                        kRed, false);
        };
        plan.rearShapes = [&] {
            FilledShape(drawing,
                        {{K + H, R - 1350}, {K + 1800, R - 1350}, {K + 1800, R - 1150}, {K + H - 340, R - 1150},
                         {K + H - 140, R - 650}, {K + H, R - 650}, {K + H, R - 1050}},
                        kRed, false);
            drawing.ObjectName(QStringLiteral("Red Chassis"));
            FilledShape(drawing, underFrame, kWhite, false);
            drawing.ObjectName(QStringLiteral("Transparent Chassis"));
            drawing.ObjectAction(2);
        };
        // The same contour as the front and rear shapes joined, without the seam at K + 1800.
        // Changing one view's heights without the other makes the picture and the calculation view
        // differ.
        plan.wholeShapes = [&] {
            FilledShape(drawing,
                        {{K + H, R - 1350}, {K - VO, R - 1350}, {K - VO, R - 1150}, {K + H - 340, R - 1150},
                         {K + H - 140, R - 650}, {K + H, R - 650}, {K + H, R - 1050}},
                        kRed, false);
            FilledShape(drawing, underFrame, kWhite, true);
        };
        plan.dataSheet = [&] { StandardDataSheet(drawing, tr, f); };
        DrawSemiTrailer(drawing, tr, f, plan, calcView);
    });
}

void DrawSemiLowLoaderTrailer(mdraw::Drawing& drawing, Trailer& tr, std::int32_t x, bool calcView) {
    RunDrawer(drawing, [&] {
        const Frame f = MakeFrame(drawing, tr, x, calcView, 10);
        const Coord K = f.K, R = f.R, N = f.N;
        const GooseneckShapes shapes{drawing, f, true, false};
        Plan plan;
        plan.firstAttribute = QStringLiteral("Rear");
        plan.loadLevel = R - 900;
        // The cut of the shared gooseneck shapes, 1000 behind the neck. The load level R - 900 is
        // likewise the deck top that they draw.
        plan.splitX = K + N + 1000;
        plan.extensorTop = R - 690;
        plan.extensorBottom = R - 820;
        plan.markerX = K + N;
        plan.frontShapes = [&] { shapes.front(); };
        plan.rearShapes = [&] { shapes.rear(); };
        plan.wholeShapes = [&] { shapes.whole(); };
        plan.dataSheet = [&] { StandardDataSheet(drawing, tr, f); };
        DrawSemiTrailer(drawing, tr, f, plan, calcView);
    });
}

void DrawLowLoaderTrailer(mdraw::Drawing& drawing, Trailer& tr, std::int32_t x, bool calcView) {
    RunDrawer(drawing, [&] {
        const Frame f = MakeFrame(drawing, tr, x, calcView, 11);
        const Coord K = f.K, R = f.R, N = f.N, B = f.B, H = f.H, VO = f.VO;
        Plan plan;
        plan.firstAttribute = QStringLiteral("Front");
        // The top of the lowered bed, not of the rear deck at R - 900. The extensor's range of R -
        // 390 to R - 260 lies inside the bed, which reaches from R - 550 to R - 200.
        plan.loadLevel = R - 550;
        plan.splitX = K + N + 1000;
        plan.extensorTop = R - 260;
        plan.extensorBottom = R - 390;
        plan.markerX = K + N;
        plan.frontShapes = [&] {
            FilledShape(drawing,
                        {{K + N + 1000, R - 550}, {K + N, R - 550}, {K + N, R - 1150}, {K + N - 800, R - 1400},
                         {K - VO, R - 1400}, {K - VO, R - 1150}, {K + N - 900, R - 1150}, {K + N - 320, R - 900},
                         {K + N - 320, R - 200}, {K + N + 1000, R - 200}},
                        kRed, false);
        };
        // The bed is passed the split x as its front edge, so it meets the front shape's cut
        // exactly.
        plan.rearShapes = [&] { RearDeckWithBed(drawing, f, K + N + 1000, R - 895); };
        // One closed outline from the rear deck through the bed and up the neck. The bed's front
        // edge is the neck end K + N here, as there is no cut.
        plan.wholeShapes = [&] {
            FilledShape(drawing,
                        {{K + H - 240, R - 900}, {K + N + B, R - 900}, {K + N + B, R - 550}, {K + N, R - 550},
                         {K + N, R - 1150}, {K + N - 800, R - 1400}, {K - VO, R - 1400}, {K - VO, R - 1150},
                         {K + N - 900, R - 1150}, {K + N - 320, R - 900}, {K + N - 320, R - 200},
                         {K + N + B + 200, R - 200}, {K + N + B + 200, R - 700}, {K + H - 240, R - 700},
                         {K + H - 140, R - 400}, {K + H, R - 400}, {K + H, R - 800}},
                        kRed, true);
            OpenLine(drawing, {{K + N + B + 190, R - 550}, {K + H, R - 550}}, true);
            OpenLine(drawing, {{K + N + B + 20, R - 890}, {K + N + B - 200, R - 890}, {K + N + B - 400, R - 530}},
                     true);
        };
        plan.dataSheet = [&] { StandardDataSheet(drawing, tr, f); };
        DrawSemiTrailer(drawing, tr, f, plan, calcView);
    });
}

void DrawCompensatingGooseneckTrailer(mdraw::Drawing& drawing, Trailer& tr, std::int32_t x, bool calcView) {
    RunDrawer(drawing, [&] {
        const Frame f = MakeFrame(drawing, tr, x, calcView, 26);
        const Coord K = f.K, R = f.R, N = f.N;
        const GooseneckShapes shapes{drawing, f, true, false};
        Plan plan;
        plan.loadLevel = R - 900;
        plan.splitX = K + N + 1000;
        plan.extensorTop = R - 690;
        plan.extensorBottom = R - 820;
        plan.markerX = K + N;
        // The front axles stand behind the extensor and have to move with the rear. DollyDataSheet
        // follows the same rule when it puts the telescoped distance on this type's first front
        // axle.
        plan.frontAxles = Plan::FrontAxles::RearGroup;
        plan.frontShapes = [&] { shapes.front(); };
        plan.rearShapes = [&] { shapes.rear(); };
        plan.wholeShapes = [&] { shapes.whole(); };
        plan.dataSheet = [&] { DollyDataSheet(drawing, tr, f); };
        DrawSemiTrailer(drawing, tr, f, plan, calcView);
    });
}

void DrawInterdollyTrailer(mdraw::Drawing& drawing, Trailer& tr, std::int32_t x, bool calcView) {
    RunDrawer(drawing, [&] {
        const Frame f = MakeFrame(drawing, tr, x, calcView, 13);
        const Coord K = f.K, R = f.R, N = f.N, B = f.B, H = f.H, VO = f.VO;
        const bool bed = B > 0;
        // End of the V section, where the bed begins if there is one. With N = 3500 and V = 2500,
        // M is K + 6000, and a trailer with a bed is split at K + 7000.
        const Coord M = K + N + f.V;
        // Top and underside of the section at the split. With a bed they are the bed's own
        // heights; without one the deck carries on at R - 900, and the undersides of the front and
        // rear parts differ by 10.
        const Coord t = bed ? R - 550 : R - 900;
        const Coord u = bed ? R - 200 : R - 710;
        const Coord uRear = bed ? R - 200 : R - 700;
        const Coord S = bed ? M + 1000 : M;
        Plan plan;
        plan.loadLevel = t;
        plan.splitX = S;
        // Kept between t and u in both cases, so the extensor stays within the body it joins.
        plan.extensorTop = bed ? R - 260 : R - 770;
        plan.extensorBottom = bed ? R - 360 : R - 870;
        plan.markerX = bed ? M : K + N;
        plan.frontAxles = Plan::FrontAxles::FirstGroup;
        auto frontRamp = [&] { OpenLine(drawing, {{M - 20, R - 890}, {M + 200, R - 890}, {M + 400, R - 530}}, true); };
        plan.frontShapes = [&] {
            // One point list serves both forms. Without a bed, S equals M and t equals R - 900, so
            // the first three points fall together and the step down into the bed vanishes.
            FilledShape(drawing,
                        {{S, t}, {M, t}, {M, R - 900}, {K + N, R - 900}, {K + N, R - 1150}, {K + N - 800, R - 1400},
                         {K - VO, R - 1400}, {K - VO, R - 1150}, {K + N - 900, R - 1150}, {K + N - 320, R - 900},
                         {K + N - 320, R - 550}, {K + N, R - 550}, {K + N, R - 710}, {M - 200, R - 710},
                         {M - 200, u}, {S, u}},
                        kRed, true);
            if (bed)
                OpenLine(drawing, {{K + N - 20, R - 555}, {M, R - 555}}, true);
            else
                OpenLine(drawing, {{K + N - 20, R - 555}, {M, R - 555}, {M, R - 800}}, true);
            if (bed)
                frontRamp();
        };
        plan.rearShapes = [&] {
            // With B = 0 the points at the bed's end fall on the split, so the rear part begins
            // directly with the deck.
            FilledShape(drawing,
                        {{K + H - 240, R - 900}, {M + B, R - 900}, {M + B, t}, {S, t}, {S, uRear},
                         {M + B + 200, uRear}, {M + B + 200, R - 700}, {K + H - 240, R - 700}, {K + H - 140, R - 400},
                         {K + H, R - 400}, {K + H, R - 800}},
                        kRed, true);
            if (bed)
                OpenLine(drawing, {{K + H, R - 550}, {M + B + 190, R - 550}}, true);
            else
                OpenLine(drawing, {{K + H, R - 550}, {M + B + 190, R - 550}, {M + B, R - 550}, {M + B, R - 800}},
                         true);
            if (bed)
                OpenLine(drawing, {{M + B + 20, R - 895}, {M + B - 200, R - 895}, {M + B - 400, R - 530}}, true);
        };
        plan.wholeShapes = [&] {
            FilledShape(drawing,
                        {{K + H - 240, R - 900}, {M + B, R - 900}, {M + B, t}, {M, t}, {M, R - 900}, {K + N, R - 900},
                         {K + N, R - 1150}, {K + N - 800, R - 1400}, {K - VO, R - 1400}, {K - VO, R - 1150},
                         {K + N - 900, R - 1150}, {K + N - 320, R - 900}, {K + N - 320, R - 550}, {K + N, R - 550},
                         {K + N, R - 710}, {M - 200, R - 710}, {M - 200, u}, {M + B + 200, u},
                         {M + B + 200, R - 700}, {K + H - 240, R - 700}, {K + H - 140, R - 400}, {K + H, R - 400},
                         {K + H, R - 800}},
                        kRed, true);
            if (bed)
                OpenLine(drawing, {{M + B + 190, R - 550}, {K + H, R - 550}}, true);
            // With a bed the line stops at M, and the line above continues it behind the bed.
            // Without one it runs through to the rear end.
            OpenLine(drawing, {{K + N - 20, R - 555}, {bed ? M : K + H, R - 555}}, true);
            if (bed) {
                OpenLine(drawing, {{M + B + 20, R - 890}, {M + B - 200, R - 890}, {M + B - 400, R - 530}}, true);
                frontRamp();
            }
        };
        plan.dataSheet = [&] { DollyDataSheet(drawing, tr, f); };
        DrawSemiTrailer(drawing, tr, f, plan, calcView);
    });
}

void DrawJeepdollyTrailer(mdraw::Drawing& drawing, Trailer& tr, std::int32_t x, bool calcView) {
    RunDrawer(drawing, [&] {
        const Frame f = MakeFrame(drawing, tr, x, calcView, 12);
        const Coord K = f.K, R = f.R, N = f.N, B = f.B, H = f.H, VO = f.VO;
        // Distance from K to the point where the trailer's own kingpin rests on the dolly. It is
        // filled in by plan.dolly and captured by reference, so the body shapes see the right
        // value only if that callback has run before them.
        Coord P = 0;
        Plan plan;
        plan.loadLevel = R - 550;
        plan.splitX = K + N + 1000;
        plan.extensorTop = R - 260;
        plan.extensorBottom = R - 390;
        plan.markerX = K + N;
        plan.frontAxles = Plan::FrontAxles::FirstGroup;
        plan.frontTyre = kLargeTyre;
        plan.frontTextAlways = true;
        plan.dolly = [&] {
            // Item(1) and Item(Count()) are the first and last front axle, so this type needs at
            // least one.
            const Coord D1 = tr.FrontAxes.Item(1).Distance;
            const Coord Dn = tr.FrontAxes.Item(tr.FrontAxes.Count()).Distance;
            // VO cancels out apart from rounding, which leaves the dolly's end about 667 behind
            // its last axle. With VO = 500, CLng gives 1167, and K - 500 + 1167 + Dn is K + 667 +
            // Dn.
            const Coord xd = K - VO + rt::CLng(VO + 2000 / 3.0) + Dn;
            FilledShape(drawing,
                        {{xd, R - 750}, {xd, R - 850}, {K + D1 + 200, R - 1350}, {K - VO, R - 1350}, {K - VO, R - 1150},
                         {K + D1 - 600, R - 1150}, {K + D1 - 450, R - 800}},
                        kBlue, false);
            namespace Dolly = EquationsForTrekkerEnDollyOpleggerModule;
            const std::int32_t centre = rt::CLng(Dolly::FrontGroupCentre(tr, false));
            // With no capacity to share by, the pin is put halfway between K and the centre of the
            // front group, which fits the even share in DollyDataSheet. A centre at 1500 gives P =
            // 750; the integer division drops a half.
            P = FrontSupportWithoutCapacity(tr)
                    ? centre / 2
                    : rt::CLng(Dolly::EffectiveFrontSupportPosition(tr.FrontAxLoadEmpty, tr.FrontAxLoadLoaded,
                                                                    tr.FifthWheelLoadEmpty, tr.FifthWheelLoadLoaded,
                                                                    static_cast<float>(centre)));
        };
        // The pin stands at K + P on the dolly. Its foot at R - 1330 reaches 20 below the dolly's
        // top at R - 1350, so the two visibly connect.
        auto kingpinOnDolly = [&] {
            FilledShape(drawing,
                        {{K + P - 50, R - 1430}, {K + P + 50, R - 1430}, {K + P + 100, R - 1330}, {K + P - 100, R - 1330}},
                        kBlack, true);
        };
        // The body starts 500 ahead of the pin, at K + P - 500. K - VO is the front edge of the
        // dolly for this type, not of the trailer body.
        plan.frontShapes = [&] {
            FilledShape(drawing,
                        {{K + N + 1000, R - 550}, {K + N, R - 550}, {K + N, R - 1300}, {K + N - 800, R - 1650},
                         {K + P - 500, R - 1650}, {K + P - 500, R - 1400}, {K + N - 900, R - 1400},
                         {K + N - 320, R - 1050}, {K + N - 320, R - 200}, {K + N + 1000, R - 200}},
                        kRed, true);
            kingpinOnDolly();
        };
        // Starts the bed at splitX, where the front shape is cut off.
        plan.rearShapes = [&] { RearDeckWithBed(drawing, f, K + N + 1000, R - 890); };
        plan.wholeShapes = [&] {
            FilledShape(drawing,
                        {{K + H - 240, R - 900}, {K + N + B, R - 900}, {K + N + B, R - 550}, {K + N, R - 550},
                         {K + N, R - 1450}, {K + N - 800, R - 1700}, {K + P - 500, R - 1700}, {K + P - 500, R - 1450},
                         {K + N - 900, R - 1450}, {K + N - 320, R - 1200}, {K + N - 320, R - 200},
                         {K + N + B + 200, R - 200}, {K + N + B + 200, R - 700}, {K + H - 240, R - 700},
                         {K + H - 140, R - 400}, {K + H, R - 400}, {K + H, R - 800}},
                        kRed, true);
            kingpinOnDolly();
            OpenLine(drawing, {{K + N + B + 190, R - 550}, {K + H, R - 550}}, true);
            OpenLine(drawing, {{K + N + B + 20, R - 890}, {K + N + B - 200, R - 890}, {K + N + B - 400, R - 530}},
                     true);
        };
        // Runs after the dolly and body are drawn. Its dimensions start from K, the dolly's
        // coupling, and not from the pin at K + P.
        plan.dataSheet = [&] { DollyDataSheet(drawing, tr, f); };
        DrawSemiTrailer(drawing, tr, f, plan, calcView);
    });
}

}  // namespace mdDrawing
