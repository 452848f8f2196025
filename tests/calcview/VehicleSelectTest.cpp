/*
 * Drives the vehicle selection dialog with mouse and key events and checks its trees, its buttons
 * and the text it leaves in Tag. Tests pass a lambda to run, which shows the dialog, lets the
 * lambda act on it and returns Tag, so expectations inside the lambda come before the comparison
 * of the result. That result is "0" after cancelling, the vehicle's number for a lorry alone, and
 * tractor * 10000 + trailer for a sample pair. Tests that need other data change the database
 * before the dialog is built.
 */
#include "CalcViewFixture.h"

#include "calcview/ModalDialog.h"
#include "calcview/dlgVehicleSelect.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/tree/SSTree.h"
#include "shell/data/MainDatabase.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using VehicleSelect = CalcViewTest;

void btnCancelOf(dlgVehicleSelect& d) { QTest::mouseClick(d.btnCancel, Qt::LeftButton); }

// Shows the dialog as the command does and hands it to `drive`; returns Tag.
QString run(const std::function<void(dlgVehicleSelect&)>& drive) {
    dlgVehicleSelect dialog;
    // The cast holds only for this dialog, and the lambda refers to the local drive. The driver is
    // therefore cleared once Show returns, before another dialog could call it.
    ModalDialog::SetDriver([&](QDialog& d) { drive(static_cast<dlgVehicleSelect&>(d)); });
    ModalDialog::Show(dialog);
    ModalDialog::SetDriver({});
    return dialog.Tag();
}

TEST_F(VehicleSelect, KeysCarryTwoTypeAndFourVehicleDigits) {
    // Padding sets a minimum width, not a limit: 1 becomes V0001, while the next test expects all
    // five digits of 10000.
    EXPECT_EQ(dlgVehicleSelect::VehicleKey(9999), "V9999");
    EXPECT_EQ(dlgVehicleSelect::VehicleKey(1), "V0001");
    EXPECT_EQ(dlgVehicleSelect::TypeKey(9), "T09");
    EXPECT_EQ(dlgVehicleSelect::TypeKey(26), "T26");
}

// Vehicle numbers are never reused, so they pass 9999 in time; each number
// gets its own key, and the choice reaches the calculation view whole.
TEST_F(VehicleSelect, EveryVehicleNumberHasItsOwnNodeAndIsLoaded) {
    EXPECT_EQ(dlgVehicleSelect::VehicleKey(10000), "V10000");
    EXPECT_EQ(dlgVehicleSelect::VehicleKey(2147483647), "V2147483647");
    const struct {
        const char* code;
        std::int32_t number;
    } renumbered[] = {
        {"ZM-4X2-01", 10001},        // before: key V0001 and packed result overflow
        {"AL-PL-136", 2147483647},   // the largest number
        {"MW-4X2-01", 12345},        // a single vehicle above 9999
        {"MW-6X2-01", 1},            // V0001 beside V10001
    };
    // Rows are found by their code, which stays the same, so the later steps can still choose
    // vehicles by it.
    for (const auto& r : renumbered)
        mdMain::MainDatabase->Execute(QStringLiteral("UPDATE Voertuig SET [voe-nummer] = %1 WHERE [voe-IDCode] = '%2'")
                                          .arg(r.number)
                                          .arg(QLatin1String(r.code)));
    const auto node = [](SSTree& tree, std::int32_t number) -> SSNode& {
        return tree.Nodes().Item(dlgVehicleSelect::VehicleKey(number));
    };

    run([&](dlgVehicleSelect& d) {
        // 4 groups, 26 types and 27 vehicles make 57 nodes over both trees, the same total as
        // before renumbering, so no vehicle was dropped.
        EXPECT_EQ(d.TopTree->Nodes().Count() + d.BottomTree->Nodes().Count(), 4 + 26 + 27);
        EXPECT_EQ(node(*d.TopTree, 10001).Text(), "Sattelzugmaschine 4x2 Fernverkehr - [ZM-4X2-01]");
        EXPECT_EQ(dlgVehicleSelect::VehicleNumber(node(*d.BottomTree, 2147483647)), 2147483647);
        EXPECT_EQ(node(*d.TopTree, 1).Parent()->Key(), "T18");
        btnCancelOf(d);
    });

    chooseVehicle("ZM-4X2-01", "AL-PL-136");
    // Stops the test if no combination was loaded, because the next lines dereference it.
    ASSERT_TRUE(view().CurrentCombination);
    EXPECT_EQ(view().CurrentCombination->RearTrailer.RearAxLoadLoaded, 24000);
    EXPECT_EQ(view().CurrentCombination->FrontTruck.VehicleType, 1.0F);
    chooseVehicle("MW-4X2-01");
    ASSERT_TRUE(view().CurrentLorry);
    // Choosing a lorry alone must also drop the combination loaded earlier.
    EXPECT_FALSE(view().CurrentCombination);
}

