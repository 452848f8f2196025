#pragma once

#include <optional>
#include <vector>

// Which fields, captions and legend rows the vehicle editor shows for a
// vehicle type (1-26), in the order they stand from the top. Types outside
// 1-26 keep the editor's design layout.
namespace VehicleEditorLayout {

enum TypeGroup { Tractor, StandardSemiTrailer, DollySemiTrailer, DrawbarTrailer, Lorry, NoGroup };
TypeGroup GroupOf(int type);
// Semi-trailers (9-13, 26): the first axle has a distance from the kingpin.
bool IsSemiTrailer(int type);
// Types whose axle counts are entered in the editor (9-16, 26).
bool HasEditableCounts(int type);

// One shown row of the axle-load tab: the field 0-6 and its caption id.
struct AxleLoadRow {
    int field;
    int captionId;
    bool unit;   // the "kg" label beside it
};
// The rows shown, top to bottom; nothing for the design layout.
std::optional<std::vector<AxleLoadRow>> AxleLoadRows(int type);
inline constexpr int kAxleLoadCaptionIds[7] = {3310, 3311, 3397, 3313, 3314, 3398, 3315};

// The dimension fields 0-9 shown, top to bottom; nothing for the design.
std::optional<std::vector<int>> DimensionFields(int type);

// The legend rows 0-12 shown, top to bottom; nothing for the design.
std::optional<std::vector<int>> LegendRows(int type);

// A legend row: its abbreviation and colour, which the type pictures mark
// their dimensions with.
struct LegendRow {
    const char* code;
    int r, g, b;
};
enum LegendIndex { kLegendDistance, kLegendVAL, kLegendAAL, kLegendKD, kLegendVo, kLegendVzhk, kLegendHkaz,
                   kLegendNek, kLegendKuil, kLegendVas, kLegendHkva, kLegendVzbak, kLegendBak };
inline constexpr LegendRow kLegend[13] = {
    {"a[i]", 0, 0, 255},   {"VAL", 255, 0, 0},     {"AAL", 255, 0, 0},      {"KD", 0, 128, 0},
    {"vo", 128, 0, 0},     {"vzhk", 255, 0, 255},  {"hkaz", 0, 0, 0},       {"nek", 128, 128, 0},
    {"kuil", 128, 0, 128}, {"vas", 0, 128, 128},   {"hkva", 128, 128, 128}, {"vzbak", 0, 0, 0},
    {"bak", 0, 64, 64},
};

// How many axle-distance fields a1... are shown for `axles` axles.
int DistanceFieldCount(int type, int axles);

}  // namespace VehicleEditorLayout
