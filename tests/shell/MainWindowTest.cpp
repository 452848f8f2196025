/*
 * Runs the main window against recording views and services and checks which calls reach which
 * view, and in what order. The fixture passes frmMain a set of lambdas that create the views and
 * log start-up and shutdown. Tests then feed tool clicks, list bar clicks and combo choices into
 * the window and read the outcome from two records: each view's calls for commands, and the shared
 * journal for loading, unloading and shutdown. The view pointers are null until the window has
 * called the factories, so a test must load the window before it uses them.
 */
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/listbar/SSListBar.h"
#include "platform/statusbar/StatusBar.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "runtime/Error.h"
#include "shell/ViewWindow.h"
#include "shell/dlgAbout.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMap>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Shared by the views and the fixture's lambdas, so that their entries fall into one sequence. It
// outlives each test, which is why SetUp clears it.
QStringList journal;  // start-up, unloads and shutdown in order

// A view that offers every public procedure any view has and records each
// call, so a command sent to the wrong view shows.
class FakeView : public ViewWindow {
    Q_OBJECT
public:
    // Only the vehicle view gets a list bar. Each group has two items so that a test can tell
    // which one a group command picks: First_kOpleggers and Second_kOpleggers differ.
    explicit FakeView(const QString& name) : ViewWindow(name) {
        if (name == QLatin1String("frmVehicleMaintenance")) {
            auto* bar = new SSListBar(this);
            bar->setObjectName("SSListBarVehicles");
            for (const char* key : {"kBakwagens", "kAanhangers", "kOpleggers", "kTrekkers"}) {
                ListGroup& g = bar->AddGroup(key, key);
                g.AddItem(QStringLiteral("First_") + key, "first");
                g.AddItem(QStringLiteral("Second_") + key, "second");
            }
        }
    }
    QStringList calls;

    void Form_Load() override {
        // The entry is written before the throw, so a load that fails still appears in the
        // journal.
        journal << "load " + Name();
        if (Name() == failingLoad)
            throw rt::Error(3343, "Unrecognized database format.");
    }
    // Static, so a test can choose the failing view by name without holding a pointer to it. The
    // value outlasts the test and must be cleared after use, or the view of that name would fail
    // to load in later tests too.
    static inline QString failingLoad;
    void Form_QueryUnload(bool*) override { journal << "queryunload " + Name(); }
    void Form_Unload() override { journal << "unload " + Name(); }
    // QString::arg formats a bool as a number, so true is recorded as SetViewSettings(1) and false
    // as SetViewSettings(0). The expected strings rely on this.
    Q_INVOKABLE void SetViewSettings(bool b) override { rec(QStringLiteral("SetViewSettings(%1)").arg(b)); }

// FAKE(Help) declares a method Help() that records the text "Help", so the method name and the
// recorded name cannot drift apart. Q_INVOKABLE enters the method in Qt's meta-object, which makes
// it callable by name.
#define FAKE(name) \
    Q_INVOKABLE void name() { rec(#name); }
    FAKE(Selectvehicle) FAKE(SelectLoad) FAKE(AddText) FAKE(PrintVehicle) FAKE(Help) FAKE(SaveLoad)
    FAKE(DeleteLoad) FAKE(CopyLoad) FAKE(AddRecord) FAKE(EditRecord) FAKE(DeleteRecord) FAKE(Import)
    FAKE(Export) FAKE(Copy) FAKE(PrintDefinition) FAKE(Add) FAKE(EditDefinition) FAKE(DeleteDefinition)
    FAKE(PrintDrawing) FAKE(Save) FAKE(CancelEditMode) FAKE(DeleteObject) FAKE(CopyObject) FAKE(PasteObject)
#undef FAKE
    Q_INVOKABLE void DrawObject(qint16 t) { rec(QStringLiteral("DrawObject(%1)").arg(t)); }
    Q_INVOKABLE void SetGridShow(bool b) { rec(QStringLiteral("SetGridShow(%1)").arg(b)); }
    Q_INVOKABLE void SetGridSnap(bool b) { rec(QStringLiteral("SetGridSnap(%1)").arg(b)); }
    Q_INVOKABLE void SetFillSolid(bool b) { rec(QStringLiteral("SetFillSolid(%1)").arg(b)); }
    Q_INVOKABLE void SendFront(bool b) { rec(QStringLiteral("SendFront(%1)").arg(b)); }
    Q_INVOKABLE void SetColor(const QString& id) { rec("SetColor(" + id + ")"); }
    // The parameter types belong to the signature that a call by name is matched against, so
    // qint16 should not be changed to int here alone.
    Q_INVOKABLE void SetZoom(qint16 f) { rec(QStringLiteral("SetZoom(%1)").arg(f)); }
    Q_INVOKABLE void SetGridSize(qint16 s) { rec(QStringLiteral("SetGridSize(%1)").arg(s)); }
    Q_INVOKABLE void SetLineSize(qint16 s) { rec(QStringLiteral("SetLineSize(%1)").arg(s)); }
    // Records the item's key rather than its address, so the expected call can be written as plain
    // text.
    Q_INVOKABLE void ChangeVehicleType(ListItem* item) { rec("ChangeVehicleType(" + item->Key() + ")"); }

private:
    void rec(const QString& call) { calls << call; }
};

// Gives each test a new window. The lambdas read startupResult and failureIsStartups through the
// captured this when the window calls them, so a test can still set both after SetUp, as long as
// it does so before Form_Load.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        MessageBoxScript::Begin();
        CommonDialogScript::Begin();
        // The services are matched by position. The two void lambdas have the same shape, and so
        // do the three factories, so the compiler would not notice a swap; the order of the
        // journal entries and the view names would show it.
        main = std::make_unique<frmMain>(MainWindowServices{
            [this] {
                journal << "startup";
                return startupResult;
            },
            [] { journal << "shutdown"; },
            [] { journal << "delete temp files"; },
            [this] { return draw = new FakeView("frmDraw"); },
            [this] { return load = new FakeView("frmLoadMaintance"); },
            [this] { return vehicle = new FakeView("frmVehicleMaintenance"); },
            [this](const std::exception& e) {
                journal << QStringLiteral("startup failure? ") + e.what();
                return failureIsStartups;
            },
        });
    }
    void TearDown() override {
        // The window is destroyed while the scripts are still running, in the reverse of the order
        // in SetUp.
        main.reset();
        MessageBoxScript::End();
        CommonDialogScript::End();
    }

