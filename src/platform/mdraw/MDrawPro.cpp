#include "platform/mdraw/MDrawPro.h"

#include "platform/mdraw/Colors.h"
#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Renderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace mdraw;

namespace {

constexpr double kPickPixels = 3.0;
constexpr double kWheelStepPixels = 40.0;

int buttonCode(Qt::MouseButtons buttons) {
    int code = 0;
    if (buttons & Qt::LeftButton)
        code |= kButtonLeft;
    if (buttons & Qt::RightButton)
        code |= kButtonRight;
    if (buttons & Qt::MiddleButton)
        code |= kButtonMiddle;
    return code;
}

int shiftCode(Qt::KeyboardModifiers modifiers) {
    int code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= kShiftMask;
    if (modifiers & Qt::ControlModifier)
        code |= kCtrlMask;
    if (modifiers & Qt::AltModifier)
        code |= kAltMask;
    return code;
}

// The key codes the event handlers compare with.
int keyCode(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 48 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 65 + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

}  // namespace

struct MDrawPro::View {
    double viewWidth = 0;
    double viewHeight = 0;
    double scrollX = 0;
    double scrollY = 0;
    std::uint32_t backColor = 0x8000000C;
    QImage picture;
    std::int32_t tool = kToolNone;
    bool dragging = false;
    bool dragMoved = false;
    QPointF dragLast;
};

MDrawPro::MDrawPro(QWidget* parent) : QWidget(parent), v_(std::make_unique<View>()) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    PageChanged();
}

MDrawPro::~MDrawPro() = default;

double MDrawPro::Width() const { return width() * kTwipsPerPixel; }
void MDrawPro::Width(double twips) { resize(static_cast<int>(std::lround(twips / kTwipsPerPixel)), height()); }
double MDrawPro::Height() const { return height() * kTwipsPerPixel; }
void MDrawPro::Height(double twips) { resize(width(), static_cast<int>(std::lround(twips / kTwipsPerPixel))); }
bool MDrawPro::Visible() const { return isVisible(); }
void MDrawPro::Visible(bool visible) { setVisible(visible); }

double MDrawPro::ViewWidth() const { return v_->viewWidth; }
double MDrawPro::ViewHeight() const { return v_->viewHeight; }
double MDrawPro::ScrollX() const { return v_->scrollX; }
double MDrawPro::ScrollY() const { return v_->scrollY; }

void MDrawPro::ViewWidth(double twips) {
    v_->viewWidth = std::max(0.0, twips);
    DrawingChanged();
}

void MDrawPro::ViewHeight(double twips) {
    v_->viewHeight = std::max(0.0, twips);
    DrawingChanged();
}

void MDrawPro::ScrollX(double twips) {
    v_->scrollX = twips;
    DrawingChanged();
}

void MDrawPro::ScrollY(double twips) {
    v_->scrollY = twips;
    DrawingChanged();
}

double MDrawPro::ClientWidth(int unit) const { return unit == 2 ? width() : width() * kTwipsPerPixel; }
double MDrawPro::ClientHeight(int unit) const { return unit == 2 ? height() : height() * kTwipsPerPixel; }

namespace {

// Pixels per drawing unit for a view size in twips and a page extent.
double pixelsPerUnit(double viewTwips, std::int32_t page) {
    return page > 0 ? viewTwips / kTwipsPerPixel / page : 0.0;
}

}  // namespace

double MDrawPro::PixelToX(double pixel) const {
    const double s = pixelsPerUnit(v_->viewWidth, PageWidth());
    return s > 0 ? (pixel + v_->scrollX / kTwipsPerPixel) / s : 0.0;
}

double MDrawPro::PixelToY(double pixel) const {
    const double s = pixelsPerUnit(v_->viewHeight, PageHeight());
    return s > 0 ? (pixel + v_->scrollY / kTwipsPerPixel) / s : 0.0;
}

std::uint32_t MDrawPro::ViewBackColor() const { return v_->backColor; }

void MDrawPro::ViewBackColor(std::uint32_t color) {
    v_->backColor = color;
    DrawingChanged();
}

void MDrawPro::ViewPicture(const QImage& picture) {
    v_->picture = picture;
    DrawingChanged();
}

std::int32_t MDrawPro::DrawTool() const { return v_->tool; }
void MDrawPro::DrawTool(std::int32_t tool) { v_->tool = tool; }

void MDrawPro::DrawingChanged() {
    if (Redraw())
        update();
}

void MDrawPro::PageChanged() {
    // Unzoomed: the largest rectangle of the page's proportions that fits.
    double a = std::nearbyint(Width());
    double b = std::nearbyint(Height());
    if (PageWidth() > 0 && PageHeight() > 0) {
        const float r = static_cast<float>(PageWidth()) / static_cast<float>(PageHeight());
        if (static_cast<double>(r) * b >= a)
            b = std::nearbyint(a / static_cast<double>(r));
        else
            a = std::nearbyint(static_cast<double>(r) * b);
    }
    v_->viewWidth = a;
    v_->viewHeight = b;
    v_->scrollX = 0;
    v_->scrollY = 0;
    DrawingChanged();
}

