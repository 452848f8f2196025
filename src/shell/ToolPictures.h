#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The pictures of the main window: tool pictures by tool ID, the list bar's
// view pictures and the program's logo.
namespace ToolPictures {

// Null icon for a tool without a picture.
QIcon ToolPicture(const QString& toolId);
// 1 calculation view, 2 vehicle view, 3 load view.
QIcon ViewPicture(int number);
QPixmap Logo(int width, int height);

}  // namespace ToolPictures
