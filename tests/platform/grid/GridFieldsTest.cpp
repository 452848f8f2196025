/*
 * Checks the controls bound to a record set, on a sample database made for each test. A
 * DataControl stands between the record set and its controls: it reports a new position to them,
 * and a grid click or typed text goes back through it. Typed text reaches the record set only
 * between Edit and Update. The tab test at the end uses no data.
 */
#include "SampleData.h"
#include "platform/dao/Dao.h"
#include "platform/fields/TDBText.h"
#include "platform/fields/fpLongInteger.h"
#include "platform/grid/DataControl.h"
#include "platform/grid/SSDBGrid.h"
#include "platform/tab/SSTab.h"
#include "runtime/Error.h"

#include <QDir>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so a row renamed in one test is not seen by
// another.
class BoundControls : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        SampleData::CreateDataFolder(dir_.path(), ";pwd=11223344");
        db_ = workspace_.OpenDatabase(QDir(dir_.path()).filePath("Welka2000.MDB"), false, false, ";pwd=11223344");
        rs_ = db_->OpenRecordset("SELECT * FROM Voertuig WHERE [vty-nummer] = 9 ORDER BY [voe-naam]");
        // The grid test clicks row 1, so at least two rows are needed.
        ASSERT_GE(rs_->RecordCount(), 2);
    }
    // Members are destroyed in reverse order, so the record set and the database are released
    // before the folder that holds their file is removed.
    QTemporaryDir dir_;
    dao::Workspace workspace_{QString(), "admin"};
    std::shared_ptr<dao::Database> db_;
    std::shared_ptr<dao::Recordset> rs_;
};

TEST_F(BoundControls, GridFollowsTheRecordsetAndTheUserMovesIt) {
    DataControl data;
    SSDBGrid grid;
    grid.AddColumn("voe-naam", "7001");
    grid.AddColumn("Voe-IDCode", "7002");
    grid.setDataSource(&data);
    int repositions = 0;
    QObject::connect(&data, &DataControl::Reposition, [&] { ++repositions; });
    // The grid is already attached, so setting the record set fills it and reports one Reposition.
    data.setRecordset(rs_);
    EXPECT_EQ(repositions, 1);
    EXPECT_EQ(grid.Rows(), rs_->RecordCount());
    EXPECT_EQ(grid.RowFlag(), 0);
    EXPECT_EQ(grid.Cols(), 2);
    grid.SetColumnCaption(1, "Identifikation");
    EXPECT_EQ(grid.Columns(1).Caption(), "Identifikation");
    grid.Columns(0).setWidth(1500.0F);
    EXPECT_FLOAT_EQ(grid.Columns(0).Width(), 1500.0F);
    // Only columns 0 and 1 were added.
    EXPECT_THROW(grid.Columns(2), rt::Error);

    grid.SelBookmarks().Add(grid.Bookmark());
    EXPECT_TRUE(grid.SelBookmarks().Contains(grid.Bookmark()));

    // The user's move can be refused while the record set is on the old row.
    bool refuse = true;
    QList<int> changes;
    // This signal comes before the record set moves, so the position is still 0 on both clicks.
    QObject::connect(&grid, &SSDBGrid::BeforeRowColChange, [&](bool* cancel) {
        EXPECT_EQ(rs_->AbsolutePosition(), 0);
        *cancel = refuse;
    });
    QObject::connect(&grid, &SSDBGrid::RowColChange, [&](int last, int) { changes << last; });
    grid.ClickRow(1);
    EXPECT_EQ(rs_->AbsolutePosition(), 0);
    // A refused move must not report a row change either.
    EXPECT_TRUE(changes.isEmpty());
    refuse = false;
    grid.ClickRow(1);
    EXPECT_EQ(rs_->AbsolutePosition(), 1);
    // The argument is the row that was left, here 0.
    EXPECT_EQ(changes, QList<int>({0}));
    // The bookmark now belongs to row 1, so the click has also selected the new row.
    EXPECT_TRUE(grid.SelBookmarks().Contains(grid.Bookmark()));

    // Moves by code are followed.
    rs_->MoveFirst();
    EXPECT_EQ(grid.RowFlag(), 0);
    // A new run of the query discards the selected bookmarks.
    rs_->Requery();
    EXPECT_EQ(grid.SelBookmarks().Count(), 0);
}