namespace {

QTransform viewTransform(double viewW, double viewH, double scrollX, double scrollY, std::int32_t pw,
                         std::int32_t ph) {
    QTransform t;
    t.translate(-scrollX / kTwipsPerPixel, -scrollY / kTwipsPerPixel);
    t.scale(pixelsPerUnit(viewW, pw), pixelsPerUnit(viewH, ph));
    return t;
}

}  // namespace

void MDrawPro::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(v_->backColor));
    const QTransform t =
        viewTransform(v_->viewWidth, v_->viewHeight, v_->scrollX, v_->scrollY, PageWidth(), PageHeight());
    if (!t.isInvertible())
        return;
    const QRectF page = t.mapRect(QRectF(0, 0, PageWidth(), PageHeight()));
    painter.fillRect(page, Qt::white);
    if (!v_->picture.isNull())
        painter.drawImage(page, v_->picture);
    Render(painter, *this, t, QRectF(rect()));
    // Selection marks at the corners of each selected object.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (std::int32_t n : SelectedObjects()) {
        const DrawObject* o = Find(n);
        if (!o || Bounds(*o).empty)
            continue;
        const QRectF r = t.mapRect(Bounds(*o).rect());
        for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            painter.drawRect(QRectF(c.x() - 2.5, c.y() - 2.5, 5, 5));
    }
}

void MDrawPro::resizeEvent(QResizeEvent*) { update(); }

void MDrawPro::mousePressEvent(QMouseEvent* event) {
    const QPointF px = event->position();
    const double x = PixelToX(px.x());
    const double y = PixelToY(px.y());
    const double scale = pixelsPerUnit(v_->viewWidth, PageWidth());
    const double tolerance = scale > 0 ? kPickPixels / scale : 0.0;
    const int shift = shiftCode(event->modifiers());
    const std::int32_t before = CurrentObject();
    const std::vector<std::int32_t> selectedBefore = SelectedObjects();

    const std::int32_t hit = ObjectAt(x, y, tolerance);
    std::vector<std::int32_t> selection = selectedBefore;
    const bool extend = v_->tool == kToolSelect && (shift & kShiftMask);
    const bool wasSelected = std::find(selection.begin(), selection.end(), hit) != selection.end();
    if (hit == kNoObject) {
        if (!extend)
            selection.clear();
    } else if (extend) {
        if (wasSelected)
            std::erase(selection, hit);
        else
            selection.push_back(hit);
    } else if (!wasSelected || v_->tool != kToolSelect) {
        selection = {hit};
    }
    SelectOnly(selection);
    CurrentObject(hit);

    std::vector<std::int32_t> selectedAfter = SelectedObjects();
    if (before != hit || selectedAfter != selectedBefore) {
        emit SelectionChanged(hit, static_cast<int>(selectedAfter.size()));
        emit Change(kChangeSelection);
    }
    v_->dragging = v_->tool == kToolSelect && event->button() == Qt::LeftButton && hit != kNoObject &&
                   !selectedAfter.empty();
    v_->dragMoved = false;
    v_->dragLast = QPointF(x, y);
    emit MouseDown(buttonCode(event->button()), shift, static_cast<float>(px.x() * kTwipsPerPixel),
                   static_cast<float>(px.y() * kTwipsPerPixel));
}

void MDrawPro::mouseMoveEvent(QMouseEvent* event) {
    const QPointF px = event->position();
    if (v_->dragging) {
        const QPointF now(PixelToX(px.x()), PixelToY(px.y()));
        const QPointF delta = now - v_->dragLast;
        if (!delta.isNull()) {
            MoveObjects(SelectedObjects(), delta.x(), delta.y());
            v_->dragLast = now;
            v_->dragMoved = true;
        }
    }
    emit MouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()),
                   static_cast<float>(px.x() * kTwipsPerPixel), static_cast<float>(px.y() * kTwipsPerPixel));
}

void MDrawPro::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF px = event->position();
    const bool moved = v_->dragging && v_->dragMoved;
    v_->dragging = false;
    v_->dragMoved = false;
    if (moved)
        emit Change(kChangeMoved);
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()),
                 static_cast<float>(px.x() * kTwipsPerPixel), static_cast<float>(px.y() * kTwipsPerPixel));
}

void MDrawPro::mouseDoubleClickEvent(QMouseEvent*) { emit DblClick(); }

void MDrawPro::keyPressEvent(QKeyEvent* event) {
    emit KeyDown(keyCode(event->key()), shiftCode(event->modifiers()));
}

void MDrawPro::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    const double twips = -steps * kWheelStepPixels * kTwipsPerPixel;
    if (event->modifiers() & Qt::ShiftModifier)
        v_->scrollX += twips;
    else
        v_->scrollY += twips;
    DrawingChanged();
    emit Scroll();
    emit Change(kChangeView);
}
