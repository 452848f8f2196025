/*
 * Takes one print job from the questions to the finished document. A first dialog settles language
 * and formulas, a second one the printer, and then a VehiclePrintout draws the sheet. Dialogs and
 * printing share one try block, so a cancelled printer dialog and a failure halfway down a page
 * reach the same handlers, which abandon the document, restore the cursor and then report.
 */
#include "printout/PrintCommand.h"

#include "model/Combination.h"
#include "model/DrawbarTrailer.h"
#include "model/Lorry.h"
#include "model/VehicleLoads.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/printer/Printer.h"
#include "printout/PrintSource.h"
#include "printout/VehiclePrintout.h"
#include "printout/dlgLanguagePrint.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"

#include <QApplication>
#include <QCheckBox>

#include <memory>

namespace PrintCommand {

namespace {

// The hourglass from the start of printing until the command ends.
class Hourglass {
public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

// The vehicle's name, which names a PDF file of the printout.
QString DocumentName(const PrintSource& source) {
    // The three vehicles are tested in turn; with none set the name is empty.
    if (source.CurrentLorry)
        return QString::fromStdString(source.CurrentLorry->VehicleName);
    if (source.CurrentDrawbarTrailer)
        return QString::fromStdString(source.CurrentDrawbarTrailer->VehicleName);
    if (source.CurrentCombination)
        return QString::fromStdString(source.CurrentCombination->FrontTruck.VehicleName) + QStringLiteral(" - ") +
               QString::fromStdString(source.CurrentCombination->RearTrailer.VehicleName);
    return {};
}

}  // namespace

void PrintVehicle(PrintSource& source, CommonDialog& PrintDialog, QWidget* owner) {
    std::unique_ptr<Hourglass> hourglass;
    vb::PrinterObject& printer = vb::Printer();
    try {
        bool WithFormulas = false;
        std::int16_t LanguageOffset = 0;
        {
            dlgLanguagePrint dialog(owner);
            dialog.Form_Load();
            const bool oneLoad = source.PlacedLoads && source.PlacedLoads->Count() == 1;
            // The formulas share out one load over a tractor and semi-trailer, so a lorry, a
            // drawbar trailer or a second load disables the box.
            dialog.chkFormula->setEnabled(source.CurrentCombination && oneLoad);
            dialog.exec();
            if (dialog.Tag().toInt() == 0)
                return;
            // A disabled box can still be ticked, so both states count.
            WithFormulas = dialog.chkFormula->isChecked() && dialog.chkFormula->isEnabled();
            // Language 2 gives offset 2000, which makes text 5 string 12005.
            LanguageOffset = rt::Mul16(dialog.iLanguage, 1000);
        }

        // Makes a cancel arrive as an rt::Error, told apart below by its number.
        PrintDialog.CancelError = true;
        PrintDialog.Flags = kPrinterDialogFlags;
        PrintDialog.FileName = CommonDialog::PdfFileName(DocumentName(source));
        PrintDialog.ShowPrinter(printer.Device());

        hourglass = std::make_unique<Hourglass>();
        VehiclePrintout(source, printer, WithFormulas, LanguageOffset).Print();
    } catch (const rt::Error& e) {
        // A document begun is abandoned rather than left half printed.
        printer.KillDoc();
        // The hourglass must go before a message box waits for the user.
        hourglass.reset();
        if (e.number() != CommonDialog::kCancelError)
            vb::ShowError(e);
    } catch (const std::exception& e) {
        printer.KillDoc();
        hourglass.reset();
        vb::ShowUnexpected(e);
    }
}

}  // namespace PrintCommand
