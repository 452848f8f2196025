#pragma once

#include "calcview/LoadPlacement.h"
#include "model/Combination.h"
#include "model/DrawbarTrailer.h"
#include "model/Lorry.h"
#include "model/VehicleLoads.h"
#include "platform/dialogs/CommonDialog.h"
#include "shell/ViewWindow.h"

#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

class MDrawPro;
class MSFlexGrid;
class QFrame;
class QLabel;
class SSPane;
class SSSplitter;
namespace dao { class Recordset; }
namespace rt { class Error; }

// The calculation view: the chosen vehicle drawn on a page with its placed
// loads and free texts, the legend beside it, and the axle loads and totals.
// The main window calls its commands by member name (Q_INVOKABLE).
//
// The vehicle part (choosing, loading, drawing, legend, totals, extension
// loads) is in frmDraw.cpp; the placed loads (adding, drawing, sharing,
// dragging, free texts, axle lifting) are in the loads part.
class frmDraw : public ViewWindow {
    Q_OBJECT
public:
    explicit frmDraw(QWidget* parent = nullptr);
    ~frmDraw() override;

    void Form_Load() override;
    void Form_Unload() override;
    Q_INVOKABLE void SetViewSettings(bool bInView) override;

    // ===================== vehicle and totals =====================

    // Command "ID_SelectVehicle": the vehicle choice dialog, then the chosen
    // vehicle loaded, drawn with every placed load placed anew, and the totals.
    Q_INVOKABLE void Selectvehicle();
    // Command "ID_Hulp": help at the view's context.
    Q_INVOKABLE void Help();

    // Makes vehicle N current: N up to 9999 one vehicle, above that tractor
    // x 10000 + semi-trailer. Releases the old vehicle and its drawing,
    // reads the new one, draws it and refills the legend. False when a row
    // was not found (the message has been shown) or the vehicle is no lorry,
    // drawbar trailer or combination; no vehicle is then current.
    bool LoadVehicle(std::int32_t N);
    // The same for any vehicle numbers: a tractor with its semi-trailer, or
    // one vehicle when semiTrailer is 0.
    bool LoadVehicle(std::int32_t vehicle, std::int32_t semiTrailer);

    // Rebuild the page for the current vehicle (cleared, decorated, free
    // texts, road, vehicle); they draw no load. RedrawVehicle calls the one
    // of the current kind and does nothing without a vehicle.
    void RedrawLorry();
    void RedrawDrawbarTrailer();
    void RedrawCombination();
    void RedrawVehicle();
    // Width of the vehicle area a redraw gives the page: the vehicle's base
    // length and what the placed loads stick out behind its load floor.
    std::int32_t VehicleAreaWidth() const;

    // Rebuilds the legend's vehicle rows; load rows are dropped.
    void FillLegenda();
    // Appends the six legend rows of placed load i (1-based); its position
    // row follows from its Xpos. Sets VehicleLoad::FirstLegendaRow.
    void AddLoadLegendaRows(std::int32_t i);
    // "Ladung <i> (<name> -  <group>)".
    QString LoadHeaderText(std::int32_t i) const;
    // Writes the header text of load i into both cells of its header row.
    void WriteLoadHeader(std::int32_t i);
    // Writes the position row of load i: Xpos - DrawingFrontX - floor start.
    void WriteLoadPosition(std::int32_t i);
    // Start of the current vehicle's load floor from the vehicle front (mm);
    // 0 without a vehicle.
    std::int32_t LoadFloorStart() const;

    // Sums the supports, writes the axle-load texts (green within the laden
    // value, red above it or below zero), keeps the trailer's legend values
    // in step and writes total length and gross weight to the status bar.
    Q_INVOKABLE void CalcAndDisplayMass();
    // The extra support loads of a telescoped trailer, and its legend row.
    void CalcExtendedLoads();
    // Appends a 0 item to every LoadMasses list of the current vehicle when
    // its first list holds fewer than i items.
    void GrowLoadMasses(std::int32_t i);
    // Call inside a catch block of a computation with the current vehicle's
    // values: a division by zero there comes from the vehicle's data and is
    // thrown again as the message naming the vehicle (its number kept);
    // any other error is thrown again unchanged.
    [[noreturn]] void RethrowVehicleDataError(const rt::Error& error) const;

