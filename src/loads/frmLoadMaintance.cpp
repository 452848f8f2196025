#include "loads/frmLoadMaintance.h"

#include "loads/dlgLoadDef.h"
#include "platform/dao/Dao.h"
#include "platform/dao/DaoErrors.h"
#include "platform/dialogs/Guarded.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/grid/DataControl.h"
#include "platform/grid/SSDBGrid.h"
#include "platform/mdraw/MDrawPro.h"
#include "platform/printer/Printer.h"
#include "platform/splitter/SSSplitter.h"
#include "platform/strings/ResStrings.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "shell/MdLanguage.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MainDatabase.h"
#include "shell/frmMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include <array>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Use = DataFiles::DrawingsHandle::Use;

constexpr double kTwipsPerPixel = mdraw::kTwipsPerPixel;
constexpr std::int32_t kNewPageWidth = 15000;
constexpr std::int32_t kNewPageHeight = 10000;
// Messages of the metafile import.
constexpr int kMetafileHasNoShapes = 8624;
constexpr int kMetafileLeftOut = 8625;
constexpr int kMetafileTexts = 8626;
constexpr int kMetafileBitmaps = 8627;
constexpr int kMetafileChords = 8628;
constexpr int kMetafileOtherShapes = 8629;
constexpr int kAnd = 8630;

// What the drawing did not take from a metafile, or "" when it took all.
QString metafileLeftOutText(const mdraw::MetafileLeftOut& left) {
    QStringList kinds;
    for (const auto& [count, id] : {std::pair{left.texts, kMetafileTexts}, std::pair{left.bitmaps, kMetafileBitmaps},
                                    std::pair{left.chords, kMetafileChords},
                                    std::pair{left.otherShapes, kMetafileOtherShapes}})
        if (count > 0)
            kinds << LoadResString(id);
    if (kinds.isEmpty())
        return {};
    QString list = kinds.takeLast();
    if (!kinds.isEmpty())
        list = kinds.join(QStringLiteral(", ")) + QLatin1Char(' ') + LoadResString(kAnd) + QLatin1Char(' ') + list;
    list[0] = list[0].toUpper();
    return LoadResString(kMetafileLeftOut).arg(list);
}

// Messages for a definition another workstation deleted meanwhile.
constexpr int kDefinitionGoneTitle = 8620;
constexpr int kDefinitionGoneOnSave = 8621;
constexpr int kDefinitionGoneOnEdit = 8622;
// A definition another user holds: said as the vehicle view says it.
constexpr int kInUseTitle = 8701;
constexpr int kDefinitionInUseOnDelete = 8607;
// The question when another user saved the drawing meanwhile.
constexpr int kSavedElsewhereTitle = 8602;
constexpr int kSavedElsewhere = 8603;

const char* const kDrawingTools[] = {"ID_Select",    "ID_Line",           "ID_Arc", "ID_Polyline", "ID_ClosedPolyline",
                                     "ID_Rectangle", "ID_RoundRectangle", "ID_Pie", "ID_Ellipse"};

struct NamedColor {
    const char* id;
    std::uint32_t color;
};

// Dark grey is 64, 64, 64 here, not the usual 128.
constexpr std::array<NamedColor, 17> kColors{{
    {"ID_ColorBlack", 0},
    {"ID_ColorDarkGrey", 4210752},
    {"ID_ColorDarkRed", 128},
    {"ID_ColorDarkOrange", 16512},
    {"ID_ColorDarkYellow", 32896},
    {"ID_ColorDarkGreen", 32768},
    {"ID_ColorDarkCyan", 8421376},
    {"ID_ColorDarkBlue", 8388608},
    {"ID_ColorDarkPurple", 8388736},
    {"ID_ColorLightGrey", 12632256},
    {"ID_ColorLightRed", 255},
    {"ID_ColorLightOrange", 33023},
    {"ID_ColorLightYellow", 65535},
    {"ID_ColorLightGreen", 65280},
    {"ID_ColorLightCyan", 16776960},
    {"ID_ColorLightBlue", 16711680},
    {"ID_ColorLightPurple", 16711935},
}};

SSActiveToolBars& toolbars() { return frmMain::Instance()->SSATBMain(); }
Tool& tool(const char* id) { return toolbars().Tools(QString::fromLatin1(id)); }

// The text of a number as the cursor read-out shows it: a blank before
// numbers from 0 up.
QString numberText(std::int32_t n) { return (n >= 0 ? QStringLiteral(" ") : QString()) + QString::number(n); }

// Restores the current object when a command is done with objects 2 or 3.
class CurrentObjectKeeper {
public:
    CurrentObjectKeeper(MDrawPro& control, std::int32_t use) : control_(control), before_(control.CurrentObject()) {
        control_.CurrentObject(use);
    }
    ~CurrentObjectKeeper() {
        if (before_ < mdraw::kFirstObjectNumber || control_.Find(before_))
            control_.CurrentObject(before_);
    }
    CurrentObjectKeeper(const CurrentObjectKeeper&) = delete;
    CurrentObjectKeeper& operator=(const CurrentObjectKeeper&) = delete;

private:
    MDrawPro& control_;
    std::int32_t before_;
};

}  // namespace

