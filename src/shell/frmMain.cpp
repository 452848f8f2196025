/*
 * Runs the main window, which holds a toolbar set, a list bar, a status bar and a pane showing one
 * of three views. Form_Load must succeed first: it calls the start-up service, loads the views and
 * sets startupComplete_, which Form_Unload reads to decide whether there is anything to close.
 * Clicks arrive in handlers that either change the view with ChangeView or call a member of a view
 * by its name through Qt's meta-object system. Closing first asks the views, then unloads them and
 * ends with the shutdown services.
 */
#include "shell/frmMain.h"

#include "platform/dialogs/App.h"
#include "platform/dialogs/Guarded.h"
#include "platform/listbar/SSListBar.h"
#include "platform/splitter/SSSplitter.h"
#include "platform/statusbar/StatusBar.h"
#include "platform/strings/ResStrings.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "runtime/Text.h"
#include "shell/MdLanguage.h"
#include "shell/ToolInventory.h"
#include "shell/ToolPictures.h"
#include "shell/ViewWindow.h"
#include "shell/dlgAbout.h"
#include "shell/frmSplash.h"

#include <QCloseEvent>
#include <QDir>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Returns a reference to the one stored pointer, so that the constructor and destructor can change
// it as well as Instance read it. It is null while no window exists.
frmMain*& instance() {
    static frmMain* window = nullptr;
    return window;
}

constexpr std::int32_t kNoSuchMember = 438;

QString str(const char* s) { return QString::fromLatin1(s); }

// The toolbar shown with a view, by the view's window name.
QString toolbarOf(const ViewWindow* view) {
    if (!view)
        return {};
    const QString name = view->Name();
    if (name == QLatin1String("frmLoadMaintance"))
        return str("LoadMaintenance");
    if (name == QLatin1String("frmVehicleMaintenance"))
        return str("VehicleMaintenance");
    if (name == QLatin1String("frmDraw"))
        return str("Calculation");
    return {};
}

// Tells how the single argument is made at a click: Number passes the table value as a qint16,
// Flag passes it as a bool, and PressedState passes whether the clicked tool is pressed.
enum class Arg { None, Number, Flag, PressedState };

// A command served by one or more views: the member called on each.
struct ViewCommand {
    const char* id;
    const char* draw;     // frmDraw
    const char* vehicle;  // frmVehicleMaintenance
    const char* load;     // frmLoadMaintance
    Arg arg = Arg::None;
    // Used with Number and Flag only.
    int value = 0;
};

// A null member means the view does not serve the command, and the click is then ignored. ID_Copy,
// for example, calls CopyLoad in frmDraw and CopyObject in frmLoadMaintance, and does nothing in
// frmVehicleMaintenance. The names are looked up at run time, so a member renamed in a view must
// be renamed here too; the compiler will not notice.
const ViewCommand kViewCommands[] = {
    {"ID_SelectVehicle", "Selectvehicle", nullptr, nullptr},
    {"ID_SelectLoad", "SelectLoad", nullptr, nullptr},
    {"ID_TextBox", "AddText", nullptr, nullptr},
    {"ID_New", nullptr, "AddRecord", "Add"},
    {"ID_Open", nullptr, "EditRecord", "EditDefinition"},
    {"ID_Delete", nullptr, "DeleteRecord", "DeleteDefinition"},
    {"ID_Import", nullptr, "Import", nullptr},
    {"ID_ImportDrawing", nullptr, nullptr, "Import"},
    {"ID_Export", nullptr, "Export", nullptr},
    {"ID_CopyVehicle", nullptr, "Copy", nullptr},
    {"ID_Print", "PrintVehicle", "PrintDefinition", "PrintDrawing"},
    {"ID_Hulp", "Help", "Help", "Help"},
    {"ID_Save", "SaveLoad", nullptr, "Save"},
    {"ID_Undo", nullptr, nullptr, "CancelEditMode"},
    {"ID_Cut", "DeleteLoad", nullptr, "DeleteObject"},
    {"ID_Copy", "CopyLoad", nullptr, "CopyObject"},
    {"ID_Paste", nullptr, nullptr, "PasteObject"},
    {"ID_Select", nullptr, nullptr, "DrawObject", Arg::Number, 11},
    {"ID_Line", nullptr, nullptr, "DrawObject", Arg::Number, 1},
    {"ID_Rectangle", nullptr, nullptr, "DrawObject", Arg::Number, 2},
    {"ID_RoundRectangle", nullptr, nullptr, "DrawObject", Arg::Number, 3},
    {"ID_Ellipse", nullptr, nullptr, "DrawObject", Arg::Number, 4},
    {"ID_Arc", nullptr, nullptr, "DrawObject", Arg::Number, 5},
    {"ID_Pie", nullptr, nullptr, "DrawObject", Arg::Number, 6},
    {"ID_Polyline", nullptr, nullptr, "DrawObject", Arg::Number, 8},
    {"ID_ClosedPolyline", nullptr, nullptr, "DrawObject", Arg::Number, 9},
    {"ID_GridShow", nullptr, nullptr, "SetGridShow", Arg::PressedState},
    {"ID_GridSnap", nullptr, nullptr, "SetGridSnap", Arg::PressedState},
    {"ID_FillSolid", nullptr, nullptr, "SetFillSolid", Arg::Flag, 1},
    {"ID_FillTransparant", nullptr, nullptr, "SetFillSolid", Arg::Flag, 0},
    {"ID_SendFront", nullptr, nullptr, "SendFront", Arg::Flag, 1},
    {"ID_SendBack", nullptr, nullptr, "SendFront", Arg::Flag, 0},
};

