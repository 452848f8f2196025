/*
 * Draws the chosen vehicle with its loads, lists their data in a legend and works out the axle,
 * kingpin and total masses. A choice runs from Selectvehicle through LoadVehicle, which reads the
 * rows and rebuilds page, vehicle and legend, to placeLoadsOnNewVehicle and CalcAndDisplayMass;
 * when a step throws, a saved copy is built up again. LoadVehicle sets one of CurrentLorry,
 * CurrentDrawbarTrailer and CurrentCombination, and most of the work branches on which one it is.
 * Vehicle, loads and text slots hold object numbers of the drawing and row numbers of the legend,
 * which go stale when page or legend is rebuilt. The order is therefore page, vehicle, loads,
 * legend, and the totals last.
 */
#include "calcview/frmDraw.h"

#include "calcview/CalcPictures.h"
#include "calcview/ModalDialog.h"
#include "calcview/dlgVehicleSelect.h"
#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"
#include "model/EquationsForTrekkerEnDollyOpleggerModule.h"
#include "model/EquationsForTrekkerEnStandaardOpleggerModule.h"
#include "platform/dao/Dao.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/flexgrid/MSFlexGrid.h"
#include "platform/mdraw/Colors.h"
#include "platform/mdraw/MDrawPro.h"
#include "platform/splitter/SSSplitter.h"
#include "platform/statusbar/StatusBar.h"
#include "platform/strings/ResStrings.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "printout/PrintFormat.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "runtime/Text.h"
#include "shell/MdLanguage.h"
#include "shell/data/MainDatabase.h"
#include "shell/data/VehicleRow.h"
#include "shell/frmMain.h"
#include "shell/mdConst.h"

#include <QFrame>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>
#include <span>
#include <vector>

namespace {

// Colours are Windows values with blue in the high byte and red in the low one, so 255 is red and
// 0xFF0000 blue. A leading 0x80 byte names a system colour by its index.
constexpr std::uint32_t kActiveTitle = 0x80000002;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 255;
constexpr std::uint32_t kGreen = 0x8000;
constexpr double kTwips = mdraw::kTwipsPerPixel;

QString str(int id) { return LoadResString(id); }
// Numbers read on screen as on the printout.
constexpr auto& fmt = PrintFormat::F;
constexpr auto& kg = PrintFormat::Kg;
constexpr auto& mm = PrintFormat::Mm;

// Rounded to the user's step; a step below 1 (a damaged setting) shows
// whole kilograms instead of dividing by it.
std::int32_t roundToStep(std::int32_t value) {
    const std::int32_t step = std::max<std::int32_t>(1, mdConst::CalculationRoundoff);
    // Divides, rounds and multiplies back: with a step of 50, 1234 becomes 24.68, then 25, then
    // 1250.
    return rt::Mul32(rt::CLng(static_cast<double>(value) / step), step);
}

// Adds the entries of the first n loads, counted from 1. The list must already hold n entries,
// which GrowLoadMasses sees to; without loads the sum is 0.
std::int32_t sum(const LoadMasses& list, std::int32_t n) {
    std::int32_t total = 0;
    for (std::int32_t i = 1; i <= n; ++i)
        total = rt::Add32(total, list.Item(i).ExtraMass);
    return total;
}

// A row of the record set as the shared reader takes it; an empty column
// reads as 0 here, so the calculation view shows what it can.
VehicleRow rowOf(dao::Recordset& rs) {
    // The reader refers to the record set and not to a copy, so the set must outlive the row and
    // stay on the same record while the row is read.
    return VehicleRow([&rs](const QString& column) { return rs.Fields(column).Value(); }, false);
}

// Finds vehicle `number` in the requeried record set; false when it is gone.
bool findVehicle(dao::Recordset& rs, std::int32_t number) {
    // The record set stays open between choices; the requery brings in what was changed or deleted
    // since.
    rs.Requery();
    rs.FindFirst(QStringLiteral("[voe-nummer] = %1").arg(number));
    return !rs.NoMatch();
}

// The type number is held as a float; its fraction is cut off, so 9.5 counts as 9.
int typeOf(float vehicleType) { return static_cast<int>(vehicleType); }
// Decides which equations apply: types 9 to 11 use those for a standard semi-trailer, and 12, 13
// and 26 those for a dolly. The two sets must not overlap, as the callers test them one after the
// other.
bool standardSemiTrailer(float type) { return typeOf(type) >= 9 && typeOf(type) <= 11; }
bool dollySemiTrailer(float type) {
    const int t = typeOf(type);
    return t == 12 || t == 13 || t == 26;
}

}  // namespace

frmDraw::frmDraw(QWidget* parent) : ViewWindow(QStringLiteral("frmDraw"), parent), PrintDialog(this) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    buildControls();
}

frmDraw::~frmDraw() = default;

void frmDraw::buildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFrameShape(QFrame::StyledPanel);
    TopPanel->setFrameShadow(QFrame::Raised);
    TopPanel->setFixedHeight(30);
    TopPanel->setAutoFillBackground(true);
    QPalette band = TopPanel->palette();
    band.setColor(QPalette::Window, mdraw::ToQColor(0x8000000C));
    TopPanel->setPalette(band);

    // The two labels are children of the panel without a layout; ArrangeControls gives them their
    // places.
    TopLabel = new QLabel(TopPanel);
    TopLabel->setObjectName(QStringLiteral("TopLabel"));
    TopLabel->setProperty("Tag", QStringLiteral("1065"));
    QFont titleFont = TopLabel->font();
    titleFont.setPointSizeF(12);
    titleFont.setBold(true);
    TopLabel->setFont(titleFont);
    TopLabel->setAutoFillBackground(true);
    QPalette title = TopLabel->palette();
    title.setColor(QPalette::Window, mdraw::ToQColor(0x8000000C));
    title.setColor(QPalette::WindowText, mdraw::ToQColor(0x8000000E));
    TopLabel->setPalette(title);
    TopLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    TopLabel2 = new QLabel(TopPanel);
    TopLabel2->setObjectName(QStringLiteral("TopLabel2"));
    TopLabel2->setProperty("Tag", QStringLiteral("7301"));
    TopLabel2->setAutoFillBackground(true);
    QPalette note = TopLabel2->palette();
    note.setColor(QPalette::Window, mdraw::ToQColor(0x80000010));
    note.setColor(QPalette::WindowText, mdraw::ToQColor(0x8000000E));
    TopLabel2->setPalette(note);
    TopLabel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TopLabel2->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(TopPanel);

    SSSPlitDrawing = new SSSplitter(Qt::Horizontal, this);
    SSSPlitDrawing->setObjectName(QStringLiteral("SSSPlitDrawing"));
    SSPane& drawingPane = SSSPlitDrawing->AddPane(QStringLiteral("Drawing"), 1);
    SSPane& legendPane = SSSPlitDrawing->AddPane(QStringLiteral("Legenda"), 0);
    MDWelka = new MDrawPro();
    MDWelka->setObjectName(QStringLiteral("MDWelka"));
    MDWelka->DrawTool(mdraw::kToolNone);
    drawingPane.setControl(MDWelka);
    MDWelka->show();
    connectLoadEvents();
    LegendaGrid = new MSFlexGrid(1, 2);
    LegendaGrid->setObjectName(QStringLiteral("LegendaGrid"));
    LegendaGrid->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LegendaGrid->setMinimumWidth(160);
    legendPane.setControl(LegendaGrid);
    SSSPlitDrawing->setSizes({900, 320});
    layout->addWidget(SSSPlitDrawing, 1);
    // Dragging the splitter bar changes the panes without resizing the window, so resizeEvent
    // alone would miss it.
    connect(SSSPlitDrawing, &SSSplitter::PaneResize, this, [this](SSPane*) { ArrangeControls(); });
}

