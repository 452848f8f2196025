/*
 * Shows the file, print and help dialogs behind one object whose fields carry the settings in and
 * the chosen name out. While a CommonDialogScript is active no window opens: the Show methods take
 * prepared answers from queues, or record the help request, in one shared state. Both ways meet
 * again afterwards, so a cancel ends in cancelled() and a choice in FileName alike. A test calls
 * Begin first, queues its answers in the order the dialogs will come, and calls End to return to
 * real windows.
 */
#include "platform/dialogs/CommonDialog.h"

#include "platform/dialogs/HelpWindow.h"
#include "platform/dialogs/MsgBox.h"
#include "runtime/Error.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

// An empty optional in `files` stands for a cancelled dialog. File and printer answers wait in
// separate queues, so their order counts only within each queue.
struct ScriptState {
    bool active = false;
    std::deque<std::optional<QString>> files;
    std::deque<CommonDialogScript::PrinterAnswer> printerAnswers;
    std::vector<CommonDialogScript::HelpRequest> help;
    int shown = 0;
};

ScriptState& script() {
    static ScriptState state;
    return state;
}

}  // namespace

// Starts from a new state, so answers left over from an earlier script cannot reach this one.
void CommonDialogScript::Begin() {
    script() = ScriptState{};
    script().active = true;
}
void CommonDialogScript::End() { script() = ScriptState{}; }
bool CommonDialogScript::Active() { return script().active; }
void CommonDialogScript::SetNextFile(const QString& path) { script().files.emplace_back(path); }
void CommonDialogScript::SetNextCancel() { script().files.emplace_back(std::nullopt); }
void CommonDialogScript::SetNextPrinterAccept(bool accept) { script().printerAnswers.push_back({accept, {}}); }
void CommonDialogScript::SetNextPrintToFile(const QString& path) { script().printerAnswers.push_back({true, path}); }
int CommonDialogScript::DialogsShown() { return script().shown; }
void CommonDialogScript::RecordHelp(const HelpRequest& request) { script().help.push_back(request); }
const std::vector<CommonDialogScript::HelpRequest>& CommonDialogScript::HelpShown() { return script().help; }

// Counts the dialog even when no answer is waiting; an empty queue then acts like a cancel.
std::optional<QString> CommonDialogScript::TakeFile() {
    ++script().shown;
    if (script().files.empty())
        return std::nullopt;
    // Copied before pop_front, which destroys the element that front() refers to.
    auto f = script().files.front();
    script().files.pop_front();
    return f;
}

CommonDialogScript::PrinterAnswer CommonDialogScript::TakePrinterAnswer() {
    ++script().shown;
    if (script().printerAnswers.empty())
        return {};
    const PrinterAnswer a = script().printerAnswers.front();
    script().printerAnswers.pop_front();
    return a;
}