// Two tractors whose names differ only at their ends must look different:
// the trees show whole texts (scrolling if need be) and the window grows.
TEST_F(VehicleSelect, TreesShowWholeNamesAndCodesAndTheWindowResizes) {
    const QString longName = QStringLiteral("Sattelzugmaschine 4x2 Fernverkehr mit Nebenantrieb WWW");
    // left(50) ends the name after "Nebenantrieb"; the run of W in the code then makes the node
    // text wide.
    mdMain::MainDatabase->Execute(QStringLiteral("UPDATE Voertuig SET [voe-naam] = '%1', [voe-IDCode] = "
                                                 "'ZM-4X2-01-WWWWWWWWWWWWWWWWWWWW' WHERE [voe-IDCode] = 'ZM-4X2-01'")
                                      .arg(longName.left(50)));
    run([&](dlgVehicleSelect& d) {
        SSNode& tractor = d.TopTree->Nodes().Item(dlgVehicleSelect::VehicleKey(vehicleNumber("ZM-4X2-01-WWWWWWWWWWWWWWWWWWWW")));
        QTreeWidget* tree = d.TopTree->view();
        // The text width in the tree's own font plus one indent per level; a vehicle sits at level
        // 3, so three indents are added.
        const int needed = tree->indentation() * tractor.Level() +
                           tree->fontMetrics().horizontalAdvance(tractor.Text());
        EXPECT_GE(tree->columnWidth(0), needed);
        tree->scrollToItem(tractor.item());
        EXPECT_GE(tree->visualItemRect(tractor.item()).width() + tree->indentation() * tractor.Level(), needed);

        EXPECT_LT(d.minimumWidth(), d.maximumWidth());
        EXPECT_LT(d.minimumHeight(), d.maximumHeight());
        const QSize before = d.TopTree->size();
        d.resize(d.width() + 200, d.height() + 150);
        // Layout work after a resize can wait in the event queue, so it is processed before the
        // new sizes are read.
        QCoreApplication::processEvents();
        EXPECT_GT(d.TopTree->width(), before.width());
        EXPECT_GT(d.TopTree->height(), before.height());
        btnCancelOf(d);
    });
}

TEST_F(VehicleSelect, TreesHoldGroupsTypesAndVehiclesOnTheirSide) {
    run([&](dlgVehicleSelect& d) {
        EXPECT_EQ(d.windowTitle(), "Welka 2000 - Fahrzeugwahl");
        EXPECT_EQ(d.bntOk->text(), "OK");
        EXPECT_EQ(d.btnCancel->text(), "Abbrechen");
        EXPECT_FALSE(d.bntOk->isEnabled());
        EXPECT_FALSE(d.BottomTree->Enabled());
        SSNodes& top = d.TopTree->Nodes();
        // Item takes a position counted from 1 or a key. Find suits the check for G02 below
        // because it returns null for an absent key.
        EXPECT_EQ(top.Item(1).Key(), "G01");
        EXPECT_EQ(top.Item("G01").Text(), "Zugmaschine");
        EXPECT_EQ(top.Item("G04").Text(), "Motorwagen");
        EXPECT_EQ(top.Find("G02"), nullptr);
        EXPECT_EQ(d.BottomTree->Nodes().Item("G02").Text(), "Auflieger");
        // Every sample type and vehicle, semi-trailers on the right.
        EXPECT_EQ(top.Item("T17").Parent()->Key(), "G04");
        EXPECT_EQ(d.BottomTree->Nodes().Item("T26").Parent()->Key(), "G02");
        SSNode& lorry = top.Item(dlgVehicleSelect::VehicleKey(vehicleNumber("MW-4X2-01")));
        EXPECT_EQ(lorry.Text(), "Pritschenwagen 4x2 18 t - [MW-4X2-01]");
        EXPECT_EQ(lorry.Level(), 3);
        EXPECT_EQ(lorry.Parent()->Key(), "T17");
        EXPECT_EQ(top.Count() + d.BottomTree->Nodes().Count(), 4 + 26 + 27);  // 27 sample vehicles
    });
}