// Brings the view to its state without a vehicle: start picture, no loads, legend hidden and the
// load tool disabled. VehicleRecords stays unopened until LoadVehicle needs it.
void frmDraw::Form_Load() {
    TextBoxCount = 0;
    PageDecorationOn = false;
    DraggingLoad = DraggingExtension = DraggingText = false;
    Layout::SetCalculationLayout();
    // The width holds until finishRedraw replaces it with the length of the vehicle; the height
    // goes into the page height as it stands.
    VehicleDrawingWidth = 15000;
    VehicleDrawingHeight = 9000;
    if (!mdMain::MainDatabase)
        throw rt::Error(91, "Object variable or With block variable not set");
    // The vehicle table is opened at the first choice: a large fleet's
    // would hold up the start.
    VehicleTypeRecords =
        mdMain::MainDatabase->OpenRecordset(QStringLiteral("VoertuigType"), dao::dbOpenDynaset, dao::dbReadOnly);
    MdLanguage::ApplyLanguage(*this);
    // Works on the caption as ApplyLanguage leaves it, so it must come second. The access key mark
    // is dropped, as it means nothing in a title, and the space keeps the text off the edge.
    TopLabel->setText(QLatin1Char(' ') + TopLabel->text().remove(QLatin1Char('&')));
    ArrangeControls();
    ShowStartPicture();
    // Makes the page current first, so that the name goes to it and not to the picture just
    // inserted.
    MDWelka->CurrentObject(mdraw::kDrawingObject);
    MDWelka->ObjectName(QStringLiteral("Main"));
    PlacedLoads = VehicleLoads();
    CurrentLorry.reset();
    CurrentDrawbarTrailer.reset();
    CurrentCombination.reset();
    if (frmMain* main = frmMain::Instance())
        main->SSATBMain().Tools(QStringLiteral("ID_SelectLoad")).setEnabled(false);
    VehicleShown = false;
    LegendaGrid->hide();
}

void frmDraw::Form_Unload() {
    PlacedLoads = VehicleLoads();
    // VehicleRecords is still empty when no vehicle was ever chosen, hence the test before
    // closing. Once reset, LoadVehicle opens it anew.
    for (auto* rs : {&VehicleRecords, &VehicleTypeRecords}) {
        if (*rs && (*rs)->IsOpen())
            (*rs)->Close();
        rs->reset();
    }
}

void frmDraw::resizeEvent(QResizeEvent* event) {
    ViewWindow::resizeEvent(event);
    ArrangeControls();
}

void frmDraw::showEvent(QShowEvent* event) {
    ViewWindow::showEvent(event);
    // Controls may get their final sizes only when the window is shown, so the fitting is repeated
    // here.
    ArrangeControls();
}

void frmDraw::ShowStartPicture() {
    MDWelka->InsertPicture(CalcPictures::StartPicture());
    MDWelka->PageHeight(707);
    MDWelka->PageWidth(720);
    MDWelka->DrawingWidth(720);
    MDWelka->DrawingHeight(707);
    MDWelka->ObjectAction(mdraw::kActionAfterInsert);
}

// Clears the page and sets it up for the present VehicleDrawingWidth, with decoration and free
// texts. Object numbers from before the call no longer hold, and the vehicle and its loads must be
// drawn again afterwards.
void frmDraw::InitDrawingPage() {
    MDrawPro& md = *MDWelka;
    md.PageOptions(17);
    md.DrawingWidth(0);
    md.DrawingHeight(0);
    md.Clear();
    // The front margin is counted twice, before and behind the vehicle: with a margin of 500 and a
    // vehicle of 15000 the page is 16000 wide.
    md.PageWidth(rt::Add32(rt::Mul32(2, Layout::DrawingFrontX), VehicleDrawingWidth));
    md.PageHeight(rt::Add32(rt::Add32(Layout::DrawingBottomBand, Layout::DrawingTopMargin), VehicleDrawingHeight));
    const std::int32_t W = md.PageWidth();
    const std::int32_t H = md.PageHeight();
    md.DrawingWidth(W);
    md.DrawingHeight(H);

    if (PageDecorationOn) {
        md.AddObject(mdraw::kRectangle, 0, H - 750, W, H);
        md.ObjectName(QStringLiteral("Blue Bottom Area"));
        md.ObjectBackColor(0xFF0000);
        md.LineColor(kActiveTitle);
        md.LineWidth(0);
        md.FillColor(0xFF0000);
        md.FillStyle(0);
        md.Selected(false);

        const QImage logo = CalcPictures::Logo();
        md.InsertPicture(logo);
        md.ObjectAction(mdraw::kActionAfterInsert);
        md.ObjectName(QStringLiteral("Start Logo"));
        md.Selected(false);
        md.ObjectBackColor(0xFF00FF);
        md.Selected(true);
        // Fills the height of the bottom band and keeps the logo's proportions: a picture of 300
        // by 100 pixels becomes 2250 wide at a height of 750. The constant 750.0 keeps the
        // division from being done in whole numbers.
        md.SetObjectBounds(0, H - 750, rt::CLng(750.0 * logo.width() / logo.height()), H, mdraw::kMoveFlags);
        md.Selected(false);
    }

    // The second test keeps the index inside the slot arrays whatever TextBoxCount says.
    for (int k = 0; k < TextBoxCount && k < kMaxTextBoxes; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        // The object starts as a point and grows when its text is set. The move that follows
        // brings its left and top edges back to the stored place.
        md.AddObject(mdraw::kText, TextBoxX[slot], TextBoxY[slot], TextBoxX[slot], TextBoxY[slot]);
        md.Text(TextBoxTexts[slot]);
        md.MoveObject(TextBoxX[slot] - md.ObjectLeft(), TextBoxY[slot] - md.ObjectTop(), mdraw::kMoveFlags);
        // Placed on a wider page, a text comes in with the edge: the
        // printout prints nothing beyond the page.
        const std::int32_t in = std::min(std::max(0, rt::Sub32(md.ObjectRight(), W)), std::max(0, md.ObjectLeft()));
        // On a page 16000 wide, a text from 15500 to 16400 moves in by 400 and then starts at
        // 15100. The shift is limited to the distance from the left edge, so a text wider than the
        // page stops at 0.
        if (in > 0) {
            md.MoveObject(-in, 0, mdraw::kMoveFlags);
            // Stored too, so that the next rebuild starts from the new place. saveVehicle holds
            // the earlier one in case the choice is taken back.
            TextBoxX[slot] = md.ObjectLeft();
        }
        md.ObjectOptions(mdraw::kOptionsPickable);
        // The rebuilt text has a new object number, and saving and restoring the selection find
        // texts by it.
        TextBoxObjectNrs[slot] = md.CurrentObject();
    }
    md.CurrentObject(mdraw::kDrawingObject);
}

// Fits the whole page into the drawing pane in its own proportions and centres it, then sizes
// legend columns and header labels. Without a page height there is no ratio to work with, so it
// returns at once.
void frmDraw::ArrangeControls() {
    if (!MDWelka || MDWelka->PageHeight() <= 0)
        return;
    MDrawPro& md = *MDWelka;
    const double width = md.Width();
    const double height = md.Height();
    std::int32_t Wc = rt::CLng(width);
    std::int32_t Hc = rt::CLng(height);
    const float r = rt::CSng(static_cast<double>(md.PageWidth()) / md.PageHeight());
    if (Wc > 0 && Hc > 0) {
        // Takes the side that limits the view. With a ratio of 2, a pane of 1000 by 400 gives a
        // view of 800 by 400, and a pane of 1000 by 600 gives 1000 by 500.
        if (static_cast<double>(r) * Hc < Wc)
            Wc = rt::CLng(static_cast<double>(r) * Hc);
        else
            Hc = rt::CLng(Wc / static_cast<double>(r));
        const mdraw::RedrawOff batch(md);
        md.ViewWidth(Wc);
        md.ViewHeight(Hc);
        // A negative scroll moves the page in from the edge by half the free space: a view of 800
        // in a pane of 1000 scrolls to -100.
        md.ScrollX(-(width - Wc) / 2);
        md.ScrollY(-(height - Hc) / 2);
    }
    retakePointer();

    const SSPane& legend = SSSPlitDrawing->Panes(QStringLiteral("Legenda"));
    // Column widths are in twips, the pane's width in pixels. Each of the two columns gets half,
    // less 10, so that together they stay within the pane.
    const std::int32_t column = rt::CLng(legend.Width() * kTwips / 2 - 10);
    LegendaGrid->ColWidth(1, column);
    LegendaGrid->ColWidth(0, column);

    TopLabel->setGeometry(0, 0, std::max(0, TopPanel->width() - static_cast<int>(120 / kTwips)), TopPanel->height());
    // Sized to its text before it is placed, as its width decides where it starts. It lies over
    // the right end of the title and has to be raised above it.
    TopLabel2->adjustSize();
    TopLabel2->setGeometry(TopLabel->width() - TopLabel2->width(), 0, TopLabel2->width(), TopPanel->height());
    TopLabel2->raise();
}

