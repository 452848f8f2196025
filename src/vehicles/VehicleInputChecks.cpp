/*
 * Judges the editor's values in one pass and returns the first complaint: the tab, the field to
 * focus and the ids of title and text. Validate goes from tab 0 to tab 4, so later comparisons can
 * generally count on shown fields being positive already. ForType prepares an Input with the axle
 * counts and visibility flags; the other values stay 0 until the caller fills them in. Limits that
 * tie dimensions to axle distances come last, with wheelPositions as the final step for the
 * trailer types that need it.
 */
#include "vehicles/VehicleInputChecks.h"

#include "runtime/Text.h"
#include "vehicles/VehicleEditorLayout.h"

namespace VehicleInputChecks {

namespace {

using Sum = std::int64_t;

bool between(int type, int first, int last) { return type >= first && type <= last; }

// rt::Trim works on standard strings, so the text makes the trip through UTF-8 and back.
QString trimmed(const QString& text) { return QString::fromStdString(rt::Trim(text.toStdString())); }

Failure fail(int tab, std::optional<FieldRef> focus, int title, int text) { return {tab, focus, title, text}; }

FieldRef ax(int i) { return {FieldKind::AxLoad, i}; }
FieldRef pin(int i) { return {FieldKind::PinLoad, i}; }
FieldRef measure(int i) { return {FieldKind::Measure, i}; }

// a(k), 1-based, whether shown or not; 0 outside a1-a15.
Sum a(const Input& in, int k) { return k >= 1 && k <= 15 ? in.distances[static_cast<size_t>(k - 1)] : 0; }
// Turns the 1-based number of a distance into its 0-based field, so a3 is index 2. A number
// outside 1 to 15 names no field, and the focus then stays put.
std::optional<FieldRef> distanceField(int k) {
    if (k < 1 || k > 15)
        return std::nullopt;
    return FieldRef{FieldKind::AxDistance, k - 1};
}
// Adds in 64 bits, so large entries cannot overflow. A last of 0 or less gives 0.
Sum sumA(const Input& in, int last) {
    Sum s = 0;
    for (int k = 1; k <= last && k <= 15; ++k)
        s += a(in, k);
    return s;
}

// Compares the ends of NEK and KUIL with the axle positions that the distances add up to. Equality
// passes in each test, and a type without a branch here, such as 14, has no such limit. The
// distance reported is the last one in the sum that was compared.
std::optional<Failure> wheelPositions(const Input& in, Sum nek, Sum kuil, Sum vas) {
    const int type = in.type;
    const int nf = in.axLoads[0];
    const auto wrong = [](int k, int text) { return fail(4, distanceField(k), 8051, text); };
    if (type == 10 || type == 26) {
        if (nek > a(in, 1))
            return wrong(1, 8052);
    } else if (type == 11) {
        if (nek + kuil > a(in, 1))
            return wrong(1, 8052);
    } else if (type == 12 || type == 13) {
        // With nf 2 and distances 700, 1350 and 5500, q is 2050. NEK 3100 reaches past it, and NEK
        // plus KUIL 3200 gives 6300, within 2050 + 5500 = 7550, so type 12 passes.
        const Sum q = sumA(in, nf);
        const Sum extra = type == 13 ? vas : 0;
        if (nek + extra < q)
            return wrong(nf, 8052);
        if (nek + kuil + extra > q + a(in, nf + 1))
            return wrong(nf + 1, 8053);
    } else if (type == 15 || type == 16) {
        // Here the sum stops one distance earlier than for types 12 and 13: with nf 1, p is 0 and
        // a1 alone is the upper limit.
        const Sum p = sumA(in, nf - 1);
        if (nek < p)
            return wrong(nf - 1, 8052);
        if (nek + (type == 16 ? kuil : 0) > p + a(in, nf))
            return wrong(nf, 8053);
    }
    return std::nullopt;
}

}  // namespace

// A type for which the layout gives no rows or fields leaves those flags false, and Validate then
// skips the checks that depend on them. The flags are indexed unchecked, so the layout's indexes
// and counts must fit the arrays.
Input Input::ForType(int type, int nf, int nr) {
    Input in;
    in.type = type;
    in.axLoads[0] = nf;
    in.axLoads[1] = nr;
    if (const auto rows = VehicleEditorLayout::AxleLoadRows(type))
        for (const auto& row : *rows)
            in.axLoadShown[static_cast<size_t>(row.field)] = true;
    const bool kingpin = VehicleEditorLayout::IsSemiTrailer(type);
    in.pinShown = {kingpin, kingpin};
    if (const auto fields = VehicleEditorLayout::DimensionFields(type))
        for (int f : *fields)
            in.measureShown[static_cast<size_t>(f)] = true;
    const int distances = VehicleEditorLayout::DistanceFieldCount(type, nf + nr);
    for (int i = 0; i < distances; ++i)
        in.distanceShown[static_cast<size_t>(i)] = true;
    return in;
}

std::optional<Failure> Validate(const Input& in, const CodeInUse& codeInUse) {
    const int type = in.type;
    const auto& v = in.axLoads;
    const auto& shown = in.axLoadShown;
    const auto& m = in.measures;
    const auto& ms = in.measureShown;

    if (trimmed(in.name).isEmpty())
        return fail(0, FieldRef{FieldKind::General, 0}, 8002, 8003);
    const QString code = trimmed(in.code);
    if (code.isEmpty())
        return fail(0, FieldRef{FieldKind::General, 1}, 8037, 8038);
    // An empty codeInUse skips the duplicate test.
    if (codeInUse && codeInUse(code))
        return fail(0, FieldRef{FieldKind::General, 1}, 8047, 8048);

    // Axle counts and loads.
    if (shown[0] && v[0] <= 0)
        return fail(1, ax(0), 8006, 8007);
    if (shown[1] && v[1] <= 0)
        return fail(1, ax(1), 8008, 8009);
    // The limit holds for the total even when a count field is hidden: 8 + 8 is refused although
    // each count alone would do. The focus goes to the first count field that is shown.
    if (Sum(v[0]) + v[1] > 15)
        return fail(1, shown[0] ? std::optional(ax(0)) : shown[1] ? std::optional(ax(1)) : std::nullopt, 8004, 8005);
    if (shown[2] && v[2] <= 0)
        return fail(1, ax(2), 8010, 8011);
    // Runs before the zero test on entry 3, so 4000 with 0 is reported as too small, not as
    // missing. The next test therefore matters only when entry 2 is hidden.
    if (shown[2] && v[3] < v[2])
        return fail(1, ax(3), 8012, 8013);
    if (shown[3] && v[3] <= 0)
        return fail(1, ax(3), 8010, 8011);
    if (shown[4] && v[4] <= 0)
        return fail(1, ax(4), 8010, 8011);
    if (shown[4] && v[6] < v[4])
        return fail(1, ax(6), 8012, 8013);
    if (shown[6] && v[6] <= 0)
        return fail(1, ax(6), 8010, 8011);
    // Entry 5 is needed only if HKAZ max exceeds HKAZ min; with both at 8000 it may stay 0.
    if ((between(type, 9, 16) || type == 26) && ms[2] && m[3] > m[2] && shown[5] && v[5] <= 0)
        return fail(1, ax(5), 8010, 8011);

    // Kingpin loads.
    if (in.pinShown[0] && in.pinLoads[0] <= 0)
        return fail(2, pin(0), 8014, 8015);
    if (in.pinShown[1] && in.pinLoads[1] <= 0)
        return fail(2, pin(1), 8014, 8015);
    if (in.pinShown[0] && in.pinLoads[1] < in.pinLoads[0])
        return fail(2, pin(1), 8016, 8017);

    // Dimensions: VO, VZHK, HKAZ min, HKAZ max, NEK, KUIL, VAS, HKVA, VZBAK, BAK.
    for (int i = 0; i < 10; ++i) {
        // Type 13 may leave KUIL at 0; the value still counts in the sums below.
        if (i == 5 && type == 13)
            continue;
        if (ms[static_cast<size_t>(i)] && m[static_cast<size_t>(i)] <= 0)
            return fail(3, measure(i), 8018, 8019);
    }
    // Widened to 64 bits because the checks below add these values together.
    const Sum vo = m[0], vzhk = m[1], hkazMin = m[2], hkazMax = m[3], nek = m[4], kuil = m[5], vas = m[6],
              hkva = m[7], vzbak = m[8], bak = m[9];
    if (between(type, 17, 25) && ms[8] && vzbak < vo)
        return fail(3, measure(8), 8039, 8040);
    if (between(type, 14, 16) && ms[7] && hkva < vo)
        return fail(3, measure(7), 8035, 8036);
    if ((between(type, 9, 16) || type == 26) && ms[3] && hkazMax < hkazMin)
        return fail(3, measure(3), 8024, 8025);
    if (between(type, 1, 8) && ms[1] && vzhk < vo)
        return fail(3, measure(1), 8020, 8021);
    if ((between(type, 10, 16) || type == 26) && ms[2]) {
        // Hidden dimensions count as 0, so a value left in a hidden field cannot cause a refusal.
        // HKAZ min must be strictly greater than the sum: with NEK 3100, KUIL 3200 and VAS hidden,
        // 6300 fails and 6301 passes.
        const Sum shownNek = ms[4] ? nek : 0, shownKuil = ms[5] ? kuil : 0;
        const Sum deck = between(type, 14, 16) ? (ms[7] ? hkva : 0) + shownNek + shownKuil
                                          : shownNek + shownKuil + (ms[6] ? vas : 0);
        int text = 0;
        switch (type) {
        case 10: case 26: text = 8032; break;
        case 11: case 12: text = 8031; break;
        case 13: text = 8030; break;
        case 14: text = 8029; break;
        case 15: text = 8028; break;
        default: text = 8027; break;
        }
        if (hkazMin <= deck)
            return fail(3, measure(2), 8026, text);
    }

    // Axle distances.
    Sum distances = 0;
    for (int i = 0; i < 15; ++i) {
        // Hidden distances are left out of this total, whereas wheelPositions reads them through
        // a().
        if (!in.distanceShown[static_cast<size_t>(i)])
            continue;
        if (in.distances[static_cast<size_t>(i)] <= 0)
            return fail(4, FieldRef{FieldKind::AxDistance, i}, 8022, 8023);
        distances += in.distances[static_cast<size_t>(i)];
    }
    const auto a1 = distanceField(1);
    if (between(type, 17, 25)) {
        // With VO 1400, distances of 4950 and VZBAK 1800, BAK must exceed 4550. The whole sum is
        // at fault, so the focus simply goes to a1.
        if (vzbak + bak <= vo + distances)
            return fail(4, a1, 8043, 8044);
    } else if (between(type, 14, 16)) {
        // For these types the distances are held against HKAZ min less HKVA: 11000 and 1700 leave
        // room for less than 9300. This branch must stay ahead of the general semi-trailer one,
        // which does not subtract HKVA.
        if (hkazMin - hkva <= distances)
            return fail(4, a1, 8043, 8046);
        return wheelPositions(in, nek, kuil, vas);
    } else if (VehicleEditorLayout::IsSemiTrailer(type)) {
        if (hkazMin <= distances)
            return fail(4, a1, 8043, 8045);
        return wheelPositions(in, nek, kuil, vas);
    }
    return std::nullopt;
}

}  // namespace VehicleInputChecks
