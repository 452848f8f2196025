#include "platform/dialogs/CommonDialog.h"

#include "platform/dialogs/HelpWindow.h"
#include "runtime/Error.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

namespace {

struct ScriptState {
    bool active = false;
    std::deque<std::optional<QString>> files;
    std::deque<bool> printerAnswers;
    std::vector<CommonDialogScript::HelpRequest> help;
    int shown = 0;
};

ScriptState& script() {
    static ScriptState state;
    return state;
}

}  // namespace

void CommonDialogScript::Begin() {
    script() = ScriptState{};
    script().active = true;
}
void CommonDialogScript::End() { script() = ScriptState{}; }
bool CommonDialogScript::Active() { return script().active; }
void CommonDialogScript::SetNextFile(const QString& path) { script().files.emplace_back(path); }
void CommonDialogScript::SetNextCancel() { script().files.emplace_back(std::nullopt); }
void CommonDialogScript::SetNextPrinterAccept(bool accept) { script().printerAnswers.push_back(accept); }
int CommonDialogScript::DialogsShown() { return script().shown; }
void CommonDialogScript::RecordHelp(const HelpRequest& request) { script().help.push_back(request); }
const std::vector<CommonDialogScript::HelpRequest>& CommonDialogScript::HelpShown() { return script().help; }

std::optional<QString> CommonDialogScript::TakeFile() {
    ++script().shown;
    if (script().files.empty())
        return std::nullopt;
    auto f = script().files.front();
    script().files.pop_front();
    return f;
}

bool CommonDialogScript::TakePrinterAccept() {
    ++script().shown;
    if (script().printerAnswers.empty())
        return false;
    const bool a = script().printerAnswers.front();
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
        if (description.contains(QLatin1Char('(')))
            out << description.left(description.indexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (") + pattern + QLatin1Char(')');
        else
            out << description + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

bool CommonDialog::cancelled() {
    if (CancelError)
        throw rt::Error(kCancelError, "Cancel was selected.");
    return false;
}

bool CommonDialog::ShowOpen() {
    std::optional<QString> chosen;
    if (CommonDialogScript::Active()) {
        chosen = CommonDialogScript::TakeFile();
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

bool CommonDialog::ShowPrinter(QPrinter& printer) {
    bool accepted = false;
    if (CommonDialogScript::Active()) {
        accepted = CommonDialogScript::TakePrinterAccept();
    } else {
        QPrintDialog dialog(&printer, parent_);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return cancelled();
    return true;
}

void CommonDialog::ShowHelp() {
    if (CommonDialogScript::Active()) {
        CommonDialogScript::RecordHelp({HelpFile, HelpCommand, HelpContext});
        return;
    }
    HelpWindow::Open(HelpFile, HelpCommand, HelpContext);
}