[[noreturn]] void noSuchMember(const char* member) {
    throw rt::Error(kNoSuchMember, std::string("Object doesn't support this property or method: ") + member);
}

// Makes no call itself. It takes the result of one already tried and turns a missing view or a
// failed lookup into an error, so that a wrong member name does not pass in silence.
void invoke(ViewWindow* view, const char* member, bool ok) {
    if (!view || !ok)
        noSuchMember(member);
}

}  // namespace

frmMain* frmMain::Instance() { return instance(); }

frmMain::frmMain(MainWindowServices services) : services_(std::move(services)), dlgCommonHelp_(this) {
    instance() = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(App::Title());
    buildControls();
}

// Views already deleted by Form_Unload have left null pointers behind, and deleting null does
// nothing. The stored instance is cleared only if it is still this window, so a window built later
// keeps its place.
frmMain::~frmMain() {
    for (ViewWindow* view : {frmVehicleMaintenance_.data(), frmLoadMaintance_.data(), frmDraw_.data()})
        delete view;
    if (instance() == this)
        instance() = nullptr;
}

void frmMain::buildControls() {
    toolbars_ = new SSActiveToolBars(this);
    toolbars_->setObjectName(QStringLiteral("SSATBMain"));
    BuildToolInventory(*toolbars_);
    // The handlers run inside Guarded because an exception must not escape from a slot into Qt's
    // event loop.
    connect(toolbars_, &SSActiveToolBars::ToolClick, this, [this](Tool* t) { Guarded([&] { SSATBMain_ToolClick(*t); }); });
    connect(toolbars_, &SSActiveToolBars::ComboChange, this,
            [this](Tool* t) { Guarded([&] { SSATBMain_ComboChange(*t); }); });
    connect(toolbars_, &SSActiveToolBars::ToolDropDown, this,
            [this](Tool* t, int x, int y) { Guarded([&] { SSATBMain_ToolDropDown(*t, x, y); }); });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    splitter_ = new SSSplitter(Qt::Horizontal, central);
    splitter_->setObjectName(QStringLiteral("SSSplitterMain"));
    SSPane& listPane = splitter_->AddPane(QStringLiteral("ListPane"), 0);
    splitter_->AddPane(QStringLiteral("ViewPane"), 1);
    splitter_->setSizes({150, 1000});

    listBar_ = new SSListBar(&listPane);
    listBar_->setObjectName(QStringLiteral("SSListBarMain"));
    listBar_->setMinimumWidth(130);
    ListGroup& group = listBar_->AddGroup(QStringLiteral("kWelka"), App::Title());
    // The keys are what SSListBarMain_ItemClick compares, and 1065 to 1067 are the string numbers
    // it puts in the window title, so both places must change together.
    group.AddItem(QStringLiteral("kDraw"), QStringLiteral("1065"), 1065, ToolPictures::ViewPicture(1));
    group.AddItem(QStringLiteral("kVehicleMaintenance"), QStringLiteral("1066"), 1066, ToolPictures::ViewPicture(2));
    group.AddItem(QStringLiteral("kLoadMaintenance"), QStringLiteral("1067"), 1067, ToolPictures::ViewPicture(3));
    listPane.setControl(listBar_);
    connect(listBar_, &SSListBar::ItemClick, this, [this](ListItem* item) { Guarded([&] { SSListBarMain_ItemClick(*item); }); });

    statusBar_ = new StatusBar(central);
    statusBar_->setObjectName(QStringLiteral("stbBar"));
    // Form_Load addresses the panels by number: it fills 1 and 3 and hides 1 to 4. A panel added
    // before these would shift the numbers.
    statusBar_->AddPanel(Panel::sbrText);
    statusBar_->AddPanel(Panel::sbrText, 110);
    statusBar_->AddPanel(Panel::sbrText);
    statusBar_->AddPanel(Panel::sbrText, 110);
    statusBar_->AddPanel(Panel::sbrText, 0, true);
    statusBar_->AddPanel(Panel::sbrDate, 90);
    statusBar_->AddPanel(Panel::sbrTime, 60);

    layout->addWidget(splitter_, 1);
    layout->addWidget(statusBar_);
    setCentralWidget(central);
    resize(1200, 800);
}

