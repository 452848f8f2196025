/*
 * Checks the message box, file dialog and printer dialog wrappers in two ways. Tests on the
 * fixture switch on scripts that supply the answers and record what would have been shown. The
 * other dialog tests leave the scripts off and drive the real Qt dialog: they register a WhenModal
 * callback first, then make the blocking call, and the callback inspects the widgets and closes
 * the dialog. The remaining tests check pure text conversions for filters and PDF names.
 */
#include "WhenModal.h"
#include "platform/dialogs/App.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/MsgBox.h"
#include "runtime/Error.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Keeps both scripts on for exactly one test. TearDown has to end them, because the tests outside
// this fixture expect real dialogs in the same process.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        MessageBoxScript::Begin();
        CommonDialogScript::Begin();
    }
    void TearDown() override {
        MessageBoxScript::End();
        CommonDialogScript::End();
    }
};

TEST_F(Dialogs, ScriptedMessageBoxesRecordAndAnswer) {
    // One queued answer serves one box. The second box below finds none left and falls back to its
    // second button, No; the third has only OK.
    MessageBoxScript::SetNextAnswer(vb::vbNo);
    EXPECT_EQ(vb::MsgBox("Delete?", vb::vbYesNo | vb::vbExclamation, "Title"), vb::vbNo);
    // An empty script answers with the default button.
    EXPECT_EQ(vb::MsgBox("Again?", vb::vbYesNo | vb::vbDefaultButton2), vb::vbNo);
    EXPECT_EQ(vb::MsgBox("Info"), vb::vbOK);
    vb::ShowError(rt::makeError(rt::kOverflow), " in main ");

    const auto& shown = MessageBoxScript::ShownBoxes();
    // This stops the test on a wrong count, since the lines below index up to shown[3].
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].title, "Title");
    EXPECT_EQ(shown[0].buttons, vb::vbYesNo | vb::vbExclamation);
    // The second call passed no title, so this is the default one.
    EXPECT_EQ(shown[1].title, "Welka 2000");
    // The text is built from the message, the error number in brackets and then the caller's
    // suffix: "Überlauf", "[6]", " in main ".
    EXPECT_EQ(shown[3].prompt, "Überlauf [6] in main ");
    EXPECT_EQ(shown[3].buttons, vb::vbOKOnly);
}

TEST_F(Dialogs, FileDialogCancelRaisesOnlyWhenAsked) {
    CommonDialog dialog;
    dialog.FileName = "old.wlk";
    CommonDialogScript::SetNextCancel();
    EXPECT_FALSE(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, "old.wlk");

    // From here a cancel throws instead of returning false. The setting stays on for the
    // successful ShowOpen below, which must not throw.
    dialog.CancelError = true;
    CommonDialogScript::SetNextCancel();
    try {
        dialog.ShowSave();
        FAIL() << "cancel must raise";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), CommonDialog::kCancelError);
    }

    QTemporaryDir dir;
    const QString existing = dir.filePath("Welka.MDB");
    // Creates an empty file, so the scripted choice meets cdlOFNFileMustExist. The temporary QFile
    // closes at the end of the statement.
    QFile(existing).open(QIODevice::WriteOnly);
    dialog.Flags = CommonDialog::cdlOFNFileMustExist;
    CommonDialogScript::SetNextFile(existing);
    EXPECT_TRUE(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, existing);
}

TEST(ToolkitTranslation, MessageBoxButtonsSpeakGerman) {
    ASSERT_TRUE(App::InstallToolkitTranslation());
    QStringList texts;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        // The mnemonic marker is removed so that only the words are compared.
        for (QAbstractButton* button : box.buttons())
            texts << button->text().remove(QLatin1Char('&'));
        box.button(QMessageBox::No)->click();
    });
    EXPECT_EQ(vb::MsgBox("Speichern?", vb::vbYesNoCancel), vb::vbNo);
    // Button order differs between platforms, so the texts are compared sorted.
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Abbrechen", "Ja", "Nein"}));
}

TEST(CommonDialogFilter, ConvertsToQtForm) {
    // Input alternates description and pattern. A description already ending in its pattern in
    // parentheses is kept as it is, and the trailing bar adds no entry. "Pictures" has none, so
    // its pattern is appended with the semicolon turned into a space.
    EXPECT_EQ(CommonDialog::QtFilter("Welka Database (Welka.MDB)|Welka.MDB|"), "Welka Database (Welka.MDB)");
    EXPECT_EQ(CommonDialog::QtFilter("Vehicle (*.wlk)|*.wlk|All (*.*)|*.*"), "Vehicle (*.wlk);;All (*.*)");
    EXPECT_EQ(CommonDialog::QtFilter("Pictures|*.wmf;*.emf"), "Pictures (*.wmf *.emf)");
}

}  // namespace

