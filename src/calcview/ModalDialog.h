#pragma once

#include <functional>

class QDialog;

// Shows the view's dialogs modally. A test sets a driver instead: the dialog
// is then shown without a modal loop and handed to the driver, which answers
// through the dialog's own controls, so no test waits on a modal loop.
namespace ModalDialog {

using Driver = std::function<void(QDialog&)>;

// Returns when the dialog is closed; a dialog still open after the driver
// is cancelled.
void Show(QDialog& dialog);
// An empty driver brings back real modal loops.
void SetDriver(Driver driver);

}  // namespace ModalDialog
