// The calculation view's placed loads: adding, copying, changing, saving and
// deleting them, drawing and sharing them, dragging and nudging loads, free
// texts and the trailer's rear end, and lifting axles by double click.
#include "calcview/frmDraw.h"

#include "calcview/LoadDrawing.h"
#include "calcview/LoadPlacement.h"
#include "calcview/ModalDialog.h"
#include "calcview/TrailerLiftValues.h"
#include "calcview/dlgLoadChange.h"
#include "calcview/dlgLoadSelect.h"
#include "drawing/Layout.h"
#include "drawing/mdDrawing.h"
#include "platform/dialogs/Guarded.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/fields/TDBText.h"
#include "platform/fields/fpLongInteger.h"
#include "platform/flexgrid/MSFlexGrid.h"
#include "platform/mdraw/MDrawPro.h"
#include "platform/strings/ResStrings.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "printout/PrintFormat.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "runtime/Text.h"
#include "shell/data/DataFiles.h"
#include "shell/data/LoadTempFiles.h"
#include "shell/data/MainDatabase.h"
#include "shell/dlgText.h"
#include "shell/frmMain.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <span>
#include <vector>

namespace {

using rt::CLng;

constexpr std::uint32_t kRed = 255;
constexpr std::uint32_t kActiveTitle = 0x80000002;
constexpr std::int32_t kMaxLoadHeight = 8000;
constexpr std::int16_t kLoadLegendaRows = 6;  // header, mass, length, height, centre, position
// The largest length any load field takes (mm): the farthest a load's rear
// end may be dragged or nudged behind the vehicle front.
constexpr std::int32_t kMaxLoadReach = 99999;
constexpr int kPictureDrawnAsBlock = 8723;
constexpr int kPictureDrawnAsBlockWithCause = 8727;

void enableTool(const char* id, bool enabled) {
    if (frmMain* main = frmMain::Instance())
        main->SSATBMain().Tools(QString::fromLatin1(id)).setEnabled(enabled);
}

bool toolEnabled(const char* id) {
    frmMain* main = frmMain::Instance();
    return !main || main->SSATBMain().Tools(QString::fromLatin1(id)).Enabled();
}

// Numbers read on screen as on the printout.
constexpr auto& kg = PrintFormat::Kg;
constexpr auto& mm = PrintFormat::Mm;

bool inside(const mdraw::Drawing& d, std::int32_t x, std::int32_t y) {
    return d.ObjectLeft() <= x && x <= d.ObjectRight() && d.ObjectTop() <= y && y <= d.ObjectBottom();
}

// Width and height of a load picture as it is inserted, 0 when nothing is
// drawn; fails when it cannot be read. Leaves nothing on the page.
std::pair<std::int32_t, std::int32_t> pictureExtent(mdraw::Drawing& d, const QString& file, int folder = AT_FDCWD) {
    mdraw::RedrawOff off(d);
    const std::int32_t before = d.CurrentObject();
    d.LoadFile(file, mdraw::kFileInsertPicture, rt::Links::Refuse, folder);
    d.ObjectAction(mdraw::kActionAfterInsert);
    d.ObjectName(QStringLiteral("Lading Temp"));
    const std::int32_t w = d.ObjectRight() - d.ObjectLeft();
    const std::int32_t h = d.ObjectBottom() - d.ObjectTop();
    d.DeleteObject(d.CurrentObject());
    d.CurrentObject(before);
    return {std::max(w, 0), std::max(h, 0)};
}

// The load as the user knows it: its stored name, else its drawing's name.
QString loadLabel(const VehicleLoad& load) {
    return QString::fromStdString(load.LoadName.empty() ? load.Group : load.LoadName);
}

void tellRefused(const QString& file, const VehicleLoad& load, std::int32_t number, const QString& cause = {}) {
    LoadDrawing::TellRefused(file, loadLabel(load), number, cause);
}

}  // namespace

// ----- sharing and placing -------------------------------------------------

LoadPlacement::CurrentVehicle frmDraw::currentVehicle() const {
    return {CurrentLorry.get(), CurrentDrawbarTrailer.get(), CurrentCombination.get()};
}

std::int32_t frmDraw::ShareLoad(std::int32_t i, bool bRated) {
    try {
        return LoadPlacement::ShareLoad(currentVehicle(), PlacedLoads, i, bRated);
    } catch (const rt::Error& e) {
        RethrowVehicleDataError(e);
    }
}

void frmDraw::shareAllLoads() { LoadPlacement::ShareAllLoads(currentVehicle(), PlacedLoads); }

void frmDraw::DrawLoad(std::int32_t i) {
    VehicleLoad& load = PlacedLoads.Item(i);
    const std::int32_t pictureError = LoadDrawing::DrawLoad(*MDWelka, load, i);
    MDWelka->DrawTool(mdraw::kToolNone);
    if (pictureError != 0) {
        const std::int32_t current = MDWelka->CurrentObject();
        // A missing copy was never opened: no cause of an earlier read.
        const QString cause =
            pictureError == rt::kFileNotFound ? QString() : QString::fromStdString(MDWelka->LastReadCause());
        if (LoadDrawing::TellPictureOnce(kPictureDrawnAsBlock, kPictureDrawnAsBlockWithCause,
                                         QString::fromStdString(load.sImageFile), loadLabel(load), pictureError,
                                         cause)) {
            // The message took the mouse's release: no drag goes on without it.
            stopDragging();
            MDWelka->CurrentObject(current);
        }
    }
}