    // Brings the window to its normal state with the calculation view shown. Activation itself
    // records SetViewSettings(1) on that view, hence the clearing at the end. The journal keeps
    // its start-up entries, so a test that compares it afterwards clears it first.
    void start() {
        ASSERT_TRUE(main->Form_Load());
        main->Form_Activate();
        clearCalls();
    }
    // Uses all three pointers unchecked, so the views must have been created.
    void clearCalls() {
        for (FakeView* v : {draw, load, vehicle})
            v->calls.clear();
    }
    // Calls the window's handler directly and leaves the tool's pressed state as it is. A test
    // that needs the state to change uses tools().Click instead.
    void click(const char* id) { main->SSATBMain_ToolClick(tools().Tools(id)); }
    SSActiveToolBars& tools() { return main->SSATBMain(); }
    ListItem& listItem(const char* key) { return main->SSListBarMain().Groups(1).ListItems(key); }
    // Joins the names of the visible toolbars, so a single comparison with "Calculation" also
    // proves that no other toolbar is shown.
    QString visibleToolbars() {
        QStringList shown;
        for (const auto& bar : tools().AllToolbars())
            if (bar->Visible())
                shown << bar->Name();
        return shown.join(',');
    }

    bool startupResult = true;
    // False: a failed load shows the general message, and what was started is unloaded and shut
    // down. True: the window shows no message and stops without unloading.
    bool failureIsStartups = false;
    std::unique_ptr<frmMain> main;
    FakeView* draw = nullptr;
    FakeView* load = nullptr;
    FakeView* vehicle = nullptr;
};