// Sets the tools and status panels when the view is entered or left. Loads, printing and free
// texts need a vehicle, so their tools follow VehicleShown, while a vehicle can be chosen at once.
void frmDraw::SetViewSettings(bool bInView) {
    frmMain& main = *frmMain::Instance();
    SSActiveToolBars& tools = main.SSATBMain();
    if (bInView) {
        for (const char* id : {"ID_SelectLoad", "ID_Print", "ID_TextBox"})
            tools.Tools(QString::fromLatin1(id)).setEnabled(VehicleShown);
        tools.Tools(QStringLiteral("ID_SelectVehicle")).setEnabled(true);
        for (const char* id : {"ID_SelectLoad", "ID_SelectVehicle", "ID_Print"})
            tools.Tools(QString::fromLatin1(id)).setVisible(true);
        if (VehicleShown)
            for (int i = 1; i <= 4; ++i)
                main.stbBar().Panels(i).setVisible(true);
    } else {
        for (const char* id : {"ID_SelectLoad", "ID_SelectVehicle", "ID_Print"}) {
            tools.Tools(QString::fromLatin1(id)).setEnabled(false);
            tools.Tools(QString::fromLatin1(id)).setVisible(false);
        }
        for (int i = 1; i <= 4; ++i)
            main.stbBar().Panels(i).setVisible(false);
    }
}

void frmDraw::Help() { frmMain::Instance()->ContextHelp(917); }

// ---------------------------------------------------------------------------
// Choosing and loading a vehicle

// What a vehicle choice can change, kept so that a choice that fails part-way
// can be taken back as a whole.
struct frmDraw::SavedVehicle {
    // Copies of their own, since releaseVehicle destroys the current objects while a choice is
    // under way.
    std::unique_ptr<Lorry> lorry;
    std::unique_ptr<DrawbarTrailer> drawbar;
    std::unique_ptr<Combination> combination;
    VehicleLoads loads;
    // A rebuild for a shorter vehicle pulls the free texts in.
    std::array<std::int32_t, kMaxTextBoxes> textX{};
    std::array<std::int32_t, kMaxTextBoxes> textY{};
    bool pageDecoration = false;
    std::uint32_t viewBackColor = 0;
    // The selection as load or free-text slots (1-based), so it can be found
    // again among the objects drawn anew.
    std::vector<std::int32_t> selectedLoads;
    std::vector<std::int32_t> selectedTexts;
    // 0 when the current object is not a load; currentText works the same way.
    std::int32_t currentLoad = 0;
    std::int32_t currentText = 0;
    // The telescoping trailer's rear end, which the arrow keys move.
    bool currentRearEnd = false;
    bool selectedRearEnd = false;
    std::vector<std::uint32_t> headerColours;  // of each load's legend header
};

// Copies what a choice can change and translates object numbers into slots, because the redraw in
// restoreVehicle gives out new numbers. It must run before Selectvehicle sets the loads' positions
// to 0.
frmDraw::SavedVehicle frmDraw::saveVehicle() const {
    SavedVehicle saved;
    if (CurrentLorry)
        saved.lorry = std::make_unique<Lorry>(*CurrentLorry);
    if (CurrentDrawbarTrailer)
        saved.drawbar = std::make_unique<DrawbarTrailer>(*CurrentDrawbarTrailer);
    if (CurrentCombination)
        saved.combination = std::make_unique<Combination>(*CurrentCombination);
    saved.loads = PlacedLoads;
    saved.textX = TextBoxX;
    saved.textY = TextBoxY;
    saved.pageDecoration = PageDecorationOn;
    saved.viewBackColor = MDWelka->ViewBackColor();
    // Gives the 1-based place of an object number, or 0 when it is not in the list: among 7, 9 and
    // 12, object 9 gives 2.
    const auto slotOf = [](auto&& numbers, std::int32_t object) {
        std::int32_t found = 0;
        std::int32_t k = 0;
        for (std::int32_t number : numbers) {
            ++k;
            if (number == object)
                found = k;
        }
        return found;
    };
    std::vector<std::int32_t> loadNumbers;
    for (const VehicleLoad& load : PlacedLoads)
        loadNumbers.push_back(load.ObjectNr);
    // Slots beyond TextBoxCount are not in use and must not be matched.
    const auto texts = std::span(TextBoxObjectNrs).first(static_cast<std::size_t>(TextBoxCount));
    const std::int32_t rearEnd = currentVehicle().ObjectEnd();
    // A selected object that is neither load, free text nor rear end is left out, since it has no
    // slot by which to find it again.
    for (std::int32_t object : MDWelka->SelectedObjects()) {
        if (const std::int32_t i = slotOf(loadNumbers, object); i > 0)
            saved.selectedLoads.push_back(i);
        else if (const std::int32_t k = slotOf(texts, object); k > 0)
            saved.selectedTexts.push_back(k);
        else if (rearEnd > 0 && object == rearEnd)
            saved.selectedRearEnd = true;
    }
    for (const VehicleLoad& load : PlacedLoads) {
        // Read from the grid, because AddLoadLegendaRows gives a header its standard colour when
        // the rows are built again. Row and Col pick the cell that CellBackColor speaks of.
        LegendaGrid->Row(load.FirstLegendaRow);
        LegendaGrid->Col(0);
        saved.headerColours.push_back(LegendaGrid->CellBackColor());
    }
    saved.currentLoad = slotOf(loadNumbers, MDWelka->CurrentObject());
    saved.currentText = slotOf(texts, MDWelka->CurrentObject());
    saved.currentRearEnd = rearEnd > 0 && rearEnd == MDWelka->CurrentObject();
    return saved;
}

// Builds the old state again from the copies: vehicle, loads, legend, selection, header colours,
// totals. Selectvehicle calls it while an exception is on its way to the user, so a second one
// must not get out; from a noexcept function it would end the program.
void frmDraw::restoreVehicle(const SavedVehicle& saved) noexcept {
    try {
        CurrentLorry = saved.lorry ? std::make_unique<Lorry>(*saved.lorry) : nullptr;
        CurrentDrawbarTrailer = saved.drawbar ? std::make_unique<DrawbarTrailer>(*saved.drawbar) : nullptr;
        CurrentCombination = saved.combination ? std::make_unique<Combination>(*saved.combination) : nullptr;
        PlacedLoads = saved.loads;
        TextBoxX = saved.textX;
        TextBoxY = saved.textY;
        PageDecorationOn = saved.pageDecoration;
        MDWelka->ViewBackColor(saved.viewBackColor);
        if (!CurrentLorry && !CurrentDrawbarTrailer && !CurrentCombination) {
            // The first choice failed: back to the start picture.
            MDWelka->DrawingWidth(0);
            MDWelka->DrawingHeight(0);
            MDWelka->Clear();
            ShowStartPicture();
            ArrangeControls();
            LegendaGrid->hide();
            return;
        }
        const mdraw::RedrawOff batch(*MDWelka);
        // Clears the page, so the loads can be drawn only after it.
        RedrawVehicle();
        for (std::int32_t i = 1; i <= PlacedLoads.Count(); ++i)
            DrawLoad(i);
        // Empties the legend, so the load rows must follow. AddLoadLegendaRows also notes the new
        // header rows that the colours below are written to.
        FillLegenda();
        for (std::int32_t i = 1; i <= PlacedLoads.Count(); ++i)
            AddLoadLegendaRows(i);
        // The saved slots are turned back into object numbers, which the redraw has just given out
        // anew.
        std::vector<std::int32_t> selected;
        for (std::int32_t i : saved.selectedLoads)
            selected.push_back(PlacedLoads.Item(i).ObjectNr);
        // Saved text slots count from 1, the array from 0.
        for (std::int32_t k : saved.selectedTexts)
            selected.push_back(TextBoxObjectNrs[static_cast<std::size_t>(k - 1)]);
        if (saved.selectedRearEnd)
            selected.push_back(currentVehicle().ObjectEnd());
        MDWelka->SelectOnly(selected);
        // The page itself becomes current when neither a load, a text nor the rear end was.
        std::int32_t current = mdraw::kDrawingObject;
        if (saved.currentLoad > 0)
            current = PlacedLoads.Item(saved.currentLoad).ObjectNr;
        else if (saved.currentText > 0)
            current = TextBoxObjectNrs[static_cast<std::size_t>(saved.currentText - 1)];
        else if (saved.currentRearEnd)
            current = currentVehicle().ObjectEnd();
        MDWelka->CurrentObject(current);
        for (std::int32_t i = 1; i <= PlacedLoads.Count(); ++i) {
            LegendaGrid->Row(PlacedLoads.Item(i).FirstLegendaRow);
            LegendaGrid->Col(0);
            LegendaGrid->CellBackColor(saved.headerColours[static_cast<std::size_t>(i - 1)]);
        }
        // Comes last, as it writes into text objects and legend rows that the steps above have
        // made.
        CalcAndDisplayMass();
    } catch (...) {
        // It stood before the choice; nothing better is left to do.
    }
}