void frmDraw::standOnFloor(VehicleLoad& load) {
    load.Ypos = rt::Sub32(currentVehicle().LoadLevel(), MDWelka->ObjectBottom() - MDWelka->ObjectTop());
}

void frmDraw::PlaceFirstLoad(std::int32_t telescopeLength) {
    const LoadPlacement::CurrentVehicle vehicle = currentVehicle();
    VehicleLoad& load = PlacedLoads.Item(1);
    const std::int32_t p = ShareLoad(1, true);
    bool moved = false;
    load.Xpos = LoadPlacement::FirstLoadX(vehicle, p, load, moved);

    if (const std::int32_t ext = LoadPlacement::TelescopeFor(vehicle, telescopeLength); ext > 0) {
        const std::int32_t group = MDWelka->CurrentObject();
        *vehicle.Extended() = ext;
        MDWelka->CurrentObject(vehicle.ObjectEnd());
        MDWelka->MoveObject(ext, 0, mdraw::kMoveFlags);
        CalcExtendedLoads();
        stretchExtension(vehicle, ext);
        MDWelka->CurrentObject(group);
        moved = true;
    }
    standOnFloor(load);
    MDWelka->MoveObject(load.Xpos, load.Ypos, mdraw::kMoveFlags);
    if (moved)
        ShareLoad(1, false);
}

void frmDraw::PlaceLaterLoad(std::int32_t i) {
    VehicleLoad& load = PlacedLoads.Item(i);
    load.Xpos = rt::Add32(currentVehicle().FloorStart(), Layout::DrawingFrontX);
    standOnFloor(load);
    MDWelka->MoveObject(load.Xpos, load.Ypos, mdraw::kMoveFlags);
    ShareLoad(i, false);
}

void frmDraw::stretchExtension(const LoadPlacement::CurrentVehicle& vehicle, std::int32_t d) {
    MDWelka->CurrentObject(vehicle.ExtendObject());
    MDWelka->SetObjectBounds(MDWelka->ObjectLeft(), MDWelka->ObjectTop(), MDWelka->ObjectRight() + d,
                             MDWelka->ObjectBottom(), 0);
}

void frmDraw::redrawLoadsAndShare(std::int32_t count) {
    for (std::int32_t i = 1; i <= count; ++i) {
        DrawLoad(i);
        GrowLoadMasses(i);
        ShareLoad(i, false);
    }
}

void frmDraw::AddLoadToVehicle() {
    const std::int32_t n = PlacedLoads.Count();
    const int legendRows = LegendaGrid->Rows();
    const LoadPlacement::CurrentVehicle vehicle = currentVehicle();
    const std::int32_t extended = vehicle.Extended() ? *vehicle.Extended() : 0;
    try {
        if (vehicle.Any()) {
            if (n == 1 && vehicle.HasTrailer()) {
                *vehicle.Extended() = 0;
                CalcExtendedLoads();
            }
            RedrawVehicle();
            redrawLoadsAndShare(n - 1);
        }
        DrawLoad(n);
        AddLoadLegendaRows(n);
        if (vehicle.Any()) {
            GrowLoadMasses(n);
            if (n == 1)
                PlaceFirstLoad(PlacedLoads.Item(1).LoadWidth);
            else
                PlaceLaterLoad(n);
            WriteLoadPosition(n);
        }
    } catch (...) {
        // The load cannot stand on this vehicle (its data make the equations
        // fail): take it off again, so the lists, legend and page stay whole.
        PlacedLoads.Remove(n);
        for (LoadMasses* list : vehicle.ShareLists())
            while (list->Count() > n - 1)
                list->Remove(list->Count());
        while (LegendaGrid->Rows() > legendRows)
            LegendaGrid->RemoveItem(LegendaGrid->Rows() - 1);
        try {
            // A first load retracts and telescopes the trailer: it goes back.
            if (vehicle.Extended() && *vehicle.Extended() != extended) {
                *vehicle.Extended() = extended;
                CalcExtendedLoads();
            }
            RedrawVehicle();
            redrawLoadsAndShare(n - 1);
            CalcAndDisplayMass();
        } catch (...) {
        }
        throw;
    }
    CalcAndDisplayMass();
    enableTool("ID_Cut", false);
    enableTool("ID_Copy", false);
    enableTool("ID_Save", false);
    MDWelka_SelectionChanged();
}

// ----- adding, copying, deleting -------------------------------------------