TEST_F(MainWindow, StartsInTheCalculationViewWithItsTexts) {
    // Calls Form_Load itself instead of start(), because the state between loading and the first
    // activation is checked too.
    ASSERT_TRUE(main->Form_Load());
    EXPECT_EQ(journal, QStringList({"startup", "load frmDraw", "load frmLoadMaintance", "load frmVehicleMaintenance"}));
    EXPECT_TRUE(main->StartupComplete());
    EXPECT_EQ(main->windowTitle(), "Welka 2000 - Achslast berechnung");
    // The calculation view has no call for these tools in commandTable, while it does serve
    // ID_Print.
    for (const char* id : {"ID_New", "ID_Open", "ID_Delete", "ID_Import", "ID_Export", "ID_CopyVehicle", "ID_ImportDrawing"})
        EXPECT_FALSE(tools().Tools(id).Visible()) << id;
    EXPECT_TRUE(tools().Tools("ID_Print").Visible());
    EXPECT_EQ(tools().Tools("ID_Paste").Text(), QString::fromUtf8("&Einfügen"));
    EXPECT_EQ(tools().Tools("ID_Bakwagens").Text(), "&Motorwagen");
    EXPECT_EQ(tools().Tools("ID_Undo").Text(), "Undo (*)");
    EXPECT_EQ(listItem("kDraw").Text(), "Achslast berechnung");
    EXPECT_EQ(listItem("kVehicleMaintenance").Text(), "Fahrzeugdaten");
    EXPECT_EQ(listItem("kLoadMaintenance").Text(), "Ladungsdaten");
    StatusBar& bar = main->stbBar();
    ASSERT_EQ(bar.PanelCount(), 7);
    EXPECT_EQ(bar.Panels(1).Text(), QString::fromUtf8("Totale Kombinationslänge inklusive der Ladung:"));
    EXPECT_EQ(bar.Panels(3).Text(), "Gesamt Zuggewicht:");
    // Panels count from 1. The first four are hidden at this point although panels 1 and 3 already
    // have their texts; 5 to 7 are visible.
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(bar.Panels(i).Visible(), i > 4) << i;
    // Loading alone selects no view; the first activation does that.
    EXPECT_EQ(main->CurrentView(), nullptr);

    main->Form_Activate();
    EXPECT_EQ(main->CurrentView(), draw);
    EXPECT_EQ(draw->calls, QStringList({"SetViewSettings(1)"}));
    EXPECT_EQ(visibleToolbars(), "Calculation");
    main->Form_Activate();  // later activations change nothing
    EXPECT_EQ(draw->calls.size(), 1);
}

TEST_F(MainWindow, ListBarSwitchesViewsAndSetsTheCaption) {
    start();
    main->SSListBarMain_ItemClick(listItem("kVehicleMaintenance"));
    EXPECT_EQ(main->windowTitle(), "Welka 2000 - Fahrzeugdaten");
    EXPECT_EQ(draw->calls, QStringList({"SetViewSettings(0)"}));
    EXPECT_EQ(vehicle->calls, QStringList({"SetViewSettings(1)"}));
    EXPECT_EQ(visibleToolbars(), "VehicleMaintenance");
    // isHidden() reflects the view's own show or hide, whereas isVisible() would also depend on
    // its parents being shown.
    EXPECT_TRUE(draw->isHidden());
    EXPECT_FALSE(vehicle->isHidden());

    main->SSListBarMain_ItemClick(listItem("kLoadMaintenance"));
    EXPECT_EQ(main->windowTitle(), "Welka 2000 - Ladungsdaten");
    EXPECT_EQ(visibleToolbars(), "LoadMaintenance");

    // The view already shown goes through the whole protocol again.
    clearCalls();
    main->SSListBarMain_ItemClick(listItem("kLoadMaintenance"));
    EXPECT_EQ(load->calls, QStringList({"SetViewSettings(0)", "SetViewSettings(1)"}));
    EXPECT_FALSE(load->isHidden());

    // The View menu and the group commands leave the caption as it was.
    click("ID_Calculation");
    EXPECT_EQ(main->CurrentView(), draw);
    click("ID_Trekkers");
    EXPECT_EQ(main->CurrentView(), vehicle);
    EXPECT_EQ(main->windowTitle(), "Welka 2000 - Ladungsdaten");
    main->SSListBarMain_ItemClick(listItem("kDraw"));
    EXPECT_EQ(main->windowTitle(), "Welka 2000 - Achslast berechnung");
}

// Every tool that a view serves, with the call each view gets ("" = none).
struct Expected {
    // The entries are filled by position in the order draw, vehicle, load, which differs from the
    // order of the fixture's pointers.
    const char* draw;
    const char* vehicle;
    const char* load;
};