void frmDraw::Selectvehicle() {
    // The choice as numbers: Tag's tractor x 10000 + semi-trailer cannot
    // carry every vehicle number.
    dlgVehicleSelect::Choice chosen;
    {
        // Lives in this inner block, so that its records and nodes are freed before malloc_trim
        // hands the memory back.
        dlgVehicleSelect dialog(this);
        ModalDialog::Show(dialog);
        chosen = dialog.Chosen();
    }
    // The dialog's rows and tree nodes of a large fleet are tens of MB that
    // the allocator would otherwise keep for good.
    malloc_trim(0);
    if (chosen.vehicle == 0)
        return;

    // One step: either the new vehicle with every load placed on it, or,
    // when a load cannot be placed or shared there, the old vehicle with its
    // loads, legend and totals exactly as they were.
    const SavedVehicle saved = saveVehicle();
    try {
        // The new page is sized from the loads' lengths alone.
        for (VehicleLoad& load : PlacedLoads)
            load.Xpos = 0;
        if (!LoadVehicle(chosen.vehicle, chosen.semiTrailer)) {
            // Nothing was given up yet (the message has been shown).
            std::int32_t i = 0;
            for (VehicleLoad& load : PlacedLoads)
                load.Xpos = saved.loads.Item(++i).Xpos;
            return;
        }
        placeLoadsOnNewVehicle();
        CalcAndDisplayMass();
    } catch (...) {
        // An exception can come after the old vehicle was released, so here the whole state is
        // built again. The error then goes on to the caller unchanged.
        restoreVehicle(saved);
        throw;
    }

    // Reached only when vehicle, loads and totals all succeeded, so the tools never open for a
    // half-finished choice.
    SSActiveToolBars& tools = frmMain::Instance()->SSATBMain();
    for (const char* id : {"ID_SelectLoad", "ID_TextBox", "ID_Print"})
        tools.Tools(QString::fromLatin1(id)).setEnabled(true);
    VehicleShown = true;
    for (int i = 1; i <= 4; ++i)
        frmMain::Instance()->stbBar().Panels(i).setVisible(true);
}

// Takes the loads in their order and finishes one before the next begins. The legend rows come
// after the placing, because they show the position that it gives the load.
void frmDraw::placeLoadsOnNewVehicle() {
    std::int32_t longest = 0;
    for (const VehicleLoad& load : PlacedLoads)
        longest = std::max(longest, load.LoadWidth);

    const std::int32_t count = PlacedLoads.Count();
    for (std::int32_t i = 1; i <= count; ++i) {
        VehicleLoad& load = PlacedLoads.Item(i);
        // The old position was measured on the former vehicle and means nothing on this one.
        load.Xpos = 0;
        load.Ypos = 0;
        DrawLoad(i);
        GrowLoadMasses(i);
        // On a drawbar trailer the first load is placed for the length of the longest one: with
        // loads of 4000 and 9000 it is given 9000. On another vehicle it is given its own 4000.
        if (i == 1)
            PlaceFirstLoad(CurrentDrawbarTrailer ? longest : load.LoadWidth);
        else
            PlaceLaterLoad(i);
        AddLoadLegendaRows(i);
    }
}

void frmDraw::notFound() { vb::MsgBox(str(8705), vb::vbCritical | vb::vbOKOnly, str(8704)); }

// Splits the packed form: 120034 is tractor 12 with semi-trailer 34, while a number up to 9999 is
// a single vehicle. A single vehicle with a larger number needs the form with two arguments.
bool frmDraw::LoadVehicle(std::int32_t N) {
    return N > 9999 ? LoadVehicle((N - N % 10000) / 10000, N % 10000) : LoadVehicle(N, 0);
}

// Builds the new vehicle in local pointers and moves it into the members once its data are
// complete. A false answer means that the current vehicle still stands; later failures come as
// exceptions, after which the caller must restore.
bool frmDraw::LoadVehicle(std::int32_t vehicle, std::int32_t semiTrailer) {
    if (!VehicleTypeRecords)
        throw rt::Error(91, "Object variable or With block variable not set");
    if (!VehicleRecords)
        VehicleRecords =
            mdMain::MainDatabase->OpenRecordset(QStringLiteral("Voertuig"), dao::dbOpenDynaset, dao::dbReadOnly);
    dao::Recordset& rs = *VehicleRecords;
    std::unique_ptr<Lorry> lorry;
    std::unique_ptr<DrawbarTrailer> drawbar;
    std::unique_ptr<Combination> combination;

    // Every row is read before the current vehicle is given up, so a
    // vehicle deleted meanwhile leaves the calculation as it was.
    if (semiTrailer != 0) {
        const std::int32_t S = semiTrailer;
        const std::int32_t T = vehicle;
        combination = std::make_unique<Combination>();
        if (!findVehicle(rs, T)) {
            notFound();
            return false;
        }
        const VehicleRow tractorRow = rowOf(rs);
        if (!tractorRow.AxleCountsValid(false)) {
            vb::MsgBox(str(8706), vb::vbCritical | vb::vbOKOnly, str(8704));
            return false;
        }
        // Must be read now: the search for the semi-trailer moves the same record set to another
        // row, and the trailer's own reading needs VZHK of this tractor.
        tractorRow.Read(combination->FrontTruck);
        if (!findVehicle(rs, S)) {
            notFound();
            return false;
        }
        const VehicleRow trailerRow = rowOf(rs);
        if (!trailerRow.AxleCountsValid(true)) {
            vb::MsgBox(str(8706), vb::vbCritical | vb::vbOKOnly, str(8704));
            return false;
        }
        trailerRow.Read(combination->RearTrailer, combination->FrontTruck.VZHK);
    } else {
        if (!findVehicle(rs, vehicle)) {
            notFound();
            return false;
        }
        const VehicleRow row = rowOf(rs);
        VehicleTypeRecords->FindFirst(QStringLiteral("[vty-nummer] = %1").arg(row.Long("vty-nummer")));
        // A type without a row counts as group 0 and is turned down by the test below.
        const std::int32_t group = VehicleTypeRecords->NoMatch() ? 0 : rowOf(*VehicleTypeRecords).Long("vgr-nummer");
        // Tractors and semi-trailers come only as a combination.
        if (group != 3 && group != 4)
            return false;
        if (!row.AxleCountsValid(false)) {
            vb::MsgBox(str(8706), vb::vbCritical | vb::vbOKOnly, str(8704));
            return false;
        }
        if (group == 3) {
            drawbar = std::make_unique<DrawbarTrailer>();
            row.Read(*drawbar);
        } else {
            lorry = std::make_unique<Lorry>();
            row.Read(*lorry);
        }
    }

    // From here on the old vehicle is given up, and no path below returns false.
    PageDecorationOn = true;
    if (LegendaGrid->isHidden())
        LegendaGrid->show();
    MDWelka->ViewPicture(QImage());
    MDWelka->ViewBackColor(kActiveTitle);
    releaseVehicle();

    if (combination) {
        CurrentCombination = std::move(combination);
        // Works out how the present extension shifts mass between the axles, which the totals add
        // later. A lorry does not telescope and skips this step.
        CalcExtendedLoads();
        RedrawCombination();
    } else if (drawbar) {
        CurrentDrawbarTrailer = std::move(drawbar);
        CalcExtendedLoads();
        RedrawDrawbarTrailer();
    } else {
        CurrentLorry = std::move(lorry);
        RedrawLorry();
    }
    // Notes row numbers in the vehicle just set, so it must follow the moves above. It also
    // removes the rows of the loads, which placeLoadsOnNewVehicle adds again.
    FillLegenda();
    return true;
}

// Deletes the drawn objects before the vehicle that holds their numbers; the other way round they
// would stay on the page with nothing to find them by.
void frmDraw::releaseVehicle() {
    const auto remove = [this](std::int32_t number) {
        // A number of 0 means not drawn, and Find catches an object that is already gone from the
        // page.
        if (number > 0 && MDWelka->Find(number))
            MDWelka->DeleteObject(number);
    };
    if (CurrentLorry) {
        remove(CurrentLorry->ObjectNr);
        CurrentLorry.reset();
    }
    if (CurrentDrawbarTrailer) {
        remove(CurrentDrawbarTrailer->ObjectNr);
        remove(CurrentDrawbarTrailer->ObjectEnd);
        CurrentDrawbarTrailer.reset();
    }
    if (CurrentCombination) {
        remove(CurrentCombination->FrontTruck.ObjectNr);
        remove(CurrentCombination->RearTrailer.ObjectNr);
        remove(CurrentCombination->RearTrailer.ObjectEnd);
        CurrentCombination.reset();
    }
}

