/*
 * Exercises the help window on the help file that the macro WELKA_HELP_FILE names at build time.
 * One window is shared: Open creates it or turns it to another page, and Current gives it or null,
 * so a test that opens it also ends with it gone. The two dialog tests do their work in a zero
 * timer inside exec, which returns only after accept. Closing the window deletes it through a
 * deferred event, so these tests send that event themselves before they ask Current.
 */
#include "HangBound.h"

#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/HelpWindow.h"
#include "runtime/Error.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString kHelpFile = QStringLiteral(WELKA_HELP_FILE);

TEST(HelpWindow, TheHelpFileHasAPageForEveryContextTheWindowsUse) {
    const auto topics = HelpWindow::ReadHelpFile(kHelpFile);
    // Context 0 is the contents page and 917 the axle load page that the next test opens.
    for (int context : {0, 917, 1, 2, 3, 4, 5, 6, 7, 17, 18, 19, 20, 21})
        EXPECT_TRUE(topics.contains(context)) << context;
}

TEST(HelpWindow, OpensAtTheContextOrAtTheContents) {
    HelpWindow& w = HelpWindow::Open(kHelpFile, HelpWindow::HelpContext, 917);
    EXPECT_EQ(w.ShownContext(), 917);
    EXPECT_EQ(w.ShownTitle(), "Achslast berechnung");
    EXPECT_TRUE(w.windowTitle().endsWith("Achslast berechnung"));
    // The addresses are compared because a second window with the right page would otherwise pass.
    EXPECT_EQ(&HelpWindow::Open(kHelpFile, HelpWindow::HelpFinder, 0), &w);  // one window
    EXPECT_EQ(w.ShownContext(), 0);
    // An unknown number raises no error, and the window still shows the contents.
    HelpWindow::Open(kHelpFile, HelpWindow::HelpContext, 4711);  // unknown context
    EXPECT_EQ(w.ShownContext(), 0);
    // Deleting the window directly must also reset what Current returns, or later calls would
    // reach a destroyed object.
    delete &w;
    EXPECT_EQ(HelpWindow::Current(), nullptr);
}

// Help asked for in a modal dialog is not blocked by it: a click on a link
// (delivered as the window system delivers it) follows the link, and the
// help stays open after the dialog.
TEST(HelpWindow, UsableWhileAModalDialogIsOpen) {
    // The title of the contents page doubles as the text of the link looked for below.
    const QString contents = HelpWindow::ReadHelpFile(kHelpFile).value(0).title;
    QDialog dialog;
    dialog.resize(300, 200);
    int followedTo = -1;
    // The timer fires once exec runs its event loop, so the body runs while the dialog is modal.
    QTimer::singleShot(0, [&] {
        HelpWindow& w = HelpWindow::Open(kHelpFile, HelpWindow::HelpContext, 3);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, kHangBoundMs));
        auto* browser = w.findChild<QTextBrowser*>();
        // Searching backwards from the end finds the last occurrence of the title, so the same
        // words further up the page are passed over.
        const QTextCursor link = browser->document()->find(contents, browser->document()->characterCount(),
                                                           QTextDocument::FindBackward);
        ASSERT_FALSE(link.isNull());
        QTextCursor inside = link;
        // The middle of the match keeps the click off the link's edges: a match from 100 to 108
        // gives position 104.
        inside.setPosition((link.selectionStart() + link.selectionEnd()) / 2);
        // cursorRect counts from the viewport, while the click below needs a point in the window.
        const QPoint at = browser->viewport()->mapTo(&w, browser->cursorRect(inside).center());
        // The click goes to the QWindow and not to the widget, so Qt's own check for modal
        // blocking applies to it.
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, at);
        followedTo = w.ShownContext();
        dialog.accept();
    });
    dialog.exec();
    // The start value -1 tells a timer body that never got this far from a link that led to
    // context 0.
    EXPECT_EQ(followedTo, 0);
    HelpWindow* w = HelpWindow::Current();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isWindow());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(HelpWindow::Current(), nullptr);
}

