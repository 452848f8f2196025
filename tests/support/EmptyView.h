#pragma once

#include "shell/ViewWindow.h"

// A view that serves no command, in place of the views a test does not drive.
class EmptyView : public ViewWindow {
public:
    using ViewWindow::ViewWindow;
    void SetViewSettings(bool) override {}
};