// ---------------------------------------------------------------------------
// Redrawing the vehicle

std::int32_t frmDraw::VehicleAreaWidth() const {
    // Gives the width the page must offer: the length of the vehicle plus what the loads stick out
    // behind its floor. floorStartX is a place on the page and includes the front margin, while
    // the two lengths do not.
    std::int32_t floorStartX = 0;
    std::int32_t floorLength = 0;
    std::int32_t baseLength = 0;
    if (CurrentLorry) {
        const Lorry& lorry = *CurrentLorry;
        floorStartX = rt::Add32(lorry.VZBak, Layout::DrawingFrontX);
        floorLength = lorry.Bak;
        baseLength = rt::Add32(lorry.VZBak, lorry.Bak);
    } else if (CurrentDrawbarTrailer) {
        const DrawbarTrailer& trailer = *CurrentDrawbarTrailer;
        floorStartX = rt::Add32(trailer.XLoadStartPosition, Layout::DrawingFrontX);
        // Counts with HKAZMax and not the present extension, so the page has room for the trailer
        // pulled out fully.
        floorLength = rt::Sub32(trailer.HKAZMax, trailer.XLoadStartPosition);
        baseLength = trailer.HKAZMax;
    } else if (CurrentCombination) {
        const Truck& truck = CurrentCombination->FrontTruck;
        const Trailer& trailer = CurrentCombination->RearTrailer;
        std::int32_t offset = 0;
        const int type = typeOf(trailer.VehicleType);
        // Corrects the floor length for the trailer's front part. With a Neck of 3000 and a VAS of
        // 800, the types of the second branch take off 3000 when Bed is 0, and 3800 when there is
        // a Bed.
        if (type == 9)
            offset = trailer.VO;
        else if (type == 10 || type == 11 || type == 12 || type == 13 || type == 26)
            offset = trailer.VAS > 0 && trailer.Bed == 0 ? -trailer.Neck : -rt::Add32(trailer.Neck, trailer.VAS);
        floorStartX = rt::Add32(trailer.XLoadStartPosition, Layout::DrawingFrontX);
        floorLength = rt::Add32(trailer.HKAZMax, offset);
        baseLength = rt::Add32(truck.VZHK, trailer.HKAZMax);
    } else {
        // Without a vehicle there is nothing to measure, and the present width stays.
        return VehicleDrawingWidth;
    }
    // The rear end that lies furthest back over all loads, whatever their
    // order; a load whose front lies before the floor start counts with its
    // length.
    std::int32_t far = 0;
    for (const VehicleLoad& load : PlacedLoads) {
        std::int32_t rearEnd = load.LoadWidth;
        const std::int32_t d = rt::Sub32(load.Xpos, floorStartX);
        // An Xpos of 0 marks a load without a place yet, which counts with its length alone.
        if (load.Xpos > 0 && d > 0)
            rearEnd = rt::Add32(rearEnd, d);
        far = std::max(far, rearEnd);
    }
    // A load of 6000 at 4500, with the floor starting at 2500, ends 8000 behind that start. On a
    // floor of 7000 this adds 1000 to the length; a load that ends on the floor adds nothing.
    const std::int32_t overhang = far >= floorLength ? rt::Sub32(far, floorLength) : 0;
    return rt::Add32(baseLength, overhang);
}

// The common first half of the three redraws. The width comes first because InitDrawingPage sizes
// the page from it, and the road comes after the page because clearing would remove it. The
// callers then draw the vehicle.
void frmDraw::finishRedraw() {
    VehicleDrawingWidth = VehicleAreaWidth();
    InitDrawingPage();
    ArrangeControls();
    mdDrawing::DrawRoad(*MDWelka, Layout::RoadLevelY,
                        rt::Add32(VehicleDrawingWidth, rt::Mul32(2, Layout::DrawingFrontX)));
}

void frmDraw::makeRearEndPickable(std::int32_t objectEnd) {
    if (objectEnd <= 0)
        return;
    // Options apply to the current object, so the rear end is made current for one call and the
    // former object is put back.
    const std::int32_t current = MDWelka->CurrentObject();
    MDWelka->CurrentObject(objectEnd);
    MDWelka->ObjectOptions(mdraw::kOptionsPickable);
    MDWelka->CurrentObject(current);
}

void frmDraw::RedrawLorry() {
    finishRedraw();
    mdDrawing::DrawLorry(*MDWelka, *CurrentLorry, 0, true);
}

void frmDraw::RedrawDrawbarTrailer() {
    finishRedraw();
    mdDrawing::DrawDrawbarTrailer(*MDWelka, *CurrentDrawbarTrailer, 0, true);
    // Comes after the drawing, since the page was cleared and the rear end has a new object
    // number.
    makeRearEndPickable(CurrentDrawbarTrailer->ObjectEnd);
}

void frmDraw::RedrawCombination() {
    finishRedraw();
    mdDrawing::DrawTruckCombination(*MDWelka, *CurrentCombination, 0);
    makeRearEndPickable(CurrentCombination->RearTrailer.ObjectEnd);
}

// Draws whichever vehicle is set, and nothing when there is none. The page is cleared on the way,
// so the caller has to draw the loads again.
void frmDraw::RedrawVehicle() {
    if (CurrentLorry)
        RedrawLorry();
    else if (CurrentDrawbarTrailer)
        RedrawDrawbarTrailer();
    else if (CurrentCombination)
        RedrawCombination();
}

// ---------------------------------------------------------------------------
// Legend

void frmDraw::addLegendaRow(const QString& caption, const QString& value) {
    LegendaGrid->AddItem(caption);
    LegendaGrid->TextMatrix(LegendaGrid->Rows() - 1, 1, value);
}

void frmDraw::addLegendaHeading(const QString& caption, bool title) {
    MSFlexGrid& grid = *LegendaGrid;
    // The caption goes into both cells because the grid merges neighbours with equal text; with
    // different texts the heading would stay split.
    addLegendaRow(caption, caption);
    const int row = grid.Rows() - 1;
    grid.MergeRow(row, true);
    grid.Row(row);
    grid.Col(0);
    if (title) {
        grid.CellBackColor(kActiveTitle);
        grid.CellForeColor(kWhite);
    }
    grid.CellFontBold(true);
}