// A tool without an entry is expected to reach no view. For tools with a state, the entry holds
// the argument that belongs to the state at start, as the dispatch test calls the handler without
// pressing the tool.
const QMap<QString, Expected>& commandTable() {
    static const QMap<QString, Expected> table = {
        {"ID_SelectVehicle", {"Selectvehicle", "", ""}},
        {"ID_SelectLoad", {"SelectLoad", "", ""}},
        {"ID_TextBox", {"AddText", "", ""}},
        {"ID_New", {"", "AddRecord", "Add"}},
        {"ID_Open", {"", "EditRecord", "EditDefinition"}},
        {"ID_Delete", {"", "DeleteRecord", "DeleteDefinition"}},
        {"ID_Import", {"", "Import", ""}},
        {"ID_ImportDrawing", {"", "", "Import"}},
        {"ID_Export", {"", "Export", ""}},
        {"ID_CopyVehicle", {"", "Copy", ""}},
        {"ID_Print", {"PrintVehicle", "PrintDefinition", "PrintDrawing"}},
        {"ID_Hulp", {"Help", "Help", "Help"}},
        {"ID_Save", {"SaveLoad", "", "Save"}},
        {"ID_Undo", {"", "", "CancelEditMode"}},
        {"ID_Cut", {"DeleteLoad", "", "DeleteObject"}},
        {"ID_Copy", {"CopyLoad", "", "CopyObject"}},
        {"ID_Paste", {"", "", "PasteObject"}},
        {"ID_Select", {"", "", "DrawObject(11)"}},
        {"ID_Line", {"", "", "DrawObject(1)"}},
        {"ID_Rectangle", {"", "", "DrawObject(2)"}},
        {"ID_RoundRectangle", {"", "", "DrawObject(3)"}},
        {"ID_Ellipse", {"", "", "DrawObject(4)"}},
        {"ID_Arc", {"", "", "DrawObject(5)"}},
        {"ID_Pie", {"", "", "DrawObject(6)"}},
        {"ID_Polyline", {"", "", "DrawObject(8)"}},
        {"ID_ClosedPolyline", {"", "", "DrawObject(9)"}},
        {"ID_GridShow", {"", "", "SetGridShow(1)"}},  // pressed at start
        {"ID_GridSnap", {"", "", "SetGridSnap(1)"}},
        {"ID_FillSolid", {"", "", "SetFillSolid(1)"}},
        {"ID_FillTransparant", {"", "", "SetFillSolid(0)"}},
        {"ID_SendFront", {"", "", "SendFront(1)"}},
        {"ID_SendBack", {"", "", "SendFront(0)"}},
    };
    return table;
}

TEST_F(MainWindow, DispatchOverTheWholeInventory) {
    start();
    // The window carries these out itself. Within the loop they would switch the view under test,
    // close the window or open a modal dialog. The colours are skipped because they go to the load
    // view whichever view is shown, which would break the check that the other views get nothing.
    const QStringList ownCommands = {"ID_Calculation", "ID_Load",  "ID_Bakwagens", "ID_Aanhangers", "ID_Opleggers",
                                     "ID_Trekkers",    "ID_Exit",  "ID_About",     "ID_HelpSubjects"};
    int served = 0;
    for (FakeView* view : {draw, vehicle, load}) {
        main->ChangeView(view);
        for (const auto& tool : tools().AllTools()) {
            if (ownCommands.contains(tool->ID()) || tool->Category() == QLatin1String("Colors"))
                continue;
            // Also removes the SetViewSettings calls that ChangeView has just caused.
            clearCalls();
            main->SSATBMain_ToolClick(*tool);
            const Expected e = commandTable().value(tool->ID(), Expected{"", "", ""});
            const char* want = view == draw ? e.draw : view == vehicle ? e.vehicle : e.load;
            // An empty entry becomes an empty list, so the check then demands that the view gets
            // no call at all.
            const QStringList expected = *want ? QStringList{QString::fromLatin1(want)} : QStringList{};
            EXPECT_EQ(view->calls, expected) << tool->ID().toStdString() << " in " << view->Name().toStdString();
            for (FakeView* other : {draw, vehicle, load}) {
                if (other != view) {
                    EXPECT_TRUE(other->calls.isEmpty()) << tool->ID().toStdString();
                }
            }
            served += expected.size();
        }
    }
    // 8 calls for the calculation view, 8 for the vehicle view and 26 for the load view. The loop
    // walks the tools, not the table, so an entry whose tool does not exist would go unnoticed
    // without this sum.
    EXPECT_EQ(served, 42);
    // A tool that the current view does not serve is passed over without a message.
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
}

