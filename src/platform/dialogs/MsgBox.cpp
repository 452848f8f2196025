/*
 * Shows modal message boxes from one packed button code and translates Qt's buttons back to the
 * classic results. MsgBox has three paths: with a script active it records the call and takes an
 * answer from the queue, while the program is ending it answers without a window, and otherwise it
 * runs a real box. ShowError and ShowUnexpected go through MsgBox, so a script sees errors too.
 * The script state is one static object shared by all callers.
 */
#include "platform/dialogs/MsgBox.h"

#include "platform/dialogs/App.h"
#include "runtime/Error.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

struct ScriptState {
    bool active = false;
    std::deque<int> answers;
    std::vector<MessageBoxScript::Shown> shown;
};

ScriptState& script() {
    static ScriptState state;
    return state;
}

// The low three bits select the button set. For example, vbYesNo + vbQuestion + vbDefaultButton2
// is 4 + 32 + 256 = 292; 292 & 7 is 4, the bit 256 is set, and the answer is vbNo.
int defaultAnswer(int buttons) {
    switch (buttons & 7) {
    case vb::vbOKCancel: return (buttons & vb::vbDefaultButton2) ? vb::vbCancel : vb::vbOK;
    case vb::vbAbortRetryIgnore: return vb::vbAbort;
    case vb::vbYesNoCancel:
    case vb::vbYesNo: return (buttons & vb::vbDefaultButton2) ? vb::vbNo : vb::vbYes;
    case vb::vbRetryCancel: return vb::vbRetry;
    default: return vb::vbOK;
    }
}

// The splash window of the start-up while it is shown; it never takes the
// focus, so it is not the active window.
QWidget* shownSplash() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::SplashScreen)
            return window;
    }
    return nullptr;
}

// The answer that changes nothing: Cancel, else No, else the only button.
int decliningAnswer(int buttons) {
    switch (buttons & 7) {
    case vb::vbOKCancel:
    case vb::vbYesNoCancel:
    case vb::vbRetryCancel: return vb::vbCancel;
    case vb::vbYesNo: return vb::vbNo;
    case vb::vbAbortRetryIgnore: return vb::vbAbort;
    default: return vb::vbOK;
    }
}

}  // namespace

void MessageBoxScript::Begin() {
    // Replaces the whole state, so no answers or records of an earlier script remain.
    script() = ScriptState{};
    script().active = true;
}
void MessageBoxScript::End() { script() = ScriptState{}; }
bool MessageBoxScript::Active() { return script().active; }
void MessageBoxScript::SetNextAnswer(int answer) { script().answers.push_back(answer); }
// Refers to the live list: later boxes, ClearShown, Begin and End change it under the caller.
const std::vector<MessageBoxScript::Shown>& MessageBoxScript::ShownBoxes() { return script().shown; }
void MessageBoxScript::ClearShown() { script().shown.clear(); }

// Answers are used up in the order they were set and returned unchecked, even one that is no
// button of this box.
int MessageBoxScript::TakeAnswer(int buttons) {
    if (script().answers.empty())
        return defaultAnswer(buttons);
    const int answer = script().answers.front();
    script().answers.pop_front();
    return answer;
}

void MessageBoxScript::Record(const QString& prompt, int buttons, const QString& title) {
    script().shown.push_back({prompt, buttons, title});
}

namespace vb {

int MsgBox(const QString& prompt, int buttons, const QString& title) {
    const QString shownTitle = title.isEmpty() ? App::Title() : title;
    if (MessageBoxScript::Active()) {
        MessageBoxScript::Record(prompt, buttons, shownTitle);
        return MessageBoxScript::TakeAnswer(buttons);
    }
    // Comes after the script check, so scripted boxes are recorded even while the program is
    // ending.
    if (App::Ending())
        return decliningAnswer(buttons);

    QWidget* owner = QApplication::activeWindow();
    if (!owner)
        owner = shownSplash();
    QMessageBox box(owner);
    // Window managers keep a splash above ordinary windows: a box of the
    // start-up belongs to the splash and stays on top, so it can be read.
    if (owner && owner->windowType() == Qt::SplashScreen)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowTitle(shownTitle);
    box.setText(prompt);
    // The icon is compared as one value, not bit by bit, since vbExclamation (48) is vbCritical
    // (16) plus vbQuestion (32).
    switch (buttons & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }

    // Choices are listed in classic button order, since the default index below counts into them.
    struct Choice { QMessageBox::StandardButton button; int result; };
    std::vector<Choice> choices;
    switch (buttons & 7) {
    case vbOKCancel: choices = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
    case vbAbortRetryIgnore:
        choices = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
        break;
    case vbYesNoCancel:
        choices = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
        break;
    case vbYesNo: choices = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
    case vbRetryCancel: choices = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
    default: choices = {{QMessageBox::Ok, vbOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const Choice& c : choices)
        set |= c.button;
    box.setStandardButtons(set);
    std::size_t defaultIndex = 0;
    if (buttons & vbDefaultButton2)
        defaultIndex = 1;
    if (buttons & vbDefaultButton3)
        defaultIndex = 2;
    // vbOKOnly with vbDefaultButton2 gives index 1 for a single choice; then no default is set
    // here and Qt picks it.
    if (defaultIndex < choices.size())
        box.setDefaultButton(choices[defaultIndex].button);

    const int pressed = box.exec();
    for (const Choice& c : choices)
        if (c.button == pressed)
            return c.result;
    // Closed with Esc or the close box: the cancelling button, else the last.
    for (const Choice& c : choices)
        if (c.result == vbCancel)
            return vbCancel;
    // There is at least one choice, because the default case of the switch fills the list too.
    return choices.back().result;
}

void ShowError(const rt::Error& error, const QString& suffix) {
    MsgBox(QString::fromStdString(error.message()) + suffix, vbOKOnly);
}

void ShowUnexpected(const std::exception& error) {
    // An exception that is no rt::Error is shown with the number 0: "disk full" becomes "disk full
    // [0]".
    if (const auto* e = dynamic_cast<const rt::Error*>(&error)) {
        ShowError(*e);
        return;
    }
    MsgBox(QString::fromLocal8Bit(error.what()) + QStringLiteral(" [0]"), vbOKOnly);
}

}  // namespace vb
