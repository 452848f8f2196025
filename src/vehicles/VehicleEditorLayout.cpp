/*
 * Maps a vehicle type number to the rows the editor shows, as pure functions without state.
 * AxleLoadRows goes by GroupOf, while DimensionFields and LegendRows test the type numbers
 * themselves, so a new or regrouped type has to be changed in each of them. An unknown type gives
 * NoGroup, or an empty optional where rows are asked for.
 */
#include "vehicles/VehicleEditorLayout.h"

#include <algorithm>

namespace VehicleEditorLayout {

TypeGroup GroupOf(int type) {
    if (type >= 1 && type <= 8)
        return Tractor;
    if (type >= 9 && type <= 11)
        return StandardSemiTrailer;
    // Type 26 lies outside the run of its group, so range tests have to name it separately.
    if (type == 12 || type == 13 || type == 26)
        return DollySemiTrailer;
    if (type >= 14 && type <= 16)
        return DrawbarTrailer;
    if (type >= 17 && type <= 25)
        return Lorry;
    return NoGroup;
}

bool IsSemiTrailer(int type) { return (type >= 9 && type <= 13) || type == 26; }

bool HasEditableCounts(int type) { return (type >= 9 && type <= 16) || type == 26; }

std::optional<std::vector<AxleLoadRow>> AxleLoadRows(int type) {
    switch (GroupOf(type)) {
    case Tractor:
    case Lorry:
        // Captions belong to the group, not to the field: field 4 has 3319 here, 3317 for standard
        // semi-trailers and 3314 in the default table.
        return std::vector<AxleLoadRow>{{2, 3312, true}, {3, 3313, true}, {4, 3319, true}, {6, 3315, true}};
    case StandardSemiTrailer:
        return std::vector<AxleLoadRow>{{1, 3316, false}, {4, 3317, true}, {5, 3399, true}, {6, 3318, true}};
    case DollySemiTrailer:
    case DrawbarTrailer: {
        std::vector<AxleLoadRow> rows;
        // All seven fields with their default captions; rows 0 and 1 go without the unit label.
        for (int r = 0; r < 7; ++r)
            rows.push_back({r, kAxleLoadCaptionIds[r], r >= 2});
        return rows;
    }
    case NoGroup:
        break;
    }
    return std::nullopt;
}

std::optional<std::vector<int>> DimensionFields(int type) {
    if (type >= 1 && type <= 8)
        return std::vector<int>{0, 1};
    if (type >= 17 && type <= 25)
        return std::vector<int>{0, 8, 9};
    switch (type) {
    case 9: return std::vector<int>{0, 2, 3};
    case 10:
    case 26: return std::vector<int>{0, 2, 3, 4};
    case 11:
    case 12: return std::vector<int>{0, 2, 3, 4, 5};
    case 13: return std::vector<int>{0, 2, 3, 4, 5, 6};
    case 14: return std::vector<int>{0, 2, 3, 7};
    case 15: return std::vector<int>{0, 2, 3, 4, 7};
    case 16: return std::vector<int>{0, 2, 3, 4, 5, 7};
    default: return std::nullopt;
    }
}

std::optional<std::vector<int>> LegendRows(int type) {
    // Rows: 0 a[i], 1 VAL, 2 AAL, 3 KD, 4 vo, 5 vzhk, 6 hkaz, 7 nek, 8 kuil,
    // 9 vas, 10 hkva, 11 vzbak, 12 bak.
    if (type >= 1 && type <= 8)
        return std::vector<int>{0, 1, 2, 4, 5};
    if (type >= 17 && type <= 25)
        return std::vector<int>{0, 1, 2, 4, 5, 11, 12};
    switch (type) {
    case 9:
    // Type 26 shares the legend of type 9 but the dimension fields of type 10, so the two tables
    // cannot be merged by type.
    case 26: return std::vector<int>{0, 2, 3, 4, 6};
    case 10: return std::vector<int>{0, 2, 3, 4, 6, 7};
    case 11: return std::vector<int>{0, 2, 3, 4, 6, 7, 8};
    case 12: return std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8};
    case 13: return std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8, 9};
    case 14: return std::vector<int>{0, 1, 2, 4, 6, 10};
    case 15: return std::vector<int>{0, 1, 2, 4, 6, 7, 10};
    case 16: return std::vector<int>{0, 1, 2, 4, 6, 7, 8, 10};
    default: return std::nullopt;
    }
}

// A semi-trailer has one distance per axle, other types one per gap between axles: 3 axles give 3
// fields for type 9 and 2 for type 14. Zero axles on a lorry would give -1 and is raised to 0.
int DistanceFieldCount(int type, int axles) {
    // A stored row may hold counts the editor would refuse; show what fits.
    const int shown = IsSemiTrailer(type) ? axles : axles - 1;
    return std::clamp(shown, 0, 15);
}

}  // namespace VehicleEditorLayout