void frmDraw::SelectLoad() {
    std::int32_t tag = 0;
    {
        dlgLoadSelect dialog(this);
        ModalDialog::Show(dialog);
        tag = CLng(rt::Val(dialog.Tag().toStdString()));
        if (tag == 0)
            return;
        VehicleLoad& load = PlacedLoads.Add(tag, dialog.fpWidth->Value(), dialog.fpHeight->Value(),
                                            dialog.fpWeight->Value(), dialog.fpMiddle->Value(), 0, 0, 0, "");
        load.Group = dialog.GroupName.toStdString();
        load.LoadName = dialog.LoadName.toStdString();
        // Only a library load has proportions to keep; a free block's height
        // must stay editable.
        load.KeepRatio = tag > 0 && (dialog.chkRatio->isChecked() || dialog.fpHeight->Value() == 0);
        load.Mirrored = dialog.chkMirror->isChecked();
    }
    const std::int32_t n = PlacedLoads.Count();
    VehicleLoad& load = PlacedLoads.Item(n);
    const QString picture = DataFiles::LoadPictureFile(mdMain::DataPath, load.ImageFileNr);
    const DataFiles::DrawingsHandle drawings = DataFiles::DrawingsHandle::Open(mdMain::DataPath);
    if (load.ImageFileNr > 0 && !drawings.IsOpen()) {
        tellRefused(picture, load, drawings.Refused(picture, DataFiles::DrawingsHandle::Use::Read).number(),
                    drawings.Missing() ? QString() : drawings.Refusal());
        PlacedLoads.Remove(n);
        return;
    }
    try {
        // Every library picture is read here, as the dialog read it: one
        // with nothing drawn is refused however the height is set.
        if (load.ImageFileNr > 0) {
            const auto [pw, ph] = pictureExtent(*MDWelka, picture, drawings.Fd());
            if (pw < 1 || ph < 1) {
                tellRefused(picture, load, LoadDrawing::kEmptyPicture);
                PlacedLoads.Remove(n);
                return;
            }
            if (load.KeepRatio && load.LoadHeight <= 0)
                load.LoadHeight = static_cast<double>(rt::CSng(static_cast<double>(load.LoadWidth) / pw)) * ph;
        }
    } catch (const rt::Error& e) {
        if (e.number() != rt::kFileNotFound && e.number() != mdraw::kErrBadFile &&
            e.number() != mdraw::kErrFileAccess) {
            PlacedLoads.Remove(n);
            throw;
        }
        tellRefused(picture, load, e.number(), QString::fromStdString(MDWelka->LastReadCause()));
        PlacedLoads.Remove(n);
        return;
    } catch (...) {
        PlacedLoads.Remove(n);
        throw;
    }
    if (load.LoadHeight > kMaxLoadHeight) {
        PlacedLoads.Remove(n);
        vb::MsgBox(LoadResString(8065), vb::vbCritical, LoadResString(8064));
        return;
    }
    if (load.ImageFileNr > 0) {
        bool copied = false;
        load.sImageFile = LoadTempFiles::MakeCopy(picture, &copied, drawings.Fd()).toStdString();
        if (!copied) {
            // Without its picture the load could only be drawn as a block.
            tellRefused(picture, load, rt::kFileNotFound);
            PlacedLoads.Remove(n);
            return;
        }
    }
    AddLoadToVehicle();
}

std::int32_t frmDraw::loadAtCurrentObject(bool first) const {
    const std::int32_t c = MDWelka->CurrentObject();
    std::int32_t found = 0;
    for (std::int32_t i = 1; i <= PlacedLoads.Count(); ++i) {
        if (PlacedLoads.Item(i).ObjectNr == c) {
            found = i;
            if (first)
                break;
        }
    }
    return found;
}

std::int32_t frmDraw::textAtCurrentObject(bool first) const {
    const std::int32_t c = MDWelka->CurrentObject();
    std::int32_t found = 0;
    for (std::int32_t k = 1; k <= TextBoxCount; ++k) {
        if (TextBoxObjectNrs[static_cast<std::size_t>(k - 1)] == c) {
            found = k;
            if (first)
                break;
        }
    }
    return found;
}

void frmDraw::CopyLoad() {
    const std::int32_t s = loadAtCurrentObject(false);
    if (s == 0)
        return;
    const VehicleLoad source = PlacedLoads.Item(s);
    VehicleLoad& load = PlacedLoads.Add(source.ImageFileNr, source.LoadWidth, CLng(source.LoadHeight),
                                        source.LoadWeight, source.LoadMiddle, 0, 0, 0, "");
    load.KeepRatio = source.KeepRatio;
    load.Mirrored = source.Mirrored;
    load.Group = source.Group;
    load.LoadName = source.LoadName;
    bool copied = false;
    load.sImageFile = LoadTempFiles::MakeCopy(QString::fromStdString(source.sImageFile), &copied).toStdString();
    if (load.ImageFileNr > 0 && !copied) {
        // As when a library load is chosen: without its picture the copy
        // could only be drawn as a block.
        tellRefused(QString::fromStdString(source.sImageFile), load, rt::kFileNotFound);
        PlacedLoads.Remove(PlacedLoads.Count());
        return;
    }
    AddLoadToVehicle();
}

