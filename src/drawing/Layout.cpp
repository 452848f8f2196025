#include "drawing/Layout.h"

#include "platform/dialogs/App.h"

#include <QDir>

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
    return QDir(App::Path()).filePath(QStringLiteral("QPTruck.QMV"));
}

}  // namespace Layout
