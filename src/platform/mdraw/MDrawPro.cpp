/*
 * Shows the drawing on screen and turns mouse, key, wheel and scroll bar input into selections,
 * moves, resizes and new objects, announced as signals. View size and scroll are kept in twips,
 * mouse positions arrive in pixels and objects live in drawing units; PixelToX and PixelToY lead
 * from pixels to units, viewTransform leads back. A press goes first to pressEditor and then to
 * picking; the gesture or drag it starts is fed by mouse moves and settled on release, except a
 * figure, which lasts over several clicks. Changes in the object store return through
 * DrawingChanged, which schedules painting of the damaged areas.
 */
#include "platform/mdraw/MDrawPro.h"

#include "platform/mdraw/Colors.h"
#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Renderer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace mdraw;

namespace {

// Pick and handle tolerances are screen pixels, so they must be converted with the current scale
// before they are compared with drawing units.
constexpr double kPickPixels = 3.0;
constexpr double kHandlePixels = 4.0;
constexpr double kMinGridPixels = 6.0;
constexpr double kMaxCoordinate = 1e9;

// Tool numbers of drawing tools equal the ObjectType values, which is why the tool can be handed
// to AddObject as the type. The range covers 1 to 6; 7 and kText (10) are no drawing tools here.
bool isDrawingTool(std::int32_t tool) {
    return (tool >= kLine && tool <= kPie) || tool == kPolyline || tool == kClosedPolyline;
}

bool isFigureTool(std::int32_t tool) { return tool == kPolyline || tool == kClosedPolyline; }

// Clamping comes before the rounding: 1e9 still fits into 32 bits, so a far-off pointer at a tiny
// zoom cannot overflow the cast.
std::int32_t whole(double v) { return static_cast<std::int32_t>(std::lround(std::clamp(v, -kMaxCoordinate, kMaxCoordinate))); }
constexpr double kWheelStepPixels = 40.0;

// Takes a set of buttons: press and release pass the one button that changed, a move passes all
// that are held, whose bits then add up.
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
    // Relies on Qt numbering digits, letters and function keys consecutively: Key_C lies 2 above
    // Key_A and gives 67, Key_F5 gives 116.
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
    // Keys outside the table report 0, so a KeyDown handler cannot tell them apart.
    default: return 0;
    }
}

}  // namespace

// State of the view and of the gesture in progress, none of it part of the drawing. viewWidth and
// viewHeight are the size of the whole zoomed page in twips, not of the widget; scrollX and
// scrollY are the twips of it hidden to the left and above.
struct MDrawPro::View {
    double viewWidth = 0;
    double viewHeight = 0;
    double scrollX = 0;
    double scrollY = 0;
    std::uint32_t backColor = 0x8000000C;
    QImage picture;
    std::int32_t tool = kToolNone;
    // A drag of selected objects is tracked by these fields and not by gesture, so mouse moves and
    // releases handle the two separately.
    bool dragging = false;
    bool dragMoved = false;
    QPointF dragLast;
    QPointF dragStart;
    // How far the objects have already been moved since dragStart, in drawing units; each mouse
    // move applies only the difference to the new total.
    QPointF dragApplied;
    std::int32_t gridVisible = 0;
    bool gridSnap = false;
    // Grid spacing in drawing units. The setters keep it at 1 or more, because snapping divides by
    // it.
    std::int32_t gridX = 50;
    std::int32_t gridY = 50;
    // A gesture of the editor between press and release (a figure until it
    // is ended): points in drawing units.
    enum class Gesture { None, Shape, Figure, Resize, Band } gesture = Gesture::None;
    // The fixed point of a gesture: where a shape or band began, or the corner opposite the one
    // being resized. hover is the moving point, used for the preview only.
    QPointF anchor;
    QPointF hover;
    std::vector<QPointF> figure;
    // Kept as a number and not as a pointer, so that a resize can notice when its object no longer
    // exists.
    std::int32_t resizing = kNoObject;
    bool resized = false;
    bool scrollBars = false;
    QScrollBar* hBar = nullptr;
    QScrollBar* vBar = nullptr;
    // True while arrangeScrollBars sets the bars itself, so that their valueChanged signals are
    // not taken for scrolling by the user.
    bool arrangingBars = false;
};