// Returns true only when the start-up service agreed and all three views loaded. On false the
// splash window is gone, and this window is hidden and marked as unloaded.
bool frmMain::Form_Load() {
    startupComplete_ = false;
    const auto failedStart = [this] {
        frmSplash::Unload();
        AbandonStart();
        return false;
    };
    // A missing start-up service counts as a failed start, just like one that returns false.
    if (!services_.startup || !services_.startup())
        return failedStart();
    viewShown_ = false;
    for (const char* id :
         {"ID_New", "ID_Open", "ID_Delete", "ID_Import", "ID_Export", "ID_CopyVehicle", "ID_ImportDrawing"})
        toolbars_->Tools(str(id)).setVisible(false);
    // The edit commands wait for a selection or a change in the view shown.
    for (const char* id : {"ID_Cut", "ID_Copy", "ID_Paste", "ID_Save"})
        toolbars_->Tools(str(id)).setEnabled(false);

    // A view that cannot load (its first read fails, say) ends start-up with
    // the general message; the views loaded before it and the database are
    // closed as at exit. A failure start-up itself could have met is told
    // and ended as start-up's.
    std::vector<ViewWindow*> loaded;
    const auto load = [&loaded](const std::function<ViewWindow*()>& factory, QPointer<ViewWindow>& slot) {
        ViewWindow* view = factory();
        view->hide();
        // The slot is filled before Form_Load, so a view whose load throws can still be found and
        // deleted. It joins the list only after its load, and closeAfterFailedLoad unloads just
        // the views in that list.
        slot = view;
        view->Form_Load();
        loaded.push_back(view);
    };
    try {
        load(services_.loadDrawView, frmDraw_);
        load(services_.loadLoadView, frmLoadMaintance_);
        load(services_.loadVehicleView, frmVehicleMaintenance_);
    } catch (const std::exception& e) {
        if (services_.startupFailure && services_.startupFailure(e))
            return failedStart();
        frmSplash::Unload();
        vb::ShowUnexpected(e);
        closeAfterFailedLoad(loaded);
        return false;
    }
    // Set only now, with all the views loaded. A close before this point has nothing to ask or
    // unload.
    startupComplete_ = true;

    // The resource text is trimmed and joined to the name of the first view with one space, and
    // the ampersands that mark access keys in menus are taken out.
    QString caption = QString::fromStdString(rt::Trim(LoadResString(4003).toStdString())) + QLatin1Char(' ') +
                      LoadResString(1065);
    setWindowTitle(caption.remove(QLatin1Char('&')));
    MdLanguage::ApplyLanguage(*this);
    statusBar_->Panels(1).setText(LoadResString(6302));
    statusBar_->Panels(3).setText(LoadResString(7303));
    for (int i = 1; i <= 4; ++i)
        statusBar_->Panels(i).setVisible(false);
    frmSplash::Unload();
    return true;
}

// With unloaded_ set, a later close returns at once from Form_Unload and does not run the shutdown
// services.
void frmMain::AbandonStart() {
    startupComplete_ = false;
    unloaded_ = true;
    hide();
}