void frmDraw::DeleteLoad() {
    if (const std::int32_t i = loadAtCurrentObject(true); i > 0) {
        const LoadPlacement::CurrentVehicle vehicle = currentVehicle();
        const std::int32_t n = PlacedLoads.Count();
        MDWelka->DeleteObject(PlacedLoads.Item(i).ObjectNr);
        LoadPlacement::RemoveFromLists(vehicle, i);
        const int first = PlacedLoads.Item(i).FirstLegendaRow;
        for (int r = 0; r < kLoadLegendaRows; ++r)
            LegendaGrid->RemoveItem(first);
        PlacedLoads.Remove(i);
        for (std::int32_t j = i; j <= n - 1; ++j) {
            VehicleLoad& later = PlacedLoads.Item(j);
            later.FirstLegendaRow = rt::Sub16(later.FirstLegendaRow, kLoadLegendaRows);
            WriteLoadHeader(j);
        }
        RedrawVehicle();
        for (std::int32_t j = 1; j <= n - 1; ++j) {
            DrawLoad(j);
            ShareLoad(j, false);
        }
        CalcAndDisplayMass();
        enableTool("ID_Cut", false);
        enableTool("ID_Copy", false);
        enableTool("ID_Save", false);
        if (n - 1 > 0)
            MDWelka_SelectionChanged();
        return;
    }
    if (const std::int32_t k = textAtCurrentObject(true); k > 0) {
        const auto slot = static_cast<std::size_t>(k - 1);
        MDWelka->DeleteObject(TextBoxObjectNrs[slot]);
        for (std::size_t s = slot; s + 1 < static_cast<std::size_t>(TextBoxCount); ++s) {
            TextBoxTexts[s] = TextBoxTexts[s + 1];
            TextBoxObjectNrs[s] = TextBoxObjectNrs[s + 1];
            TextBoxX[s] = TextBoxX[s + 1];
            TextBoxY[s] = TextBoxY[s + 1];
        }
        --TextBoxCount;
        if (TextBoxCount > 0) {
            MDWelka->CurrentObject(TextBoxObjectNrs[slot > 0 ? slot - 1 : 0]);
            MDWelka->Selected(true);
        } else if (PlacedLoads.Count() > 0) {
            MDWelka_SelectionChanged();
        } else {
            enableTool("ID_Cut", false);
            enableTool("ID_Copy", false);
            enableTool("ID_Save", false);
        }
    }
}

// ----- selection and free texts --------------------------------------------

void frmDraw::colourLoadHeaders(std::int32_t selectedObject) {
    for (const VehicleLoad& load : PlacedLoads) {
        LegendaGrid->Row(load.FirstLegendaRow);
        LegendaGrid->Col(0);
        LegendaGrid->CellBackColor(selectedObject != 0 && load.ObjectNr == selectedObject ? kRed : kActiveTitle);
    }
}

void frmDraw::MDWelka_SelectionChanged() {
    const std::int32_t c = MDWelka->CurrentObject();
    MDWelka->GroupOpen(true);
    MDWelka->GroupOpen(false);
    MDWelka->CurrentObject(c);
    colourLoadHeaders(c);
    const bool load = c != 0 && loadAtCurrentObject(true) > 0;
    const bool text = c != 0 && textAtCurrentObject(true) > 0;
    enableTool("ID_Cut", load || text);
    enableTool("ID_Copy", load);
    enableTool("ID_Save", load);
    if (load || text)
        MDWelka->ObjectAction(mdraw::kActionToFront);
}

bool frmDraw::showsCurrentSelected(std::int32_t i) {
    if (!toolEnabled("ID_Cut"))
        return false;
    if (i == 0)
        return true;
    LegendaGrid->Row(PlacedLoads.Item(i).FirstLegendaRow);
    LegendaGrid->Col(0);
    return LegendaGrid->CellBackColor() == kRed && toolEnabled("ID_Copy") && toolEnabled("ID_Save");
}

void frmDraw::AddText() {
    if (TextBoxCount >= kMaxTextBoxes)
        return;
    dlgText dialog(this);
    ModalDialog::Show(dialog);
    if (dialog.Tag() != QLatin1String("1"))
        return;
    colourLoadHeaders(0);
    MDWelka->Selected(false);
    const std::int16_t n = ++TextBoxCount;
    const auto slot = static_cast<std::size_t>(n - 1);
    MDWelka->AddObject(mdraw::kText, 0, 0, 0, 0);
    MDWelka->Text(dialog.txtText->text());
    TextBoxTexts[slot] = MDWelka->Text();
    MDWelka->MoveObject(-MDWelka->ObjectLeft(), -MDWelka->ObjectTop(), mdraw::kMoveFlags);
    TextBoxObjectNrs[slot] = MDWelka->CurrentObject();
    TextBoxX[slot] = MDWelka->ObjectLeft();
    TextBoxY[slot] = MDWelka->ObjectTop();
    MDWelka->ObjectOptions(mdraw::kOptionsPickable);
    MDWelka->Selected(true);
    enableTool("ID_Cut", true);
}

// ----- mouse, keys and change notices --------------------------------------

void frmDraw::connectLoadEvents() {
    // The message of a failed mouse handler takes the release with it, so a
    // failure ends the drag: nothing keeps following the mouse afterwards.
    const auto endingDrag = [this](auto&& handler) {
        Guarded([&] {
            try {
                handler();
            } catch (...) {
                stopDragging();
                throw;
            }
        });
    };
    connect(MDWelka, &MDrawPro::MouseDown, this, [this, endingDrag](int b, int s, float x, float y) {
        endingDrag([&] { MDWelka_MouseDown(b, s, x, y); });
    });
    connect(MDWelka, &MDrawPro::MouseMove, this, [this, endingDrag](int b, int s, float x, float y) {
        endingDrag([&] { MDWelka_MouseMove(b, s, x, y); });
    });
    connect(MDWelka, &MDrawPro::MouseUp, this, [this, endingDrag](int b, int s, float x, float y) {
        endingDrag([&] { MDWelka_MouseUp(b, s, x, y); });
    });
    connect(MDWelka, &MDrawPro::KeyDown, this, [this](int key, int s) {
        Guarded([&] { MDWelka_KeyDown(key, s); });
    });
    connect(MDWelka, &MDrawPro::Change, this, [this](int code) { Guarded([&] { MDWelka_Change(code); }); });
    // The wheel moves the page under a held drag as a refit does.
    connect(MDWelka, &MDrawPro::Scroll, this, [this] { retakePointer(); });
    connect(MDWelka, &MDrawPro::DblClick, this, [this] { Guarded([&] { MDWelka_DblClick(); }); });
    connect(MDWelka, &MDrawPro::SelectionChanged, this,
            [this](int, int) { Guarded([&] { MDWelka_SelectionChanged(); }); });
}