MDrawPro::MDrawPro(QWidget* parent) : QWidget(parent), v_(std::make_unique<View>()) {
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button held too, since the open end of a figure follows the
    // pointer between clicks.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to fill each damaged rectangle
    // completely.
    setAttribute(Qt::WA_OpaquePaintEvent);
    v_->hBar = new QScrollBar(Qt::Horizontal, this);
    v_->vBar = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {v_->hBar, v_->vBar}) {
        bar->hide();
        bar->setObjectName(bar == v_->hBar ? QStringLiteral("HorizontalScrollBar") : QStringLiteral("VerticalScrollBar"));
        connect(bar, &QScrollBar::valueChanged, this, [this] { scrolledByBar(); });
    }
    // A virtual call from the base constructor cannot reach this override, so the first view size
    // is worked out here. The bars must exist by now, because a full repaint arranges them.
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
    Invalidate();
}

void MDrawPro::ViewHeight(double twips) {
    v_->viewHeight = std::max(0.0, twips);
    Invalidate();
}

void MDrawPro::ScrollX(double twips) {
    v_->scrollX = twips;
    Invalidate();
}

void MDrawPro::ScrollY(double twips) {
    v_->scrollY = twips;
    Invalidate();
}

double MDrawPro::ClientWidth(int unit) const {
    // isVisibleTo tells whether the bar would show once the widget does, so the result also holds
    // before the widget is on screen. Unit 2 gives pixels, other values give twips.
    const int w = width() - (v_->vBar->isVisibleTo(this) ? v_->vBar->width() : 0);
    return unit == 2 ? w : w * kTwipsPerPixel;
}

double MDrawPro::ClientHeight(int unit) const {
    const int h = height() - (v_->hBar->isVisibleTo(this) ? v_->hBar->height() : 0);
    return unit == 2 ? h : h * kTwipsPerPixel;
}

bool MDrawPro::ScrollBars() const { return v_->scrollBars; }

void MDrawPro::ScrollBars(bool on) {
    v_->scrollBars = on;
    arrangeScrollBars();
}

// Decides which bars are needed, places them and copies the scroll position into them. The page
// size is rounded up to whole pixels so that its last partial pixel stays reachable.
void MDrawPro::arrangeScrollBars() {
    View& v = *v_;
    QScrollBar& h = *v.hBar;
    QScrollBar& vb = *v.vBar;
    const int pageW = static_cast<int>(std::ceil(v.viewWidth / kTwipsPerPixel));
    const int pageH = static_cast<int>(std::ceil(v.viewHeight / kTwipsPerPixel));
    // A bar takes room from the other direction, which may then need one too.
    bool needH = false;
    bool needV = false;
    if (v.scrollBars) {
        // Two passes are enough, as a bar only ever adds need. With a 200 x 100 widget, a 200 x
        // 150 page and bars 16 thick, the first pass finds only the vertical bar; the second sees
        // 184 pixels of width left and adds the horizontal one.
        for (int pass = 0; pass < 2; ++pass) {
            needH = pageW > width() - (needV ? vb.sizeHint().width() : 0);
            needV = pageH > height() - (needH ? h.sizeHint().height() : 0);
        }
    }
    const int barW = vb.sizeHint().width();
    const int barH = h.sizeHint().height();
    const int clientW = width() - (needV ? barW : 0);
    const int clientH = height() - (needH ? barH : 0);
    // Setting range and value can emit valueChanged with a rounded or clamped number; the flag
    // keeps that from being written back into scrollX and scrollY.
    v.arrangingBars = true;
    h.setVisible(needH);
    vb.setVisible(needV);
    if (needH) {
        h.setGeometry(0, height() - barH, clientW, barH);
        // The range ends where the far edge of the page meets the edge of the client area: a 500
        // pixel page in 200 pixels scrolls from 0 to 300.
        h.setRange(0, std::max(0, pageW - clientW));
        h.setPageStep(std::max(1, clientW));
        h.setSingleStep(static_cast<int>(kWheelStepPixels));
        h.setValue(static_cast<int>(std::lround(v.scrollX / kTwipsPerPixel)));
    }
    if (needV) {
        vb.setGeometry(width() - barW, 0, barW, clientH);
        vb.setRange(0, std::max(0, pageH - clientH));
        vb.setPageStep(std::max(1, clientH));
        vb.setSingleStep(static_cast<int>(kWheelStepPixels));
        vb.setValue(static_cast<int>(std::lround(v.scrollY / kTwipsPerPixel)));
    }
    v.arrangingBars = false;
}