// Builds the legend anew for the current vehicle and notes the rows that change later, so that the
// totals can update single cells. Rows of loads are lost here, and the caller adds them again.
void frmDraw::FillLegenda() {
    MSFlexGrid& grid = *LegendaGrid;
    // The value -1 means that the legend has no such row, and updateLegendaRow ignores it. A lorry
    // leaves all three this way.
    FrontEmptyLegendaRow = RearEmptyLegendaRow = KingpinEmptyLegendaRow = -1;
    grid.Redraw(false);
    // Goes from the last row up, because a removal shifts the rows below it. Row 0 stays as the
    // title.
    for (int r = grid.Rows() - 1; r >= 1; --r)
        grid.RemoveItem(r);
    grid.Clear();
    grid.Row(0);
    grid.Col(0);
    grid.CellBackColor(kActiveTitle);
    grid.CellForeColor(kWhite);
    grid.CellFontBold(true);
    grid.ColAlignment(1, flexgrid::flexAlignLeftCenter);

    const auto rowIndex = [&] { return grid.Rows() - 1; };
    const auto heading = [&](int id) { addLegendaHeading(str(id)); };
    const auto count = [](const Axes& axes) { return QString::number(axes.Count()); };
    const auto common = [&](const std::string& code, const std::string& name) {
        heading(7400);
        grid.MergeCells(flexgrid::flexMergeFree);
        grid.MergeCol(0, true);
        grid.MergeCol(1, true);
        grid.MergeRow(0, true);
        addLegendaRow(str(7401), QString::fromStdString(code));
        addLegendaRow(str(7402), QString::fromStdString(name));
    };
    const auto title = [&](int id) {
        grid.TextMatrix(0, 0, str(id));
        grid.TextMatrix(0, 1, str(id));
    };
    // Front group, rear group and dimensions heading of a lorry or tractor.
    const auto axleGroups = [&](const Axes& front, std::int32_t fe, std::int32_t fl, const Axes& rear,
                                std::int32_t re, std::int32_t rl) {
        heading(7407);
        addLegendaRow(str(7408), count(front));
        addLegendaRow(str(7409), kg(fe));
        addLegendaRow(str(7412), kg(fl));
        heading(7413);
        addLegendaRow(str(7408), count(rear));
        addLegendaRow(str(7409), kg(re));
        addLegendaRow(str(7412), kg(rl));
        heading(7414);
    };

    if (CurrentLorry) {
        const Lorry& v = *CurrentLorry;
        title(9003);
        common(v.VehicleCode, v.VehicleName);
        axleGroups(v.FrontAxes, v.FrontAxLoadEmpty, v.FrontAxLoadLoaded, v.RearAxes, v.RearAxLoadEmpty,
                   v.RearAxLoadLoaded);
        addLegendaRow(QStringLiteral("VO"), mm(v.VO));
        addLegendaRow(QStringLiteral("VZ-Bak"), mm(v.VZBak));
        addLegendaRow(QStringLiteral("Bak"), mm(v.Bak));
    } else if (CurrentDrawbarTrailer) {
        DrawbarTrailer& v = *CurrentDrawbarTrailer;
        // A trailer whose two HKAZ lengths differ can be pulled out. It gets another caption for
        // its empty rear load and one more row for the extended one.
        const bool telescopes = v.HKAZMax != v.HKAZMin;
        title(9002);
        common(v.VehicleCode, v.VehicleName);
        heading(7407);
        addLegendaRow(str(7408), count(v.FrontAxes));
        addLegendaRow(str(7409), kg(v.FrontAxLoadEmpty));
        // Noted right after the row is added. updateTrailerLegenda counts on the loaded value
        // standing directly below it, so no row may be put between them.
        FrontEmptyLegendaRow = rowIndex();
        addLegendaRow(str(7412), kg(v.FrontAxLoadLoaded));
        heading(7413);
        addLegendaRow(str(7408), count(v.RearAxes));
        addLegendaRow(str(telescopes ? 7410 : 7409), kg(v.RearAxLoadEmpty));
        RearEmptyLegendaRow = rowIndex();
        if (telescopes)
            addLegendaRow(str(7411), kg(v.RearAxLoadExtended));
        addLegendaRow(str(7412), kg(v.RearAxLoadLoaded));
        heading(7414);
        addLegendaRow(QStringLiteral("VO"), mm(v.VO));
        addLegendaRow(QStringLiteral("HKVA"), mm(v.HKAV));
        if (v.Neck > 0)
            addLegendaRow(str(7417), mm(v.Neck));
        if (v.Bed > 0)
            addLegendaRow(str(7419), mm(v.Bed));
        addLegendaRow(QStringLiteral("HKAZ-min"), mm(v.HKAZMin));
        addLegendaRow(QStringLiteral("HKAZ-max"), mm(v.HKAZMax));
        if (v.HKAZMin < v.HKAZMax) {
            addLegendaRow(str(5402), mm(v.Extended));
            // CalcExtendedLoads writes the present extension into this row.
            v.ExtendGridRow = rt::CInt(rowIndex());
        }
    } else if (CurrentCombination) {
        const Truck& t = CurrentCombination->FrontTruck;
        Trailer& v = CurrentCombination->RearTrailer;
        const bool telescopes = v.HKAZMax != v.HKAZMin;
        // A semi-trailer without front axles gets no front group, so FrontEmptyLegendaRow stays
        // -1, and its only axle group has another heading.
        const bool frontAxles = v.FrontAxes.Count() > 0;
        title(9000);
        common(t.VehicleCode, t.VehicleName);
        axleGroups(t.FrontAxes, t.FrontAxLoadEmpty, t.FrontAxLoadLoaded, t.RearAxes, t.RearAxLoadEmpty,
                   t.RearAxLoadLoaded);
        addLegendaRow(QStringLiteral("VO"), mm(t.VO));
        addLegendaRow(QStringLiteral("VZHK"), mm(t.VZHK));
        addLegendaHeading(str(9001), true);
        heading(7400);
        addLegendaRow(str(7401), QString::fromStdString(v.VehicleCode));
        addLegendaRow(str(7402), QString::fromStdString(v.VehicleName));
        if (frontAxles) {
            heading(7407);
            addLegendaRow(str(7408), count(v.FrontAxes));
            addLegendaRow(str(7409), kg(v.FrontAxLoadEmpty));
            FrontEmptyLegendaRow = rowIndex();
            addLegendaRow(str(7412), kg(v.FrontAxLoadLoaded));
        }
        heading(frontAxles ? 7413 : 7415);
        addLegendaRow(str(7408), count(v.RearAxes));
        addLegendaRow(str(telescopes ? 7410 : 7409), kg(v.RearAxLoadEmpty));
        RearEmptyLegendaRow = rowIndex();
        if (telescopes)
            addLegendaRow(str(7411), kg(v.RearAxLoadExtended));
        addLegendaRow(str(7412), kg(v.RearAxLoadLoaded));
        heading(7416);
        addLegendaRow(str(telescopes ? 7410 : 7409), kg(v.FifthWheelLoadEmpty));
        KingpinEmptyLegendaRow = rowIndex();
        addLegendaRow(str(7412), kg(v.FifthWheelLoadLoaded));
        heading(7414);
        addLegendaRow(QStringLiteral("VO"), mm(v.VO));
        if (v.VAS > 0)
            addLegendaRow(str(7418), mm(v.VAS));
        if (v.Neck > 0)
            addLegendaRow(str(7417), mm(v.Neck));
        if (v.Bed > 0)
            addLegendaRow(str(7419), mm(v.Bed));
        addLegendaRow(QStringLiteral("HKAZ-min"), mm(v.HKAZMin));
        addLegendaRow(QStringLiteral("HKAZ-max"), mm(v.HKAZMax));
        if (v.HKAZMin < v.HKAZMax) {
            addLegendaRow(str(5402), mm(v.Extended));
            v.ExtendGridRow = rt::CInt(rowIndex());
        }
    }
    grid.Redraw(true);
}

QString frmDraw::LoadHeaderText(std::int32_t i) const {
    const VehicleLoad& load = PlacedLoads.Item(i);
    return str(7403) + QLatin1Char(' ') + QString::number(i) + QStringLiteral(" (") +
           QString::fromStdString(load.LoadName) + QStringLiteral(" -  ") + QString::fromStdString(load.Group) +
           QLatin1Char(')');
}

void frmDraw::WriteLoadHeader(std::int32_t i) {
    const std::int32_t row = PlacedLoads.Item(i).FirstLegendaRow;
    const QString header = LoadHeaderText(i);
    // Both cells must hold the same text, or the merged header row would fall apart.
    LegendaGrid->TextMatrix(row, 0, header);
    LegendaGrid->TextMatrix(row, 1, header);
}

// Gives the start of the floor in the vehicle's own measure, without the page's front margin.
// Without a vehicle it is 0.
std::int32_t frmDraw::LoadFloorStart() const {
    if (CurrentLorry)
        return CurrentLorry->VZBak;
    if (CurrentDrawbarTrailer)
        return CurrentDrawbarTrailer->XLoadStartPosition;
    if (CurrentCombination)
        return CurrentCombination->RearTrailer.XLoadStartPosition;
    return 0;
}

void frmDraw::WriteLoadPosition(std::int32_t i) {
    const VehicleLoad& load = PlacedLoads.Item(i);
    // The position stands five rows below the header, after weight, length, height and middle.
    // With Xpos 4500, a front margin of 500 and a floor start of 2000, it shows 2000.
    LegendaGrid->TextMatrix(load.FirstLegendaRow + 5, 1,
                            mm(rt::Sub32(rt::Sub32(load.Xpos, Layout::DrawingFrontX), LoadFloorStart())));
}

