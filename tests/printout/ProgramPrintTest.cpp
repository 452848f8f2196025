/*
 * Runs the whole program on a folder of sample data and prints through its own toolbar command,
 * once for the content of the page and once per view for a print that fails. Modal dialogs would
 * block the click, so their answers are set up before it. The click returns when the print is
 * over, and the tests then examine the PDF with command-line tools and the message boxes that were
 * recorded. The installation is created before the main form and outlives it.
 */
#include "FileSizeLimit.h"
#include "HangBound.h"
#include "TestInstallation.h"
#include "WhenModal.h"

#include "app/Program.h"

#include "SampleData.h"
#include "calcview/frmDraw.h"
#include "loads/frmLoadMaintance.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/printer/Printer.h"
#include "platform/statusbar/StatusBar.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "printout/dlgLanguagePrint.h"
#include "shell/frmMain.h"
#include "shell/mdMain.h"
#include "vehicles/frmVehicleMaintenance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>

#include <memory>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// The tests use the 1-based position in the sample list as the vehicle's number, which leaves 0
// free for a code that is not found.
std::int32_t vehicleNumber(const char* code) {
    const auto& vehicles = SampleData::Vehicles();
    for (std::size_t i = 0; i < vehicles.size(); ++i)
        if (QLatin1String(vehicles[i].code) == QLatin1String(code))
            return static_cast<std::int32_t>(i + 1);
    return 0;
}