void MDrawPro::scrolledByBar() {
    if (v_->arrangingBars)
        return;
    // A hidden bar holds no current position, so its direction keeps the scroll value it has.
    if (v_->hBar->isVisible())
        v_->scrollX = v_->hBar->value() * kTwipsPerPixel;
    if (v_->vBar->isVisible())
        v_->scrollY = v_->vBar->value() * kTwipsPerPixel;
    update();
    emit Scroll();
    emit Change(kChangeView);
}

namespace {

// Pixels per drawing unit for a view size in twips and a page extent.
double pixelsPerUnit(double viewTwips, std::int32_t page) {
    // A page without extent gives 0, which callers take as "no scale" and must check before
    // dividing.
    return page > 0 ? viewTwips / kTwipsPerPixel / page : 0.0;
}

}  // namespace

double MDrawPro::PixelToX(double pixel) const {
    const double s = pixelsPerUnit(v_->viewWidth, PageWidth());
    // Undoes viewTransform: the scroll offset is added first, then the scale divided out. At 0.5
    // pixels per unit and 100 pixels scrolled, pixel 50 is unit (50 + 100) / 0.5 = 300.
    return s > 0 ? (pixel + v_->scrollX / kTwipsPerPixel) / s : 0.0;
}

double MDrawPro::PixelToY(double pixel) const {
    const double s = pixelsPerUnit(v_->viewHeight, PageHeight());
    return s > 0 ? (pixel + v_->scrollY / kTwipsPerPixel) / s : 0.0;
}

std::uint32_t MDrawPro::ViewBackColor() const { return v_->backColor; }

void MDrawPro::ViewBackColor(std::uint32_t color) {
    v_->backColor = color;
    Invalidate();
}

void MDrawPro::ViewPicture(const QImage& picture) {
    v_->picture = picture;
    Invalidate();
}

std::int32_t MDrawPro::DrawTool() const { return v_->tool; }

// Changing the tool, even to the same one, drops an unfinished gesture and its collected vertices
// without creating an object.
void MDrawPro::DrawTool(std::int32_t tool) {
    v_->tool = tool;
    v_->gesture = View::Gesture::None;
    v_->figure.clear();
    update();
}

std::int32_t MDrawPro::GridVisible() const { return v_->gridVisible; }

void MDrawPro::GridVisible(std::int32_t visible) {
    v_->gridVisible = visible;
    Invalidate();
}

bool MDrawPro::GridSnap() const { return v_->gridSnap; }
void MDrawPro::GridSnap(bool snap) { v_->gridSnap = snap; }
std::int32_t MDrawPro::GridSpacingX() const { return v_->gridX; }
std::int32_t MDrawPro::GridSpacingY() const { return v_->gridY; }

void MDrawPro::GridSpacingX(std::int32_t units) {
    v_->gridX = std::max(1, units);
    Invalidate();
}

void MDrawPro::GridSpacingY(std::int32_t units) {
    v_->gridY = std::max(1, units);
    Invalidate();
}

QPointF MDrawPro::snapped(QPointF p) const {
    if (!v_->gridSnap)
        return p;
    // Goes to the nearest grid point, halves away from zero: with a spacing of 50, 74 becomes 50
    // and 75 becomes 100.
    return QPointF(std::round(p.x() / v_->gridX) * v_->gridX, std::round(p.y() / v_->gridY) * v_->gridY);
}

void MDrawPro::CopyToClipboard(std::int32_t /*format*/, std::int32_t /*what*/) {
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kClipboardMimeType), CopySelection());
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void MDrawPro::PasteFromClipboard(std::int32_t /*format*/, std::int32_t /*where*/) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QString type = QString::fromLatin1(kClipboardMimeType);
    // Content of another type is ignored silently, whereas damaged data of the right type make
    // PasteObjects throw before anything is changed.
    if (!mime || !mime->hasFormat(type))
        return;
    const std::vector<std::int32_t> pasted = PasteObjects(mime->data(type));
    if (pasted.empty())
        return;
    // Pasted objects come in at their stored places; one grid step of offset keeps copies from
    // covering their originals exactly.
    MoveObjects(pasted, v_->gridX, v_->gridY);
    emit SelectionChanged(CurrentObject(), static_cast<int>(pasted.size()));
    emit Change(kChangeSelection);
}

