#pragma once

#include <QString>

#include <deque>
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
    // Lets the user choose and set up `printer`; print-to-file, selection and
    // page ranges are never offered.
    bool ShowPrinter(QPrinter& printer);
    // Opens the help window at HelpCommand and HelpContext.
    void ShowHelp();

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
    static void SetNextPrinterAccept(bool accept);
    static std::optional<QString> TakeFile();
    static bool TakePrinterAccept();
    static int DialogsShown();

    struct HelpRequest {
        QString file;
        int command = 0;
        int context = 0;
    };
    static void RecordHelp(const HelpRequest& request);
    static const std::vector<HelpRequest>& HelpShown();
};
