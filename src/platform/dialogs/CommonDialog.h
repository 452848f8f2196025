#pragma once

#include <QString>

#include <deque>
#include <exception>
#include <optional>
#include <vector>

class QPrinter;
class QWidget;

// The open, save and printer dialogs with the classic flags and filter text.
// A cancel raises error 32755 when CancelError is set, as callers expect.
class CommonDialog {
public:
    static constexpr int kCancelError = 32755;

    enum Flags : int {
        cdlOFNOverwritePrompt = 0x2,
        cdlOFNHideReadOnly = 0x4,
        cdlOFNPathMustExist = 0x800,
        cdlOFNFileMustExist = 0x1000,
        cdlOFNShareAware = 0x4000,
    };

    explicit CommonDialog(QWidget* parent = nullptr) : parent_(parent) {}

    QString Filter;      // "description|pattern|description|pattern"
    int Flags = 0;
    QString FileName;    // proposed and returned; kept between calls
    QString DialogTitle;
    QString InitDir;
    bool CancelError = false;
    // Help: the help file, the command (1 a context, 11 the contents) and
    // the context number.
    QString HelpFile;
    int HelpCommand = 0;
    int HelpContext = 0;

    // Return true when a file was chosen; on cancel raise 32755 when
    // CancelError is set, else return false and leave FileName as it was.
    bool ShowOpen();
    bool ShowSave();
    // Lets the user choose and set up `printer`. Beside the installed
    // printers a PDF file is always offered, and chosen when no printer is
    // installed; its proposed name is FileName (a bare name goes into the
    // folder of the last PDF, else the documents folder). Selection and page
    // ranges are never offered. After a PDF was chosen FileName holds its path.
    bool ShowPrinter(QPrinter& printer);
    // A document name made fit to be a file name, with ".pdf".
    static QString PdfFileName(const QString& documentName);
    // Opens the help window at HelpCommand and HelpContext.
    void ShowHelp();

    // Shows an error in the general message box, except the cancel error,
    // which ends a command quietly.
    static void ReportUnlessCancelled(const std::exception& error);

    // "desc|pat|desc|pat" to Qt's "desc (pat);;desc (pat)".
    static QString QtFilter(const QString& filter);

private:
    bool cancelled();
    QWidget* parent_;
};

// Scripting for tests: while active the dialogs show nothing and take the
// next scripted answer; an empty script cancels.
class CommonDialogScript {
public:
    static void Begin();
    static void End();
    static bool Active();
    static void SetNextFile(const QString& path);   // chosen file
    static void SetNextCancel();
    // OK (with what the printer dialog proposes) or Cancel.
    static void SetNextPrinterAccept(bool accept);
    // The PDF output chosen with this file name, then OK.
    static void SetNextPrintToFile(const QString& path);
    static std::optional<QString> TakeFile();
    struct PrinterAnswer {
        bool accept = false;
        std::optional<QString> file;
    };
    static PrinterAnswer TakePrinterAnswer();
    static int DialogsShown();

    struct HelpRequest {
        QString file;
        int command = 0;
        int context = 0;
    };
    static void RecordHelp(const HelpRequest& request);
    static const std::vector<HelpRequest>& HelpShown();
};