frmLoadMaintance::frmLoadMaintance(QWidget* parent)
    : ViewWindow(QStringLiteral("frmLoadMaintance"), parent), fileOpenDialog_(this), printDialog_(this) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    split_ = new SSSplitter(Qt::Vertical, this);
    split_->setObjectName(QStringLiteral("SSSPlitDrawing"));
    layout->addWidget(split_);
    SSPane& top = split_->AddPane(QStringLiteral("Top"));
    SSPane& gridPane = split_->AddPane(QStringLiteral("Grid"));
    SSPane& drawingPane = split_->AddPane(QStringLiteral("Drawing"), 1);

    topPanel_ = new QFrame;
    topPanel_->setObjectName(QStringLiteral("TopPanel"));
    topPanel_->setFrameShape(QFrame::Panel);
    topPanel_->setFrameShadow(QFrame::Raised);
    topLabel_ = new QLabel(QStringLiteral("1067"), topPanel_);
    topLabel_->setObjectName(QStringLiteral("TopLabel"));
    topLabel_->setProperty("Tag", QStringLiteral("1067"));
    QFont font(QStringLiteral("MS Sans Serif"), 12, QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    topLabel_->setFont(font);
    topLabel_->setAutoFillBackground(true);
    QPalette palette = topLabel_->palette();
    palette.setColor(QPalette::Window, QGuiApplication::palette().color(QPalette::Dark));
    palette.setColor(QPalette::WindowText, QGuiApplication::palette().color(QPalette::HighlightedText));
    topLabel_->setPalette(palette);
    topLabel_->move(4, 4);
    top.setControl(topPanel_);

    dsrLoads_ = new DataControl(this);
    dsrLoads_->setObjectName(QStringLiteral("dsrLoads"));
    grid_ = new SSDBGrid;
    grid_->setObjectName(QStringLiteral("SSDBGridLoads"));
    grid_->setDataSource(dsrLoads_);
    grid_->AddColumn(QStringLiteral("ld-name"), QStringLiteral("Naam"));
    gridPane.setControl(grid_);

    mDrawing_ = new MDrawPro;
    mDrawing_->setObjectName(QStringLiteral("MDrawing"));
    mDrawing_->ScrollBars(true);
    drawingPane.setControl(mDrawing_);
    split_->setSizes({28, 81, 333});

    connect(mDrawing_, &MDrawPro::Change, this, [this](int code) { Guarded([&] { MDrawing_Change(code); }); });
    connect(mDrawing_, &MDrawPro::Scroll, this, [this] { Guarded([&] { MDrawing_Scroll(); }); });
    connect(mDrawing_, &MDrawPro::MouseMove, this,
            [this](int b, int s, float x, float y) { Guarded([&] { MDrawing_MouseMove(b, s, x, y); }); });
    connect(grid_, &SSDBGrid::BeforeRowColChange, this,
            [this](bool* cancel) { Guarded([&] { SSDBGridLoads_BeforeRowColChange(cancel); }); });
    connect(grid_, &SSDBGrid::RowColChange, this, [this](int, int) { Guarded([&] { SSDBGridLoads_RowColChange(); }); });
    connect(grid_, &SSDBGrid::DblClick, this, [this] { Guarded([&] { SSDBGridLoads_DblClick(); }); });
    connect(grid_, &SSDBGrid::Error, this,
            [this](int error, int* response) { Guarded([&] { SSDBGridLoads_Error(error, response); }); });
    connect(grid_, &SSDBGrid::ListReadChange, this, [this] { Guarded([&] { SSDBGridLoads_ListReadChange(); }); });
    connect(split_, &SSSplitter::PaneResize, this, [this](SSPane*) { Guarded([&] { ArrangeView(); }); });
}

frmLoadMaintance::~frmLoadMaintance() = default;

bool frmLoadMaintance::DrawingShown() const { return drawingShown_; }

void frmLoadMaintance::showDrawing(bool shown) {
    drawingShown_ = shown;
    mDrawing_->setVisible(shown);
}

std::int32_t frmLoadMaintance::currentNumber() const {
    return rt::CLng(dsrLoads_->Recordset()->Fields(QStringLiteral("ld-number")).Value().toDouble());
}

int frmLoadMaintance::askToSave(int buttons) {
    return vb::MsgBox(LoadResString(8601), buttons | vb::vbQuestion, LoadResString(8600));
}

// Lifecycle -----------------------------------------------------------------

void frmLoadMaintance::Form_Load() {
    firstArrangePending_ = true;
    definitionDialogOpen_ = false;
    dsrLoads_->setRecordset(mdMain::MainDatabase->OpenRecordset(
        QStringLiteral("Select * FROM LoadDrawings ORDER BY [ld-name]"), dao::dbOpenDynaset));
    mDrawing_->PageWidth(mDrawing_->DrawingWidth());
    mDrawing_->PageHeight(mDrawing_->DrawingHeight());
    mDrawing_->Clear();
    if (dsrLoads_->Recordset()->Bof())
        showDrawing(false);
    else
        grid_->SelBookmarks().Add(grid_->Bookmark());
    zoomPercent_ = 100;
    // The grid tools show what the control does.
    tool("ID_GridShow").setState(mDrawing_->GridVisible() != 0 ? 1 : 0);
    tool("ID_GridSnap").setState(mDrawing_->GridSnap() ? 1 : 0);
    MdLanguage::ApplyLanguage(*this);
    topLabel_->setText(QLatin1Char(' ') + topLabel_->text().remove(QLatin1Char('&')));
    topLabelFitted_ = false;
    ArrangeView();
    loadingEnabled_ = true;
}