void frmDraw::AddLoadLegendaRows(std::int32_t i) {
    MSFlexGrid& grid = *LegendaGrid;
    VehicleLoad& load = PlacedLoads.Item(i);
    const QString header = LoadHeaderText(i);
    addLegendaRow(header, header);
    const int row = grid.Rows() - 1;
    // WriteLoadHeader and WriteLoadPosition find their cells from this row, so it must be set
    // before the position is written below.
    load.FirstLegendaRow = rt::CInt(row);
    grid.Row(row);
    grid.MergeCells(flexgrid::flexMergeFree);
    grid.MergeRow(row, true);
    grid.Col(0);
    grid.CellBackColor(kActiveTitle);
    grid.CellForeColor(kWhite);
    grid.CellFontBold(true);
    addLegendaRow(str(7404), kg(load.LoadWeight));
    addLegendaRow(str(7405), mm(load.LoadWidth));
    addLegendaRow(str(7420), mm(load.LoadHeight));
    addLegendaRow(str(7406), mm(load.LoadMiddle));
    // Added empty to hold the place; WriteLoadPosition fills it. A change in the order of these
    // rows must be matched by the offset used there.
    addLegendaRow(str(5401), QString());
    WriteLoadPosition(i);
}

// ---------------------------------------------------------------------------
// Totals

void frmDraw::GrowLoadMasses(std::int32_t i) {
    // Adds an entry with mass 0 for load i to the lists of the current vehicle. The first list
    // speaks for the others, so they must grow together. One call adds one entry, so loads have to
    // come in rising order; for a load that already has one, nothing changes.
    const auto grow = [i](std::initializer_list<LoadMasses*> lists) {
        if ((*lists.begin())->Count() >= i)
            return;
        for (LoadMasses* list : lists)
            list->Add(0, "");
    };
    if (CurrentLorry)
        grow({&CurrentLorry->FrontLoadMass, &CurrentLorry->RearLoadMass});
    else if (CurrentDrawbarTrailer)
        grow({&CurrentDrawbarTrailer->FrontLoadMass, &CurrentDrawbarTrailer->RearLoadMass});
    else if (CurrentCombination) {
        Truck& t = CurrentCombination->FrontTruck;
        Trailer& v = CurrentCombination->RearTrailer;
        grow({&t.FrontLoadMass, &t.RearLoadMass, &v.FifthWheelLoadMass, &v.FrontLoadMass, &v.RearLoadMass});
    }
}

// Must be called from a catch block, since the bare throw passes on the exception being handled. A
// division by zero gets a message that names the vehicle and keeps its error number; other errors
// go on unchanged.
void frmDraw::RethrowVehicleDataError(const rt::Error& error) const {
    if (error.number() != rt::kDivisionByZero)
        throw;
    const auto named = [](const std::string& name, const std::string& code) {
        return QStringLiteral("\u201E%1\u201C (%2)").arg(QString::fromStdString(name), QString::fromStdString(code));
    };
    QString message;
    if (CurrentLorry)
        message = str(8720).arg(named(CurrentLorry->VehicleName, CurrentLorry->VehicleCode));
    else if (CurrentDrawbarTrailer)
        message = str(8720).arg(named(CurrentDrawbarTrailer->VehicleName, CurrentDrawbarTrailer->VehicleCode));
    else if (CurrentCombination)
        message = str(8721).arg(
            named(CurrentCombination->FrontTruck.VehicleName, CurrentCombination->FrontTruck.VehicleCode),
            named(CurrentCombination->RearTrailer.VehicleName, CurrentCombination->RearTrailer.VehicleCode));
    else
        throw;
    throw rt::Error(error.number(), message.toStdString());
}

void frmDraw::writeSupportText(std::int32_t value, std::int32_t limit, std::int32_t textObject) {
    // A drawing that failed part-way leaves no text object to write to.
    if (textObject <= 0 || !MDWelka->Find(textObject))
        return;
    // The text stays the current object after the call; CalcAndDisplayMass puts the former one
    // back at its end.
    MDWelka->CurrentObject(textObject);
    const QString text = fmt(roundToStep(value));
    if (text != MDWelka->Text())
        MDWelka->Text(text);
    // The colour follows the unrounded value on every call: a value that
    // crosses its limit without changing the rounded text turns red all the
    // same. Written only when it changes, so a drag repaints no more.
    const std::uint32_t colour = value > limit || value < 0 ? kRed : kGreen;
    // With a step of 100 and a limit of 10000, a value of 10040 still reads 10000 but is red. A
    // negative value is red whatever the limit.
    if (colour != MDWelka->TextColor())
        MDWelka->TextColor(colour);
}

// Shows a working value in its row and sets caption and value in italics when it differs from the
// original one.
void frmDraw::updateLegendaRow(std::int32_t row, std::int32_t working, std::int32_t original) {
    MSFlexGrid& grid = *LegendaGrid;
    // Covers the -1 of a row that the present legend does not have.
    if (row < 0 || row >= grid.Rows())
        return;
    const QString text = kg(working);
    const bool italic = working != original;
    // The italic mark is read from the current cell, so row and column must be set before the
    // comparison.
    grid.Row(row);
    grid.Col(1);
    // A legend filled anew (a vehicle change taken back) already holds the
    // value but not its mark.
    if (grid.TextMatrix(row, 1) == text && grid.CellFontItalic() == italic)
        return;
    grid.CellFontItalic(italic);
    grid.Col(0);
    grid.CellFontItalic(italic);
    grid.TextMatrix(row, 1, text);
}

void frmDraw::updateTrailerLegenda(std::int32_t frontEmpty, std::int32_t frontLoaded, std::int32_t frontOrgEmpty,
                                   std::int32_t frontOrgLoaded, std::int32_t rearEmpty, std::int32_t rearOrgEmpty,
                                   bool telescopes, std::int32_t rearExtended, std::int32_t rearOrgExtended,
                                   std::int32_t rearLoaded, std::int32_t rearOrgLoaded) {
    if (FrontEmptyLegendaRow >= 0) {
        updateLegendaRow(FrontEmptyLegendaRow, frontEmpty, frontOrgEmpty);
        updateLegendaRow(FrontEmptyLegendaRow + 1, frontLoaded, frontOrgLoaded);
    }
    // Follows the row order laid down by FillLegenda. With the empty load in row 12, a telescoping
    // trailer has the extended load in 13 and the loaded one in 14; another has the loaded one in
    // 13.
    std::int32_t row = RearEmptyLegendaRow;
    updateLegendaRow(row, rearEmpty, rearOrgEmpty);
    if (telescopes)
        updateLegendaRow(++row, rearExtended, rearOrgExtended);
    updateLegendaRow(++row, rearLoaded, rearOrgLoaded);
}