void MDrawPro::Modified(std::int32_t code) { emit Change(code); }

namespace {

QTransform viewTransform(double viewW, double viewH, double scrollX, double scrollY, std::int32_t pw,
                         std::int32_t ph) {
    // Qt applies the last added step first: a point is scaled to pixels and then shifted by the
    // scroll offset, which itself is already in pixels and must not be scaled.
    QTransform t;
    t.translate(-scrollX / kTwipsPerPixel, -scrollY / kTwipsPerPixel);
    t.scale(pixelsPerUnit(viewW, pw), pixelsPerUnit(viewH, ph));
    return t;
}

}  // namespace

void MDrawPro::DrawingChanged() {
    // Leaves before TakeDamage, because taking the damage clears it; during batching it has to go
    // on gathering for the one repaint at the end.
    if (!Redraw())
        return;
    const Damage d = TakeDamage();
    if (d.all) {
        // Only a page or view change can move the scroll bars.
        arrangeScrollBars();
        update();
        return;
    }
    if (d.areas.empty())
        return;
    const QTransform t =
        viewTransform(v_->viewWidth, v_->viewHeight, v_->scrollX, v_->scrollY, PageWidth(), PageHeight());
    // Half the widest line, antialiasing, glyphs reaching past their advance
    // and the selection marks at the corners.
    const double margin = d.lineWidth / 2.0 + 6;
    // A region keeps the areas separate, so two small changes far apart do not repaint the space
    // between them.
    QRegion region;
    for (const QRectF& area : d.areas)
        region += t.mapRect(area).adjusted(-margin, -margin, margin, margin).toAlignedRect();
    update(region);
}

// Fits the page into the widget and scrolls back to the origin, so zoom and scroll position are
// lost with each page change. A page without extent leaves the view at the widget's size.
void MDrawPro::PageChanged() {
    // Unzoomed: the largest rectangle of the page's proportions that fits.
    double a = std::nearbyint(Width());
    double b = std::nearbyint(Height());
    if (PageWidth() > 0 && PageHeight() > 0) {
        const float r = static_cast<float>(PageWidth()) / static_cast<float>(PageHeight());
        // Tells whether the width limits the fit. In 6000 x 4500 twips, a 200 x 100 page has r = 2
        // and 9000 >= 6000, so the view becomes 6000 x 3000; a square page gives 4500 < 6000 and
        // becomes 4500 x 4500.
        if (static_cast<double>(r) * b >= a)
            b = std::nearbyint(a / static_cast<double>(r));
        else
            a = std::nearbyint(static_cast<double>(r) * b);
    }
    v_->viewWidth = a;
    v_->viewHeight = b;
    v_->scrollX = 0;
    v_->scrollY = 0;
    Invalidate();
}

void MDrawPro::paintEvent(QPaintEvent* event) {
    // Only the damaged parts, one rectangle at a time: the painter is
    // clipped to each, and the objects outside it are skipped.
    QPainter painter(this);
    const QTransform t =
        viewTransform(v_->viewWidth, v_->viewHeight, v_->scrollX, v_->scrollY, PageWidth(), PageHeight());
    const QRegion& damaged = event->region();
    for (const QRect& dirty : damaged) {
        painter.setClipRect(dirty);
        painter.fillRect(dirty, ToQColor(v_->backColor));
        // Without a scale there is no page to show, and the background alone is painted.
        if (!t.isInvertible())
            continue;
        // The order of the layers matters: white page, then the background picture stretched to
        // the page, the grid, and the objects on top.
        const QRectF page = t.mapRect(QRectF(0, 0, PageWidth(), PageHeight()));
        painter.fillRect(page, Qt::white);
        if (!v_->picture.isNull())
            painter.drawImage(page, v_->picture);
        paintGrid(painter, t);
        Render(painter, *this, t, QRectF(dirty));
    }
    if (!t.isInvertible())
        return;
    // The clip still holds the last rectangle of the loop. Preview and marks are drawn once over
    // the whole damaged region, after the objects, so that these cannot cover them.
    painter.setClipRegion(damaged);
    paintEditor(painter, t);
    // Selection marks at the corners of each selected object.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (std::int32_t n : SelectedObjects()) {
        const DrawObject* o = Find(n);
        if (!o || Bounds(*o).empty)
            continue;
        // Marks have a fixed size of 5 pixels at any zoom, so only the corner points go through
        // the transform.
        const QRectF r = t.mapRect(Bounds(*o).rect());
        for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            painter.drawRect(QRectF(c.x() - 2.5, c.y() - 2.5, 5, 5));
    }
}

