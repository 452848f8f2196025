/*
 * Resets the shared layout values to the calculation view's defaults, with the road 9000 below the
 * top margin, and picks the cab picture's path, override first.
 */
#include "drawing/Layout.h"

#include "platform/dialogs/App.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MainDatabase.h"

namespace Layout {

void SetCalculationLayout() {
    DrawingFrontX = 750;
    DrawingTopMargin = 500;
    RoadLevelY = DrawingTopMargin + 9000;
    DrawingBottomBand = 3000;
}

QString CabPictureFile() {
    if (!CabPicturePath.isEmpty())
        return CabPicturePath;
    return DataFiles::CabPictureFile(mdMain::DataPath.isEmpty() ? App::Path() : mdMain::DataPath);
}

}  // namespace Layout
