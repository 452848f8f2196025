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
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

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
    ASSERT_TRUE(view->LoadVehicle(tractor * 10000 + trailer));
    view->CalcAndDisplayMass();
    ASSERT_TRUE(main.stbBar().Panels(2).Text().endsWith(QStringLiteral(" mm")));
    ASSERT_TRUE(main.stbBar().Panels(4).Text().endsWith(QStringLiteral(" kg")));

    const QString pdf = install.path(QStringLiteral("print.pdf"));
    vb::Printer().PrintToFile(pdf);
    WhenModal<dlgLanguagePrint>([](dlgLanguagePrint& dialog) {
        dialog.OpLanguage[0]->setChecked(true);
        dialog.OKButton->click();
    });
    CommonDialogScript::SetNextPrintToFile(pdf);
    main.SSATBMain_ToolClick(main.SSATBMain().Tools("ID_Print"));
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(page.contains(QStringLiteral("Identification ZM-4X2-01"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Identification AL-PL-136")));
    EXPECT_TRUE(page.contains(QStringLiteral("Gross length incl. Cargo: ") + main.stbBar().Panels(2).Text()));
    EXPECT_TRUE(page.contains(QStringLiteral("Gross combination weight: ") + main.stbBar().Panels(4).Text()));
    main.Form_Unload();
}

}  // namespace