void MDrawPro::paintGrid(QPainter& painter, const QTransform& t) {
    if (!v_->gridVisible)
        return;
    painter.save();
    {
        // Every grid line would be a grey wash when zoomed out: lines are
        // left out until they stand a few pixels apart.
        const QRectF page = t.mapRect(QRectF(0, 0, PageWidth(), PageHeight())).intersected(QRectF(rect()));
        const double px = t.m11() * v_->gridX;
        const double py = t.m22() * v_->gridY;
        if (px > 0 && py > 0 && !page.isEmpty()) {
            const double stepX = px * std::ceil(kMinGridPixels / px);
            const double stepY = py * std::ceil(kMinGridPixels / py);
            const QPointF origin = t.map(QPointF(0, 0));
            painter.setPen(QPen(QColor(215, 215, 215), 0));
            // Starts at the first multiple of the step, counted from the page origin, that is not
            // left of the visible part. The lines thus stay on the grid while scrolling instead of
            // moving with the widget's edge.
            for (double x = origin.x() + std::ceil((page.left() - origin.x()) / stepX) * stepX; x <= page.right();
                 x += stepX)
                painter.drawLine(QPointF(x, page.top()), QPointF(x, page.bottom()));
            for (double y = origin.y() + std::ceil((page.top() - origin.y()) / stepY) * stepY; y <= page.bottom();
                 y += stepY)
                painter.drawLine(QPointF(page.left(), y), QPointF(page.right(), y));
        }
    }
    painter.restore();
}

void MDrawPro::paintEditor(QPainter& painter, const QTransform& t) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    const QPointF a = t.map(v_->anchor);
    const QPointF h = t.map(v_->hover);
    switch (v_->gesture) {
    case View::Gesture::Shape:
        // Only lines and ellipses are previewed in their own form; rounded rectangles, arcs and
        // pies show their bounding rectangle until release.
        if (v_->tool == kLine)
            painter.drawLine(a, h);
        else if (v_->tool == kEllipse)
            painter.drawEllipse(normalized(a, h));
        else
            painter.drawRect(normalized(a, h));
        break;
    case View::Gesture::Figure: {
        QPolygonF poly;
        for (const QPointF& p : v_->figure)
            poly << t.map(p);
        // The pointer serves as a provisional last vertex; it is not stored in the figure until
        // clicked.
        poly << h;
        painter.drawPolyline(poly);
        break;
    }
    case View::Gesture::Band:
        painter.drawRect(normalized(a, h));
        break;
    // A resize needs no preview, as the object itself is changed with each mouse move.
    default:
        break;
    }
    painter.restore();
}

