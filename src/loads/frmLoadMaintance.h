#pragma once

#include "platform/dialogs/CommonDialog.h"
#include "shell/ViewWindow.h"
#include "shell/data/DataFiles.h"

#include <cstdint>
#include <memory>
#include <optional>

class DataControl;
class MDrawPro;
class QFrame;
class QLabel;
class SSDBGrid;
class SSSplitter;

// The load view: the load library in a grid, and the drawing editor for the
// drawing of the current load definition. Its commands arrive by member
// name from the main window.
class frmLoadMaintance : public ViewWindow {
    Q_OBJECT
public:
    explicit frmLoadMaintance(QWidget* parent = nullptr);
    ~frmLoadMaintance() override;

    void Form_Load() override;
    void Form_QueryUnload(bool* Cancel) override;
    void Form_Unload() override;
    Q_INVOKABLE void SetViewSettings(bool bInView) override;

    Q_INVOKABLE void CancelEditMode();
    Q_INVOKABLE void DrawObject(qint16 mdType);
    Q_INVOKABLE void Save();
    Q_INVOKABLE void DeleteObject();
    Q_INVOKABLE void CopyObject();
    Q_INVOKABLE void PasteObject();
    Q_INVOKABLE void ChangeColor();
    Q_INVOKABLE void SetLineSize(qint16 iSize);
    Q_INVOKABLE void SetLineStyle(qint16 iStyle);
    Q_INVOKABLE void EditDefinition();
    Q_INVOKABLE void Add();
    Q_INVOKABLE void DeleteDefinition();
    Q_INVOKABLE void PrintDrawing();
    Q_INVOKABLE void SetZoom(qint16 factor);
    Q_INVOKABLE void SetGridSnap(bool bTrue);
    Q_INVOKABLE void SetGridShow(bool bTrue);
    Q_INVOKABLE void SetGridSize(qint16 iSize);
    Q_INVOKABLE void SetFillSolid(bool bTrue);
    Q_INVOKABLE void SendFront(bool bTrue);
    Q_INVOKABLE void SetColor(const QString& colorId);
    Q_INVOKABLE void Import();
    Q_INVOKABLE void Help();
    Q_INVOKABLE void LoadDrawing();

    void SetToolbarState(bool shown);
    void ArrangeView();
    void SetChanged(bool flag);
    void SelectionChanged();
    void ShowLineSize();

    // Event handlers of the controls.
    void MDrawing_Change(int ChangeCode);
    void MDrawing_Scroll();
    void MDrawing_MouseMove(int Button, int Shift, float X, float Y);
    void SSDBGridLoads_BeforeRowColChange(bool* Cancel);
    void SSDBGridLoads_RowColChange();
    void SSDBGridLoads_DblClick();
    void SSDBGridLoads_Error(int DataError, int* Response);
    void SSDBGridLoads_ListReadChange();

    // View state.
    bool DrawingChanged() const { return drawingChanged_; }
    bool LoadingEnabled() const { return loadingEnabled_; }
    qint16 ZoomPercent() const { return zoomPercent_; }
    std::uint32_t DrawingColor() const { return drawingColor_; }
    // A drawing is shown while a load definition is current.
    bool DrawingShown() const;

    MDrawPro& MDrawing() const { return *mDrawing_; }
    SSDBGrid& SSDBGridLoads() const { return *grid_; }
    DataControl& dsrLoads() const { return *dsrLoads_; }
    QLabel& TopLabel() const { return *topLabel_; }
    CommonDialog& FileOpenCommonDialog() { return fileOpenDialog_; }
    CommonDialog& PrintDialog() { return printDialog_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The title's height follows its font, which is found when the view is
    // first shown rather than while it is loaded hidden at start-up.
    void fitTopLabel();
    std::int32_t currentNumber() const;
    // How a save ended. Another user's save of the same drawing since this
    // view read or saved it is asked about first: kept (ours dropped) or
    // left alone with ours still unsaved. A definition another workstation
    // deleted is said, and the list read again.
    enum class SaveOutcome { Written, TheirsKept, OursKept, Gone };
    // Writes both drawing files of the current definition.
    SaveOutcome saveDrawing();
    // Whether the drawing file is no longer the one this view read or saved.
    bool savedElsewhere(std::int32_t number) const;
    void recordDrawingIdentity(std::int32_t number);
    void writeDrawingFiles(std::int32_t number);
    static bool definitionStored(std::int32_t number);
    void definitionGone(int messageId);
    void newPage();
    // Reads the list again and makes the definition just added current and
    // marked; false when that reading was refused (told), which the user's
    // next step then tries again.
    bool showAddedDefinition();
    // The drawing control is shown exactly while the library has a definition.
    void showDrawing(bool shown);
    void restoreScroll();
    void removeDrawingFiles(std::int32_t number);
    // After the current row was deleted: the next row, else the one before,
    // else no drawing at all.
    void showRowAfterRemoval();
    // The current row marked with its drawing; with no row, no drawing.
    void showCurrentRow();
    // The question whether to save the changed drawing.
    static int askToSave(int buttons);

    SSSplitter* split_ = nullptr;
    QFrame* topPanel_ = nullptr;
    QLabel* topLabel_ = nullptr;
    SSDBGrid* grid_ = nullptr;
    MDrawPro* mDrawing_ = nullptr;
    DataControl* dsrLoads_ = nullptr;
    CommonDialog fileOpenDialog_;
    CommonDialog printDialog_;

    bool drawingChanged_ = false;
    bool loadingEnabled_ = false;
    bool definitionDialogOpen_ = false;
    qint16 zoomPercent_ = 0;
    bool firstArrangePending_ = false;
    bool topLabelFitted_ = false;
    bool drawingLoaded_ = false;
    bool drawingShown_ = true;
    std::uint32_t drawingColor_ = 0;
    bool colorChosen_ = false;
    // The drawing file as this view last read or wrote it.
    std::int32_t identityNumber_ = -1;
    std::optional<DataFiles::DrawingFileIdentity> drawingIdentity_;
    // A definition added whose row the list could not yet be read with.
    std::int32_t addedNumber_ = 0;
};