std::pair<std::int32_t, std::int32_t> frmDraw::drawingPoint(float X, float Y) const {
    const std::int32_t px = CLng(X / mdraw::kTwipsPerPixel);
    const std::int32_t py = CLng(Y / mdraw::kTwipsPerPixel);
    return {CLng(MDWelka->PixelToX(px)), CLng(MDWelka->PixelToY(py))};
}

void frmDraw::notePointer(float X, float Y) {
    pointerOnScreen_ = MDWelka->mapToGlobal(QPointF(X / mdraw::kTwipsPerPixel, Y / mdraw::kTwipsPerPixel));
    pointerSeen_ = true;
}

void frmDraw::retakePointer() {
    if (!pointerSeen_)
        return;
    // The pointer stays where it is on the screen while the page under it
    // takes another scale or place (a resize, or a nudge that widens it):
    // a held drag goes on by the pointer's travel from here, not by the
    // distance to the point it had on the page before.
    const QPointF at = MDWelka->mapFromGlobal(pointerOnScreen_);
    const auto [x, y] = drawingPoint(static_cast<float>(at.x() * mdraw::kTwipsPerPixel),
                                     static_cast<float>(at.y() * mdraw::kTwipsPerPixel));
    MouseDrawingX = x;
    MouseDrawingY = y;
    if (DraggingLoad || DraggingText || DraggingExtension) {
        DragLastX = static_cast<float>(x);
        DragLastY = static_cast<float>(y);
    }
}

void frmDraw::MDWelka_MouseDown(int Button, int Shift, float X, float Y) {
    notePointer(X, Y);
    const auto [x, y] = drawingPoint(X, Y);
    const std::int32_t c = MDWelka->CurrentObject();
    if (Button == mdraw::kButtonRight) {
        std::int32_t chosen = 0;
        for (std::int32_t i = 1; i <= PlacedLoads.Count(); ++i) {
            const VehicleLoad& load = PlacedLoads.Item(i);
            LegendaGrid->Row(load.FirstLegendaRow);
            LegendaGrid->Col(0);
            if (load.ObjectNr == c) {
                if (inside(*MDWelka, x, y)) {
                    LegendaGrid->CellBackColor(kRed);
                    chosen = i;
                }
            } else {
                LegendaGrid->CellBackColor(kActiveTitle);
            }
        }
        if (chosen > 0)
            ChangeLoad(chosen);
        return;
    }
    // The control tells a press only when it changes the current object or
    // the selection: one on the object that is current already, but not
    // shown as selected (as after a vehicle change), puts the window in step.
    if (const std::int32_t i = loadAtCurrentObject(false); i > 0) {
        if (inside(*MDWelka, x, y)) {
            if (!showsCurrentSelected(i))
                MDWelka_SelectionChanged();
            DraggingLoad = true;
            VerticalDragAllowed = Shift == mdraw::kShiftMask;
            DraggedLoadIndex = rt::CInt(i);
            DragLastX = static_cast<float>(x);
            DragLastY = static_cast<float>(y);
        }
        return;
    }
    if (const std::int32_t k = textAtCurrentObject(false); k > 0) {
        if (inside(*MDWelka, x, y)) {
            if (!showsCurrentSelected(0))
                MDWelka_SelectionChanged();
            DraggingText = true;
            DraggedLoadIndex = rt::CInt(k);
            DragLastX = static_cast<float>(x);
            DragLastY = static_cast<float>(y);
        }
        return;
    }
    const LoadPlacement::CurrentVehicle vehicle = currentVehicle();
    if (!vehicle.HasTrailer() || vehicle.ExtendObject() <= 0)
        return;
    MDWelka->CurrentObject(vehicle.ObjectEnd());
    if (inside(*MDWelka, x, y)) {
        DraggingExtension = true;
        DragLastX = static_cast<float>(x);
    } else {
        MDWelka->CurrentObject(c);
    }
}

void frmDraw::MDWelka_MouseMove(int, int, float X, float Y) {
    notePointer(X, Y);
    const auto [x, y] = drawingPoint(X, Y);
    MouseDrawingX = x;
    MouseDrawingY = y;
    if (DraggingLoad) {
        // The release fits the page; a refit before it (a nudge, a resize)
        // takes the last point anew: the load moves by the pointer's
        // travel and never more.
        const std::int32_t dx = CLng(static_cast<double>(x) - DragLastX);
        const std::int32_t dy = VerticalDragAllowed ? CLng(static_cast<double>(y) - DragLastY) : 0;
        DragLastX = static_cast<float>(x);
        DragLastY = static_cast<float>(y);
        moveLoad(DraggedLoadIndex, dx, dy);
    } else if (DraggingText) {
        const std::int32_t dx = CLng(static_cast<double>(x) - DragLastX);
        const std::int32_t dy = CLng(static_cast<double>(y) - DragLastY);
        DragLastX = static_cast<float>(x);
        DragLastY = static_cast<float>(y);
        moveText(DraggedLoadIndex, dx, dy);
    } else if (DraggingExtension && currentVehicle().HasTrailer()) {
        const std::int32_t dx = CLng(static_cast<double>(x) - DragLastX);
        DragLastX = static_cast<float>(x);
        changeExtension(dx);
    }
}