// Starts a gesture of a drawing tool, or a resize by a corner mark; false
// when the press is left to picking.
bool MDrawPro::pressEditor(QMouseEvent* event, QPointF at) {
    View& v = *v_;
    // With a drawing tool each press is consumed here, whichever button it is, so drawing never
    // picks or deselects objects.
    if (isDrawingTool(v.tool)) {
        const QPointF p = snapped(at);
        // The right button ends an open figure with the vertices clicked so far and adds none of
        // its own.
        if (event->button() == Qt::RightButton) {
            if (v.gesture == View::Gesture::Figure)
                finishFigure();
            return true;
        }
        if (event->button() != Qt::LeftButton)
            return true;
        if (isFigureTool(v.tool)) {
            if (v.gesture != View::Gesture::Figure) {
                v.gesture = View::Gesture::Figure;
                v.figure = {p};
            } else if (v.figure.back() != p) {
                // A repeated click on the same, possibly snapped, point adds no vertex.
                v.figure.push_back(p);
            }
        } else {
            v.gesture = View::Gesture::Shape;
            v.anchor = p;
        }
        v.hover = p;
        update();
        return true;
    }
    // Shift is left to picking, where it adds objects to the selection or removes them, even on a
    // corner mark.
    if (v.tool != kToolSelect || event->button() != Qt::LeftButton || (event->modifiers() & Qt::ShiftModifier))
        return false;
    const std::vector<std::int32_t> selected = SelectedObjects();
    // Handles work for a single selected object only; with several, a press on a mark is an
    // ordinary pick.
    if (selected.size() != 1)
        return false;
    const DrawObject* o = Find(selected.front());
    if (!o || Bounds(*o).empty)
        return false;
    const QRectF box = Bounds(*o).rect();
    const double sx = pixelsPerUnit(v.viewWidth, PageWidth());
    const double sy = pixelsPerUnit(v.viewHeight, PageHeight());
    if (sx <= 0 || sy <= 0)
        return false;
    // The corners run around the box, so that (i + 2) % 4 is the opposite one: for the top right
    // (1) it is the bottom left (3), which stays fixed during the resize.
    const QPointF corners[] = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
    for (int i = 0; i < 4; ++i) {
        const QPointF c = corners[i];
        // Distances are scaled to pixels first: at 0.1 pixels per unit, a corner is caught from up
        // to 40 units away.
        if (std::abs(c.x() - at.x()) * sx <= kHandlePixels && std::abs(c.y() - at.y()) * sy <= kHandlePixels) {
            v.gesture = View::Gesture::Resize;
            v.anchor = corners[(i + 2) % 4];
            v.resizing = o->number;
            v.resized = false;
            CurrentObject(o->number);
            return true;
        }
    }
    return false;
}

void MDrawPro::finishFigure() {
    View& v = *v_;
    // Drops consecutive equal points, such as those a double click leaves at the end, so that the
    // object gets no segments of zero length.
    std::vector<QPointF> points;
    for (const QPointF& p : v.figure)
        if (points.empty() || points.back() != p)
            points.push_back(p);
    // The gesture is over before the object is made, so handlers of the signals sent by drawn find
    // no open figure.
    v.gesture = View::Gesture::None;
    v.figure.clear();
    update();
    // A figure of one distinct point creates nothing and sends no signal.
    if (points.size() < 2)
        return;
    const std::int32_t n = AddObject(v.tool, whole(points[0].x()), whole(points[0].y()), whole(points[1].x()),
                                     whole(points[1].y()));
    std::vector<std::int32_t> rest;
    for (std::size_t i = 2; i < points.size(); ++i) {
        rest.push_back(whole(points[i].x()));
        rest.push_back(whole(points[i].y()));
    }
    // AddPoints appends to the current object, which is the one AddObject has just made; nothing
    // may change it in between. Five points give two for AddObject and three pairs, six numbers,
    // here.
    if (!rest.empty())
        AddPoints(2, static_cast<std::int32_t>(rest.size() / 2), rest);
    drawn(n);
}

// Common end of drawing a shape or figure. Selection and current object are set before the first
// signal, and the drawn code comes last, so its handlers find the new object already selected and
// current.
void MDrawPro::drawn(std::int32_t number) {
    const std::int32_t one[] = {number};
    SelectOnly(one);
    CurrentObject(number);
    emit SelectionChanged(number, 1);
    emit Change(kChangeSelection);
    emit Change(kChangeDrawn);
}

void MDrawPro::resizeEvent(QResizeEvent*) {
    // Zoom and scroll position stay as they are; only the bars follow the new size, since
    // PageChanged is not called here.
    arrangeScrollBars();
    update();
}