TEST_F(MainWindow, StateButtonsPassTheirStateAfterTheClick) {
    start();
    main->ChangeView(load);
    clearCalls();
    tools().Click("ID_GridShow");  // pressed at start, released now
    tools().Click("ID_GridShow");
    tools().Click("ID_FillSolid");
    // The argument is the state after the click: ID_GridShow starts pressed, so the first click
    // passes 0 and the second 1. Pressing ID_FillSolid also has to leave ID_FillTransparant
    // released.
    EXPECT_EQ(load->calls, QStringList({"SetGridShow(0)", "SetGridShow(1)", "SetFillSolid(1)"}));
    EXPECT_EQ(tools().Tools("ID_FillTransparant").State(), 0);
}

TEST_F(MainWindow, ColoursZoomGridAndLineSizeGoToTheLoadViewFromAnyView) {
    start();  // calculation view shown
    click("ID_ColorDarkRed");
    EXPECT_EQ(load->calls, QStringList({"SetColor(ID_ColorDarkRed)"}));
    // Copies of a picture share one cacheKey, while the same image loaded twice gets two. Equal
    // keys therefore mean that ID_Color took over the picture of the chosen colour.
    EXPECT_EQ(tools().Tools("ID_Color").Picture().cacheKey(), tools().Tools("ID_ColorDarkRed").Picture().cacheKey());
    EXPECT_TRUE(draw->calls.isEmpty());

    struct Case { const char* tool; const char* text; const char* call; };
    // The percent sign is dropped, "1000%" has to give 100, as its first three characters do, and
    // text without digits gives 0 instead of an error.
    const Case cases[] = {
        {"ID_Zoom", "75%", "SetZoom(75)"},       {"ID_Zoom", "1000%", "SetZoom(100)"},
        {"ID_Zoom", "125%", "SetZoom(125)"},     {"ID_Zoom", "abc", "SetZoom(0)"},
        {"ID_GridSize", "12", "SetGridSize(12)"}, {"ID_LineSize", "3", "SetLineSize(3)"},
    };
    for (const Case& c : cases) {
        // Only the load view's list is emptied, so the check on draw after the loop covers every
        // choice made in it.
        load->calls.clear();
        tools().ChooseCombo(c.tool, c.text);
        EXPECT_EQ(load->calls, QStringList({c.call})) << c.tool << " " << c.text;
    }
    EXPECT_TRUE(draw->calls.isEmpty());

    tools().PressDropDown("ID_Color", QPoint(30, 40));
    EXPECT_EQ(tools().LastPopupMenu(), "ID_mnuColors");
    // Closes the popup that the drop-down opened, so that it does not stay open after the test.
    tools().Tools("ID_mnuColors").menu()->hide();
}

TEST_F(MainWindow, VehicleGroupCommands) {
    start();
    click("ID_Opleggers");
    EXPECT_EQ(main->CurrentView(), vehicle);
    // Coming from another view, the command shows the vehicle view first and then selects the
    // first item of the group.
    EXPECT_EQ(vehicle->calls, QStringList({"SetViewSettings(1)", "ChangeVehicleType(First_kOpleggers)"}));
    vehicle->calls.clear();
    click("ID_Aanhangers");  // already shown: only the group changes
    EXPECT_EQ(vehicle->calls, QStringList({"ChangeVehicleType(First_kAanhangers)"}));
    EXPECT_EQ(vehicle->findChild<SSListBar*>("SSListBarVehicles")->CurrentGroup()->Key(), "kAanhangers");
}