// Both showing and activating the window lead here, so viewShown_ makes sure that the first view
// is put up once. Before Form_Load has filled frmDraw_ nothing happens.
void frmMain::Form_Activate() {
    if (!viewShown_ && frmDraw_)
        ChangeView(frmDraw_);
}

void frmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    Guarded([this] { Form_Activate(); });
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The event is also sent when the window loses activation, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded([this] { Form_Activate(); });
}

// Puts pForm, which must not be null, in the pane. The old view is hidden with its toolbar before
// the new one takes its place, then each is told through SetViewSettings whether it is the active
// one. At the first call there is no old view, and viewShown_ skips those steps.
void frmMain::ChangeView(ViewWindow* pForm) {
    if (viewShown_) {
        currentView_->hide();
        if (const QString bar = toolbarOf(currentView_); !bar.isEmpty())
            toolbars_->Toolbars(bar).setVisible(false);
    }
    splitter_->Panes(QStringLiteral("ViewPane")).setControl(pForm);
    if (viewShown_)
        call(currentView_, "SetViewSettings", {QVariant::fromValue(false)});
    pForm->show();
    currentView_ = pForm;
    if (const QString bar = toolbarOf(pForm); !bar.isEmpty())
        toolbars_->Toolbars(bar).setVisible(true);
    call(currentView_, "SetViewSettings", {QVariant::fromValue(true)});
    setFocus();
    // Set last, so if the first change throws on its way, Form_Activate tries again at the next
    // activation.
    viewShown_ = true;
}

// Calls a member by name and passes at most one argument, the first in the list. Qt compares the
// argument type with the declared parameter, so each supported type needs its own Q_ARG. The
// connection is direct, so the member has finished when this returns.
void frmMain::call(ViewWindow* view, const char* member, const QList<QVariant>& args) {
    if (args.isEmpty()) {
        invoke(view, member, view && QMetaObject::invokeMethod(view, member, Qt::DirectConnection));
        return;
    }
    const QVariant& a = args.front();
    bool ok = false;
    switch (a.typeId()) {
    case QMetaType::Bool: ok = view && QMetaObject::invokeMethod(view, member, Qt::DirectConnection, Q_ARG(bool, a.toBool())); break;
    case QMetaType::Short:
        ok = view && QMetaObject::invokeMethod(view, member, Qt::DirectConnection, Q_ARG(qint16, a.value<qint16>()));
        break;
    case QMetaType::QString:
        ok = view && QMetaObject::invokeMethod(view, member, Qt::DirectConnection, Q_ARG(QString, a.toString()));
        break;
    // Only a ListItem pointer that is not null is passed on here. Other types, a plain int among
    // them, leave ok false and end as a missing member.
    default:
        if (auto* item = a.value<ListItem*>())
            ok = view && QMetaObject::invokeMethod(view, member, Qt::DirectConnection, Q_ARG(ListItem*, item));
        break;
    }
    invoke(view, member, ok);
}

