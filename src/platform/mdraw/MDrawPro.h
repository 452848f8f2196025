#pragma once

#include "platform/Twips.h"
#include "platform/mdraw/Drawing.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace mdraw {
// Values of DrawTool: 0 none (the program drags itself), 11 select, move and
// resize; 1-6, 8 and 9 draw an object of that type with the mouse.
inline constexpr std::int32_t kToolNone = 0;
inline constexpr std::int32_t kToolSelect = 11;

// Twips per screen pixel: the unit of the control's size, view and mouse.
inline constexpr double kTwipsPerPixel = twips::kPerPixel;

// Button and shift codes of the mouse and key events.
inline constexpr int kButtonLeft = 1;
inline constexpr int kButtonRight = 2;
inline constexpr int kButtonMiddle = 4;
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;
}  // namespace mdraw

// The vector drawing control: a widget that shows a Drawing, with the view
// (size, scroll, zoom) in twips of its own size, picking, selection, the
// editor's tools, grid and clipboard, and the control's events.
//
// A press makes the pressed top-level object current (and the only selected
// one; Shift adds with the select tool) before MouseDown is raised. Mouse
// positions are twips relative to the control; PixelToX/PixelToY turn a
// client pixel into drawing units.
//
// Editor tools: with the select tool a drag on a selected object moves the
// selection, a drag on a corner mark of a single selected object resizes
// it, and a drag on empty page selects what lies inside the band. Tools 1-6
// draw by dragging from corner to corner (5 and 6 a quarter from the start
// to the end point); tools 8 and 9 add a vertex per click and end with a
// double click, a right click or Enter (Escape drops the figure). A drawn
// object becomes current and the only selected one. With GridSnap every
// point drawn or dragged to lies on the grid. Every modification raises
// Change with its code (Drawing.h).
class MDrawPro : public QWidget, public mdraw::Drawing {
    Q_OBJECT
public:
    explicit MDrawPro(QWidget* parent = nullptr);
    ~MDrawPro() override;

    // Control size in twips.
    double Width() const;
    void Width(double twips);
    double Height() const;
    void Height(double twips);
    bool Visible() const;
    void Visible(bool visible);

    // Shown page size and scroll offset, twips. Negative offsets centre.
    // The view size returns to the fit of the page in the control after
    // LoadFile mode 0 and whenever the page size changes.
    double ViewWidth() const;
    void ViewWidth(double twips);
    double ViewHeight() const;
    void ViewHeight(double twips);
    double ScrollX() const;
    void ScrollX(double twips);
    double ScrollY() const;
    void ScrollY(double twips);
    // Scroll bars appear, when switched on, while the shown page is larger
    // than the visible client area; moving one scrolls like the wheel.
    bool ScrollBars() const;
    void ScrollBars(bool on);
    // Visible client size (without shown scroll bars): unit 2 in pixels,
    // otherwise twips.
    double ClientWidth(int unit = 0) const;
    double ClientHeight(int unit = 0) const;
    // Drawing coordinate at a client pixel.
    double PixelToX(double pixel) const;
    double PixelToY(double pixel) const;
    std::uint32_t ViewBackColor() const;
    void ViewBackColor(std::uint32_t color);
    // A picture behind the page; a null image shows none.
    void ViewPicture(const QImage& picture);
    std::int32_t DrawTool() const;
    void DrawTool(std::int32_t tool);

    // Grid: shown (1) or not (0), snapping, spacing in drawing units.
    std::int32_t GridVisible() const;
    void GridVisible(std::int32_t visible);
    bool GridSnap() const;
    void GridSnap(bool snap);
    std::int32_t GridSpacingX() const;
    void GridSpacingX(std::int32_t units);
    std::int32_t GridSpacingY() const;
    void GridSpacingY(std::int32_t units);

    // Clipboard, holding objects of the control in its own picture format
    // under kClipboardMimeType. Copy takes the selection (what 2); paste adds
    // the clipboard's objects as the new selection and does nothing when the
    // clipboard holds none. Pasted objects lie one grid step right of and
    // below the copied ones, so that they are seen. The format arguments are
    // accepted as given.
    static constexpr const char* kClipboardMimeType = "application/x-welka-mdraw";
    void CopyToClipboard(std::int32_t format, std::int32_t what);
    void PasteFromClipboard(std::int32_t format, std::int32_t where);

signals:
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);
    void DblClick();
    void KeyDown(int KeyCode, int Shift);
    void Change(int ChangeCode);
    // Raised when a press changed the current object: (current, count selected).
    void SelectionChanged(int CurrentObject, int SelectedCount);
    void Scroll();

protected:
    void DrawingChanged() override;
    void PageChanged() override;
    void Modified(std::int32_t code) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointF snapped(QPointF drawingPoint) const;
    bool pressEditor(QMouseEvent* event, QPointF at);
    void finishFigure();
    // A drawn object becomes current and the only selected one.
    void drawn(std::int32_t number);
    void paintGrid(QPainter& painter, const QTransform& t);
    void paintEditor(QPainter& painter, const QTransform& t);
    void arrangeScrollBars();
    void scrolledByBar();

    struct View;
    std::unique_ptr<View> v_;
};