// The print command of the running program prints what the calculation view
// shows: its vehicle and the totals of the status bar.
TEST(ProgramPrint, PrintCommandPrintsTheCalculationView) {
    TestInstallation install;
    SampleData::CreateDataFolder(install.programDir(), TestInstallation::connectString());
    frmMain main(ProgramServices());
    ASSERT_TRUE(main.Form_Load());
    main.Form_Activate();
    auto* view = static_cast<frmDraw*>(main.frmDraw());
    const std::int32_t tractor = vehicleNumber("ZM-4X2-01");
    const std::int32_t trailer = vehicleNumber("AL-PL-136");
    ASSERT_GT(tractor, 0);
    ASSERT_GT(trailer, 0);
    // Tractor and trailer share one number: tractor 3 with trailer 12 is 30012. The trailer's
    // number must therefore stay below 10000.
    ASSERT_TRUE(view->LoadVehicle(tractor * 10000 + trailer));
    view->CalcAndDisplayMass();
    // Makes sure the totals are really there. With an empty panel the comparisons at the end would
    // look for the bare label and pass without a value.
    ASSERT_TRUE(main.stbBar().Panels(2).Text().endsWith(QStringLiteral(" mm")));
    ASSERT_TRUE(main.stbBar().Panels(4).Text().endsWith(QStringLiteral(" kg")));

    const QString pdf = install.path(QStringLiteral("print.pdf"));
    vb::Printer().PrintToFile(pdf);
    // Has to be armed before the click, which does not return while the dialog is open. The
    // language is chosen explicitly because the expected labels are English.
    WhenModal<dlgLanguagePrint>([](dlgLanguagePrint& dialog) {
        dialog.OpLanguage[0]->setChecked(true);
        dialog.OKButton->click();
    });
    CommonDialogScript::SetNextPrintToFile(pdf);
    main.SSATBMain_ToolClick(main.SSATBMain().Tools("ID_Print"));
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished(kHangBoundMs);
    // The column layout separates label and value by many blanks; folding them lets
    // "Identification ZM-4X2-01" match as one text.
    const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(page.contains(QStringLiteral("Identification ZM-4X2-01"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Identification AL-PL-136")));
    EXPECT_TRUE(page.contains(QStringLiteral("Gross length incl. Cargo: ") + main.stbBar().Panels(2).Text()));
    EXPECT_TRUE(page.contains(QStringLiteral("Gross combination weight: ") + main.stbBar().Panels(4).Text()));
    main.Form_Unload();
}

// The three views that print, each through its own print command.
enum class PrintingView { Calculation, Vehicles, Loads };

// The names become test name suffixes and PDF file names, so they must be distinct and contain
// letters and digits only.
const char* viewName(PrintingView view) {
    switch (view) {
    case PrintingView::Calculation: return "Calculation";
    case PrintingView::Vehicles: return "Vehicles";
    case PrintingView::Loads: return "Loads";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

// The running program with a combination in the calculation view, a type
// with vehicles in the vehicle view and the load library in the load view.
class ProgramFailedPrint : public ::testing::TestWithParam<PrintingView> {
protected:
    void SetUp() override {
        SampleData::CreateDataFolder(install.programDir(), TestInstallation::connectString());
        main = std::make_unique<frmMain>(ProgramServices());
        ASSERT_TRUE(main->Form_Load());
        main->Form_Activate();
        auto* calculation = static_cast<frmDraw*>(main->frmDraw());
        ASSERT_TRUE(calculation->LoadVehicle(vehicleNumber("ZM-4X2-01") * 10000 + vehicleNumber("AL-PL-136")));
        calculation->CalcAndDisplayMass();
        // A folder of its own, so that whatever is found in it comes from a print and not from the
        // installation.
        folder = install.path(QStringLiteral("prints"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp broke off, possibly before the form existed.
        if (main)
            main->Form_Unload();
    }

    // Prints from `view` into the PDF file `path` as the user does.
    void print(PrintingView view, const QString& path) {
        switch (view) {
        case PrintingView::Calculation:
            main->ChangeView(main->frmDraw());
            // Only this view asks for the language; the dialog's preset is accepted, as the text
            // of the page is not examined here.
            WhenModal<dlgLanguagePrint>([](dlgLanguagePrint& dialog) { dialog.OKButton->click(); });
            break;
        case PrintingView::Vehicles:
            // The tractor group shows the vehicle view with its first type.
            main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_Trekkers"));
            break;
        case PrintingView::Loads:
            main->ChangeView(main->frmLoadMaintance());
            break;
        }
        // Answers the print dialog with a file, and is set anew for each print.
        CommonDialogScript::SetNextPrintToFile(path);
        main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_Print"));
    }

    static int pages(const QString& pdf) {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        info.waitForFinished(kHangBoundMs);
        // A damaged or missing PDF counts as -1, so a half-written file cannot pass for a page.
        if (info.exitCode() != 0)
            return -1;
        for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Pages:")))
                return line.mid(6).trimmed().toInt();
        return -1;
    }

    // Declared before `main`, so the form is destroyed while the installation still exists.
    TestInstallation install;
    std::unique_ptr<frmMain> main;
    QString folder;
};

// A print that fails midway (the file outgrows the size limit) is reported
// with the file and the cause, leaves nothing in the folder, and every view
// prints a whole PDF afterwards.
TEST_P(ProgramFailedPrint, IsReportedAndTheNextPrintOfEveryViewWorks) {
    const QString target = QDir(folder).filePath(QStringLiteral("failed.pdf"));
    {
        // Writing past 4096 bytes fails while this object lives. The inner block ends the limit
        // before the prints further down, which need more room.
        testsupport::ScopedFileSizeLimit limit(4096);
        print(GetParam(), target);
    }
    const auto& shown = MessageBoxScript::ShownBoxes();
    // Stops the test here if no box was shown, since the next check reads the first one.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt, QStringLiteral("Der Ausdruck kann nicht in die Datei „%1“ geschrieben werden: "
                                              "Die Datei ist zu groß [482]")
                                   .arg(QDir::toNativeSeparators(target)));
    // Hidden files are included so that a leftover temporary file with a leading dot is noticed as
    // well.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // Covers the view that has just failed as well as the other two, so a failure that leaves
    // shared printer state behind shows up in any of them. Each view writes a file of its own and
    // cannot pass on another's output.
    for (PrintingView next : {PrintingView::Calculation, PrintingView::Vehicles, PrintingView::Loads}) {
        SCOPED_TRACE(viewName(next));
        const QString pdf = QDir(folder).filePath(QString::fromLatin1(viewName(next)) + QStringLiteral(".pdf"));
        print(next, pdf);
        EXPECT_EQ(pages(pdf), 1);
    }
    // Still the one box from the failed print: none of the three later prints reported anything.
    EXPECT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Views, ProgramFailedPrint,
                         ::testing::Values(PrintingView::Calculation, PrintingView::Vehicles, PrintingView::Loads),
                         [](const ::testing::TestParamInfo<PrintingView>& param) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs a different name for each parameter.
                             return std::string(viewName(param.param));
                         });

}  // namespace