void frmMain::SSATBMain_ToolClick(Tool& tool) {
    // Colours are recognised by category, before any ID is compared. The ID_Color button takes
    // over the picture of the chosen tool, and the tool's own ID is sent to the load view as the
    // colour.
    if (tool.Category() == QLatin1String("Colors")) {
        toolbars_->Tools(QStringLiteral("ID_Color")).setPicture(tool.Picture());
        call(frmLoadMaintance_, "SetColor", {tool.ID()});
        return;
    }
    const QString& id = tool.ID();
    if (id == QLatin1String("ID_Calculation")) {
        ChangeView(frmDraw_);
    } else if (id == QLatin1String("ID_Load")) {
        ChangeView(frmLoadMaintance_);
    } else if (id == QLatin1String("ID_Bakwagens")) {
        vehicleGroup(QStringLiteral("kBakwagens"));
    } else if (id == QLatin1String("ID_Aanhangers")) {
        vehicleGroup(QStringLiteral("kAanhangers"));
    } else if (id == QLatin1String("ID_Opleggers")) {
        vehicleGroup(QStringLiteral("kOpleggers"));
    } else if (id == QLatin1String("ID_Trekkers")) {
        vehicleGroup(QStringLiteral("kTrekkers"));
    } else if (id == QLatin1String("ID_Exit")) {
        close();
    } else if (id == QLatin1String("ID_About")) {
        showAbout();
    } else if (id == QLatin1String("ID_HelpSubjects")) {
        helpFinder();
    } else {
        // The remaining commands depend on the view shown, whose name picks the column of the
        // table. Without a view the name is empty, no column fits and the click is ignored.
        const QString view = currentView_ ? currentView_->Name() : QString();
        for (const ViewCommand& c : kViewCommands) {
            if (id != QLatin1String(c.id))
                continue;
            const char* member = view == QLatin1String("frmDraw")                 ? c.draw
                                 : view == QLatin1String("frmVehicleMaintenance") ? c.vehicle
                                 : view == QLatin1String("frmLoadMaintance")      ? c.load
                                                                                  : nullptr;
            if (!member)
                return;
            switch (c.arg) {
            case Arg::None: call(currentView_, member); break;
            // The cast matters, because call has no case for int. ID_Ellipse, for example, reaches
            // DrawObject of the load view with the qint16 value 4.
            case Arg::Number: call(currentView_, member, {QVariant::fromValue(static_cast<qint16>(c.value))}); break;
            case Arg::Flag: call(currentView_, member, {QVariant::fromValue(c.value != 0)}); break;
            case Arg::PressedState: call(currentView_, member, {QVariant::fromValue(tool.State() == 1)}); break;
            }
            return;
        }
    }
}

// These boxes act on the load view, whichever view is shown.
void frmMain::SSATBMain_ComboChange(Tool& tool) {
    const QString& id = tool.ID();
    const std::string text = tool.ComboBox().Text().toStdString();
    // Only the first three characters count, so "100%" is read as "100". An empty text is
    // harmless, since substr accepts position 0 even then.
    if (id == QLatin1String("ID_Zoom"))
        call(frmLoadMaintance_, "SetZoom", {QVariant::fromValue(rt::CInt(rt::Val(text.substr(0, 3))))});
    else if (id == QLatin1String("ID_GridSize"))
        call(frmLoadMaintance_, "SetGridSize", {QVariant::fromValue(rt::CInt(rt::Val(text)))});
    else if (id == QLatin1String("ID_LineSize"))
        call(frmLoadMaintance_, "SetLineSize", {QVariant::fromValue(rt::CInt(rt::Val(text)))});
    else if (id == QLatin1String("ID_LineStyle") && tool.ComboBox().ListIndex() >= 0)
        call(frmLoadMaintance_, "SetLineStyle", {QVariant::fromValue(static_cast<qint16>(tool.ComboBox().ListIndex()))});
}

void frmMain::SSATBMain_ToolDropDown(Tool& tool, int x, int y) {
    if (tool.ID() == QLatin1String("ID_Color"))
        toolbars_->PopupMenu(QStringLiteral("ID_mnuColors"), x, y);
}

// Changes to the vehicle view only if it is not the one shown, then opens the wanted group and
// passes its first entry to ChangeVehicleType, as if the type had been chosen there.
void frmMain::vehicleGroup(const QString& groupKey) {
    if (!currentView_ || currentView_->Name() != QLatin1String("frmVehicleMaintenance")) {
        ChangeView(frmVehicleMaintenance_);
        // Showing the view read its list: a refusal there, told, answers
        // this try; a second reading would tell it twice.
        if (frmVehicleMaintenance_ && frmVehicleMaintenance_->ListRefused()) {
            call(frmVehicleMaintenance_, "showListedType", {});
            return;
        }
    }
    // The list bar belongs to the vehicle view and is found by its object name, so that name must
    // stay the same in both places. If it is not found, the error is the one for a missing member.
    auto* bar = frmVehicleMaintenance_ ? frmVehicleMaintenance_->findChild<SSListBar*>(QStringLiteral("SSListBarVehicles"))
                                       : nullptr;
    if (!bar)
        noSuchMember("SSListBarVehicles");
    bar->setCurrentGroup(groupKey);
    call(frmVehicleMaintenance_, "ChangeVehicleType", {QVariant::fromValue(&bar->CurrentGroup()->ListItems(1))});
}