    // --- state of the view (read by the loads part and the printout) ---

    // At most one is set.
    std::unique_ptr<Lorry> CurrentLorry;
    std::unique_ptr<DrawbarTrailer> CurrentDrawbarTrailer;
    std::unique_ptr<Combination> CurrentCombination;
    // Item i pairs with item i of every LoadMasses list of the vehicle.
    VehicleLoads PlacedLoads;

    std::shared_ptr<dao::Recordset> VehicleRecords;      // "Voertuig", read-only
    std::shared_ptr<dao::Recordset> VehicleTypeRecords;  // "VoertuigType", read-only

    bool VehicleShown = false;       // a vehicle has been chosen
    bool PageDecorationOn = false;   // bottom band and logo on the page
    std::int32_t VehicleDrawingWidth = 15000;
    std::int32_t VehicleDrawingHeight = 9000;

    // Legend rows of the trailer's empty values; -1 when absent.
    std::int32_t RearEmptyLegendaRow = 0;
    std::int32_t KingpinEmptyLegendaRow = 0;
    std::int32_t FrontEmptyLegendaRow = 0;

    // Free texts, slot k (1 to TextBoxCount) at index k - 1, oldest first.
    static constexpr int kMaxTextBoxes = 15;
    std::int16_t TextBoxCount = 0;
    std::array<QString, kMaxTextBoxes> TextBoxTexts{};
    std::array<std::int32_t, kMaxTextBoxes> TextBoxObjectNrs{};
    std::array<std::int32_t, kMaxTextBoxes> TextBoxX{};
    std::array<std::int32_t, kMaxTextBoxes> TextBoxY{};

    // Drag state of the drawing's mouse handlers.
    bool DraggingLoad = false;
    bool DraggingExtension = false;
    bool DraggingText = false;
    std::int16_t DraggedLoadIndex = 0;
    bool VerticalDragAllowed = false;
    float DragLastX = 0;
    float DragLastY = 0;
    std::int32_t MouseDrawingX = 0;
    std::int32_t MouseDrawingY = 0;

    // --- controls ---
    MDrawPro* MDWelka = nullptr;      // the page; the drawing object is named "Main"
    MSFlexGrid* LegendaGrid = nullptr;
    SSSplitter* SSSPlitDrawing = nullptr;  // panes "Drawing" and "Legenda"
    QFrame* TopPanel = nullptr;
    QLabel* TopLabel = nullptr;
    QLabel* TopLabel2 = nullptr;
    CommonDialog PrintDialog;

    // ===================== loads on the drawing =====================

    // Command "ID_SelectLoad": the load choice dialog, then the chosen load
    // added to the vehicle.
    Q_INVOKABLE void SelectLoad();
    Q_INVOKABLE void CopyLoad();
    Q_INVOKABLE void DeleteLoad();
    Q_INVOKABLE void AddText();
    Q_INVOKABLE void SaveLoad();
    // Draws placed load i as one group at its Xpos/Ypos and leaves it current.
    void DrawLoad(std::int32_t i);
    // Shares load i among the supports; with bRated the rated position is
    // asked and returned (mm behind the lever reference), else 0.
    std::int32_t ShareLoad(std::int32_t i, bool bRated);
    // Places load 1 (just drawn at the origin, current) by the first-load
    // rule; a telescoping trailer is extended for telescopeLength.
    void PlaceFirstLoad(std::int32_t telescopeLength);
    // Places load i (> 1, just drawn, current) at the start of the floor.
    void PlaceLaterLoad(std::int32_t i);
    // Draws, places and shares the load just appended to PlacedLoads, with
    // its legend rows and the totals; it is taken off again when it cannot
    // be shared on this vehicle.
    void AddLoadToVehicle();
    void MDWelka_SelectionChanged();
    // Change dialog for placed load k (right click on it).
    void ChangeLoad(std::int32_t k);