void frmDraw::MDWelka_MouseUp(int, int, float, float) {
    const bool loadDragged = DraggingLoad;
    stopDragging();
    if (loadDragged)
        fitPageTo(DraggedLoadIndex);
}

void frmDraw::stopDragging() {
    DraggingLoad = false;
    DraggingExtension = false;
    DraggingText = false;
}

void frmDraw::moveLoad(std::int32_t i, std::int32_t dx, std::int32_t dy) {
    VehicleLoad& load = PlacedLoads.Item(i);
    const std::int32_t oldX = load.Xpos;
    const std::int32_t oldY = load.Ypos;
    // Only further travel is stopped, so a load that lies beyond a bound
    // does not jump back. Forward: the page holds no load in front of its
    // left edge. Back: no rear end further behind the vehicle front than
    // any length field takes, so no position can overflow. Up: the top
    // stays on the page; down: no lower than the road, whose band below
    // belongs to the printout.
    const std::int32_t farthest = rt::Add32(Layout::DrawingFrontX, kMaxLoadReach);
    dx = std::clamp(dx, -std::max(0, MDWelka->ObjectLeft()),
                    std::max(0, rt::Sub32(farthest, rt::Add32(MDWelka->ObjectLeft(), load.LoadWidth))));
    dy = std::clamp(dy, -std::max(0, MDWelka->ObjectTop()),
                    std::max(0, rt::Sub32(Layout::RoadLevelY, MDWelka->ObjectBottom())));
    MDWelka->MoveObject(dx, dy, mdraw::kMoveFlags);
    load.Xpos = MDWelka->ObjectLeft();
    load.Ypos = MDWelka->ObjectTop();
    const bool shown = currentVehicle().Any();
    try {
        if (shown)
            ShareLoad(i, false);
    } catch (...) {
        // A place whose shares cannot be computed: the load goes back.
        MDWelka->MoveObject(oldX - load.Xpos, oldY - load.Ypos, mdraw::kMoveFlags);
        load.Xpos = oldX;
        load.Ypos = oldY;
        stopDragging();
        try {
            ShareLoad(i, false);
        } catch (...) {
        }
        throw;
    }
    if (shown)
        WriteLoadPosition(i);
    CalcAndDisplayMass();
}

void frmDraw::moveText(std::int32_t k, std::int32_t dx, std::int32_t dy) {
    // The printout prints the page and nothing beyond it, so the whole box
    // stays on the page, the band below the road included. Only further
    // travel is stopped: a text that sticks out does not jump when grabbed.
    dx = std::clamp(dx, -std::max(0, MDWelka->ObjectLeft()),
                    std::max(0, rt::Sub32(MDWelka->PageWidth(), MDWelka->ObjectRight())));
    dy = std::clamp(dy, -std::max(0, MDWelka->ObjectTop()),
                    std::max(0, rt::Sub32(MDWelka->PageHeight(), MDWelka->ObjectBottom())));
    MDWelka->MoveObject(dx, dy, mdraw::kMoveFlags);
    const auto slot = static_cast<std::size_t>(k - 1);
    TextBoxX[slot] = MDWelka->ObjectLeft();
    TextBoxY[slot] = MDWelka->ObjectTop();
}

void frmDraw::fitPageTo(std::int32_t i) {
    // As a redraw would: the page takes in the load that sticks out
    // furthest, so that it is shown and printed whole, and gives the room
    // back when it no longer does, so the vehicle is not drawn small.
    if (!currentVehicle().Any() || i < 1 || i > PlacedLoads.Count() || VehicleAreaWidth() == VehicleDrawingWidth)
        return;
    const mdraw::RedrawOff batch(*MDWelka);
    RedrawVehicle();
    for (std::int32_t j = 1; j <= PlacedLoads.Count(); ++j)
        DrawLoad(j);
    const std::int32_t moved = PlacedLoads.Item(i).ObjectNr;
    MDWelka->SelectOnly(std::span(&moved, 1));
    MDWelka->CurrentObject(moved);
    CalcAndDisplayMass();
}

void frmDraw::changeExtension(std::int32_t d) {
    const LoadPlacement::CurrentVehicle vehicle = currentVehicle();
    std::int32_t& extended = *vehicle.Extended();
    const std::int32_t max = vehicle.MaxExtension();
    if (rt::Add32(extended, d) < 0)
        d = -extended;
    else if (rt::Add32(extended, d) > max)
        d = max - extended;
    const auto apply = [&](std::int32_t step) {
        MDWelka->CurrentObject(vehicle.ObjectEnd());
        MDWelka->MoveObject(step, 0, mdraw::kMoveFlags);
        extended += step;
        CalcExtendedLoads();
        stretchExtension(vehicle, step);
        MDWelka->CurrentObject(vehicle.ObjectEnd());
    };
    apply(d);
    try {
        shareAllLoads();
    } catch (...) {
        // An extension at which a load cannot be shared is taken back.
        apply(-d);
        stopDragging();
        try {
            shareAllLoads();
        } catch (...) {
        }
        throw;
    }
    CalcAndDisplayMass();
}

