/*
 * Tests the toolbar object through a small design that is built anew for each test. Tools are
 * registered once and then placed by ID in menus and toolbars, so the tests check that a change to
 * the tool shows in its places. The fixture's handlers write click, combo and drop-down events to
 * one shared list, and comparing that list proves which events came, in what order and with what
 * state.
 */
#include "platform/toolbar/SSActiveToolBars.h"
#include "runtime/Error.h"

#include <QAction>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// A small design: a menu, two toolbars sharing a tool, an option group, a
// free state button, a combo, a label and a drop-down.
class Toolbar : public ::testing::Test {
protected:
    void SetUp() override {
        bars = new SSActiveToolBars(&window);
        bars->AddTool("ID_File", "1060", ToolKind::Menu);
        bars->AddTool("ID_Print", "1004", ToolKind::Button);
        bars->AddTool("ID_Open", "2005", ToolKind::Button);
        // The last argument puts ID_Select and ID_Line in one option group, where pressing one
        // releases the other. ID_GridShow names no group and toggles on its own.
        bars->AddTool("ID_Select", "Select", ToolKind::StateButton, "Drawing", "DrawingTools");
        bars->AddTool("ID_Line", "Line", ToolKind::StateButton, "Drawing", "DrawingTools");
        bars->AddTool("ID_GridShow", "Grid", ToolKind::StateButton, "Drawing");
        bars->AddTool("ID_Zoom", "Zoom", ToolKind::ComboBox);
        bars->AddTool("ID_CursorPos", "Cursor", ToolKind::Label);
        bars->AddTool("ID_Color", "Kleur", ToolKind::DropDown);
        bars->SetMenuEntries("ID_File", {"ID_Open", "|", "ID_Print"});
        bars->SetMenuBar("Menubalk", {"ID_File"});
        bars->AddToolbar("Calculation", {"ID_Print"});
        bars->AddToolbar("LoadMaintenance",
                         {"ID_Open", "ID_Print", "|", "ID_Select", "ID_Line", "ID_GridShow", "ID_Zoom", "ID_CursorPos",
                          "ID_Color"});
        Tool& zoom = bars->Tools("ID_Zoom");
        for (const char* item : {"100%", "125%", "150%"})
            zoom.ComboBox().AddItem(item);
        zoom.ComboBox().setText("100%");
        bars->Tools("ID_Select").setState(1);
        // The state is read while the event is being handled, so an entry such as "ID_Line:1"
        // proves that the state had changed before the event was raised.
        QObject::connect(bars, &SSActiveToolBars::ToolClick, [this](Tool* t) {
            clicks << t->ID() + QStringLiteral(":%1").arg(t->State());
        });
        QObject::connect(bars, &SSActiveToolBars::ComboChange,
                         [this](Tool* t) { clicks << "combo:" + t->ComboBox().Text(); });
        QObject::connect(bars, &SSActiveToolBars::ToolDropDown,
                         [this](Tool* t, int x, int y) { clicks << QStringLiteral("drop:%1:%2,%3").arg(t->ID()).arg(x).arg(y); });
    }

    QMainWindow window;
    SSActiveToolBars* bars = nullptr;
    QStringList clicks;
};

TEST_F(Toolbar, LookupIgnoresCaseAndFailsForUnknownIds) {
    EXPECT_EQ(&bars->Tools("id_open"), &bars->Tools("ID_Open"));
    EXPECT_EQ(bars->Tools("ID_SELECT").ID(), "ID_Select");
    try {
        bars->Tools("ID_Nothing");
        FAIL();
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), 35601);
    }
    // Addresses are compared because a lookup through a toolbar must give the shared tool itself,
    // not a copy.
    EXPECT_EQ(&bars->Toolbars("loadmaintenance").Tools("id_print"), &bars->Tools("ID_Print"));
    EXPECT_THROW(bars->Toolbars("Calculation").Tools("ID_Open"), rt::Error);  // not placed there
    EXPECT_THROW(bars->AddTool("id_open", "x", ToolKind::Button), rt::Error);
}

TEST_F(Toolbar, OneToolObjectInEveryPlace) {
    Tool& print = bars->Tools("ID_Print");
    QMenu* file = bars->Tools("ID_File").menu();
    // The menu and both toolbars hold the same QAction, so hiding, disabling or renaming it once
    // reaches all three.
    ASSERT_TRUE(file->actions().contains(print.action()));
    ASSERT_TRUE(bars->Toolbars("Calculation").widget()->actions().contains(print.action()));
    ASSERT_TRUE(bars->Toolbars("LoadMaintenance").widget()->actions().contains(print.action()));

    print.setVisible(false);
    print.setEnabled(false);
    print.ChangeAll(Tool::ssChangeAllName, "&Drucken");
    EXPECT_FALSE(print.action()->isVisible());
    EXPECT_FALSE(print.Enabled());
    EXPECT_EQ(print.action()->text(), "&Drucken");
    EXPECT_EQ(print.Name(), "1004");  // the design name stays
    bars->Tools("ID_File").ChangeAll(Tool::ssChangeAllName, "Datei");
    EXPECT_EQ(file->title(), "Datei");
    EXPECT_EQ(bars->menuBar()->actions().front()->text(), "Datei");
}

