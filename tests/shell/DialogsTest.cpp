/*
 * Drives two dialogs with simulated clicks and keys and checks what a caller sees afterwards:
 * texts, result or Tag, and the field's content. The dialogs are opened with show(), not exec(),
 * so events can be sent straight from the test. Each way of closing gets its own new dialog.
 */
#include "shell/dlgAbout.h"
#include "shell/dlgText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(About, TextsFromTheStringTableAndTheVersion) {
    dlgAbout about(nullptr);
    EXPECT_EQ(about.windowTitle(), "Welka 2000 - Info");
    EXPECT_EQ(about.lblProductName->text(), "Welka 2000");
    EXPECT_EQ(about.lblVersion->text(), "Version 2.0.6");
    EXPECT_EQ(about.lblPlatform->text(), "Linux");
    QStringList texts;
    for (QLabel* l : about.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("Harbelund B.V."));
    EXPECT_FALSE(texts.contains("3005"));  // every tagged label got its text
    auto* ok = about.findChild<QPushButton*>("btnOk");
    EXPECT_EQ(ok->text(), "OK");
    // A new QDialog's result is Rejected (0), so Accepted (1) proves that the click was handled.
    about.show();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}

// How the dialog ends: Tag and whether the text is kept.
TEST(TextDialog, OkCancelEscapeAndCloseBox) {
    struct Case {
        const char* what;
        std::function<void(dlgText&)> end;
        const char* tag;
    };
    const Case cases[] = {
        {"enter", [](dlgText& d) { QTest::keyClick(d.txtText, Qt::Key_Return); }, "1"},
        {"ok", [](dlgText& d) { QTest::mouseClick(d.OKButton, Qt::LeftButton); }, "1"},
        {"cancel", [](dlgText& d) { QTest::mouseClick(d.CancelButton, Qt::LeftButton); }, "0"},
        {"escape", [](dlgText& d) { QTest::keyClick(d.txtText, Qt::Key_Escape); }, "0"},
        {"close box", [](dlgText& d) { d.close(); }, "0"},
    };
    for (const Case& c : cases) {
        dlgText dialog;
        EXPECT_EQ(dialog.windowTitle(), "Welka 2000");
        EXPECT_EQ(dialog.OKButton->text(), "OK");
        EXPECT_EQ(dialog.CancelButton->text(), "Abbrechen");
        EXPECT_TRUE(dialog.txtText->text().isEmpty());
        dialog.show();
        // focusWidget() is null while no window of the application is active, so the window is
        // activated before the focus check.
        QApplication::setActiveWindow(&dialog);
        EXPECT_EQ(QApplication::focusWidget(), dialog.txtText) << c.what;
        QTest::keyClicks(dialog.txtText, "Ladung 1");
        c.end(dialog);
        EXPECT_EQ(dialog.Tag(), c.tag) << c.what;
        EXPECT_FALSE(dialog.isVisible()) << c.what;
        // Cancelling keeps the typed text too, so only Tag tells a caller whether to use it.
        EXPECT_EQ(dialog.txtText->text(), "Ladung 1");
    }
    // OK takes an empty field as well: Tag "1" does not promise any text.
    dlgText empty;
    empty.show();
    QTest::mouseClick(empty.OKButton, Qt::LeftButton);
    EXPECT_EQ(empty.Tag(), "1");
    EXPECT_TRUE(empty.txtText->text().isEmpty());
}

}  // namespace
