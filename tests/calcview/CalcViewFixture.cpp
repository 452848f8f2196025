#include "CalcViewFixture.h"

#include "EmptyView.h"
#include "SampleData.h"

#include "calcview/ModalDialog.h"
#include "calcview/dlgVehicleSelect.h"
#include "platform/dao/Dao.h"
#include "platform/mdraw/MDrawPro.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "platform/statusbar/StatusBar.h"
#include "platform/tree/SSTree.h"
#include "runtime/Text.h"
#include "shell/data/MainDatabase.h"
#include "shell/mdMain.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

void CalcViewTest::SetUp() {
    rt::SetGroupSeparator(".");
    SampleData::CreateDataFolder(install.programDir(), TestInstallation::connectString());
    main = std::make_unique<frmMain>(MainWindowServices{
        mdMain::Startup,
        mdMain::Shutdown,
        mdMain::DeleteTempFiles,
        [this] { return draw = new frmDraw(); },
        loadView ? loadView : [] { return new EmptyView("frmLoadMaintance"); },
        [] { return new EmptyView("frmVehicleMaintenance"); },
    });
    ASSERT_TRUE(main->Form_Load());
    main->show();
    main->Form_Activate();
    QCoreApplication::processEvents();
}

void CalcViewTest::TearDown() {
    // The driver and the group separator outlive the fixture object, so both are reset here for
    // the next test.
    ModalDialog::SetDriver({});
    main.reset();
    rt::SetGroupSeparator(",");
}

// The code goes into the search criterion between single quotes as it stands, so it must not
// contain one.
int CalcViewTest::vehicleNumber(const char* code) {
    auto rs = mdMain::MainDatabase->OpenRecordset(QStringLiteral("Voertuig"), dao::dbOpenDynaset, dao::dbReadOnly);
    rs->FindFirst(QStringLiteral("[voe-IDCode] = '%1'").arg(QLatin1String(code)));
    EXPECT_FALSE(rs->NoMatch()) << code;
    return rs->Fields(QStringLiteral("voe-nummer")).Value().toInt();
}

void CalcViewTest::click(SSTree& tree, SSNode& node) {
    QTreeWidget* v = tree.view();
    // The click position is in viewport coordinates, so the node has to be scrolled into view
    // first.
    v->scrollToItem(node.item());
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualItemRect(node.item()).center());
}

void CalcViewTest::choose(const std::function<void(dlgVehicleSelect&)>& drive) {
    ModalDialog::SetDriver([&](QDialog& dialog) {
        if (drive)
            drive(static_cast<dlgVehicleSelect&>(dialog));
    });
    // Through the toolbar, as the user does: a failure is shown as a message.
    emit main->SSATBMain().ToolClick(&main->SSATBMain().Tools(QStringLiteral("ID_SelectVehicle")));
    // The driver holds a reference to drive, which ends with this call.
    ModalDialog::SetDriver({});
}

void CalcViewTest::chooseVehicle(const char* code, const char* semiTrailerCode) {
    choose([&](dlgVehicleSelect& d) {
        click(*d.TopTree, d.TopTree->Nodes().Item(dlgVehicleSelect::VehicleKey(vehicleNumber(code))));
        if (semiTrailerCode)
            click(*d.BottomTree,
                  d.BottomTree->Nodes().Item(dlgVehicleSelect::VehicleKey(vehicleNumber(semiTrailerCode))));
        // A failure here leaves only this lambda: OK is not clicked, and the calling test goes on.
        ASSERT_TRUE(d.bntOk->isEnabled());
        QTest::mouseClick(d.bntOk, Qt::LeftButton);
    });
}

QString CalcViewTest::panel(int index) const { return main->stbBar().Panels(index).Text(); }

QString CalcViewTest::text(std::int32_t object) const {
    const mdraw::DrawObject* o = draw->MDWelka->Find(object);
    EXPECT_NE(o, nullptr);
    // Text() reads the current object, so reading changes which object is current.
    draw->MDWelka->CurrentObject(object);
    return draw->MDWelka->Text();
}

std::uint32_t CalcViewTest::colour(std::int32_t object) const {
    draw->MDWelka->CurrentObject(object);
    return draw->MDWelka->TextColor();
}
