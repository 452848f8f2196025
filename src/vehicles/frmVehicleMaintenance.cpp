/*
 * Shows the vehicles of one type in a grid with a drawing of the current one, and carries out the
 * commands on them. Choosing a group or type goes through listVehicleType and InitVehicleType,
 * which open the new record set before the old one is closed. Moves in the grid reach ShowVehicle,
 * which draws at once or, while the view is hidden, leaves the drawing for when it is shown.
 * Commands that change the list mark the current row and refresh the toolbar, and AddingVehicle
 * keeps the picture still while a dialog adds a row. Export, copy and print work from a fresh
 * reading of the vehicle, not from the grid's row.
 */
#include "vehicles/frmVehicleMaintenance.h"

#include "drawing/DrawingSupport.h"
#include "platform/dao/DaoErrors.h"
#include "platform/dialogs/Guarded.h"
#include "platform/dialogs/LazyIcon.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/grid/SSDBGrid.h"
#include "platform/listbar/SSListBar.h"
#include "platform/mdraw/MDrawPro.h"
#include "platform/printer/Printer.h"
#include "platform/splitter/SSSplitter.h"
#include "platform/strings/ResStrings.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "runtime/Text.h"
#include "shell/MdLanguage.h"
#include "shell/data/MainDatabase.h"
#include "shell/data/Schema.h"
#include "shell/frmMain.h"
#include "vehicles/VehicleEditorLayout.h"
#include "vehicles/VehiclePicture.h"
#include "vehicles/dlgImportCopy.h"
#include "vehicles/dlgVehicleMaintenance.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Ties a list-bar group to its toolbar tool and its vehicle types, so that a choice made in one
// can be shown in the other.
struct GroupDesign {
    const char* key;
    const char* caption;
    const char* tool;
    // The list refers to an array that lives as long as the object it initialises. That suits
    // constants written in place like kGroups, not objects filled in at run time.
    std::initializer_list<int> types;
};

// Groups and vehicle types in list order; item texts are ids 9099 + type.
const GroupDesign kGroups[] = {
    {"kBakwagens", "9003", "ID_Bakwagens", {17, 18, 19, 20, 21, 22, 23, 24, 25}},
    {"kAanhangers", "9002", "ID_Aanhangers", {14, 15, 16}},
    {"kOpleggers", "9001", "ID_Opleggers", {9, 10, 11, 13, 12, 26}},
    {"kTrekkers", "9000", "ID_Trekkers", {1, 2, 3, 4, 5, 6, 7, 8}},
};
// List-bar group of each VehicleGroup 1-4.
const char* const kGroupOfVehicleGroup[5] = {nullptr, "kTrekkers", "kOpleggers", "kAanhangers", "kBakwagens"};

constexpr double kTwipsPerPixel = mdraw::kTwipsPerPixel;

// Needs the main window to exist. Code that can run without one tests frmMain::Instance() before
// calling this.
Tool& tool(const char* id) { return frmMain::Instance()->SSATBMain().Tools(QString::fromLatin1(id)); }

// Each type's axle layout, drawn once.
const QIcon& drawnTypeIcon(int type, QSize size) {
    // One icon for each type and size, kept for the life of the program. A size of 48 x 24 gives
    // the key part 480024; sizes stay distinct as long as the height is below 10000.
    static std::map<std::pair<int, int>, QIcon> icons;
    QIcon& icon = icons[{type, size.width() * 10000 + size.height()}];
    if (icon.isNull())
        icon = QIcon(QPixmap::fromImage(VehiclePicture::TypeIcon(type, size)));
    return icon;
}

// The list of types is not shown at start: each type's picture is drawn
// when the list first shows it.
QIcon typeIcon(int type, QSize size) {
    return LazyIcon([type, size] { return drawnTypeIcon(type, size); }, size);
}

dao::Criteria equals(const char* column, const QVariant& value) { return {{QString::fromLatin1(column), value}}; }

