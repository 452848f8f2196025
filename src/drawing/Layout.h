#pragma once

#include <QString>

#include <cstdint>

// Layout values shared by every vehicle drawing (drawing units, mm, y down).
// The calculation view sets them when it loads; the vehicle view only reads
// them, and the trailer picture dispatchers replace RoadLevelY for the length
// of one call.
namespace Layout {

// x of the vehicle front at x offset 0, and the side margin of every page.
inline std::int32_t DrawingFrontX = 750;
inline std::int32_t DrawingTopMargin = 500;
// y of the road line of the calculation drawing.
inline std::int32_t RoadLevelY = 9500;
inline std::int32_t DrawingBottomBand = 3000;

// The values the calculation view starts with.
void SetCalculationLayout();

// The cab picture inserted by the lorry and tractor drawings: "QPTruck.QMV"
// in the data folder (the program's folder before start-up has chosen one).
// A non-empty CabPicturePath overrides it, for tools and tests.
inline QString CabPicturePath;
QString CabPictureFile();

// Puts RoadLevelY back on every path out of a picture drawing.
class RoadLevelGuard {
public:
    explicit RoadLevelGuard(std::int32_t roadY) : saved_(RoadLevelY) { RoadLevelY = roadY; }
    ~RoadLevelGuard() { RoadLevelY = saved_; }
    RoadLevelGuard(const RoadLevelGuard&) = delete;
    RoadLevelGuard& operator=(const RoadLevelGuard&) = delete;

private:
    std::int32_t saved_;
};

}  // namespace Layout