void frmLoadMaintance::Form_QueryUnload(bool* Cancel) {
    if (!DrawingShown() || !drawingChanged_)
        return;
    if (askToSave(vb::vbYesNo) != vb::vbYes)
        return;
    // Ours kept unsaved, or a save that failed (its message shown), keeps
    // the view open: closing would throw the drawing away.
    bool keepOpen = true;
    Guarded([&] { keepOpen = saveDrawing() == SaveOutcome::OursKept; });
    if (keepOpen)
        *Cancel = true;
}

void frmLoadMaintance::Form_Unload() {
    if (const auto& rs = dsrLoads_->Recordset())
        rs->Close();
}

void frmLoadMaintance::SetViewSettings(bool bInView) {
    SetToolbarState(bInView);
    // The first drawing is loaded when the view is first shown.
    if (bInView && !drawingLoaded_ && DrawingShown())
        LoadDrawing();
}

void frmLoadMaintance::SetToolbarState(bool shown) {
    const bool definition = shown && DrawingShown();
    // Print too: the other views hide it when they are left, which would
    // leave the drawing's printout out of reach.
    for (const char* id : {"ID_New", "ID_Open", "ID_Delete", "ID_ImportDrawing", "ID_Print"})
        tool(id).setVisible(shown);
    tool("ID_New").setEnabled(shown);
    tool("ID_Open").setEnabled(definition);
    tool("ID_Delete").setEnabled(definition);
    if (shown)
        tool("ID_ImportDrawing").setEnabled(definition);
    tool("ID_Print").setEnabled(definition);
    for (const char* id : kDrawingTools)
        tool(id).setEnabled(definition);
    for (const char* id : {"ID_Cut", "ID_Copy", "ID_Paste"})
        tool(id).setEnabled(false);
    // Unsaved changes survive leaving the view, so Save and Undo stay usable
    // on return.
    tool("ID_Save").setEnabled(definition && drawingChanged_);
    tool("ID_Undo").setEnabled(definition && drawingChanged_);
}

// Page view -------------------------------------------------------------------

void frmLoadMaintance::ArrangeView() {
    MDrawPro& md = *mDrawing_;
    if (firstArrangePending_) {
        if (DrawingShown()) {
            md.Width(800 * kTwipsPerPixel);
            md.Height(600 * kTwipsPerPixel);
            const float r = static_cast<float>(md.PageWidth()) / static_cast<float>(md.PageHeight());
            double a = rt::CLng(md.Width());
            double b = rt::CLng(md.Height());
            if (static_cast<double>(r) * b >= a)
                b = rt::CLng(a / static_cast<double>(r));
            else
                a = rt::CLng(static_cast<double>(r) * b);
            const mdraw::RedrawOff batch(md);
            md.ViewWidth(a * zoomPercent_ / 100);
            md.ViewHeight(b * zoomPercent_ / 100);
        }
        firstArrangePending_ = false;
    } else {
        restoreScroll();
    }
    grid_->Columns(0).setWidth(static_cast<float>(split_->Panes(QStringLiteral("Grid")).Width() * kTwipsPerPixel));
    fitTopLabel();
}

void frmLoadMaintance::fitTopLabel() {
    if (!isVisible())
        return;
    if (!topLabelFitted_) {
        topLabel_->adjustSize();
        topLabelFitted_ = true;
    }
    topLabel_->resize(std::max(0, topPanel_->width() - static_cast<int>(120 / kTwipsPerPixel)), topLabel_->height());
}

void frmLoadMaintance::showEvent(QShowEvent* event) {
    ViewWindow::showEvent(event);
    fitTopLabel();
}

void frmLoadMaintance::restoreScroll() {
    MDrawPro& md = *mDrawing_;
    const auto limitX = static_cast<double>(static_cast<float>(md.ViewWidth() - md.ClientWidth()));
    if (md.ScrollX() > limitX)
        md.ScrollX(limitX);
    if (md.ScrollX() < 0)
        md.ScrollX(0);
    const auto limitY = static_cast<double>(static_cast<float>(md.ViewHeight() - md.ClientHeight()));
    if (md.ScrollY() > limitY)
        md.ScrollY(limitY);
    if (md.ScrollY() < 0)
        md.ScrollY(0);
}

void frmLoadMaintance::MDrawing_Scroll() { restoreScroll(); }

// Drawing files ----------------------------------------------------------------