// Keeps AddingVehicle True while a dialog adds a row, on every way out.
class AddingGuard {
public:
    // The guard keeps a reference, so the flag has to outlive it. Guards must not be nested on one
    // flag: the inner one would set it to false while the outer still needs it true.
    explicit AddingGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~AddingGuard() { flag_ = false; }
    AddingGuard(const AddingGuard&) = delete;
    AddingGuard& operator=(const AddingGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace

// Builds the controls and connects them without reading vehicles; the query and the first list
// come in Form_Load.
frmVehicleMaintenance::frmVehicleMaintenance(QWidget* parent)
    : ViewWindow(QStringLiteral("frmVehicleMaintenance"), parent), PrintDialog(this), FileOpenCommonDialog(this) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SSSplitterMaintenance = new SSSplitter(Qt::Vertical, this);
    layout->addWidget(SSSplitterMaintenance);

    TopPanel = new QFrame;
    TopPanel->setFrameShape(QFrame::Panel);
    TopPanel->setFrameShadow(QFrame::Raised);
    TopPanel->setAutoFillBackground(true);
    QPalette workspace = TopPanel->palette();
    workspace.setColor(QPalette::Window, workspace.color(QPalette::Dark));
    workspace.setColor(QPalette::WindowText, workspace.color(QPalette::HighlightedText));
    TopPanel->setPalette(workspace);
    TopLabel = new QLabel(TopPanel);
    TopLabel->setObjectName(QStringLiteral("TopLabel"));
    TopLabel->setProperty("Tag", QStringLiteral("1066"));
    QFont heading = TopLabel->font();
    heading.setPointSize(12);
    heading.setBold(true);
    TopLabel->setFont(heading);
    TopLabel->move(4, 2);
    // The height follows the heading's font, with a few pixels to spare, so larger system fonts
    // are not cut off.
    TopPanel->setFixedHeight(TopLabel->fontMetrics().height() + 8);
    SSSplitterMaintenance->AddPane(QStringLiteral("Top")).setControl(TopPanel);

    SSListBarVehicles = new SSListBar;
    SSListBarVehicles->setObjectName(QStringLiteral("SSListBarVehicles"));
    SSListBarVehicles->setLargeIcons(false);
    // Wide enough for a side view of the axle layout.
    SSListBarVehicles->setSmallIconSize(QSize(48, 24));
    for (const GroupDesign& g : kGroups) {
        ListGroup& group = SSListBarVehicles->AddGroup(QString::fromLatin1(g.key), QString::fromLatin1(g.caption));
        // Key and text id both derive from the type number: type 9 becomes item Type_9 with text
        // id 9108. InitVehicleType reads the number back out of the key.
        for (int type : g.types)
            group.AddItem(QStringLiteral("Type_%1").arg(type), QString::number(9099 + type), 9099 + type,
                          typeIcon(type, SSListBarVehicles->SmallIconSize()));
    }
    // The first listed type's group is open from the start.
    SSListBarVehicles->setCurrentGroup(QStringLiteral("kOpleggers"));
    SSSplitterMaintenance->AddPane(QStringLiteral("ListBar"), 2).setControl(SSListBarVehicles);

    bottomSplitter_ = new SSSplitter(Qt::Horizontal);
    SSSplitterMaintenance->AddPane(QStringLiteral("Bottom"), 5).setControl(bottomSplitter_);
    SSDBGrVehicles = new SSDBGrid;
    SSDBGrVehicles->setObjectName(QStringLiteral("SSDBGrVehicles"));
    SSDBGrVehicles->AddColumn(QStringLiteral("Voe-Naam"), QStringLiteral("7001"));
    SSDBGrVehicles->AddColumn(QStringLiteral("Voe-IDCode"), QStringLiteral("7002"));
    SSDBGrVehicles->setDataSource(&dsrVehicles);
    bottomSplitter_->AddPane(QStringLiteral("Grid"), 2).setControl(SSDBGrVehicles);
    MDrawVehiclePicture = new MDrawPro;
    MDrawVehiclePicture->setObjectName(QStringLiteral("MDrawVehiclePicture"));
    bottomSplitter_->AddPane(QStringLiteral("Picture"), 3).setControl(MDrawVehiclePicture);
    SSSplitterMaintenance->setSizes({TopPanel->height(), 160, 400});
    bottomSplitter_->setSizes({300, 500});

    // Connected once everything is built. The group opened above must not start a reading yet,
    // since VehicleQuery does not exist before Form_Load.
    connect(&dsrVehicles, &DataControl::Reposition, this, [this] { Guarded([this] { dsrVehicles_Reposition(); }); });
    connect(SSDBGrVehicles, &SSDBGrid::DblClick, this, [this] { Guarded([this] { SSDBGrVehicles_DblClick(); }); });
    connect(SSDBGrVehicles, &SSDBGrid::RowColChange, this,
            [this](int, int) { Guarded([this] { SSDBGrVehicles_RowColChange(); }); });
    connect(SSDBGrVehicles, &SSDBGrid::Error, this,
            [this](int error, int* response) { Guarded([&] { SSDBGrVehicles_Error(error, response); }); });
    connect(SSDBGrVehicles, &SSDBGrid::ListReadChange, this,
            [this] { Guarded([this] { SSDBGrVehicles_ListReadChange(); }); });
    connect(SSListBarVehicles, &SSListBar::GroupClick, this,
            [this](ListGroup* g) { Guarded([this, g] { SSListBarVehicles_GroupClick(*g); }); });
    connect(SSListBarVehicles, &SSListBar::ItemClick, this,
            [this](ListItem* i) { Guarded([this, i] { SSListBarVehicles_ItemClick(*i); }); });
    // Both splitters use one handler, since moving either can change the size of the grid or the
    // picture.
    for (SSSplitter* s : {SSSplitterMaintenance, bottomSplitter_})
        connect(s, &SSSplitter::PaneResize, this, [this](SSPane*) { Guarded([this] { SSSplitterMaintenance_Resize(); }); });
}

frmVehicleMaintenance::~frmVehicleMaintenance() = default;

// Callers need not know that the grid and picture panes are in the inner splitter; other names are
// looked up in the outer one.
SSPane& frmVehicleMaintenance::Pane(const QString& key) const {
    if (key.compare(QLatin1String("Grid"), Qt::CaseInsensitive) == 0 ||
        key.compare(QLatin1String("Picture"), Qt::CaseInsensitive) == 0)
        return bottomSplitter_->Panes(key);
    return SSSplitterMaintenance->Panes(key);
}

// --- the view (list, type, tools) ---

void frmVehicleMaintenance::Form_Load() {
    AddingVehicle = false;
    // One parameter query serves all types. openVehicles closes it, sets the type and opens it
    // again for each list.
    VehicleQuery = mdMain::MainDatabase->CreateQueryDef(
        QString(), QStringLiteral("PARAMETERS pVoertuigType Integer;SELECT * FROM Voertuig WHERE [vty-nummer] = "
                                  "[pVoertuigType] ORDER BY [voe-naam]"));
    CurrentVehicleType = 9;
    // Opened for type 9 by the list bar's set-up below.
    VehicleTypeRecords = mdMain::MainDatabase->OpenRecordset(QStringLiteral("VoertuigType"), dao::dbOpenDynaset);
    // Comes before the heading and the first list, because both take over texts that this call has
    // set.
    MdLanguage::ApplyLanguage(*this);
    QString heading = QLatin1Char(' ') + TopLabel->text();
    // Ampersands mark access keys in captions and would be out of place in a heading.
    TopLabel->setText(heading.remove(QLatin1Char('&')));
    TopLabel->adjustSize();
    FitVehiclePicture();
    // Gives the grid its first list, matching the type set above. If the reading fails, there is
    // no record set yet and showListedType stops before touching the list bar.
    InitVehicleType(&SSListBarVehicles->Groups(QStringLiteral("kOpleggers")).ListItems(QStringLiteral("Type_9")));
    FileOpenCommonDialog.Filter = LoadResString(9200) + QStringLiteral(" (*.wlk)|*.wlk|") + LoadResString(9201) +
                                  QStringLiteral(" (*.*)|*.*");
}

// The record set is closed before the query it came from. The null tests let this run after a load
// that stopped halfway.
void frmVehicleMaintenance::Form_Unload() {
    if (dsrVehicles.Recordset())
        dsrVehicles.Recordset()->Close();
    dsrVehicles.setRecordset(nullptr);
    if (VehicleQuery)
        VehicleQuery->Close();
    VehicleQuery.reset();
    if (VehicleTypeRecords)
        VehicleTypeRecords->Close();
    VehicleTypeRecords.reset();
}

bool frmVehicleMaintenance::VehicleListEmpty() const {
    // The tests are in order of need: the position is asked only of an open record set, and a
    // negative one means no current row. Methods that read the current vehicle rely on this answer
    // first.
    const auto& rs = dsrVehicles.Recordset();
    // Also no current row: after a deletion whose next reading was refused.
    return !rs || !rs->IsOpen() || rs->AbsolutePosition() < 0 || SSDBGrVehicles->ReadRefused();
}

void frmVehicleMaintenance::ChangeVehicleType(ListItem* Item) { listVehicleType(Item); }

// True when the type was listed and the grid could read it, even if it has no vehicles.
// ChangeVehicleType ignores the result, while reselect needs it before searching for the new
// vehicle.
bool frmVehicleMaintenance::listVehicleType(ListItem* Item) {
    bool listed = false;
    Guarded([this, Item, &listed] {
        InitVehicleType(Item);
        // Set right after the list is in place, so a later failure while drawing does not count as
        // a refused list.
        listed = true;
        if (SSDBGrVehicles->Rows() >= 1) {
            // Setting the new record set may already have drawn the vehicle through Reposition;
            // InitVehicleType cleared the flag beforehand, so this avoids drawing it twice.
            if (!pictureDrawn_)
                ShowVehicle();
        } else {
            MDrawVehiclePicture->Clear();
        }
    });
    return listed && !SSDBGrVehicles->ReadRefused();
}

void frmVehicleMaintenance::InitVehicleType(ListItem* Item) {
    // Skips the five characters of "Type_": the key Type_26 gives 26.
    const std::int16_t type = rt::CInt(rt::Val(Item->Key().mid(5).toStdString()));
    // Read first: a refused read leaves the list, its type and caption as
    // they were, with nothing closed that a later command would trip over.
    std::shared_ptr<dao::Recordset> vehicles;
    try {
        vehicles = openVehicles(type);
    } catch (const rt::Error&) {
        // The user's choice has already changed the list bar or toolbar, so both are set back to
        // the type still listed before the error is passed on.
        showListedType();
        throw;
    }
    CurrentVehicleType = type;
    // Remembers which group tool is pressed for the list now accepted. showListedType presses it
    // again if a later choice is refused.
    listedGroupTool_ = nullptr;
    for (const GroupDesign& g : kGroups)
        if (frmMain::Instance() && tool(g.tool).State() == 1)
            listedGroupTool_ = g.tool;
    SSDBGrVehicles->setCaption(Item->Group().Caption() + QStringLiteral(" - ") + Item->Text());
    SSListBarVehicles->SelectItem(Item);
    // Must be cleared before the record set is exchanged, because that step can already draw the
    // new current vehicle.
    pictureDrawn_ = false;
    showVehicles(std::move(vehicles));
}

bool frmVehicleMaintenance::ListRefused() const { return SSDBGrVehicles->ReadRefused(); }

void frmVehicleMaintenance::showListedType() {
    // Whichever way the refused group was chosen, from the list bar or the
    // toolbar, its tool was pressed before the reading.
    if (frmMain::Instance()) {
        for (const GroupDesign& g : kGroups)
            tool(g.tool).setState(0);
        if (listedGroupTool_)
            tool(listedGroupTool_).setState(1);
    }
    // No list has been accepted so far, so there is no type to select again.
    if (!dsrVehicles.Recordset())
        return;
    const QString key = QStringLiteral("Type_%1").arg(CurrentVehicleType);
    for (const GroupDesign& g : kGroups) {
        // The listed type decides the group, since the list bar may have moved on to the refused
        // one.
        if (std::find(g.types.begin(), g.types.end(), CurrentVehicleType) == g.types.end())
            continue;
        const QString group = QString::fromLatin1(g.key);
        if (!SSListBarVehicles->CurrentGroup() || SSListBarVehicles->CurrentGroup()->Key() != group)
            SSListBarVehicles->setCurrentGroup(group);
        SSListBarVehicles->SelectItem(&SSListBarVehicles->Groups(group).ListItems(key));
    }
}

// The new record set is opened before showVehicles runs. If opening fails, the list on display is
// not touched.
void frmVehicleMaintenance::RequeryVehicles() { showVehicles(openVehicles(CurrentVehicleType)); }

// Opens the list of a type without changing the view. Errors go to the caller, which still has the
// old record set.
std::shared_ptr<dao::Recordset> frmVehicleMaintenance::openVehicles(std::int16_t type) {
    VehicleQuery->Close();
    VehicleQuery->Parameters(QStringLiteral("pVoertuigType")) = type;
    return VehicleQuery->OpenRecordset();
}

void frmVehicleMaintenance::showVehicles(std::shared_ptr<dao::Recordset> vehicles) {
    // The old record set is closed here, when its successor is already open, and the grid then
    // gets the new one through dsrVehicles.
    if (dsrVehicles.Recordset())
        dsrVehicles.Recordset()->Close();
    dsrVehicles.setRecordset(std::move(vehicles));
    if (!VehicleListEmpty())
        markCurrentRow();
    UpdateToolbarState();
}

void frmVehicleMaintenance::markCurrentRow() {
    // One marked row, the current one: deleting takes the row the user sees.
    SSDBGrVehicles->SelBookmarks().RemoveAll();
    // Needs a current row, whose bookmark it takes. Callers therefore check VehicleListEmpty or
    // have just read a field of the row.
    SSDBGrVehicles->SelBookmarks().Add(SSDBGrVehicles->Bookmark());
}

// Covers the tools that need a current vehicle. New and import work with an empty list too and are
// left out.
void frmVehicleMaintenance::UpdateToolbarState() {
    if (!frmMain::Instance())
        return;
    const bool any = !VehicleListEmpty();
    for (const char* id : {"ID_Open", "ID_Delete", "ID_Export", "ID_CopyVehicle", "ID_Print"})
        tool(id).setEnabled(any);
}

// Shows the vehicle tools on entering the view and hides them on leaving it. New and import are
// enabled at once, the others only when there is a current vehicle.
void frmVehicleMaintenance::SetViewSettings(bool bInView) {
    if (bInView) {
        for (const char* id : {"ID_Open", "ID_New", "ID_Delete", "ID_Import", "ID_Export", "ID_CopyVehicle", "ID_Print"})
            tool(id).setVisible(true);
        tool("ID_Import").setEnabled(true);
        tool("ID_New").setEnabled(true);
        if (!VehicleListEmpty())
            for (const char* id : {"ID_Open", "ID_Delete", "ID_Export", "ID_CopyVehicle", "ID_Print"})
                tool(id).setEnabled(true);
    } else {
        for (const char* id : {"ID_Open", "ID_New", "ID_Delete", "ID_Import", "ID_Export", "ID_CopyVehicle"})
            tool(id).setEnabled(false);
        for (const char* id : {"ID_Import", "ID_Export", "ID_Print", "ID_CopyVehicle", "ID_Open", "ID_New", "ID_Delete"})
            tool(id).setVisible(false);
    }
}

void frmVehicleMaintenance::Help() {
    if (frmMain* main = frmMain::Instance())
        main->ContextHelp(3);
}

void frmVehicleMaintenance::dsrVehicles_Reposition() {
    // While a row is being added or edited, moves of the record set would draw a half-filled
    // vehicle. AddRecord and storeAsNewVehicle bring the list and picture up to date afterwards.
    if (AddingVehicle || dsrVehicles.EditMode() != dao::dbEditNone)
        return;
    if (!VehicleListEmpty() && !dsrVehicles.Recordset()->Eof())
        ShowVehicle();
    else
        MDrawVehiclePicture->Clear();
}

void frmVehicleMaintenance::SSDBGrVehicles_RowColChange() {
    if (SSDBGrVehicles->RowFlag() >= 0 && dsrVehicles.EditMode() == dao::dbEditNone)
        ShowVehicle();
    // A click after a deletion makes a row current again.
    UpdateToolbarState();
}

void frmVehicleMaintenance::SSDBGrVehicles_Error(int DataError, int* Response) {
    // Other grid errors keep the response they came with.
    if (DataError != dao::kErrRecordDeleted)
        return;
    // Deleted by another workstation: said as the other commands say it, and
    // the list shown as it now is.
    *Response = 0;
    vb::MsgBox(LoadResString(8704), vb::vbCritical);
    // Opens the list anew without the deleted row, instead of staying on a record set whose
    // current row is gone.
    RequeryVehicles();
}

// No vehicle, tool or picture for a list that could not be read; once it is
// read, its current vehicle shows as after a type change.
void frmVehicleMaintenance::SSDBGrVehicles_ListReadChange() {
    if (!VehicleListEmpty())
        markCurrentRow();
    UpdateToolbarState();
    // Uses the same decision as a move in the list: draw the current vehicle, or clear the picture
    // if there is none.
    dsrVehicles_Reposition();
}

void frmVehicleMaintenance::SSDBGrVehicles_DblClick() { EditRecord(); }

void frmVehicleMaintenance::SSListBarVehicles_ItemClick(ListItem& Item) { ChangeVehicleType(&Item); }

void frmVehicleMaintenance::SSListBarVehicles_GroupClick(ListGroup& Group) {
    // The tool is pressed before the list is read, so that InitVehicleType finds it and remembers
    // it. If the reading is refused, showListedType releases it again.
    for (const GroupDesign& g : kGroups)
        if (Group.Key() == QLatin1String(g.key) && frmMain::Instance())
            tool(g.tool).setState(1);
    // Items count from 1, so a click on a group lists its first type: for kOpleggers that is type
    // 9.
    ChangeVehicleType(&Group.ListItems(1));
}

void frmVehicleMaintenance::SSSplitterMaintenance_Resize() {
    const int w = Pane(QStringLiteral("Grid")).Width();
    // In a pane narrower than 180 pixels the columns keep their widths. Otherwise the name takes
    // two thirds and the code one third: 300 pixels give 200 and 100, converted to twips.
    if (w >= 180) {
        const double third = w / 3.0;
        SSDBGrVehicles->Columns(0).setWidth(static_cast<float>(third * 2 * kTwipsPerPixel));
        SSDBGrVehicles->Columns(1).setWidth(static_cast<float>(third * kTwipsPerPixel));
    }
    FitVehiclePicture();
}

// --- the picture ---

bool frmVehicleMaintenance::event(QEvent* event) {
    // Sent when the view itself is shown, at which point it no longer counts as hidden and a
    // postponed picture can be drawn.
    if (event->type() == QEvent::ShowToParent)
        Guarded([this] { drawDuePicture(); });
    return ViewWindow::event(event);
}

void frmVehicleMaintenance::drawDuePicture() {
    if (pictureDue_ && !VehicleListEmpty() && !dsrVehicles.Recordset()->Eof())
        ShowVehicle();
    // Cleared even when there was no vehicle to draw, since the request belonged to a list that is
    // now empty.
    pictureDue_ = false;
}

void frmVehicleMaintenance::ShowVehicle() {
    // Set also when the drawing is postponed: the vehicle has been dealt with, and listVehicleType
    // need not ask again.
    pictureDrawn_ = true;
    // Drawing is put off while the view is hidden, so moving through the list behind another view
    // costs nothing. drawDuePicture catches up with whichever row is current by then.
    if (isHidden()) {
        pictureDue_ = true;
        return;
    }
    drawPicture(*dsrVehicles.Recordset());
}

// Compares the row with the column values read for the last drawing. A postponed or not yet made
// picture counts as not showing the row.
bool frmVehicleMaintenance::pictureShows(dao::Recordset& row) const {
    if (pictureDue_ || pictureValues_.empty())
        return false;
    return std::all_of(pictureValues_.begin(), pictureValues_.end(),
                       [&row](const auto& read) { return row.Fields(read.first).Value() == read.second; });
}

void frmVehicleMaintenance::drawPicture(dao::Recordset& row) {
    MDrawPro& md = *MDrawVehiclePicture;
    pictureDue_ = false;
    md.Clear();
    pictureValues_.clear();
    try {
        VehiclePicture::Draw(md, [this, &row](const QString& column) {
            // Each value is recorded as the drawing asks for it, so pictureValues_ holds just the
            // columns the picture depends on and pictureShows needs no column list of its own.
            QVariant value = row.Fields(column).Value();
            pictureValues_.emplace_back(column, value);
            return value;
        });
    } catch (const rt::Error&) {
        // A row that cannot be drawn (empty values, counts beyond the fifteen
        // distances, deleted meanwhile) leaves the picture empty.
        md.Clear();
        return;
    }
    // Comes after the drawing because the fit depends on the page size that MDrawPro reports.
    FitVehiclePicture();
    const std::int32_t height = md.DrawingHeight();
    md.AddObject(mdraw::kText, 0, height, 0, height);
    // A single letter stands in for the caption so that the object's bounds give the size of one
    // character, which the moves below use as margins.
    md.Text(QStringLiteral("A"));
    md.TextAlignH(0);
    md.TextAlignV(2);
    md.TextColor(0);
    md.FontSize(mdDrawing::detail::DrawingTextSize(md));
    // Brings the letter's left edge to 0 and its top to the drawing's height. The next move shifts
    // it by one letter width and one letter height.
    md.MoveObject(-md.ObjectLeft(), md.DrawingHeight() - md.ObjectTop(), mdraw::kMoveFlags);
    md.MoveObject(md.ObjectRight() - md.ObjectLeft(), md.ObjectTop() - md.ObjectBottom(), mdraw::kMoveFlags);
    // The real text is set last, since its greater width would have spoilt the distances taken
    // from the single letter.
    md.Text(LoadResString(7600));
}

void frmVehicleMaintenance::FitVehiclePicture() {
    MDrawPro& md = *MDrawVehiclePicture;
    const SSPane& pane = Pane(QStringLiteral("Picture"));
    md.Width(pane.Width() * kTwipsPerPixel);
    md.Height(pane.Height() * kTwipsPerPixel);
    const double W = md.Width(), H = md.Height();
    double a = rt::CLng(W), b = rt::CLng(H);
    // Without a page size there is no ratio to keep, and the division below would be by zero.
    if (md.PageWidth() > 0 && md.PageHeight() > 0) {
        const float r = static_cast<float>(md.PageWidth()) / static_cast<float>(md.PageHeight());
        // Fits the page into the window at its own ratio. A 2:1 page in 3000 x 2000 is limited by
        // the width and becomes 3000 x 1500; in 6000 x 2000 the height limits it to 4000 x 2000.
        if (static_cast<double>(r) * b >= a)
            b = rt::CLng(a / static_cast<double>(r));
        else
            a = rt::CLng(static_cast<double>(r) * b);
        const mdraw::RedrawOff batch(md);
        md.ViewWidth(a);
        md.ViewHeight(b);
        // Half of the space left over goes on each side: a view 4000 wide in a window of 6000
        // scrolls to -1000, which centres it.
        md.ScrollX(-(md.Width() - a) / 2);
        md.ScrollY(-(md.Height() - b) / 2);
    }
    // Runs here because the splitter handler ends in this method, so the heading follows the
    // window's width. The lower bound keeps a very narrow panel from giving a negative width.
    TopLabel->setFixedWidth(std::max(0, TopPanel->width() - static_cast<int>(120 / kTwipsPerPixel)));
}

// --- adding, editing, deleting ---

void frmVehicleMaintenance::EditRecord() {
    if (VehicleListEmpty())
        return;
    dao::Recordset& rs = *dsrVehicles.Recordset();
    // Declared outside the try block so that the handler can pass it on. It is still invalid there
    // if reading the number itself failed.
    QVariant n;
    try {
        n = rs.Fields(QStringLiteral("voe-nummer")).Value();
        dlgVehicleMaintenance editor(dsrVehicles, this);
        if (editor.EditRecord(false)) {
            editor.exec();
            // The editor's Tag is "1" after storing and "0" after Cancel.
            if (editor.Tag.toInt() > 0) {
                // Marked before the list is read again: a refused reading
                // leaves the list as it is, with the vehicle stored marked.
                markCurrentRow();
                // A changed name can change the vehicle's place in the list, which is sorted by
                // name. Reading again sorts it, and the search by number makes the same vehicle
                // current.
                rs.Requery();
                rs.FindFirst(equals("voe-nummer", n));
                if (!VehicleListEmpty())
                    markCurrentRow();
            }
        }
    } catch (const rt::Error& error) {
        if (error.number() != dao::kErrRecordDeleted)
            return;
        vehicleGone(n);
    }
}

// Tells the user that the vehicle no longer exists and reads the list again. An invalid number
// means there is nothing to search for.
void frmVehicleMaintenance::vehicleGone(const QVariant& number) {
    vb::MsgBox(LoadResString(8704), vb::vbCritical);
    dao::Recordset& rs = *dsrVehicles.Recordset();
    rs.Requery();
    if (number.isValid())
        rs.FindFirst(equals("voe-nummer", number));
    if (!VehicleListEmpty())
        markCurrentRow();
    UpdateToolbarState();
}

// Gives the current vehicle freshly read, or null after the user was told that it is gone. Errors
// other than a deleted row are passed on to the caller.
std::shared_ptr<dao::Recordset> frmVehicleMaintenance::currentVehicleAsStored() {
    QVariant number;
    std::shared_ptr<dao::Recordset> row;
    try {
        number = dsrVehicles.Recordset()->Fields(QStringLiteral("voe-nummer")).Value();
        // The one row only, read without a lock: a vehicle another user
        // holds in the editor is read as stored.
        auto query = mdMain::MainDatabase->CreateQueryDef(
            QString(), QStringLiteral("PARAMETERS pNummer Long;SELECT * FROM Voertuig WHERE [voe-nummer] = [pNummer]"));
        query->Parameters(QStringLiteral("pNummer")) = number;
        row = query->OpenRecordset(dao::dbOpenSnapshot);
    } catch (const rt::Error& error) {
        if (error.number() != dao::kErrRecordDeleted)
            throw;
    }
    // A deletion shows up in two ways: as an error when the number is read from the list, or as an
    // empty result when just the second reading notices it.
    if (!row || row->Eof()) {
        vehicleGone(number);
        return nullptr;
    }
    // Another user may have changed the vehicle since it was drawn. Drawing it again keeps the
    // picture in step with the values exported, copied or printed.
    if (!pictureShows(*row))
        drawPicture(*row);
    return row;
}

// Packs a row in the order of the exchange file: group at 1, type at 2, then the data columns from
// 3, so columns[0] goes to values[3]. Place 0 stays 0.
VehicleExchangeFile::Values frmVehicleMaintenance::exchangeValues(dao::Recordset& row) {
    typeRow();
    VehicleExchangeFile::Values values{};
    values[1] = rt::CLng(VehicleTypeRecords->Fields(QStringLiteral("vgr-nummer")).Value().toDouble());
    values[2] = rt::CLng(VehicleTypeRecords->Fields(QStringLiteral("vty-nummer")).Value().toDouble());
    const auto& columns = WelkaSchema::VehicleDataColumns();
    for (size_t i = 0; i < columns.size(); ++i)   // an empty column gives 0
        values[i + 3] = rt::CLng(row.Fields(QString::fromLatin1(columns[i])).Value().toDouble());
    return values;
}

void frmVehicleMaintenance::AddRecord() {
    Guarded([this] {
        dao::Recordset& rs = *dsrVehicles.Recordset();
        // Remembers the current vehicle so that it can be found again after Cancel; -1 says that
        // the list was empty.
        std::int64_t m = VehicleListEmpty() ? -1 : rs.Fields(QStringLiteral("voe-nummer")).Value().toLongLong();
        VehicleTypeRecords->FindFirst(equals("vty-nummer", CurrentVehicleType));
        std::unique_ptr<dlgVehicleMaintenance> editor;
        try {
            rs.AddNew();
            // Set before the editor is made, because its layout reads the type from this new row.
            rs.Fields(QStringLiteral("vty-nummer")) = CurrentVehicleType;
            // Types 1 to 8 and 17 to 25, the groups kTrekkers and kBakwagens, start with the axle
            // counts of their type record. For the others the counts are left as AddNew gives
            // them.
            if (CurrentVehicleType <= 8 || (CurrentVehicleType >= 17 && CurrentVehicleType <= 25)) {
                if (VehicleTypeRecords->NoMatch())
                    throw rt::Error(dao::kErrNoCurrentRecord, "Der Fahrzeugtyp ist nicht in der Datenbank.");
                rs.Fields(QStringLiteral("Voe-AantalVoorassen")) =
                    VehicleTypeRecords->Fields(QStringLiteral("Vty-AantalVoorAssen")).Value();
                rs.Fields(QStringLiteral("Voe-AantalAchterassen")) =
                    VehicleTypeRecords->Fields(QStringLiteral("Vty-AantalAchterAssen")).Value();
            }
            // Created on the heap because it is made inside the try block but used after it.
            editor = std::make_unique<dlgVehicleMaintenance>(dsrVehicles, this);
            editor->EditRecord(true);
        } catch (const rt::Error&) {
            // The list stays as it was.
            if (rs.EditMode() != dao::dbEditNone)
                rs.CancelUpdate();
            throw;
        }
        {
            AddingGuard adding(AddingVehicle);
            // The guard's block ends with the dialog, so the list updates below can draw the
            // picture again.
            editor->exec();
        }
        if (editor->Tag.toInt() > 0) {
            // With an empty list there was no row to stand on, so the record set is moved to its
            // first row before the number is read.
            if (m == -1)
                rs.MoveFirst();
            m = rs.Fields(QStringLiteral("voe-nummer")).Value().toLongLong();
            // As after Ändern, and the tools fit the row current.
            markCurrentRow();
            UpdateToolbarState();
            rs.Requery();
            UpdateToolbarState();
        }
        // Runs after Cancel as well: m is then the vehicle that was current before, and after OK
        // it is the number just read.
        if (m > 0) {
            rs.FindFirst(equals("voe-nummer", qint64(m)));
            if (!VehicleListEmpty())
                markCurrentRow();
        }
    });
}

void frmVehicleMaintenance::DeleteRecord() {
    if (VehicleListEmpty())
        return;
    // Nothing has changed before this question, so any answer but OK just leaves.
    if (vb::MsgBox(LoadResString(8001), vb::vbOKCancel | vb::vbQuestion, LoadResString(8000)) != vb::vbOK)
        return;
    try {
        dsrVehicles.Recordset()->Delete();
    } catch (const rt::Error& error) {
        if (error.number() == dao::kErrRecordLocked) {
            vb::MsgBox(LoadResString(8703), vb::vbCritical, LoadResString(8701));
        } else if (error.number() == dao::kErrRecordDeleted) {
            // Gone already: say so and show the list as it now is.
            vb::MsgBox(LoadResString(8704), vb::vbCritical);
            // Guarded on its own, because this runs inside a handler where the surrounding try no
            // longer catches errors.
            Guarded([this] { RequeryVehicles(); });
        }
        return;
    }
    // No vehicle is current until the list is read again: the picture and
    // the commands that need one go with the row.
    MDrawVehiclePicture->Clear();
    UpdateToolbarState();
    Guarded([this] { RequeryVehicles(); });
}

// --- exchange files, copy ---

void frmVehicleMaintenance::typeRow() {
    // Puts VehicleTypeRecords on the listed type for exchangeValues, which reads it straight
    // afterwards. A missing type is raised as an error, so no values of a wrong row are used.
    VehicleTypeRecords->FindFirst(equals("vty-nummer", CurrentVehicleType));
    if (VehicleTypeRecords->NoMatch())
        throw rt::Error(dao::kErrNoCurrentRecord, "Der Fahrzeugtyp ist nicht in der Datenbank.");
}

void frmVehicleMaintenance::Export() {
    if (VehicleListEmpty())
        return;
    std::shared_ptr<dao::Recordset> row;
    // Read before the file dialog opens; the file gets the vehicle as it was stored at that
    // moment.
    Guarded([&] { row = currentVehicleAsStored(); });
    if (!row)
        return;
    try {
        FileOpenCommonDialog.Flags = 2054;
        // Makes Cancel arrive as an error, so the handler below ends the command without writing.
        FileOpenCommonDialog.CancelError = true;
        FileOpenCommonDialog.FileName =
            VehicleExchangeFile::ProposedFileName(row->Fields(QStringLiteral("voe-IDCode")).Value().toString());
        FileOpenCommonDialog.ShowSave();
    } catch (const rt::Error&) {
        return;   // cancelled
    }
    Guarded([&] { VehicleExchangeFile::Write(FileOpenCommonDialog.FileName, exchangeValues(*row)); });
}

void frmVehicleMaintenance::Import() {
    try {
        FileOpenCommonDialog.Flags = 22532;
        FileOpenCommonDialog.CancelError = true;
        FileOpenCommonDialog.ShowOpen();
    } catch (const rt::Error&) {
        return;   // cancelled
    }
    Guarded([this] {
        const auto contents = VehicleExchangeFile::ReadFile(FileOpenCommonDialog.FileName);
        if (contents.refusal) {
            // Two kinds of refusal: the file is not an exchange file at all, or one line of it is
            // wrong, whose number is put into the message.
            if (contents.refusal->kind == VehicleExchangeFile::Refusal::NotExchangeFile)
                vb::MsgBox(LoadResString(8301), vb::vbCritical, LoadResString(8300));
            else
                vb::MsgBox(LoadResString(8303) + QLatin1Char(' ') + QString::number(contents.refusal->line) +
                               LoadResString(8304),
                           vb::vbCritical, LoadResString(8302));
            return;
        }
        storeAsNewVehicle(contents.values);
    });
}

void frmVehicleMaintenance::Copy() {
    if (VehicleListEmpty())
        return;
    std::shared_ptr<dao::Recordset> row;
    Guarded([&] { row = currentVehicleAsStored(); });
    if (!row)
        return;
    Guarded([&] {
        // exchangeValues would turn an empty column into 0, and the copy would then hold a figure
        // that the original does not have.
        for (const char* column : WelkaSchema::VehicleDataColumns())
            if (row->Fields(QString::fromLatin1(column)).Value().isNull())
                return;   // nothing to copy from
        storeAsNewVehicle(exchangeValues(*row));
    });
}

// Common end of import and copy: the dialog asks for name and code and stores the row, then the
// list moves to the new vehicle.
void frmVehicleMaintenance::storeAsNewVehicle(const VehicleExchangeFile::Values& values) {
    bool stored = false;
    QString code;
    {
        // The inner block removes the dialog and resets AddingVehicle before reselect. Otherwise
        // Reposition would still be ignored and the new vehicle not drawn.
        AddingGuard adding(AddingVehicle);
        dlgImportCopy dialog(dsrVehicles, this);
        dialog.SetInputFields(values);
        dialog.exec();
        stored = dialog.Stored();
        code = dialog.Tag;
    }
    // Values 1 and 2 are the group and type. An imported vehicle may belong to another type than
    // the one listed, so the view goes to where it was stored.
    if (stored)
        reselect(values[1], values[2], code);
}

void frmVehicleMaintenance::reselect(std::int32_t group, std::int32_t type, const QString& code) {
    // The number comes from the values and is used as an index, so it is tested first; 2 opens
    // kOpleggers. Outside 1 to 4 the group stays, but the type is still searched for.
    if (group >= 1 && group <= 4)
        SSListBarVehicles->setCurrentGroup(QString::fromLatin1(kGroupOfVehicleGroup[group]));
    const QString key = QStringLiteral("Type_%1").arg(type);
    ListItem* item = nullptr;
    // Looks through the groups for the type's item; groups and items both count from 1. A type
    // that no group lists leaves the view as it is.
    for (int g = 1; g <= SSListBarVehicles->GroupCount() && !item; ++g) {
        const ListGroup& candidate = SSListBarVehicles->Groups(g);
        for (int i = 1; i <= candidate.ListCount() && !item; ++i)
            if (candidate.ListItems(i).Key() == key)
                item = &candidate.ListItems(i);
    }
    if (!item)
        return;
    // A refusal is told once: by the listing, or as the grid's own when the
    // search for the new vehicle is refused, which leaves no row current.
    if (!listVehicleType(item))
        return;
    try {
        // Searches by code because the dialog reports the code and not the number of the new row.
        dsrVehicles.Recordset()->FindFirst(equals("voe-IDCode", code));
    } catch (const rt::Error& e) {
        SSDBGrVehicles->ReadRefusedBy(e);
        return;
    }
    if (!dsrVehicles.Recordset()->NoMatch())
        markCurrentRow();
}

// --- printout ---

void frmVehicleMaintenance::PrintDefinition() {
    vb::PrinterObject& printer = vb::Printer();
    try {
        // Title and picture from one reading of the vehicle.
        if (VehicleListEmpty())
            return;
        // Also brings the picture up to date if the stored row differs, so the printed title and
        // drawing belong together.
        const auto row = currentVehicleAsStored();
        if (!row)
            return;
        dao::Recordset& rs = *row;
        PrintDialog.CancelError = true;
        PrintDialog.Flags = 0x10000C;
        PrintDialog.FileName = CommonDialog::PdfFileName(rs.Fields(QStringLiteral("voe-naam")).Value().toString());
        PrintDialog.ShowPrinter(printer.Device());

        MDrawPro& md = *MDrawVehiclePicture;
        md.Navigate(mdraw::kNavigateAll);
        md.GroupOpen(true);
        md.Navigate(mdraw::kNavigateFirst);
        // Starts from the first object's bounds and widens them object by object, until navigation
        // goes past the last one and the current number falls below kFirstObjectNumber.
        double left = md.ObjectLeft(), top = md.ObjectTop(), right = md.ObjectRight(), bottom = md.ObjectBottom();
        while (md.CurrentObject() >= mdraw::kFirstObjectNumber) {
            left = std::min<double>(left, md.ObjectLeft());
            right = std::max<double>(right, md.ObjectRight());
            top = std::min<double>(top, md.ObjectTop());
            bottom = std::max<double>(bottom, md.ObjectBottom());
            md.Navigate(mdraw::kNavigateNext);
        }
        // Exactly the picture's bounds, in drawing units: the window's scroll
        // offsets are screen units and have no place in it.
        md.PrintSourceLeft(left);
        md.PrintSourceTop(top);
        md.PrintSourceWidth(right - left);
        md.PrintSourceHeight(bottom - top);
        md.CurrentObject(mdraw::kDrawingObject);
        printer.Orientation(printer.Orientation());

        // The copies are made by the loop, so the printer's own count is set to 1. Left at 3, a
        // print of three copies would come out as nine. A count below 1 still prints once.
        const int copies = std::max(1, printer.Copies());
        printer.Copies(1);
        for (int copy = 1; copy <= copies; ++copy) {
            const QString title = QStringLiteral("Welka 2000 - [ ") + rs.Fields(QStringLiteral("voe-naam")).Value().toString() +
                                  QStringLiteral(" - ") + rs.Fields(QStringLiteral("voe-IDCode")).Value().toString() +
                                  QStringLiteral(" ]");
            printer.FontName(QStringLiteral("Times New Roman"));
            printer.FontBold(true);
            printer.FontSize(16);
            printer.ScaleMode(vb::PrinterObject::kScalePixels);
            const double W = printer.ScaleWidth(), H = printer.ScaleHeight();
            const double d = printer.DrawWidth();
            const double tx = printer.TwipsPerPixelX(), ty = printer.TwipsPerPixelY();
            // A long name and code would pass the page and have the frame
            // strike through the title: the title is set smaller instead,
            // leaving half an inch of the top line on each side.
            vb::FitFontSize(printer, title, W - 1440 / tx);
            // Measured after the font was fitted, because the frame leaves a gap exactly as wide
            // as the title.
            const double w = rt::CLng(printer.TextWidth(title));
            const double h = rt::CLng(printer.TextHeight(title));
            // The frame's top edge runs at half the title's height in two parts. With W = 4800 and
            // w = 1000 they end at 1900 and begin again at 2900, and the title starts at 1900.
            printer.Line(0, h / 2, (W - w) / 2, h / 2);
            printer.Line(w + (W - w) / 2, h / 2, W, h / 2);
            printer.Line(0, h / 2, 0, H);
            // Right and bottom edges are drawn one line width inside, as a line at W or H would
            // fall off the page.
            printer.Line(W - d, h / 2, W - d, H - d);
            printer.Line(0, H - d, W - d, H - d);
            printer.CurrentX((W - w) / 2);
            printer.CurrentY(0);
            printer.Print(title);

            md.PrintMode(51);
            md.PrintLeft(720 / tx);
            md.PrintTop(printer.CurrentY() + 720 / ty);
            const float rH = static_cast<float>(md.PrintSourceHeight() / H);
            const float rW = static_cast<float>(md.PrintSourceWidth() / W);
            // The extent that fills more of the page sets the scale; the other is given as 0. A
            // 2000 x 1000 picture on 4000 x 6000 has ratios of 0.5 for width and about 0.17 for
            // height, so the width decides.
            if (rH > rW) {
                md.PrintWidth(0);
                md.PrintHeight(H - 1440 / ty);
                md.PrintLeft(720 / tx + (W - md.PrintSourceWidth() * H / md.PrintSourceHeight()) / 2);
            } else {
                md.PrintHeight(0);
                md.PrintWidth(W - 1440 / tx);
                // Centres the picture by its height at full page width: in the same example (6000
                // - 1000 * 4000 / 2000) / 2 = 2000, plus half an inch.
                md.PrintTop(720 / ty + (H - md.PrintSourceHeight() * W / md.PrintSourceWidth()) / 2);
            }
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            // Restores the cursor at the end of each pass and also when printing throws, so
            // override cursors do not pile up.
            struct CursorBack {
                ~CursorBack() { QGuiApplication::restoreOverrideCursor(); }
            } cursorBack;
            md.PrintToDC(printer.hDC());
            printer.NewPage();
            printer.EndDoc();
        }
    } catch (const std::exception& e) {
        // An error in the middle of a page would leave the print job open, so it is dropped before
        // the error is reported. A cancelled dialog comes here too, before printing began.
        if (printer.Printing())
            printer.KillDoc();
        CommonDialog::ReportUnlessCancelled(e);
    }
}
