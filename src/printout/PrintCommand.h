#pragma once

class CommonDialog;
class QWidget;
struct PrintSource;

namespace PrintCommand {

// CommonDialog flags of the printer dialog: no selection, no page numbers.
// The flag against printing to a file is kept but not obeyed: a PDF file is
// how a printout is kept on a desktop without a printer.
inline constexpr int kPrinterDialogFlags = 524300;

// The print command of the calculation view: asks for the language and the
// formula option, then for the printer, and prints the data sheet. Every
// failure is reported here in a message box; the printer dialog's cancel
// silently ends the command.
void PrintVehicle(PrintSource& source, CommonDialog& PrintDialog, QWidget* owner);

}  // namespace PrintCommand