TEST_F(MainWindow, HelpIndexAndAbout) {
    start();
    click("ID_HelpSubjects");
    ASSERT_EQ(CommonDialogScript::HelpShown().size(), 1u);
    EXPECT_EQ(CommonDialogScript::HelpShown()[0].command, 11);
    // Only the end of the path is compared, since the folder depends on where the program runs.
    EXPECT_TRUE(CommonDialogScript::HelpShown()[0].file.endsWith("/WELKA 2000.HLP"));

    QString version;
    // The about box is modal, so click() does not return until it is closed. The timer is
    // therefore set beforehand and fires inside the dialog's event loop, where it copies the
    // version and then accepts the dialog.
    QTimer::singleShot(0, [&] {
        if (auto* about = qobject_cast<dlgAbout*>(QApplication::activeModalWidget())) {
            version = about->lblVersion->text();
            about->accept();
        }
    });
    click("ID_About");
    EXPECT_EQ(version, "Version 2.0.6");
}

TEST_F(MainWindow, ExitUnloadsTheViewsThenShutsDown) {
    start();
    journal.clear();
    click("ID_Exit");
    // Every view is queried before the first one is unloaded, and both rounds run in the reverse
    // of the loading order. Shutdown follows only after the last unload.
    EXPECT_EQ(journal, QStringList({"queryunload frmVehicleMaintenance", "queryunload frmLoadMaintance",
                                    "queryunload frmDraw", "unload frmVehicleMaintenance", "unload frmLoadMaintance",
                                    "unload frmDraw", "shutdown", "delete temp files"}));
    main->close();  // closing again does nothing more
    EXPECT_EQ(journal.size(), 8);
}

TEST_F(MainWindow, AFailedStartUpLoadsNothingAndShutsNothingDown) {
    startupResult = false;
    EXPECT_FALSE(main->Form_Load());
    // With start-up incomplete, closing must add neither unload nor shutdown entries.
    main->close();
    EXPECT_EQ(journal, QStringList({"startup"}));
    EXPECT_FALSE(main->StartupComplete());
}

// A view whose first read fails ends start-up with the general message
// instead of ending the program: the views loaded before it are unloaded and
// the database is closed, as at exit.
TEST_F(MainWindow, AViewThatCannotLoadEndsStartUpWithItsMessage) {
    FakeView::failingLoad = QStringLiteral("frmLoadMaintance");
    const bool started = main->Form_Load();
    // Reset straight after the call, ahead of the ASSERT below that could leave the test early.
    FakeView::failingLoad.clear();
    EXPECT_FALSE(started);
    // Only frmDraw is unloaded: frmLoadMaintance failed while loading and frmVehicleMaintenance
    // was not reached. This path has no queryunload entry, unlike a normal exit.
    EXPECT_EQ(journal, QStringList({"startup", "load frmDraw", "load frmLoadMaintance",
                                    "startup failure? Unrecognized database format.", "unload frmDraw", "shutdown",
                                    "delete temp files"}));
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    // The general message is the error's description followed by its number in brackets.
    EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].prompt, "Unrecognized database format. [3343]");
    EXPECT_FALSE(main->StartupComplete());
    EXPECT_FALSE(main->isVisible());
    main->close();  // nothing more is unloaded or shut down
    EXPECT_EQ(journal.size(), 7);
}

// A failure that start-up takes as its own (it has shown its message) ends
// the window as a failed start-up: nothing unloaded, shut down or deleted.
TEST_F(MainWindow, AViewFailureThatStartUpTellsEndsItAsAFailedStartUp) {
    // The only difference from the test above: the same failure now leaves no entry after the
    // question and no message box.
    failureIsStartups = true;
    FakeView::failingLoad = QStringLiteral("frmLoadMaintance");
    const bool started = main->Form_Load();
    FakeView::failingLoad.clear();
    EXPECT_FALSE(started);
    main->close();
    EXPECT_EQ(journal, QStringList({"startup", "load frmDraw", "load frmLoadMaintance",
                                    "startup failure? Unrecognized database format."}));
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    EXPECT_FALSE(main->StartupComplete());
    EXPECT_FALSE(main->isVisible());
}

TEST_F(MainWindow, AnErrorInAHandlerShowsTheGeneralMessage) {
    start();
    main->ChangeView(load);
    // SetGridSize takes a qint16, whose largest value is 32767. The error must end as a message
    // box inside the window and not reach the caller.
    tools().ChooseCombo("ID_GridSize", "99999");  // overflow in the conversion
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].prompt, "Überlauf [6]");
}

}  // namespace

#include "MainWindowTest.moc"
