#include "shell/ViewWindow.h"

ViewWindow::ViewWindow(const QString& windowName, QWidget* parent) : QWidget(parent) {
    setObjectName(windowName);
    // Not one of the host's controls when the host fills its texts.
    setProperty("Form", true);
}
