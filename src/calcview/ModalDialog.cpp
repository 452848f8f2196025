/*
 * Runs a dialog in its own modal loop or, with a driver set, shows it, handles pending events and
 * passes it on.
 */
#include "calcview/ModalDialog.h"

#include <QCoreApplication>
#include <QDialog>

namespace ModalDialog {
namespace {
Driver& driver() {
    static Driver d;
    return d;
}
}  // namespace

void Show(QDialog& dialog) {
    if (!driver()) {
        dialog.exec();
        return;
    }
    dialog.show();
    QCoreApplication::processEvents();
    driver()(dialog);
    if (dialog.isVisible())
        dialog.reject();
}

void SetDriver(Driver d) { driver() = std::move(d); }

}  // namespace ModalDialog