void MDrawPro::mousePressEvent(QMouseEvent* event) {
    const QPointF px = event->position();
    const double x = PixelToX(px.x());
    const double y = PixelToY(px.y());
    if (pressEditor(event, QPointF(x, y))) {
        emit MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()),
                       static_cast<float>(px.x() * kTwipsPerPixel), static_cast<float>(px.y() * kTwipsPerPixel));
        return;
    }
    const double scale = pixelsPerUnit(v_->viewWidth, PageWidth());
    // The pick radius of 3 pixels in drawing units, taken from the horizontal scale: at 0.5 pixels
    // per unit it is 6 units.
    const double tolerance = scale > 0 ? kPickPixels / scale : 0.0;
    const int shift = shiftCode(event->modifiers());
    // Remembered before anything changes, so that signals are sent only if the press really
    // altered the current object or the selection.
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
        // Reached by a plain press on an unselected object, or with another tool. A plain press
        // with the select tool on one of several selected objects keeps them all, so they can be
        // dragged together: with 11 and 12 selected, a press on 12 leaves both, with Shift only
        // 11.
        selection = {hit};
    }
    SelectOnly(selection);
    // A press beside the objects makes kNoObject current, also when Shift keeps the selection.
    CurrentObject(hit);

    std::vector<std::int32_t> selectedAfter = SelectedObjects();
    if (before != hit || selectedAfter != selectedBefore) {
        emit SelectionChanged(hit, static_cast<int>(selectedAfter.size()));
        emit Change(kChangeSelection);
    }
    // The selection can be empty although an object was hit, when Shift has just deselected the
    // only one; there is nothing to drag then.
    v_->dragging = v_->tool == kToolSelect && event->button() == Qt::LeftButton && hit != kNoObject &&
                   !selectedAfter.empty();
    v_->dragMoved = false;
    v_->dragLast = QPointF(x, y);
    v_->dragStart = QPointF(x, y);
    v_->dragApplied = QPointF(0, 0);
    if (v_->tool == kToolSelect && event->button() == Qt::LeftButton && hit == kNoObject && !extend) {
        v_->gesture = View::Gesture::Band;
        // hover is set as well, or the band would first be drawn to the end of an earlier gesture.
        // Band points are not snapped.
        v_->anchor = v_->hover = QPointF(x, y);
    }
    emit MouseDown(buttonCode(event->button()), shift, static_cast<float>(px.x() * kTwipsPerPixel),
                   static_cast<float>(px.y() * kTwipsPerPixel));
}

void MDrawPro::mouseMoveEvent(QMouseEvent* event) {
    const QPointF px = event->position();
    const QPointF now(PixelToX(px.x()), PixelToY(px.y()));
    View& v = *v_;
    if (v.dragging) {
        // With snapping the selection moves by whole grid steps.
        QPointF total = now - v.dragStart;
        if (v.gridSnap)
            total = QPointF(std::round(total.x() / v.gridX) * v.gridX, std::round(total.y() / v.gridY) * v.gridY);
        const QPointF delta = total - v.dragApplied;
        if (!delta.isNull()) {
            MoveObjects(SelectedObjects(), delta.x(), delta.y());
            v.dragApplied = total;
            v.dragLast = now;
            v.dragMoved = true;
        }
    }
    switch (v.gesture) {
    case View::Gesture::Shape:
    case View::Gesture::Figure:
        v.hover = snapped(now);
        update();
        break;
    case View::Gesture::Band:
        v.hover = now;
        update();
        break;
    case View::Gesture::Resize:
        // Handlers of earlier signals may have deleted the object during the gesture; the resize
        // then does nothing.
        if (Find(v.resizing)) {
            const Box before = Bounds(*Find(v.resizing));
            const QPointF p = snapped(now);
            // A side that had a length keeps one, so the shape can grow again.
            double x2 = p.x();
            double y2 = p.y();
            // With the anchor at 100, a pointer at 100.4 gives 101 and one at 99.7 gives 99. A
            // side that is already zero, such as the height of a horizontal line, may stay so.
            if (before.right > before.left && std::abs(x2 - v.anchor.x()) < 1)
                x2 = v.anchor.x() + (x2 < v.anchor.x() ? -1 : 1);
            if (before.bottom > before.top && std::abs(y2 - v.anchor.y()) < 1)
                y2 = v.anchor.y() + (y2 < v.anchor.y() ? -1 : 1);
            // SetObjectBounds acts on the current object, which a signal handler may have changed
            // since the press.
            CurrentObject(v.resizing);
            SetObjectBounds(whole(v.anchor.x()), whole(v.anchor.y()), whole(x2), whole(y2));
            v.resized = true;
        }
        break;
    default:
        break;
    }
    emit MouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()),
                   static_cast<float>(px.x() * kTwipsPerPixel), static_cast<float>(px.y() * kTwipsPerPixel));
}