TEST_F(VehicleSelect, EnablingFollowsTheChosenNodes) {
    // Looking the numbers up by code keeps the test independent of how the sample data is
    // numbered.
    const int lorry = vehicleNumber("MW-4X2-01");
    const int tractor = vehicleNumber("ZM-4X2-01");
    const int trailer = vehicleNumber("AL-PL-136");
    const auto node = [](SSTree& tree, int number) -> SSNode& {
        return tree.Nodes().Item(dlgVehicleSelect::VehicleKey(number));
    };

    // A lorry alone.
    EXPECT_EQ(run([&](dlgVehicleSelect& d) {
                  click(*d.TopTree, node(*d.TopTree, lorry));
                  EXPECT_TRUE(d.bntOk->isEnabled());
                  QTest::mouseClick(d.bntOk, Qt::LeftButton);
              }),
              QString::number(lorry));

    // Tractor first (no semi-trailer yet), then a type node, then a
    // semi-trailer; then a lorry on the left wins whatever the right shows.
    EXPECT_EQ(run([&](dlgVehicleSelect& d) {
                  click(*d.TopTree, node(*d.TopTree, lorry));
                  // The lorry had turned OK on, so this click must turn it off again until a
                  // semi-trailer is chosen.
                  click(*d.TopTree, node(*d.TopTree, tractor));
                  EXPECT_TRUE(d.BottomTree->Enabled());
                  EXPECT_FALSE(d.bntOk->isEnabled());
                  click(*d.BottomTree, node(*d.BottomTree, trailer));
                  EXPECT_TRUE(d.bntOk->isEnabled());
                  click(*d.BottomTree, d.BottomTree->Nodes().Item("T09"));
                  EXPECT_FALSE(d.bntOk->isEnabled());
                  click(*d.BottomTree, node(*d.BottomTree, trailer));
                  // A type node on the left disables the right tree but keeps its selected node,
                  // so going back to the tractor needs no second click on the right.
                  click(*d.TopTree, d.TopTree->Nodes().Item("T17"));
                  EXPECT_FALSE(d.BottomTree->Enabled());
                  EXPECT_FALSE(d.bntOk->isEnabled());
                  click(*d.TopTree, node(*d.TopTree, tractor));
                  EXPECT_TRUE(d.bntOk->isEnabled());  // the earlier semi-trailer counts again
                  // Return acts as OK here. Numbers 12 and 34, for example, would give 120034.
                  QTest::keyClick(&d, Qt::Key_Return);
              }),
              QString::number(tractor * 10000 + trailer));

    EXPECT_EQ(run([&](dlgVehicleSelect& d) {
                  click(*d.TopTree, node(*d.TopTree, tractor));
                  click(*d.BottomTree, node(*d.BottomTree, trailer));
                  // The semi-trailer was chosen before, yet it must not enter the result.
                  click(*d.TopTree, node(*d.TopTree, lorry));
                  EXPECT_FALSE(d.BottomTree->Enabled());
                  QTest::mouseClick(d.bntOk, Qt::LeftButton);
              }),
              QString::number(lorry));
}

TEST_F(VehicleSelect, CancelEscapeAndHelp) {
    EXPECT_EQ(run([&](dlgVehicleSelect& d) {
                  // Choosing a valid lorry first shows that Escape discards the choice: Tag is
                  // "0", not the lorry's number.
                  click(*d.TopTree, d.TopTree->Nodes().Item(dlgVehicleSelect::VehicleKey(vehicleNumber("MW-4X2-01"))));
                  QTest::keyClick(&d, Qt::Key_Escape);
                  EXPECT_FALSE(d.isVisible());
              }),
              "0");
    EXPECT_EQ(run([&](dlgVehicleSelect& d) {
                  QTest::mouseClick(d.btnHelp, Qt::LeftButton);
                  QTest::mouseClick(d.btnCancel, Qt::LeftButton);
              }),
              "0");
    // Calling back() on an empty list is undefined, so the test stops here if no help call was
    // recorded.
    ASSERT_FALSE(CommonDialogScript::HelpShown().empty());
    EXPECT_EQ(CommonDialogScript::HelpShown().back().context, 1);
}

TEST_F(VehicleSelect, WithoutVehiclesOnlyGroupsAndTypesAndNoWayButCancel) {
    mdMain::MainDatabase->Execute(QStringLiteral("DELETE FROM Voertuig"));
    EXPECT_EQ(run([&](dlgVehicleSelect& d) {
                  // Groups and types do not depend on the Voertuig rows, so 30 nodes remain.
                  EXPECT_EQ(d.TopTree->Nodes().Count() + d.BottomTree->Nodes().Count(), 4 + 26);
                  click(*d.TopTree, d.TopTree->Nodes().Item("T17"));
                  EXPECT_FALSE(d.bntOk->isEnabled());
                  // While OK is disabled, Return must leave the dialog open.
                  QTest::keyClick(&d, Qt::Key_Return);
                  EXPECT_TRUE(d.isVisible());
                  QTest::keyClick(&d, Qt::Key_Escape);
              }),
              "0");
}

}  // namespace