    // Handlers of the drawing's events.
    void MDWelka_MouseDown(int Button, int Shift, float X, float Y);
    void MDWelka_MouseMove(int Button, int Shift, float X, float Y);
    void MDWelka_MouseUp(int Button, int Shift, float X, float Y);
    void MDWelka_KeyDown(int KeyCode, int Shift);
    void MDWelka_Change(int ChangeCode);
    void MDWelka_DblClick();

    // ===================== printout =====================
    Q_INVOKABLE void PrintVehicle();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // ----- vehicle and totals -----
    struct SavedVehicle;
    SavedVehicle saveVehicle() const;
    // Puts the saved vehicle and loads back and rebuilds page, legend and
    // totals from them; never throws.
    void restoreVehicle(const SavedVehicle& saved) noexcept;
    void placeLoadsOnNewVehicle();
    void buildControls();
    void InitDrawingPage();
    void ArrangeControls();
    void ShowStartPicture();
    void releaseVehicle();
    void notFound();
    void writeSupportText(std::int32_t value, std::int32_t limit, std::int32_t textObject);
    void updateLegendaRow(std::int32_t row, std::int32_t working, std::int32_t original);
    void updateTrailerLegenda(std::int32_t frontEmpty, std::int32_t frontLoaded, std::int32_t frontOrgEmpty,
                              std::int32_t frontOrgLoaded, std::int32_t rearEmpty, std::int32_t rearOrgEmpty,
                              bool telescopes, std::int32_t rearExtended, std::int32_t rearOrgExtended,
                              std::int32_t rearLoaded, std::int32_t rearOrgLoaded);
    void finishRedraw();
    void makeRearEndPickable(std::int32_t objectEnd);
    void addLegendaRow(const QString& caption, const QString& value);
    void addLegendaHeading(const QString& caption, bool title = false);

    // ----- loads on the drawing -----
    LoadPlacement::CurrentVehicle currentVehicle() const;
    void connectLoadEvents();
    void shareAllLoads();
    void redrawLoadsAndShare(std::int32_t count);
    void standOnFloor(VehicleLoad& load);
    void stretchExtension(const LoadPlacement::CurrentVehicle& vehicle, std::int32_t d);
    // Index of the placed load (free text) whose object is current; with
    // several, the first or the last; 0 when none.
    std::int32_t loadAtCurrentObject(bool first) const;
    std::int32_t textAtCurrentObject(bool first) const;
    void colourLoadHeaders(std::int32_t selectedObject);
    // Whether the window shows the current object selected as the selection
    // handler leaves it: Cut on, and for placed load i (0: a free text) its
    // header red and Copy and Save on.
    bool showsCurrentSelected(std::int32_t i);
    std::pair<std::int32_t, std::int32_t> drawingPoint(float X, float Y) const;
    // Keeps the pointer's place on the screen from a mouse event (X, Y in
    // twips on the drawing).
    void notePointer(float X, float Y);
    // Takes the drag's last point and the pointer's drawing point again
    // from the pointer, at the page's present scale and place.
    void retakePointer();
    // Moves load i by (dx, dy) as far as its travel allows, shares it and
    // shows the totals. The page keeps its size.
    void moveLoad(std::int32_t i, std::int32_t dx, std::int32_t dy);
    // Moves free text k (the current object) by (dx, dy) as far as the
    // page allows.
    void moveText(std::int32_t k, std::int32_t dx, std::int32_t dy);
    // Fits the page to the vehicle and every load as a redraw would, when
    // its width differs; load i stays selected and current.
    void fitPageTo(std::int32_t i);
    // Ends every drag, without the page fit of a release.
    void stopDragging();
    void changeExtension(std::int32_t d);

    // The pointer's last place on the screen; what is kept of it in drawing
    // units goes stale whenever the page is refitted.
    QPointF pointerOnScreen_;
    bool pointerSeen_ = false;
};