// Adds up, for each axle group, the empty load, the share of the extension and the shares of the
// placed loads, then writes the results to drawing, legend and status bar. It changes no load or
// position, so it can be repeated after any change.
void frmDraw::CalcAndDisplayMass() {
    MDrawPro& md = *MDWelka;
    // writeSupportText makes other objects current, so the present one is kept for the end.
    const std::int32_t remembered = md.CurrentObject();
    const std::int32_t n = PlacedLoads.Count();
    std::int32_t length = 0;
    std::int32_t gross = 0;

    if (CurrentLorry) {
        const Lorry& v = *CurrentLorry;
        const std::int32_t front = rt::Add32(v.FrontAxLoadEmpty, sum(v.FrontLoadMass, n));
        const std::int32_t rear = rt::Add32(v.RearAxLoadEmpty, sum(v.RearLoadMass, n));
        length = rt::Add32(v.VZBak, v.Bak);
        writeSupportText(front, v.FrontAxLoadLoaded, v.FrontAxes.ObjectNr);
        writeSupportText(rear, v.RearAxLoadLoaded, v.RearAxes.ObjectNr);
        gross = rt::Add32(front, rear);
    } else if (CurrentDrawbarTrailer) {
        const DrawbarTrailer& v = *CurrentDrawbarTrailer;
        const std::int32_t front =
            rt::Add32(rt::Add32(v.FrontAxLoadEmpty, v.AddFrontLoad), sum(v.FrontLoadMass, n));
        const std::int32_t rear = rt::Add32(rt::Add32(v.RearAxLoadEmpty, v.AddRearLoad), sum(v.RearLoadMass, n));
        updateTrailerLegenda(v.FrontAxLoadEmpty, v.FrontAxLoadLoaded, v.FrontAxLoadOrgEmpty, v.FrontAxLoadOrgLoaded,
                             v.RearAxLoadEmpty, v.RearAxLoadOrgEmpty, v.HKAZMax != v.HKAZMin, v.RearAxLoadExtended,
                             v.RearAxLoadOrgExtended, v.RearAxLoadLoaded, v.RearAxLoadOrgLoaded);
        // The present length counts here, unlike in VehicleAreaWidth, which allows for the full
        // extension.
        length = rt::Add32(v.HKAZMin, v.Extended);
        writeSupportText(front, v.FrontAxLoadLoaded, v.FrontAxes.ObjectNr);
        writeSupportText(rear, v.RearAxLoadLoaded, v.RearAxes.ObjectNr);
        gross = rt::Add32(front, rear);
    } else if (CurrentCombination) {
        Combination& c = *CurrentCombination;
        const Truck& t = c.FrontTruck;
        const Trailer& v = c.RearTrailer;
        // The kingpin total comes first, because the equations below derive the tractor's extra
        // axle loads from it.
        const std::int32_t kingpin =
            rt::Add32(rt::Add32(v.FifthWheelLoadEmpty, v.AddFifthWheelLoad), sum(v.FifthWheelLoadMass, n));
        const std::int32_t rear = rt::Add32(rt::Add32(v.RearAxLoadEmpty, v.AddRearLoad), sum(v.RearLoadMass, n));
        const std::int32_t dolly = rt::Add32(rt::Add32(v.FrontAxLoadEmpty, v.AddFrontLoad), sum(v.FrontLoadMass, n));
        std::int32_t frontExtra = 0;
        std::int32_t rearExtra = 0;
        try {
            if (standardSemiTrailer(v.VehicleType))
                EquationsForTrekkerEnStandaardOpleggerModule::CalcTractorAxleLoadsForKingpinLoad(c, kingpin,
                                                                                                 frontExtra, rearExtra);
            else if (dollySemiTrailer(v.VehicleType))
                EquationsForTrekkerEnDollyOpleggerModule::CalcTractorAxleLoadsForKingpinLoad(c, kingpin, frontExtra,
                                                                                             rearExtra);
        } catch (const rt::Error& e) {
            // Leaves by an exception in every case, so the sums below are reached only with extra
            // loads that were worked out.
            RethrowVehicleDataError(e);
        }
        const std::int32_t tractorFront = rt::Add32(t.FrontAxLoadEmpty, frontExtra);
        const std::int32_t tractorRear = rt::Add32(t.RearAxLoadEmpty, rearExtra);

        updateTrailerLegenda(v.FrontAxLoadEmpty, v.FrontAxLoadLoaded, v.FrontAxLoadOrgEmpty, v.FrontAxLoadOrgLoaded,
                             v.RearAxLoadEmpty, v.RearAxLoadOrgEmpty, v.HKAZMax != v.HKAZMin, v.RearAxLoadExtended,
                             v.RearAxLoadOrgExtended, v.RearAxLoadLoaded, v.RearAxLoadOrgLoaded);
        updateLegendaRow(KingpinEmptyLegendaRow, v.FifthWheelLoadEmpty, v.FifthWheelLoadOrgEmpty);
        length = rt::Add32(rt::Add32(t.VZHK, v.HKAZMin), v.Extended);

        // One axle on the ground is enough. With all of them lifted, or with no front axles, the
        // dolly gets no text and is left out of the gross mass.
        bool dollyCarries = false;
        for (const Ax& ax : v.FrontAxes)
            dollyCarries = dollyCarries || !ax.Lifted;
        {
            const mdraw::RedrawOff batch(md);
            writeSupportText(tractorFront, t.FrontAxLoadLoaded, t.FrontAxes.ObjectNr);
            writeSupportText(tractorRear, t.RearAxLoadLoaded, t.RearAxes.ObjectNr);
            // The text object is kept with the tractor, although the limit belongs to the
            // semi-trailer.
            writeSupportText(kingpin, v.FifthWheelLoadLoaded, t.FifthWheelObjectNr);
            writeSupportText(rear, v.RearAxLoadLoaded, v.RearAxes.ObjectNr);
            if (dollyCarries)
                writeSupportText(dolly, v.FrontAxLoadLoaded, v.FrontAxes.ObjectNr);
        }
        // The kingpin load is not added here: it already rests on the tractor's axles through the
        // extra loads and would count twice.
        gross = rt::Add32(rt::Add32(tractorFront, tractorRear), rear);
        if (dollyCarries)
            gross = rt::Add32(gross, dolly);
    }

    // A load that sticks out behind makes the whole longer. At Xpos 9000 with a length of 6000 and
    // a front margin of 500, it ends at 14500.
    if (CurrentLorry || CurrentDrawbarTrailer || CurrentCombination)
        for (const VehicleLoad& load : PlacedLoads)
            length = std::max(length, rt::Sub32(rt::Add32(load.Xpos, load.LoadWidth), Layout::DrawingFrontX));

    if (frmMain* main = frmMain::Instance()) {
        // Rounded to the nearest ten: 13647 becomes 1364.7, then 1365, and shows as 13650.
        main->stbBar().Panels(2).setText(mm(rt::Mul32(rt::CLng(length / 10.0), 10)));
        main->stbBar().Panels(4).setText(kg(roundToStep(gross)));
    }
    // The page and the selection are special numbers and are put back without a search; another
    // object is made current only if it is still there.
    if (remembered == mdraw::kDrawingObject || remembered == mdraw::kSelectionObject || md.Find(remembered))
        md.CurrentObject(remembered);
    md.Refresh();
}

// Works out which part of the rear axles' empty load moves forward when the trailer is pulled out.
// The results go into the Add fields, which CalcAndDisplayMass adds to the empty loads.
void frmDraw::CalcExtendedLoads() {
    // Gives the mass moved per unit of extension. With a rear load of 6000 empty and 5400
    // extended, and HKAZ from 8000 to 12000, it is 600 / 4000 = 0.15. The callers rule out equal
    // lengths first, since their difference is the divisor.
    const auto extensionShare = [](std::int32_t rearEmpty, std::int32_t rearExtended, std::int32_t hkazMin,
                                   std::int32_t hkazMax) {
        return rt::CSng(static_cast<double>(rt::Sub32(rearEmpty, rearExtended)) / rt::Sub32(hkazMax, hkazMin));
    };
    const auto writeRow = [this](std::int16_t row, std::int32_t extended) {
        // A trailer not yet in the legend has no row of its own.
        if (row > 0 && row < LegendaGrid->Rows())
            LegendaGrid->TextMatrix(row, 1, mm(extended));
    };
    if (CurrentDrawbarTrailer) {
        DrawbarTrailer& v = *CurrentDrawbarTrailer;
        if (!(v.HKAZMin < v.HKAZMax))
            return;
        const float q = extensionShare(v.RearAxLoadEmpty, v.RearAxLoadExtended, v.HKAZMin, v.HKAZMax);
        const double moved = static_cast<double>(q) * v.Extended;
        // What the rear axles lose, the front gains, so the total stays the same: 0.15 over an
        // extension of 1000 gives -150 here and 150 in front.
        v.AddRearLoad = rt::CLng(-moved);
        v.AddFrontLoad = rt::CLng(moved);
        writeRow(v.ExtendGridRow, v.Extended);
    } else if (CurrentCombination) {
        Trailer& v = CurrentCombination->RearTrailer;
        if (!(v.HKAZMin < v.HKAZMax))
            return;
        const float q = extensionShare(v.RearAxLoadEmpty, v.RearAxLoadExtended, v.HKAZMin, v.HKAZMax);
        const double moved = static_cast<double>(q) * v.Extended;
        v.AddRearLoad = rt::CLng(-moved);
        if (standardSemiTrailer(v.VehicleType)) {
            // On a standard semi-trailer the whole amount goes to the kingpin.
            v.AddFifthWheelLoad = rt::CLng(moved);
        } else if (dollySemiTrailer(v.VehicleType)) {
            // On a dolly trailer, kingpin and dolly axles share the amount, and KingpinLoad
            // decides how.
            const float t = rt::CSng(moved);
            float kingpin = 0;
            try {
                kingpin = EquationsForTrekkerEnDollyOpleggerModule::KingpinLoad(
                    v.FifthWheelLoadEmpty, v.FifthWheelLoadLoaded, v.FrontAxLoadEmpty, v.FrontAxLoadLoaded, t);
            } catch (const rt::Error& e) {
                RethrowVehicleDataError(e);
            }
            // KingpinLoad answers with the whole load, so the empty part is taken off to leave the
            // addition.
            v.AddFifthWheelLoad = rt::CLng(static_cast<double>(kingpin) - v.FifthWheelLoadEmpty);
            // The dolly gets the remainder, so that both shares add up to what the rear gave away:
            // of 150 moved with 100 at the kingpin, 50 is left. The kingpin's share must be set
            // first.
            v.AddFrontLoad = rt::CLng(moved - v.AddFifthWheelLoad);
        }
        writeRow(v.ExtendGridRow, v.Extended);
    }
}