TEST_F(Toolbar, OptionGroupAndClickAfterTheStateChanged) {
    bars->Click("ID_Line");
    EXPECT_EQ(bars->Tools("ID_Line").State(), 1);
    EXPECT_EQ(bars->Tools("ID_Select").State(), 0);
    // The second click still raises an event, again with state 1, so the list holds "ID_Line:1"
    // twice. ID_GridShow goes from 0 to 1 and back to 0.
    bars->Click("ID_Line");  // a pressed option stays pressed
    bars->Click("ID_GridShow");
    bars->Click("ID_GridShow");
    EXPECT_EQ(clicks, QStringList({"ID_Line:1", "ID_Line:1", "ID_GridShow:1", "ID_GridShow:0"}));
}

TEST_F(Toolbar, SettingPropertiesRaisesNoEvent) {
    // Setting the state from code releases ID_Select just as a click would, but leaves the event
    // list empty.
    bars->Tools("ID_Line").setState(1);
    EXPECT_EQ(bars->Tools("ID_Select").State(), 0);
    // Indexes count from 0, so 2 chooses "150%", the last of the three items, and 3 further down
    // is out of range and throws.
    bars->Tools("ID_Zoom").ComboBox().setListIndex(2);
    bars->Tools("ID_CursorPos").setCaption("10,20");
    bars->Tools("ID_Color").setPicture(QIcon());
    EXPECT_TRUE(clicks.isEmpty());
    EXPECT_EQ(bars->Tools("ID_Zoom").ComboBox().Text(), "150%");
    EXPECT_EQ(bars->Toolbars("LoadMaintenance").Tools("ID_CursorPos").Caption(), "10,20");
    EXPECT_THROW(bars->Tools("ID_Zoom").ComboBox().setListIndex(3), rt::Error);
}

// Every place of a combo tool lists the items in the order added, with the
// chosen one shown, whether the place existed before the items or not.
TEST_F(Toolbar, ComboPlacesListTheItemsInOrder) {
    // This place is made when three items exist and "200%" follows afterwards, while the one in
    // LoadMaintenance was made before any item.
    bars->AddToolbar("Extra", {"ID_Zoom"});
    Tool& zoom = bars->Tools("ID_Zoom");
    zoom.ComboBox().AddItem("200%");
    zoom.ComboBox().setListIndex(1);
    const auto shown = [](const QToolBar* bar) {
        const auto* combo = bar->findChild<QComboBox*>();
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        // The shown text goes in as one more element after the items, which is why "125%", the
        // item at index 1, stands a second time at the end of the expected list.
        return items << combo->currentText();
    };
    const QStringList expected{"100%", "125%", "150%", "200%", "125%"};
    EXPECT_EQ(shown(bars->Toolbars("LoadMaintenance").widget()), expected);
    EXPECT_EQ(shown(bars->Toolbars("Extra").widget()), expected);
}

TEST_F(Toolbar, UserActionsRaiseTheirEvents) {
    // A text that is not among the items is accepted: the index becomes -1, yet the event is
    // raised and carries "75%".
    bars->ChooseCombo("ID_Zoom", "75%");
    EXPECT_EQ(bars->Tools("ID_Zoom").ComboBox().ListIndex(), -1);
    bars->ChooseCombo("ID_Zoom", "125%");
    EXPECT_EQ(bars->Tools("ID_Zoom").ComboBox().ListIndex(), 1);
    bars->PressDropDown("ID_Color", QPoint(5, 7));
    bars->Tools("ID_Open").setEnabled(false);
    bars->Click("ID_Open");  // disabled tools do not react
    bars->Click("ID_CursorPos");  // labels do not click
    EXPECT_EQ(clicks, QStringList({"combo:75%", "combo:125%", "drop:ID_Color:5,7"}));
}

TEST_F(Toolbar, ToolbarsShowAndHideAndMenusPopUp) {
    SSToolbar& load = bars->Toolbars("LoadMaintenance");
    load.setVisible(false);
    EXPECT_FALSE(load.Visible());
    // The fixture never shows the window, so isVisible() would be false in any case. isHidden()
    // tells that the toolbar itself was hidden.
    EXPECT_TRUE(load.widget()->isHidden());
    // The ID is given in lower case, but the menu is reported under the spelling it was added
    // with.
    bars->PopupMenu("id_file", 10, 10);
    EXPECT_EQ(bars->LastPopupMenu(), "ID_File");
    bars->Tools("ID_File").menu()->hide();
}

}  // namespace