void frmDraw::MDWelka_KeyDown(int KeyCode, int Shift) {
    constexpr int kShiftKey = 16;
    constexpr int kLeft = 37;
    constexpr int kRight = 39;
    if (KeyCode == kShiftKey)
        return;
    std::int32_t step = 0;
    if (KeyCode == kLeft || KeyCode == kRight) {
        step = Shift == mdraw::kShiftMask ? 10 : Shift == mdraw::kCtrlMask ? 100 : 1;
        if (KeyCode == kLeft)
            step = -step;
    }
    if (const std::int32_t i = loadAtCurrentObject(false); i > 0) {
        moveLoad(i, step, 0);
        fitPageTo(i);
        return;
    }
    const LoadPlacement::CurrentVehicle vehicle = currentVehicle();
    if (!vehicle.HasTrailer() || vehicle.ObjectEnd() == 0 || vehicle.ObjectEnd() != MDWelka->CurrentObject())
        return;
    changeExtension(step);
}

void frmDraw::MDWelka_Change(int ChangeCode) {
    if (ChangeCode != mdraw::kChangeMoved)
        return;
    const std::int32_t c = MDWelka->CurrentObject();
    const bool shown = currentVehicle().Any();
    for (std::int32_t i = 1; i <= PlacedLoads.Count(); ++i) {
        VehicleLoad& load = PlacedLoads.Item(i);
        MDWelka->CurrentObject(load.ObjectNr);
        load.Xpos = MDWelka->ObjectLeft();
        load.Ypos = MDWelka->ObjectTop();
        if (shown) {
            ShareLoad(i, false);
            WriteLoadPosition(i);
        }
    }
    CalcAndDisplayMass();
    MDWelka->CurrentObject(c);
}

// ----- axle lifting --------------------------------------------------------

namespace {

struct TrailerAxles {
    Axes* front = nullptr;
    Axes* rear = nullptr;
    bool frontOffered = true;
    bool frontNeedsCarrier = true;  // a lift must leave another front axle carrying
};

bool anotherCarries(const Axes& axes, std::int32_t except) {
    for (std::int32_t j = 1; j <= axes.Count(); ++j)
        if (j != except && !axes.Item(j).Lifted)
            return true;
    return false;
}

}  // namespace

void frmDraw::MDWelka_DblClick() {
    MDWelka->Navigate(mdraw::kNavigateAll);
    MDWelka->Navigate(mdraw::kNavigateDrawing);
    TrailerAxles axles;
    if (CurrentDrawbarTrailer) {
        axles = {&CurrentDrawbarTrailer->FrontAxes, &CurrentDrawbarTrailer->RearAxes, true, true};
    } else if (CurrentCombination) {
        Trailer& t = CurrentCombination->RearTrailer;
        axles = {&t.FrontAxes, &t.RearAxes, CLng(t.VehicleType) != 12, false};
    } else {
        return;
    }
    const std::int32_t remembered = MDWelka->CurrentObject();
    const auto toggle = [&](bool front, std::int32_t index) {
        const QString set = front ? QStringLiteral("Front") : QStringLiteral("Rear");
        if (CurrentDrawbarTrailer)
            mdDrawing::ToggleDrawbarTrailerAxleLift(*MDWelka, *CurrentDrawbarTrailer, set, rt::CInt(index));
        else
            mdDrawing::ToggleTrailerAxleLift(*MDWelka, *CurrentCombination, set, rt::CInt(index));
    };
    std::vector<std::pair<bool, std::int32_t>> toggled;
    const auto walk = [&](Axes& set, bool front, bool needsCarrier) {
        for (std::int32_t j = 1; j <= set.Count(); ++j) {
            Ax& ax = set.Item(j);
            if (ax.ObjectNr <= 0)
                continue;
            MDWelka->CurrentObject(ax.ObjectNr);
            if (!inside(*MDWelka, MouseDrawingX, MouseDrawingY))
                continue;
            if (!ax.Lifted && needsCarrier && !anotherCarries(set, j))
                continue;
            toggle(front, j);
            toggled.emplace_back(front, j);
        }
    };
    if (axles.frontOffered)
        walk(*axles.front, true, axles.frontNeedsCarrier);
    walk(*axles.rear, false, true);

    if (!toggled.empty()) {
        try {
            try {
                if (CurrentDrawbarTrailer)
                    TrailerLiftValues::RecomputeDrawbarTrailer(*CurrentDrawbarTrailer);
                else
                    TrailerLiftValues::RecomputeSemiTrailer(CurrentCombination->RearTrailer);
            } catch (const rt::Error& e) {
                RethrowVehicleDataError(e);
            }
        } catch (...) {
            // The trailer's data give no values for these axles: they go back.
            for (auto it = toggled.rbegin(); it != toggled.rend(); ++it)
                toggle(it->first, it->second);
            MDWelka->CurrentObject(remembered);
            throw;
        }
        CalcExtendedLoads();
        shareAllLoads();
        CalcAndDisplayMass();
    }
    MDWelka->CurrentObject(remembered);
}