QString CommonDialog::QtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i];
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the parentheses, so a description that brings its own is cut
        // before them: "Daten (*.a)" with the pattern *.a gives "Daten (*.a)" and not two pairs.
        if (description.contains(QLatin1Char('(')))
            out << description.left(description.indexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (") + pattern + QLatin1Char(')');
        else
            out << description + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

// Meant for a catch block around a Show method: the error that cancelled() throws is swallowed,
// and anything else is shown to the user.
void CommonDialog::ReportUnlessCancelled(const std::exception& error) {
    const auto* e = dynamic_cast<const rt::Error*>(&error);
    if (e && e->number() == kCancelError)
        return;
    vb::ShowUnexpected(error);
}

// With CancelError set a cancel leaves as an exception; otherwise the false returned here becomes
// the result of the calling Show method. FileName keeps its old value in both cases.
bool CommonDialog::cancelled() {
    if (CancelError)
        throw rt::Error(kCancelError, "Cancel was selected.");
    return false;
}

bool CommonDialog::ShowOpen() {
    std::optional<QString> chosen;
    if (CommonDialogScript::Active()) {
        chosen = CommonDialogScript::TakeFile();
        // A scripted name gets the same existence test that the ExistingFile mode makes in the
        // real dialog; a missing file counts as a cancel.
        if (chosen && (Flags & cdlOFNFileMustExist) && !QFileInfo::exists(*chosen))
            chosen.reset();
    } else {
        QFileDialog dialog(parent_, DialogTitle, InitDir.isEmpty() ? QFileInfo(FileName).path() : InitDir,
                           QtFilter(Filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((Flags & cdlOFNFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!FileName.isEmpty())
            dialog.selectFile(FileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!chosen)
        return cancelled();
    FileName = *chosen;
    return true;
}

bool CommonDialog::ShowSave() {
    std::optional<QString> chosen;
    if (CommonDialogScript::Active()) {
        chosen = CommonDialogScript::TakeFile();
    } else {
        QFileDialog dialog(parent_, DialogTitle, InitDir.isEmpty() ? QFileInfo(FileName).path() : InitDir,
                           QtFilter(Filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt asks before overwriting unless told not to, so the option is needed when the flag is
        // absent. A scripted answer is taken without that question.
        if (!(Flags & cdlOFNOverwritePrompt))
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!FileName.isEmpty())
            dialog.selectFile(FileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!chosen)
        return cancelled();
    FileName = *chosen;
    return true;
}

// Makes a single file name out of a document name: "Lager 3/4" becomes "Lager 3_4.pdf". An empty
// name becomes "Welka.pdf", and ".x" becomes "Welka.x.pdf", since a leading dot would hide the
// file.
QString CommonDialog::PdfFileName(const QString& documentName) {
    QString name;
    for (const QChar c : documentName.trimmed())
        name += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) ? QLatin1Char('_') : c;
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("Welka"));
    return name + QStringLiteral(".pdf");
}

namespace {

// Proposes the PDF file in the dialog; the PDF output is preselected when
// no printer is installed or the last printout went to a file.
void proposePdf(QPrinter& printer, const QString& fileName) {
    // The folder of the last output file is tried first, then the documents folder, then the home
    // folder. A folder that has since gone is passed over.
    QString folder;
    if (!printer.outputFileName().isEmpty())
        folder = QFileInfo(printer.outputFileName()).absolutePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString name = fileName.isEmpty() ? CommonDialog::PdfFileName({}) : fileName;
    // An absolute name keeps its own folder; the one found above serves for bare names.
    const QString path = QFileInfo(name).isAbsolute() ? name : QDir(folder).filePath(name);

    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat || QPrinterInfo::availablePrinterNames().isEmpty();
    if (toFile) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setDocName(QFileInfo(path).completeBaseName());
    } else {
        // The dialog proposes the document name, less its suffix, when the
        // user switches to a PDF file.
        printer.setDocName(QFileInfo(path).fileName());
    }
}

// Qt's dialog on this platform still offers "pages from ... to" and a
// selection when its options ask for neither: the range group is removed
// each time the dialog is shown, so that every printout prints whole.
class RangeFreePrintDialog : public QPrintDialog {
public:
    using QPrintDialog::QPrintDialog;
    // The base class shows its widgets first, so that hiding them afterwards has the last word.
    void setVisible(bool visible) override {
        QPrintDialog::setVisible(visible);
        if (!visible)
            return;
        // Whole-document printing is selected before the range controls disappear, as the user
        // could not change a range left over from before.
        if (auto* all = findChild<QAbstractButton*>(QStringLiteral("printAll")))
            all->setChecked(true);
        // The widgets are found by the object names Qt gives them; a name that this dialog does
        // not have is skipped.
        for (const char* name : {"gbPrintRange", "printRange", "from", "to", "printSelection", "printCurrentPage",
                                 "pagesRadioButton", "pagesLineEdit"})
            if (auto* widget = findChild<QWidget*>(QLatin1String(name))) {
                widget->setEnabled(false);
                widget->hide();
            }
    }
};

}  // namespace

// The proposal is written into `printer` before the dialog opens and stays there after a cancel.
bool CommonDialog::ShowPrinter(QPrinter& printer) {
    proposePdf(printer, FileName);
    bool accepted = false;
    if (CommonDialogScript::Active()) {
        const CommonDialogScript::PrinterAnswer answer = CommonDialogScript::TakePrinterAnswer();
        accepted = answer.accept;
        // An accepting answer without a file leaves the output as proposePdf set it, which may
        // already be a PDF file.
        if (accepted && answer.file) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(*answer.file);
        }
    } else {
        RangeFreePrintDialog dialog(&printer, parent_);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return cancelled();
    // FileName follows the file chosen for PDF output, so the next call proposes it again. A
    // printout on paper leaves it unchanged.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        FileName = printer.outputFileName();
    return true;
}

void CommonDialog::ShowHelp() {
    if (CommonDialogScript::Active()) {
        CommonDialogScript::RecordHelp({HelpFile, HelpCommand, HelpContext});
        return;
    }
    HelpWindow::Open(HelpFile, HelpCommand, HelpContext);
}
