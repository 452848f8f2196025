/*
 * Runs the print command from the language dialog through the printer dialog to the finished PDF,
 * with scripted answers in place of a user. WhenModal and CommonDialogScript have to be given
 * their answers before run, because the command opens its dialogs while run is still executing.
 * The outcome is read from mdConst::PrintLanguage, the PDF, the message boxes recorded and the
 * override cursor.
 */
#include "PrintoutTestSupport.h"
#include "WhenModal.h"

#include "printout/PrintCommand.h"
#include "printout/dlgLanguagePrint.h"
#include "shell/ViewWindow.h"
#include "shell/frmMain.h"
#include "shell/mdConst.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace printouttest {
namespace {

class PrintCommandTest : public PrintoutTest {
protected:
    void SetUp() override {
        PrintoutTest::SetUp();
        CommonDialogScript::Begin();
        // PrintLanguage is static and outlives the test, so its value is saved here and put back
        // in TearDown; 0 stands for English.
        savedLanguage = mdConst::PrintLanguage;
        mdConst::PrintLanguage = 0;
    }
    void TearDown() override {
        mdConst::PrintLanguage = savedLanguage;
        CommonDialogScript::End();
        PrintoutTest::TearDown();
    }
    void run() { PrintCommand::PrintVehicle(source, printDialog, nullptr); }

    CommonDialog printDialog;
    std::int16_t savedLanguage = 1;
};

TEST_F(PrintCommandTest, CancelPrintsNothingAndAsksForNoPrinter) {
    useLorry();
    WhenModal<dlgLanguagePrint>([](dlgLanguagePrint& d) {
        d.OpLanguage[4]->setChecked(true);
        d.CancelButton->click();
    });
    run();
    // The printer dialog follows only after OK in the language dialog, and the choice is stored
    // only then too: Spanish was ticked, yet the setting stays 0.
    EXPECT_EQ(CommonDialogScript::DialogsShown(), 0);
    EXPECT_EQ(mdConst::PrintLanguage, 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintCommandTest, LanguageIsKeptWhenThePrinterIsCancelled) {
    useLorry();
    WhenModal<dlgLanguagePrint>([](dlgLanguagePrint& d) {
        EXPECT_TRUE(d.OpLanguage[0]->isChecked());
        d.OpLanguage[4]->setChecked(true);
        QTest::keyClick(&d, Qt::Key_Return);  // OK is the default button
    });
    CommonDialogScript::SetNextPrinterAccept(false);
    run();
    EXPECT_EQ(CommonDialogScript::DialogsShown(), 1);
    // The language was stored before the printer was asked for, so cancelling there does not undo
    // it.
    EXPECT_EQ(mdConst::PrintLanguage, 4);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The next command offers Spanish and prints in it.
    WhenModal<dlgLanguagePrint>([](dlgLanguagePrint& d) {
        EXPECT_TRUE(d.OpLanguage[4]->isChecked());
        EXPECT_FALSE(d.chkFormula->isEnabled());
        d.OKButton->click();
    });
    CommonDialogScript::SetNextPrintToFile(pdf);
    run();
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    EXPECT_TRUE(text(1).contains(QStringLiteral("CAMIÓN RÍGIDO")));
}

// The formula option counts only for a tractor with one load.
TEST_F(PrintCommandTest, FormulaOptionNeedsACombinationWithOneLoad) {
    tractor4x2(combination.FrontTruck);
    flatSemiTrailer(combination.RearTrailer);
    useCombination();
    const auto printWithTick = [this](bool expectEnabled) {
        WhenModal<dlgLanguagePrint>([expectEnabled](dlgLanguagePrint& d) {
            EXPECT_EQ(d.chkFormula->isEnabled(), expectEnabled);
            // setChecked also works on a disabled box. In the rounds with no load and with two
            // loads the tick is therefore set, and the missing formulas show that the command
            // ignores it.
            d.chkFormula->setChecked(true);
            d.OKButton->click();
        });
        CommonDialogScript::SetNextPrintToFile(pdf);
        run();
        return text(1).contains(QStringLiteral("Data to be supplied by carrier"));
    };
    EXPECT_FALSE(printWithTick(false));
    place(Layout::DrawingFrontX + 5000, 2000, 1500, 12000);
    EXPECT_TRUE(printWithTick(true));
    place(Layout::DrawingFrontX + 8000, 2000, 1500, 1000);
    EXPECT_FALSE(printWithTick(false));
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
}

TEST_F(PrintCommandTest, EscapeOpensHelpAndTheDialogStaysOpen) {
    useLorry();
    frmMain main{MainWindowServices{}};
    WhenModal<dlgLanguagePrint>([](dlgLanguagePrint& d) {
        QTest::keyClick(&d, Qt::Key_Escape);
        // A QDialog closes on Escape by default, so still being visible shows that this one uses
        // the key for help instead.
        EXPECT_TRUE(d.isVisible());
        d.CancelButton->click();
    });
    run();
    ASSERT_EQ(CommonDialogScript::HelpShown().size(), 1u);
    EXPECT_EQ(CommonDialogScript::HelpShown()[0].context, dlgLanguagePrint::kHelpContext);
    EXPECT_EQ(CommonDialogScript::HelpShown()[0].command, 1);
}

// A damaged language setting still lets the user choose and print.
TEST_F(PrintCommandTest, LanguageOutOfRangeOffersTheDefault) {
    useLorry();
    // The buttons used run from 0 to 4, so 7 matches none. The dialog falls back to button 1, and
    // OK stores that 1 over the bad value and prints in Dutch.
    mdConst::PrintLanguage = 7;
    WhenModal<dlgLanguagePrint>([](dlgLanguagePrint& d) {
        EXPECT_TRUE(d.OpLanguage[1]->isChecked());
        d.OKButton->click();
    });
    CommonDialogScript::SetNextPrintToFile(pdf);
    run();
    EXPECT_EQ(mdConst::PrintLanguage, 1);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    EXPECT_TRUE(text(1).contains(QStringLiteral("VOERTUIGSPECIFICATIE")));
}

// An overflow while printing abandons the document and the hourglass.
TEST_F(PrintCommandTest, ErrorsAreReportedWithTheirNumber) {
    useLorry();
    place(Layout::DrawingFrontX + 4000, 3000, 1200, 2500).FirstLegendaRow = 32767;
    WhenModal<dlgLanguagePrint>([](dlgLanguagePrint& d) { d.OKButton->click(); });
    CommonDialogScript::SetNextPrintToFile(pdf);
    // The overflow does not leave run as an exception: the command turns it into one message box
    // ending in the error number, 6. The checks after it make sure that neither the wait cursor,
    // an open print job nor a partial PDF remains.
    run();
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].prompt, QStringLiteral("Überlauf [6]"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(vb::Printer().Printing());
    EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
}  // namespace printouttest