void frmMain::SSListBarMain_ItemClick(ListItem& item) {
    QString s = LoadResString(4003);
    // Extends the caption with the name of the chosen view. The title is set at the end of the
    // function, so it stays as it was if the change of view throws.
    const auto named = [&s](int id) { s = QString::fromStdString(rt::Trim(s.toStdString())) + QLatin1Char(' ') + LoadResString(id); };
    if (item.Key() == QLatin1String("kVehicleMaintenance")) {
        named(1066);
        ChangeView(frmVehicleMaintenance_);
    } else if (item.Key() == QLatin1String("kDraw")) {
        named(1065);
        ChangeView(frmDraw_);
    } else if (item.Key() == QLatin1String("kLoadMaintenance")) {
        named(1067);
        ChangeView(frmLoadMaintance_);
    }
    setWindowTitle(s.remove(QLatin1Char('&')));
}

void frmMain::showAbout() {
    dlgAbout about(this);
    about.exec();
}

void frmMain::ContextHelp(int context) {
    dlgCommonHelp_.HelpFile = QDir(App::Path()).filePath(App::HelpFile());
    dlgCommonHelp_.HelpCommand = 1;
    dlgCommonHelp_.HelpContext = context;
    dlgCommonHelp_.ShowHelp();
}

// Shares one dialog object with ContextHelp, so the file and the command are set anew at each
// call. HelpContext is not touched here and keeps its last value.
void frmMain::helpFinder() {
    dlgCommonHelp_.HelpFile = QDir(App::Path()).filePath(App::HelpFile());
    dlgCommonHelp_.HelpCommand = 11;
    dlgCommonHelp_.ShowHelp();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Starts as true, so an unload that fails inside Guarded still lets the window close.
    bool unloaded = true;
    Guarded([&] { unloaded = Form_Unload(); });
    if (unloaded)
        event->accept();
    else
        event->ignore();
}

// The view that failed is not unloaded: its load did not finish.
void frmMain::closeAfterFailedLoad(const std::vector<ViewWindow*>& loaded) {
    // Set before anything is deleted, so that a close arriving meanwhile returns at once from
    // Form_Unload.
    unloaded_ = true;
    hide();
    for (QPointer<ViewWindow>* view : {&frmVehicleMaintenance_, &frmLoadMaintance_, &frmDraw_}) {
        if (ViewWindow* v = *view) {
            if (std::find(loaded.begin(), loaded.end(), v) != loaded.end())
                Guarded([v] { v->Form_Unload(); });
            v->hide();
            delete v;
        }
    }
    // The two services are guarded separately, so a failure in shutdown does not keep the
    // temporary files from being deleted.
    Guarded([this] {
        if (services_.shutdown)
            services_.shutdown();
    });
    Guarded([this] {
        if (services_.deleteTempFiles)
            services_.deleteTempFiles();
    });
}

bool frmMain::Form_Unload() {
    // A second close during the questions gets false and is ignored, while one after the unload
    // gets true and is accepted.
    if (unloaded_ || queryingUnload_)
        return unloaded_;
    if (!startupComplete_) {
        unloaded_ = true;
        return true;
    }
    // Every view is asked before any is unloaded, so that one that keeps
    // the window open finds the others as they were.
    const auto views = {&frmVehicleMaintenance_, &frmLoadMaintance_, &frmDraw_};
    bool cancel = false;
    // A view's question may run its own event loop, in which another close can arrive; the flag
    // stops that one from asking again.
    queryingUnload_ = true;
    for (QPointer<ViewWindow>* view : views) {
        // A view whose question fails has said so and lets the window close.
        if (ViewWindow* v = *view; v && !cancel)
            Guarded([&] { v->Form_QueryUnload(&cancel); });
    }
    queryingUnload_ = false;
    // A program that is ending closes even if a view has cancelled.
    if (cancel && !App::Ending())
        return false;
    // Set before the views go, so that a further close cannot unload them twice.
    unloaded_ = true;
    for (QPointer<ViewWindow>* view : views) {
        if (ViewWindow* v = *view) {
            v->Form_Unload();
            v->hide();
            delete v;
        }
    }
    // The services run after the views are gone, so a view can still use what they close during
    // its own Form_Unload.
    if (services_.shutdown)
        services_.shutdown();
    if (services_.deleteTempFiles)
        services_.deleteTempFiles();
    // Sent last, when views and services are finished. A failed start or a close before start-up
    // completed does not come this way and sends no signal.
    emit unloaded();
    return true;
}