void frmLoadMaintance::LoadDrawing() {
    if (!loadingEnabled_ || definitionDialogOpen_)
        return;
    MDrawPro& md = *mDrawing_;
    md.Redraw(false);
    md.DrawingWidth(0);
    md.DrawingHeight(0);
    md.Clear();
    md.DrawingWidth(md.PageWidth());
    md.DrawingHeight(md.PageHeight());
    drawingLoaded_ = true;
    try {
        // Looked at before it is read: a save in between then asks at our
        // save rather than passing unseen.
        recordDrawingIdentity(currentNumber());
        const QString file = DataFiles::LoadDrawingFile(mdMain::DataPath, currentNumber());
        const DataFiles::DrawingsHandle drawings = DataFiles::DrawingsHandle::Open(mdMain::DataPath);
        md.LoadFile(file, mdraw::kFileWholeDrawing, rt::Links::Refuse, drawings.FolderFor(file, Use::Read));
    } catch (const rt::Error& e) {
        // A missing or damaged file: say so and show an empty page, which
        // saving writes anew.
        md.Redraw(true);
        vb::ShowError(e);
        md.Redraw(false);
    }
    md.ViewWidth(md.ViewWidth() * zoomPercent_ / 100);
    md.ViewHeight(md.ViewHeight() * zoomPercent_ / 100);
    md.DrawTool(mdraw::kToolNone);
    md.DrawTool(mdraw::kToolSelect);
    md.Redraw(true);
    SetFillSolid(tool("ID_FillSolid").State() == 1);
    tool("ID_SELECT").setState(1);
    SetChanged(false);
    ArrangeView();
}

void frmLoadMaintance::Save() {
    if (saveDrawing() == SaveOutcome::TheirsKept)
        LoadDrawing();
}

void frmLoadMaintance::recordDrawingIdentity(std::int32_t number) {
    identityNumber_ = number;
    drawingIdentity_ = DataFiles::DrawingIdentity(mdMain::DataPath, number);
}

bool frmLoadMaintance::savedElsewhere(std::int32_t number) const {
    const auto now = DataFiles::DrawingIdentity(mdMain::DataPath, number);
    // A file that is gone holds nothing to lose.
    return now && (number != identityNumber_ || now != drawingIdentity_);
}

bool frmLoadMaintance::definitionStored(std::int32_t number) {
    auto query = mdMain::MainDatabase->CreateQueryDef(
        QString(), QStringLiteral("PARAMETERS pLoadNum Long;SELECT [ld-number] FROM LoadDrawings "
                                  "WHERE [ld-number] = [pLoadNum]"));
    query->Parameters(QStringLiteral("pLoadNum")) = number;
    auto rows = query->OpenRecordset(dao::dbOpenSnapshot);
    const bool stored = !rows->Eof();
    rows->Close();
    return stored;
}

void frmLoadMaintance::definitionGone(int messageId) {
    // Nothing is left to save into: the list is read as it now is.
    SetChanged(false);
    vb::MsgBox(LoadResString(messageId), vb::vbCritical, LoadResString(kDefinitionGoneTitle));
    dsrLoads_->Refresh();
    showCurrentRow();
}

frmLoadMaintance::SaveOutcome frmLoadMaintance::saveDrawing() {
    const std::int32_t n = currentNumber();
    // Nothing but rows is locked: another user's save of this drawing is
    // found by its file, and asked about before the transaction below, so
    // that the question holds up no one else.
    if (savedElsewhere(n)) {
        const int answer =
            vb::MsgBox(LoadResString(kSavedElsewhere).arg(dsrLoads_->Value(QStringLiteral("ld-name")).toString()),
                       vb::vbYesNoCancel | vb::vbQuestion, LoadResString(kSavedElsewhereTitle));
        if (answer == vb::vbNo)
            return SaveOutcome::TheirsKept;
        if (answer != vb::vbYes)
            return SaveOutcome::OursKept;
    }
    // The row is confirmed inside one write transaction, so that another
    // workstation cannot delete it while its files are written.
    dao::Database& db = *mdMain::MainDatabase;
    db.BeginTrans();
    try {
        if (!definitionStored(n)) {
            db.Rollback();
            definitionGone(kDefinitionGoneOnSave);
            return SaveOutcome::Gone;
        }
        struct Written {
            frmLoadMaintance& view;
            std::int32_t n;
            // Also after a failed write: what lies there now is ours, or the
            // file the user chose to write over.
            ~Written() { view.recordDrawingIdentity(n); }
        } written{*this, n};
        writeDrawingFiles(n);
        db.CommitTrans();
    } catch (...) {
        db.Rollback();
        throw;
    }
    SetChanged(false);
    return SaveOutcome::Written;
}

void frmLoadMaintance::writeDrawingFiles(std::int32_t n) {
    MDrawPro& md = *mDrawing_;
    // A data folder copied without its drawings folder gets it back, open to
    // the database's users.
    const dao::FileShare database = mdMain::MainDatabase->Share();
    const DataFiles::DrawingsHandle drawings = DataFiles::DrawingsHandle::Open(mdMain::DataPath, database);
    const rt::PrepareNewFile share = DataFiles::ShareLikeDatabase(database);
    const QString drawing = DataFiles::LoadDrawingFile(mdMain::DataPath, n);
    md.SaveFile(drawing, mdraw::kFileWholeDrawing, share, drawings.FolderFor(drawing, Use::Write));
    {
        CurrentObjectKeeper keep(md, md.CurrentObject());
        md.Navigate(mdraw::kNavigateAll);
        const QString picture = DataFiles::LoadPictureFile(mdMain::DataPath, n);
        md.SaveFile(picture, mdraw::kFileChosenAsPicture, share, drawings.FolderFor(picture, Use::Write));
    }
}