// Help asked for in a dialog opens beside the dialog, wholly on the screen,
// and Escape closes it (not the dialog).
TEST(HelpWindow, OpensBesideItsDialogAndEscapeClosesIt) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog dialog;
    // On a screen of 1920 by 1080 at the origin the dialog is 480 by 540 and starts at x = 1919 -
    // 640 = 1279. That leaves about 160 to its right and 1279 to its left, so a help window wider
    // than the right strip has to go to the left.
    dialog.resize(screen.width() / 4, screen.height() / 2);
    dialog.move(screen.right() - screen.width() / 3, screen.top() + screen.height() / 4);
    QRect help;
    bool closedByEscape = false;
    bool dialogStayed = false;
    QTimer::singleShot(0, [&] {
        HelpWindow& w = HelpWindow::Open(kHelpFile, HelpWindow::HelpContext, 4);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, kHangBoundMs));
        // The geometry is copied now because the window is gone when the checks after exec run.
        help = w.frameGeometry();
        // A look at the screen when WELKA_SNAPSHOT_DIR is set.
        if (const QString dir = qEnvironmentVariable("WELKA_SNAPSHOT_DIR"); !dir.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath(QStringLiteral("help-beside.png")));
        // QPointer turns null when the window is destroyed, so its state can be asked for after
        // the deletion.
        QPointer<HelpWindow> window(&w);
        // The key goes to the text browser inside the window, so Escape has to work while the
        // browser has the input.
        QTest::keyClick(w.findChild<QTextBrowser*>(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closedByEscape = window.isNull() || !window->isVisible();
        // Read before accept, which hides the dialog itself.
        dialogStayed = dialog.isVisible();
        dialog.accept();
    });
    dialog.exec();
    EXPECT_TRUE(screen.contains(help)) << help.x() << "," << help.y() << " " << help.width() << "x" << help.height();
    EXPECT_FALSE(help.intersects(dialog.frameGeometry()));
    EXPECT_EQ(help.top(), dialog.frameGeometry().top());
    EXPECT_TRUE(closedByEscape);
    EXPECT_TRUE(dialogStayed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(HelpWindow::Current(), nullptr);
}

// The topic of the vehicle choice speaks of the trees as the dialog shows
// them, side by side.
TEST(HelpWindow, TheVehicleChoiceTopicNamesTheTreesAsShown) {
    // Context 1 is the vehicle choice; words for upper and lower would describe trees placed one
    // above the other.
    const QString html = HelpWindow::ReadHelpFile(kHelpFile).value(1).html;
    EXPECT_TRUE(html.contains(QStringLiteral("linken Baum")));
    EXPECT_TRUE(html.contains(QStringLiteral("rechten Baum")));
    EXPECT_FALSE(html.contains(QStringLiteral("oberen")));
    EXPECT_FALSE(html.contains(QStringLiteral("unteren")));
}

// The vehicle editor's topics promise no more than its checks hold: equal
// values pass where a smaller one fails, and tractors have no sum of axle
// distances checked.
TEST(HelpWindow, TheVehicleDataTopicsSayWhatTheChecksDo) {
    const auto topics = HelpWindow::ReadHelpFile(kHelpFile);
    const struct {
        int context;
        // Phrases the page must contain; the list after it holds wordings that would promise a
        // stricter or different check.
        std::vector<const char*> says;
        std::vector<const char*> never;
    } cases[] = {
        {18, {"beladen mindestens so groß wie leer (gleich ist erlaubt)"}, {"beladen größer als leer"}},
        {19, {"beladen mindestens so groß wie leer (gleich ist erlaubt)"}, {"beladen größer als leer"}},
        {20,
         {"HKAZ max mindestens so groß wie HKAZ min", "mindestens so groß wie der vordere Überhang"},
         {"VZHK größer", "HKAZ max größer als HKAZ min sein"}},
        {21, {"Bei Zugmaschinen wird die Summe nicht geprüft", "beim Auflieger die Summe kleiner als HKAZ min"},
         {"Summe gegen die Länge des Fahrzeugs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        // simplified turns line breaks and runs of blanks into single blanks, so a phrase wrapped
        // in the help file is still found.
        const QString text = topics.value(c.context).html.simplified();
        for (const char* phrase : c.says)
            EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase << "\n" << text.toStdString();
        for (const char* phrase : c.never)
            EXPECT_FALSE(text.contains(QString::fromUtf8(phrase))) << phrase;
    }
}

TEST(HelpWindow, RefusesMissingAndForeignFiles) {
    QTemporaryDir dir;
    try {
        HelpWindow::Open(dir.filePath("WELKA 2000.HLP"), HelpWindow::HelpContext, 917);
        // Reached only when Open did not throw.
        FAIL();
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), rt::kFileNotFound);
    }
    QFile foreign(dir.filePath("other.hlp"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    // The file has no topic 0, and its second topic line has a letter where the context number
    // belongs.
    foreign.write("@topic 5 Five\n<p>no contents page</p>\n@topic x bad\n");
    // Closing writes the buffered text to disk before ReadHelpFile opens the file by name.
    foreign.close();
    EXPECT_THROW(HelpWindow::ReadHelpFile(foreign.fileName()), rt::Error);
    // Neither refusal may leave a half-made window behind.
    EXPECT_EQ(HelpWindow::Current(), nullptr);
}

TEST(HelpWindow, ScriptedHelpIsRecordedNotShown) {
    // Between Begin and End a dialog's help request is recorded and no window opens, so the path
    // below need not exist.
    CommonDialogScript::Begin();
    CommonDialog dialog;
    dialog.HelpFile = "/nowhere/WELKA 2000.HLP";
    dialog.HelpCommand = 1;
    dialog.HelpContext = 3;
    dialog.ShowHelp();
    // A hard assertion, because the next line indexes the first entry.
    ASSERT_EQ(CommonDialogScript::HelpShown().size(), 1u);
    EXPECT_EQ(CommonDialogScript::HelpShown()[0].context, 3);
    EXPECT_EQ(HelpWindow::Current(), nullptr);
    CommonDialogScript::End();
}

}  // namespace