// ----- changing and saving a placed load -----------------------------------

namespace {

void handOver(dlgLoadChange& d, const VehicleLoad& load) {
    d.sLoadFile = QString::fromStdString(load.sImageFile);
    d.LoadNr = load.ImageFileNr;
    d.chkMirror->setChecked(load.Mirrored);
    if (load.KeepRatio) {
        d.chkRatio->setChecked(true);
    } else {
        d.chkRatio->setChecked(false);
        d.fpHeight->setValue(CLng(load.LoadHeight));
    }
    d.fpMiddle->setValue(load.LoadMiddle);
    d.fpWeight->setValue(load.LoadWeight);
    d.fpWidth->setValue(load.LoadWidth);
    d.TDBGroupName->setText(QString::fromStdString(load.Group));
    d.TDBLoadName->setText(QString::fromStdString(load.LoadName));
}

void takeBack(const dlgLoadChange& d, VehicleLoad& load, std::int32_t keepRatioHeight) {
    load.KeepRatio = d.chkRatio->isChecked();
    load.LoadHeight = load.KeepRatio ? keepRatioHeight : d.fpHeight->Value();
    load.Mirrored = d.chkMirror->isChecked();
    load.LoadMiddle = d.fpMiddle->Value();
    load.LoadWeight = d.fpWeight->Value();
    load.LoadWidth = d.fpWidth->Value();
}

}  // namespace

void frmDraw::ChangeLoad(std::int32_t k) {
    dlgLoadChange dialog(this);
    const VehicleLoad kept = PlacedLoads.Item(k);
    handOver(dialog, kept);
    ModalDialog::Show(dialog);
    if (dialog.Tag() != QLatin1String("1"))
        return;

    // Keep ratio: the height follows the picture's proportions for the new
    // length, also when a fixed height was in the field before the box was
    // ticked.
    std::int32_t ratioHeight = 0;
    if (dialog.chkRatio->isChecked() && kept.ImageFileNr > 0) {
        const QString copy = QString::fromStdString(kept.sImageFile);
        const auto [pw, ph] = pictureExtent(*MDWelka, copy);
        if (pw < 1 || ph < 1)
            throw rt::Error(mdraw::kErrBadFile, "Das Ladungsbild " + copy.toStdString() + " hat keine Breite oder Höhe.");
        const float q = rt::CSng(static_cast<double>(dialog.fpWidth->Value()) / pw);
        ratioHeight = CLng(static_cast<double>(ph) * q);
        if (ratioHeight > kMaxLoadHeight) {
            vb::MsgBox(LoadResString(8065), vb::vbCritical, LoadResString(8064));
            return;
        }
    } else if (dialog.chkRatio->isChecked()) {
        ratioHeight = CLng(kept.LoadHeight);  // a free block has no picture to follow
    }

    if (PlacedLoads.Count() == 1) {
        // Without its only load the page narrows for a moment, which would
        // pull the free texts in for good: they keep their places for the
        // page the changed load gets.
        const auto textX = TextBoxX;
        const auto textY = TextBoxY;
        MDWelka->CurrentObject(kept.ObjectNr);
        DeleteLoad();
        TextBoxX = textX;
        TextBoxY = textY;
        VehicleLoad& load = PlacedLoads.Add(0, 0, 0, 0, 0, 0, 0, 0, "");
        load.ImageFileNr = kept.ImageFileNr;
        load.sImageFile = kept.sImageFile;
        load.Group = kept.Group;
        load.LoadName = kept.LoadName;
        takeBack(dialog, load, ratioHeight);
        AddLoadToVehicle();
        return;
    }

    VehicleLoad& load = PlacedLoads.Item(k);
    takeBack(dialog, load, ratioHeight);
    DrawLoad(k);
    standOnFloor(load);
    RedrawVehicle();
    redrawLoadsAndShare(PlacedLoads.Count());
    CalcAndDisplayMass();
    const int row = load.FirstLegendaRow;
    LegendaGrid->TextMatrix(row + 1, 1, kg(load.LoadWeight));
    LegendaGrid->TextMatrix(row + 2, 1, mm(load.LoadWidth));
    LegendaGrid->TextMatrix(row + 3, 1, mm(load.LoadHeight));
    LegendaGrid->TextMatrix(row + 4, 1, mm(load.LoadMiddle));
    MDWelka->CurrentObject(load.ObjectNr);
    MDWelka_SelectionChanged();
}

void frmDraw::SaveLoad() {
    const std::int32_t c = MDWelka->CurrentObject();
    std::int32_t i = 0;
    for (std::int32_t j = 1; j <= PlacedLoads.Count() && i == 0; ++j)
        if (PlacedLoads.Item(j).ObjectNr == c && PlacedLoads.Item(j).ImageFileNr > 0)
            i = j;
    if (i == 0)
        return;
    dlgLoadChange dialog(this);
    dialog.dlgType = QStringLiteral("Save");
    handOver(dialog, PlacedLoads.Item(i));
    ModalDialog::Show(dialog);
    if (dialog.Tag() != QLatin1String("1"))
        return;
    PlacedLoads.Item(i).LoadName = dialog.TDBLoadName->Text().trimmed().toStdString();
    WriteLoadHeader(i);
}