void frmLoadMaintance::SetChanged(bool flag) {
    drawingChanged_ = flag;
    tool("ID_Save").setEnabled(flag);
    tool("ID_Undo").setEnabled(flag);
}

void frmLoadMaintance::CancelEditMode() {
    if (!definitionDialogOpen_)
        LoadDrawing();
}

// Events -------------------------------------------------------------------------

void frmLoadMaintance::MDrawing_Change(int ChangeCode) {
    if (ChangeCode == mdraw::kChangeSelection) {
        SelectionChanged();
        return;
    }
    if (ChangeCode == mdraw::kChangeView)
        return;
    if (ChangeCode == mdraw::kChangeDrawn && colorChosen_) {
        // A new object takes the colour chosen last.
        MDrawPro& md = *mDrawing_;
        md.LineColor(drawingColor_);
        md.FillColor(drawingColor_);
    }
    if (!drawingChanged_)
        SetChanged(true);
}

void frmLoadMaintance::SSDBGridLoads_BeforeRowColChange(bool* Cancel) {
    if (!DrawingShown() || definitionDialogOpen_ || !drawingChanged_)
        return;
    const int answer = askToSave(vb::vbYesNoCancel);
    if (answer == vb::vbYes) {
        try {
            // A definition deleted meanwhile: the list has been read again
            // and shows its own row. Another user's drawing kept: ours goes
            // with the move, as after No.
            const SaveOutcome saved = saveDrawing();
            if (saved == SaveOutcome::Gone || saved == SaveOutcome::OursKept)
                *Cancel = true;
        } catch (const rt::Error& e) {
            // Not saved: stay on the row so the changes are not lost.
            vb::ShowError(e);
            *Cancel = true;
        }
    } else if (answer == vb::vbCancel) {
        *Cancel = true;
    }
}

void frmLoadMaintance::SSDBGridLoads_RowColChange() {
    if (grid_->Rows() == 0 || definitionDialogOpen_)
        return;
    // A click after a deletion makes a definition current again.
    if (!DrawingShown()) {
        showDrawing(true);
        SetToolbarState(true);
    }
    LoadDrawing();
}

void frmLoadMaintance::SSDBGridLoads_Error(int DataError, int* Response) {
    if (DataError != dao::kErrRecordDeleted)
        return;
    // A row another workstation deleted: said in German, the list read again.
    *Response = 0;
    definitionGone(kDefinitionGoneOnEdit);
}

// No definition or drawing for a list that could not be read; once it is
// read, the current definition shows with its drawing, unless a command
// that shows its own row is under way.
void frmLoadMaintance::SSDBGridLoads_ListReadChange() {
    if (grid_->ReadRefused()) {
        showDrawing(false);
    } else if (loadingEnabled_ && !definitionDialogOpen_ && (addedNumber_ == 0 || showAddedDefinition())) {
        const bool row = grid_->RowFlag() >= 0;
        showDrawing(row);
        if (row) {
            grid_->SelBookmarks().Add(grid_->Bookmark());
            LoadDrawing();
        }
    }
    if (isVisible())
        SetToolbarState(true);
}

void frmLoadMaintance::SSDBGridLoads_DblClick() {
    if (DrawingShown())
        EditDefinition();
}

void frmLoadMaintance::MDrawing_MouseMove(int /*Button*/, int /*Shift*/, float X, float Y) {
    if (!DrawingShown() || zoomPercent_ <= 0)
        return;
    const MDrawPro& md = *mDrawing_;
    std::int32_t x = rt::CLng(md.ScrollX() + static_cast<double>(X));
    std::int32_t y = rt::CLng(md.ScrollY() + static_cast<double>(Y));
    x = rt::CLng(static_cast<double>(x) * 100 / zoomPercent_);
    y = rt::CLng(static_cast<double>(y) * 100 / zoomPercent_);
    toolbars().Toolbars(QStringLiteral("LoadMaintenance")).Tools(QStringLiteral("ID_CursorPos"))
        .setCaption(numberText(x) + QLatin1Char(',') + numberText(y));
}

// Definitions ---------------------------------------------------------------------