namespace {

TEST(PrinterDialog, PdfFileNamesAreCleaned) {
    EXPECT_EQ(CommonDialog::PdfFileName(QStringLiteral("MB Actros 2.5")), QStringLiteral("MB Actros 2.5.pdf"));
    // Outer blanks are trimmed, while slash, backslash and tab each become an underscore.
    EXPECT_EQ(CommonDialog::PdfFileName(QStringLiteral(" a/b\\c\td ")), QStringLiteral("a_b_c_d.pdf"));
    // A name of dots alone gets "Welka" in front: "Welka" + ".." + ".pdf".
    EXPECT_EQ(CommonDialog::PdfFileName(QStringLiteral("..")), QStringLiteral("Welka...pdf"));
    EXPECT_EQ(CommonDialog::PdfFileName({}), QStringLiteral("Welka.pdf"));
}

// Without an installed printer the real dialog offers the PDF output,
// chosen, with the document's name in the folder of the last PDF.
TEST(PrinterDialog, NoPrinterInstalledChoosesAPdfFile) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed here";
    QTemporaryDir dir;
    QPrinter printer;
    // The folder of this name is the one the dialog should propose. QPrinter also selects PDF
    // output for a name ending in .pdf, so the native format is requested afterwards.
    printer.setOutputFileName(QDir(dir.path()).filePath(QStringLiteral("earlier.pdf")));
    printer.setOutputFormat(QPrinter::NativeFormat);
    CommonDialog dialog;
    dialog.FileName = CommonDialog::PdfFileName(QStringLiteral("Tractor 4x2"));
    const QString expected = QDir(dir.path()).filePath(QStringLiteral("Tractor 4x2.pdf"));
    WhenModal<QPrintDialog>([&](QPrintDialog& d) {
        // These are object names inside Qt's own dialog, so the lookup depends on its layout. The
        // null checks come before any use.
        auto* printers = d.findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = d.findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(printers, nullptr);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(printers->currentText().contains(QLatin1String("PDF")));
        EXPECT_EQ(file->text(), expected);
        EXPECT_TRUE(file->isEnabled());
        d.accept();
    });
    ASSERT_TRUE(dialog.ShowPrinter(printer));
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName(), expected);
    // FileName went in as a bare name and comes back as the full path.
    EXPECT_EQ(dialog.FileName, expected);
}

// The printer dialog offers no page range and no selection: every printout
// prints all its pages.
TEST(PrinterDialog, OffersNoPageRangeAndNoSelection) {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    CommonDialog dialog;
    dialog.FileName = CommonDialog::PdfFileName(QStringLiteral("Tractor 4x2"));
    QStringList offered;
    WhenModal<QPrintDialog>([&](QPrintDialog& d) {
        // The options the user opens with "Options >>".
        for (QAbstractButton* button : d.findChildren<QAbstractButton*>())
            if (button->text().contains(QLatin1String(">>")))
                button->click();
        // Searched again after the click, so the expanded options count. Visibility is judged
        // relative to the dialog, and disabled controls are not treated as offered.
        for (QAbstractButton* button : d.findChildren<QAbstractButton*>())
            if (button->isVisibleTo(&d) && button->isEnabled() && dynamic_cast<QRadioButton*>(button))
                offered << button->objectName();
        // Spin boxes are matched by class, the page list field by its object name.
        for (QWidget* field : d.findChildren<QWidget*>())
            if ((field->inherits("QSpinBox") || field->objectName() == QLatin1String("pagesLineEdit")) &&
                field->isVisibleTo(&d) && field->isEnabled())
                offered << field->objectName();
        d.reject();
    });
    EXPECT_FALSE(dialog.ShowPrinter(printer));
    // Only these names are forbidden; other radio buttons may be offered.
    for (const char* range : {"printRange", "from", "to", "printSelection", "printCurrentPage", "pagesRadioButton",
                              "pagesLineEdit"})
        EXPECT_FALSE(offered.contains(QLatin1String(range))) << range << " offered: " << offered.join(' ').toStdString();
}

}  // namespace
