#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace mdraw { class Drawing; }
class Combination;
class DrawbarTrailer;
class Lorry;
class VehicleLoads;

// What the printout reads of the calculation view: the current vehicle (at
// most one of the three is set), the placed loads, the legend, the drawing
// and the totals of the status bar. The drawing is changed only while it is
// printed and put back afterwards.
struct PrintSource {
    Lorry* CurrentLorry = nullptr;
    DrawbarTrailer* CurrentDrawbarTrailer = nullptr;
    Combination* CurrentCombination = nullptr;
    const VehicleLoads* PlacedLoads = nullptr;
    mdraw::Drawing* MDWelka = nullptr;
    // Column 1 of a legend row (LegendaGrid.TextMatrix(row, 1)).
    std::function<QString(std::int16_t row)> LegendText;
    // Status-bar panels 2 (total length, "###,##0 mm") and 4 (gross
    // combination weight, "###,##0 kg").
    QString TotalLengthText;
    QString GrossWeightText;
};