void frmLoadMaintance::EditDefinition() {
    loadingEnabled_ = false;
    definitionDialogOpen_ = true;
    const auto restore = [this] {
        loadingEnabled_ = true;
        definitionDialogOpen_ = false;
    };
    try {
        dlgLoadDef dialog(*dsrLoads_, this);
        if (dialog.Mode(QStringLiteral("Edit")))
            dialog.exec();
        // The stored definition was read again, and the list with it.
        if (grid_->RowFlag() >= 0)
            grid_->SelBookmarks().Add(grid_->Bookmark());
    } catch (const rt::Error& e) {
        restore();
        if (e.number() != dao::kErrRecordDeleted)
            throw;
        definitionGone(kDefinitionGoneOnEdit);
        return;
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void frmLoadMaintance::newPage() {
    MDrawPro& md = *mDrawing_;
    {
        const mdraw::RedrawOff batch(md);
        md.DrawingWidth(0);
        md.DrawingHeight(0);
        md.Clear();
        md.PageHeight(kNewPageHeight);
        md.PageWidth(kNewPageWidth);
        md.DrawingHeight(kNewPageHeight);
        md.DrawingWidth(kNewPageWidth);
        md.ViewWidth(md.ViewWidth() * zoomPercent_ / 100);
        md.ViewHeight(md.ViewHeight() * zoomPercent_ / 100);
        showDrawing(true);
        md.DrawTool(mdraw::kToolSelect);
    }
    // The page of the definition shown before may have been larger.
    restoreScroll();
}

void frmLoadMaintance::Add() {
    if (DrawingShown() && drawingChanged_) {
        int answer = askToSave(vb::vbYesNoCancel);
        if (answer == vb::vbYes) {
            const SaveOutcome saved = saveDrawing();
            if (saved == SaveOutcome::OursKept)
                return;
            if (saved == SaveOutcome::TheirsKept)
                answer = vb::vbNo;
        }
        if (answer == vb::vbCancel)
            return;
        if (answer == vb::vbNo)
            CancelEditMode();
    }
    loadingEnabled_ = false;
    int number = 0;
    try {
        dlgLoadDef dialog(*dsrLoads_, this);
        if (dialog.Mode(QStringLiteral("Add")))
            dialog.exec();
        number = dialog.Tag().toInt();
        if (number > 0) {
            newPage();
            drawingLoaded_ = true;
            // Its files by its number, before the list is read again: a
            // definition never lacks them, whatever that reading does.
            try {
                writeDrawingFiles(number);
            } catch (const rt::Error& e) {
                // Never a definition without its files: the new row goes again.
                loadingEnabled_ = true;
                dsrLoads_->Refresh();
                dsrLoads_->Recordset()->FindFirst(QStringLiteral("[ld-number] = ") + QString::number(number));
                dsrLoads_->Recordset()->Delete();
                removeDrawingFiles(number);
                SetChanged(false);
                vb::ShowError(e);
                showRowAfterRemoval();
                return;
            }
            recordDrawingIdentity(number);
            SetChanged(false);
            addedNumber_ = number;
            showAddedDefinition();
        }
    } catch (...) {
        loadingEnabled_ = true;
        throw;
    }
    loadingEnabled_ = true;
    if (number > 0)
        SetToolbarState(true);
}

bool frmLoadMaintance::showAddedDefinition() {
    // Refused as OK stored the row and told then: no definition shows,
    // not even its new page, until the user's next step reads the list.
    if (grid_->ReadRefused()) {
        showDrawing(false);
        return false;
    }
    try {
        dsrLoads_->Refresh();
        if (grid_->ReadRefused())
            return false;   // told by the grid
        dsrLoads_->Recordset()->FindFirst(QStringLiteral("[ld-number] = ") + QString::number(addedNumber_));
    } catch (const rt::Error& e) {
        // Another row may be current now: none is shown until the list is read.
        grid_->ReadRefusedBy(e);
        return false;
    }
    addedNumber_ = 0;
    grid_->SelBookmarks().Add(grid_->Bookmark());
    return true;
}

void frmLoadMaintance::removeDrawingFiles(std::int32_t number) {
    const DataFiles::DrawingsHandle drawings = DataFiles::DrawingsHandle::Open(mdMain::DataPath);
    if (!drawings.IsOpen())
        return;
    for (const QString& file :
         {DataFiles::LoadDrawingFile(mdMain::DataPath, number), DataFiles::LoadPictureFile(mdMain::DataPath, number)})
        ::unlinkat(drawings.Fd(), QFile::encodeName(QFileInfo(file).fileName()).constData(), 0);
}

void frmLoadMaintance::showRowAfterRemoval() {
    auto rs = dsrLoads_->Recordset();
    try {
        // With no row left the record set is at its end and its start at once.
        if (!rs->Eof())
            rs->MoveNext();
        if (rs->Eof() && !rs->Bof())
            rs->MovePrevious();
    } catch (const rt::Error&) {
        // Refused: no definition is current until a row is clicked.
        showCurrentRow();
        throw;
    }
    showCurrentRow();
}

void frmLoadMaintance::showCurrentRow() {
    if (dsrLoads_->Recordset()->AbsolutePosition() < 0) {
        showDrawing(false);
        SetToolbarState(true);
        return;
    }
    grid_->SelBookmarks().Add(grid_->Bookmark());
    LoadDrawing();
}

void frmLoadMaintance::DeleteDefinition() {
    if (vb::MsgBox(LoadResString(8061), vb::vbYesNo | vb::vbExclamation, LoadResString(8060)) != vb::vbYes)
        return;
    const std::int32_t n = currentNumber();
    // Where its files cannot be reached, the definition stays with them.
    if (const DataFiles::DrawingsHandle drawings = DataFiles::DrawingsHandle::Open(mdMain::DataPath);
        !drawings.IsOpen() && !drawings.Missing()) {
        vb::ShowError(drawings.Refused(DataFiles::LoadDrawingFile(mdMain::DataPath, n), Use::Remove));
        return;
    }
    auto rs = dsrLoads_->Recordset();
    // The row first: when another workstation holds it, the files stay.
    try {
        rs->Delete();
    } catch (const rt::Error& e) {
        if (e.number() == dao::kErrRecordLocked)
            vb::MsgBox(LoadResString(kDefinitionInUseOnDelete), vb::vbCritical, LoadResString(kInUseTitle));
        else
            vb::ShowError(e);
        return;
    }
    SetChanged(false);
    removeDrawingFiles(n);
    try {
        // Its concrete loads would otherwise be left where nothing shows them;
        // one held by another workstation stays behind.
        auto query = mdMain::MainDatabase->CreateQueryDef(
            QString(), QStringLiteral("PARAMETERS pLoadNum Long;SELECT * FROM RealLoads WHERE [ld-number] = [pLoadNum]"));
        query->Parameters(QStringLiteral("pLoadNum")) = n;
        auto loads = query->OpenRecordset(dao::dbOpenDynaset);
        while (!loads->Eof()) {
            try {
                loads->Delete();
            } catch (const rt::Error&) {
            }
            if (!loads->Eof())
                loads->MoveNext();
        }
        loads->Close();
    } catch (const rt::Error&) {
        // Refused: no definition is current until a row is clicked.
        showCurrentRow();
        throw;
    }
    showRowAfterRemoval();
}

void frmLoadMaintance::PrintDrawing() {
    const bool changed = drawingChanged_;
    MDrawPro& md = *mDrawing_;
    vb::PrinterObject& printer = vb::Printer();
    try {
        printDialog_.CancelError = true;
        printDialog_.Flags = 0x10000C;
        printDialog_.FileName =
            CommonDialog::PdfFileName(dsrLoads_->Recordset()->Fields(QStringLiteral("ld-name")).Value().toString());
        printDialog_.ShowPrinter(printer.Device());

        md.Navigate(mdraw::kNavigateAll);
        md.GroupOpen(true);
        md.Navigate(mdraw::kNavigateFirst);
        std::int32_t left = md.ObjectLeft();
        std::int32_t top = md.ObjectTop();
        std::int32_t right = md.ObjectRight();
        std::int32_t bottom = md.ObjectBottom();
        while (md.CurrentObject() >= mdraw::kFirstObjectNumber) {
            left = std::min(left, md.ObjectLeft());
            top = std::min(top, md.ObjectTop());
            right = std::max(right, md.ObjectRight());
            bottom = std::max(bottom, md.ObjectBottom());
            md.Navigate(mdraw::kNavigateNext);
        }
        // Our control takes the source area in drawing units.
        md.PrintSourceLeft(left);
        md.PrintSourceTop(top);
        md.PrintSourceWidth(right - left);
        md.PrintSourceHeight(bottom - top);
        md.CurrentObject(mdraw::kDrawingObject);

        const QString title = QStringLiteral("Welka 2000 Beta 1 - [ ") +
                              dsrLoads_->Recordset()->Fields(QStringLiteral("ld-name")).Value().toString() +
                              QStringLiteral(" ]");
        // Each copy is a print job of its own.
        const int copies = std::max(1, printer.Copies());
        printer.Copies(1);
        struct CopiesBack {
            vb::PrinterObject& printer;
            int copies;
            ~CopiesBack() { printer.Copies(copies); }
        } copiesBack{printer, copies};
        for (int copy = 0; copy < copies; ++copy) {
            printer.ScaleMode(vb::PrinterObject::kScalePixels);
            printer.Print();
            // A long name would run off the page: the title is set smaller
            // instead, for this title only.
            const double size = printer.FontSize();
            vb::FitFontSize(printer, title, printer.ScaleWidth());
            printer.Print(title);
            printer.FontSize(size);
            md.PrintMode(50);
            md.PrintLeft(360 / static_cast<double>(printer.TwipsPerPixelX()));
            md.PrintTop(360 / static_cast<double>(printer.TwipsPerPixelY()) + printer.CurrentY());
            const double width = printer.ScaleWidth();
            const double height = printer.ScaleHeight();
            if (2 * height < 3 * width) {
                md.PrintWidth(width - 720 / static_cast<double>(printer.TwipsPerPixelX()));
                md.PrintHeight(0);
            } else {
                md.PrintHeight(height - 720 / static_cast<double>(printer.TwipsPerPixelY()));
                md.PrintWidth(0);
            }
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            try {
                md.PrintToDC(printer.hDC());
                printer.EndDoc();
            } catch (...) {
                QGuiApplication::restoreOverrideCursor();
                throw;
            }
            QGuiApplication::restoreOverrideCursor();
        }
    } catch (const std::exception& e) {
        if (printer.Printing())
            printer.KillDoc();
        CommonDialog::ReportUnlessCancelled(e);
    }
    SetChanged(changed);
}

// Editor commands -------------------------------------------------------------------

void frmLoadMaintance::DrawObject(qint16 mdType) { mDrawing_->DrawTool(mdType); }

void frmLoadMaintance::SelectionChanged() {
    // Cut and copy take the selected objects, not the current one.
    const bool any = !mDrawing_->SelectedObjects().empty();
    tool("ID_Copy").setEnabled(any);
    tool("ID_Cut").setEnabled(any);
    if (any)
        ShowLineSize();
}

void frmLoadMaintance::ShowLineSize() {
    std::int32_t w = 0;
    {
        CurrentObjectKeeper keep(*mDrawing_, mdraw::kSelectionStyleObject);
        w = mDrawing_->LineWidth();
    }
    int index = -1;
    if (w >= 1 && w <= 9)
        index = w - 1;
    else if (w > 9)
        index = 0;
    tool("ID_LineSize").ComboBox().setListIndex(index);
}

void frmLoadMaintance::DeleteObject() {
    mDrawing_->CopyToClipboard(257, 2);
    mDrawing_->DeleteObject(mdraw::kSelectionObject);
    tool("ID_Paste").setEnabled(true);
}

void frmLoadMaintance::CopyObject() {
    mDrawing_->CopyToClipboard(257, 2);
    tool("ID_Paste").setEnabled(true);
}

void frmLoadMaintance::PasteObject() { mDrawing_->PasteFromClipboard(3, 2); }

void frmLoadMaintance::ChangeColor() {
    if (mDrawing_->CurrentObject() != mdraw::kNoObject)
        mDrawing_->LineColor(drawingColor_);
}

void frmLoadMaintance::SetLineSize(qint16 iSize) {
    if (mDrawing_->CurrentObject() == mdraw::kNoObject)
        return;
    CurrentObjectKeeper keep(*mDrawing_, mdraw::kSelectionStyleObject);
    mDrawing_->LineWidth(iSize);
}

void frmLoadMaintance::SetLineStyle(qint16 iStyle) {
    if (mDrawing_->CurrentObject() != mdraw::kNoObject)
        mDrawing_->LineStyle(iStyle);
}

void frmLoadMaintance::SetFillSolid(bool bTrue) {
    CurrentObjectKeeper keep(*mDrawing_, mdraw::kSelectionStyleObject);
    mDrawing_->FillStyle(bTrue ? 0 : 1);
}

void frmLoadMaintance::SendFront(bool bTrue) {
    if (mDrawing_->CurrentObject() <= 0)
        return;
    try {
        {
            CurrentObjectKeeper keep(*mDrawing_, mdraw::kSelectionObject);
            mDrawing_->ObjectAction(bTrue ? mdraw::kActionToFront : mdraw::kActionToBack);
        }
        SetChanged(true);
    } catch (const rt::Error&) {
    }
}

void frmLoadMaintance::SetColor(const QString& colorId) {
    for (const NamedColor& c : kColors)
        if (colorId == QLatin1String(c.id)) {
            drawingColor_ = c.color;
            colorChosen_ = true;
            return;
        }
}

void frmLoadMaintance::SetZoom(qint16 factor) {
    if (factor <= 0 || zoomPercent_ <= 0)
        return;
    {
        MDrawPro& md = *mDrawing_;
        const mdraw::RedrawOff batch(md);
        md.ViewWidth(static_cast<double>(static_cast<float>(md.ViewWidth()) * factor / zoomPercent_));
        md.ViewHeight(static_cast<double>(static_cast<float>(md.ViewHeight()) * factor / zoomPercent_));
    }
    zoomPercent_ = factor;
    // A smaller page would otherwise stand out of view, without scroll bars
    // to bring it back.
    restoreScroll();
}

void frmLoadMaintance::SetGridShow(bool bTrue) {
    const mdraw::RedrawOff batch(*mDrawing_);
    mDrawing_->GridVisible(bTrue ? 1 : 0);
}

void frmLoadMaintance::SetGridSnap(bool bTrue) { mDrawing_->GridSnap(bTrue); }

void frmLoadMaintance::SetGridSize(qint16 iSize) {
    const mdraw::RedrawOff batch(*mDrawing_);
    mDrawing_->GridSpacingY(iSize * 10);
    mDrawing_->GridSpacingX(iSize * 10);
}

void frmLoadMaintance::Import() {
    fileOpenDialog_.Flags = 22532;
    fileOpenDialog_.Filter = QStringLiteral("Windows Metafile (*.wmf)|*.wmf|");
    try {
        if (!fileOpenDialog_.ShowOpen())
            return;
    } catch (const rt::Error&) {
        return;
    }
    MDrawPro& md = *mDrawing_;
    try {
        // The user chose the metafile: a link to it is followed.
        md.LoadFile(fileOpenDialog_.FileName, mdraw::kFileInsertPicture, rt::Links::FollowToRegular);
    } catch (const rt::Error& e) {
        // A metafile that cannot be read is refused with its reason.
        const mdraw::MetafileLeftOut& left = md.LastMetafileLeftOut();
        if (!left.noShapes) {
            vb::ShowError(e);
            return;
        }
        QString text = LoadResString(kMetafileHasNoShapes);
        if (const QString more = metafileLeftOutText(left); !more.isEmpty())
            text += QLatin1Char(' ') + more;
        vb::MsgBox(text, vb::vbCritical);
        return;
    }
    md.ObjectAction(mdraw::kActionAfterInsert);
    md.ObjectBackStyle(0);
    md.ObjectBackColor(16777215);
    md.Selected(false);
    md.DrawTool(mdraw::kToolSelect);
    tool("ID_Select").setState(1);
    SelectionChanged();
    // Once per import: what the drawing could not take.
    if (const QString more = metafileLeftOutText(md.LastMetafileLeftOut()); !more.isEmpty())
        vb::MsgBox(more, vb::vbOKOnly);
}

void frmLoadMaintance::Help() { frmMain::Instance()->ContextHelp(5); }
