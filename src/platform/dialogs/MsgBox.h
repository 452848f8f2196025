#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

class QWidget;
namespace rt { class Error; }

// Message boxes with the classic button and icon codes. A test scripts the
// next answers beforehand, so no test ever waits on a real dialog.
namespace vb {

enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

// Shows a message box; an empty title shows the application title.
int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = {});

// The general message of an unexpected error: "description [number]" with
// OK and no icon; `suffix` is appended (start-up adds " in main ").
void ShowError(const rt::Error& error, const QString& suffix = {});
// The same for any other exception that escapes an event handler.
void ShowUnexpected(const std::exception& error);

}  // namespace vb

// Scripting for tests. While scripted, MsgBox shows nothing: it records the
// call and returns the next scripted answer (or the default button when the
// script is empty).
class MessageBoxScript {
public:
    struct Shown {
        QString prompt;
        int buttons = 0;
        QString title;
    };

    static void Begin();                 // start recording, clear the script
    static void End();                   // back to real dialogs
    static bool Active();
    static void SetNextAnswer(int answer);
    static const std::vector<Shown>& ShownBoxes();
    static void ClearShown();
    static int TakeAnswer(int buttons);
    static void Record(const QString& prompt, int buttons, const QString& title);
};
