#pragma once

#include "platform/mdraw/Drawing.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

// Change codes of the Change event.
namespace mdraw {
inline constexpr std::int32_t kChangeSelection = 1;
inline constexpr std::int32_t kChangeMoved = 3;
inline constexpr std::int32_t kChangeView = 5;  // zoom or scroll; callers ignore it

// Values of DrawTool. The drawing tools (1-6, 8, 9) come with the load editor.
inline constexpr std::int32_t kToolNone = 0;
inline constexpr std::int32_t kToolSelect = 11;

// Twips per screen pixel: the unit of the control's size, view and mouse.
inline constexpr double kTwipsPerPixel = 15.0;

// Button and shift codes of the mouse and key events.
inline constexpr int kButtonLeft = 1;
inline constexpr int kButtonRight = 2;
inline constexpr int kButtonMiddle = 4;
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;
}  // namespace mdraw

// The vector drawing control: a widget that shows a Drawing, with the view
// (size, scroll, zoom) in twips of its own size, picking, selection, dragging
// of selected objects with the select tool, and the control's events.
//
// A press makes the pressed top-level object current (and the only selected
// one; Shift adds with the select tool) before MouseDown is raised. Mouse
// positions are twips relative to the control; PixelToX/PixelToY turn a
// client pixel into drawing units.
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
    // Visible client size: unit 2 in pixels, otherwise twips.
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
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct View;
    std::unique_ptr<View> v_;
};