TEST_F(BoundControls, FieldsShowTheRowAndWriteThePendingRow) {
    DataControl view;
    view.setRecordset(rs_);
    DataControl dialog;   // a second data control on the same record set
    dialog.setRecordset(view.Recordset());
    fpLongInteger vo;
    vo.setMaxValue(99);
    // Field names are matched without regard to case; the checks below spell them differently.
    vo.setDataSource(&dialog, "voe-LenVooroverbouw");
    TDBText name;
    name.setMaxLength(80);
    name.setDataSource(&dialog, "Voe-Naam");
    const QString firstName = rs_->Fields("voe-naam").Value().toString();
    EXPECT_EQ(name.Text(), firstName);
    EXPECT_EQ(vo.Value(), rs_->Fields("Voe-LenVooroverbouw").Value().toInt());

    // Typed values go to the pending row only.
    name.setText("ignored");
    EXPECT_EQ(rs_->Fields("voe-naam").Value().toString(), firstName);
    // Edit opens the pending row; the text set before it did not reach the record set.
    rs_->Edit();
    dialog.UpdateControls();
    name.setText("Renamed");
    vo.setText("");
    // An empty field counts as 0.
    EXPECT_EQ(vo.Value(), 0);
    vo.setText("42");
    // Edit was called on the record set itself, and the data control reports the same state.
    EXPECT_EQ(dialog.EditMode(), dao::dbEditInProgress);
    rs_->Update();
    EXPECT_EQ(rs_->Fields("voe-naam").Value().toString(), "Renamed");
    EXPECT_EQ(rs_->Fields("voe-LenVooroverbouw").Value().toInt(), 42);

    // The user types digits only, no more than the maximum has.
    vo.clear();
    // The maximum 99 has two digits: the minus sign is dropped, 1 and 2 are taken, and 3 no longer
    // fits.
    QTest::keyClicks(&vo, "-123");
    EXPECT_EQ(vo.Text(), "12");

    int validated = -1;
    vo.setIndex(3);
    QObject::connect(&vo, &fpLongInteger::Validate, [&](int index, bool* cancel) {
        validated = index;
        *cancel = true;
    });
    // A handler that sets cancel makes RunValidate return false; the index tells it which control
    // is asking.
    EXPECT_FALSE(vo.RunValidate());
    EXPECT_EQ(validated, 3);
}

TEST(Tab, ClickReportsThePreviousTab) {
    SSTab tab;
    tab.AddTab("5100");
    tab.AddTab("5101");
    tab.AddTab("5102");
    EXPECT_EQ(tab.Tab(), 0);
    QList<int> previous;
    QObject::connect(&tab, &SSTab::Click, [&](int p) {
        previous << p;
        // Going back from within the event runs it again for the tab chosen.
        if (tab.Tab() == 2)
            tab.setTab(1);
    });
    tab.setTab(1);
    // Choosing the tab that is already open reports nothing.
    tab.setTab(1);
    tab.setTabEnabled(2, false);
    // A click on a disabled tab is ignored.
    tab.ClickTab(2);
    EXPECT_EQ(tab.Tab(), 1);
    tab.setTabEnabled(2, true);
    tab.ClickTab(2);
    // setTab(1) reports 0, the click on tab 2 reports 1, and the handler's way back to tab 1
    // reports 2.
    EXPECT_EQ(previous, QList<int>({0, 1, 2}));
    EXPECT_EQ(tab.Tab(), 1);
    EXPECT_EQ(tab.Tabs(), 3);
    tab.SetTabCaption(0, "All&gemein");
    EXPECT_EQ(tab.TabCaption(0), "All&gemein");
}

}  // namespace