void MDrawPro::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF px = event->position();
    const QPointF now(PixelToX(px.x()), PixelToY(px.y()));
    // Drag state is cleared before the signal, so a handler sees the drag as finished. A mere
    // click on an object reports no move.
    const bool moved = v_->dragging && v_->dragMoved;
    v_->dragging = false;
    v_->dragMoved = false;
    if (moved)
        emit Change(kChangeMoved);
    View& v = *v_;
    if (event->button() == Qt::LeftButton) {
        switch (v.gesture) {
        case View::Gesture::Shape: {
            v.gesture = View::Gesture::None;
            update();
            const QPointF p = snapped(now);
            // Only a line may lack width or height: from (0, 0) to (100, 0) a line is created, a
            // rectangle is dropped, as is a click without movement.
            const bool flat = p.x() == v.anchor.x() || p.y() == v.anchor.y();
            if (p == v.anchor || (flat && v.tool != kLine))
                break;
            drawn(AddObject(v.tool, whole(v.anchor.x()), whole(v.anchor.y()), whole(p.x()), whole(p.y())));
            break;
        }
        case View::Gesture::Resize:
            v.gesture = View::Gesture::None;
            if (v.resized)
                emit Change(kChangeResized);
            break;
        case View::Gesture::Band: {
            v.gesture = View::Gesture::None;
            update();
            const QRectF band = normalized(v.anchor, now);
            std::vector<std::int32_t> inside;
            // Looks at top-level objects only, so a group is taken as a whole, and only if its box
            // lies entirely within the band; touching it is not enough.
            for (const auto& o : Root().children) {
                const Box& b = Bounds(*o);
                if (!b.empty && band.contains(b.rect().topLeft()) && band.contains(b.rect().bottomRight()))
                    inside.push_back(o->number);
            }
            // The press that began the band has already cleared the selection and reported it, so
            // an empty band needs no further signal.
            if (inside.empty())
                break;
            SelectOnly(inside);
            CurrentObject(inside.back());
            emit SelectionChanged(inside.back(), static_cast<int>(inside.size()));
            emit Change(kChangeSelection);
            break;
        }
        // A figure falls through here and stays open, since its vertices come from clicks and not
        // from a drag.
        default:
            break;
        }
    }
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()),
                 static_cast<float>(px.x() * kTwipsPerPixel), static_cast<float>(px.y() * kTwipsPerPixel));
}

void MDrawPro::mouseDoubleClickEvent(QMouseEvent* event) {
    if (v_->gesture == View::Gesture::Figure && event->button() == Qt::LeftButton) {
        // Qt sends this event in place of the second press, so pressEditor does not see that click
        // and its vertex is added here; finishFigure removes it if it repeats the first click's.
        v_->figure.push_back(snapped(QPointF(PixelToX(event->position().x()), PixelToY(event->position().y()))));
        finishFigure();
    }
    emit DblClick();
}

void MDrawPro::keyPressEvent(QKeyEvent* event) {
    if (v_->gesture == View::Gesture::Figure) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            finishFigure();
        } else if (event->key() == Qt::Key_Escape) {
            v_->gesture = View::Gesture::None;
            v_->figure.clear();
            update();
        }
    }
    // The key is passed on even when it has just ended or cancelled a figure.
    emit KeyDown(keyCode(event->key()), shiftCode(event->modifiers()));
}

void MDrawPro::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch is 120, so it scrolls 40 pixels; finer devices send fractions, and 30
    // scrolls 10 pixels. Purely horizontal deltas are ignored.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    // Turning the wheel away from the user gives a positive delta and has to reduce the scroll
    // offset, hence the minus sign.
    const double twips = -steps * kWheelStepPixels * kTwipsPerPixel;
    if (event->modifiers() & Qt::ShiftModifier)
        v_->scrollX += twips;
    else
        v_->scrollY += twips;
    // Marks everything as damaged, not just the widget for repainting, because the full-damage
    // branch of DrawingChanged is what brings the scroll bars to the new position.
    Invalidate();
    emit Scroll();
    emit Change(kChangeView);
}
