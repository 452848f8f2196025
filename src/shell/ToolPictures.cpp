/*
 * Supplies the icons for tools and views and a logo, partly from image resources and partly
 * painted in code. ToolPicture checks whether an id is known and returns a lazy icon; drawTool
 * later picks a themed image, a colour swatch or a painting function, in that order. The painting
 * functions work on a grid of 24 x 24 units, which painted() and Logo scale to the size wanted, so
 * the same lorry and crates serve small and large pictures. They share one painter and leave their
 * pen and brush behind, so each sets what it needs before it draws.
 */
#include "shell/ToolPictures.h"

#include "platform/dialogs/LazyIcon.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace ToolPictures {

namespace {

// Equal to the drawing grid, so tool pictures are painted at scale 1.
constexpr int kSize = 24;
const QColor kInk(0x2e, 0x34, 0x36);
const QColor kBlue(0x34, 0x65, 0xa4);
const QColor kCab(0xcc, 0x33, 0x33);
const QColor kLoad(0xc1, 0x7d, 0x11);

// "edit-cut" becomes ":/icons/edit-cut.png", a path in the program's own resources.
QIcon themed(const char* name) { return QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name))); }

QIcon painted(int size, const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Dividing by 24.0 keeps the fraction. At size 48 the scale is 2, and a pen of width 1 becomes
    // two pixels wide.
    p.scale(size / 24.0, size / 24.0);
    paint(p);
    // The painter must let go of the pixmap before the icon takes it.
    p.end();
    return QIcon(pixmap);
}

// A dark disc with a light hub of 0.4 times its radius, 0.88 for the default 2.2. It changes the
// brush, so the vehicles draw their wheels last.
void wheel(QPainter& p, double x, double y, double r = 2.2) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kInk);
    p.drawEllipse(QPointF(x, y), r, r);
    p.setBrush(QColor(0xba, 0xbd, 0xb6));
    p.drawEllipse(QPointF(x, y), r * 0.4, r * 0.4);
}

// Side views of the four vehicle kinds, on a 24 x 24 grid.
void lorry(QPainter& p) {
    // The .5 coordinates put a line of width 1 on whole pixels at scale 1, which keeps straight
    // edges sharp under antialiasing. The body's top at 6.5 leaves room above it, which other
    // pictures use for crates or strokes.
    p.setPen(QPen(kInk, 1));
    p.setBrush(kBlue);
    p.drawRect(QRectF(1.5, 6.5, 14, 10));
    p.setBrush(kCab);
    p.drawRoundedRect(QRectF(16.5, 9.5, 6, 7), 1.5, 1.5);
    p.setBrush(QColor(0xdd, 0xee, 0xff));
    p.drawRect(QRectF(18.5, 10.5, 3, 2.5));
    wheel(p, 5, 18.5);
    wheel(p, 10, 18.5);
    wheel(p, 19.5, 18.5);
}

void tractor(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kCab);
    p.drawRoundedRect(QRectF(12.5, 7.5, 9, 9), 1.5, 1.5);
    p.setBrush(QColor(0xdd, 0xee, 0xff));
    p.drawRect(QRectF(16.5, 9, 4, 3));
    p.setBrush(QColor(0x55, 0x57, 0x53));
    p.drawRect(QRectF(2.5, 14.5, 10, 2));
    wheel(p, 6, 18.5);
    wheel(p, 18, 18.5);
}

// The narrow upright near the right end is a support; with both wheels at the left it takes the
// place of a front axle.
void semitrailer(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kBlue);
    p.drawRect(QRectF(1.5, 6.5, 20, 8));
    p.setBrush(QColor(0x55, 0x57, 0x53));
    p.drawRect(QRectF(19, 14.5, 1.5, 3));
    wheel(p, 4, 17.5);
    wheel(p, 8.5, 17.5);
}

void drawbarTrailer(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kBlue);
    p.drawRect(QRectF(1.5, 6.5, 17, 9));
    // The drawbar starts at the body's right edge, 18.5, and slopes down to the right.
    p.drawLine(QPointF(18.5, 14), QPointF(23, 15.5));
    wheel(p, 5, 17.5);
    wheel(p, 15, 17.5);
}

void crate(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kLoad);
    p.drawRect(r);
    // The diagonals come after the box, in a lighter and thinner pen, or the fill would cover
    // them.
    p.setPen(QPen(kInk.lighter(160), 0.8));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

// Clears the brush as well, so a shape that wants a fill must set it after this call.
void shapeStyle(QPainter& p) {
    p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

void grid(QPainter& p) {
    p.setPen(QPen(QColor(0x88, 0x8a, 0x85), 1));
    // Five lines each way, at 4.5, 8.5, 12.5, 16.5 and 20.5.
    for (int i = 4; i <= 20; i += 4) {
        p.drawLine(QPointF(i + 0.5, 3), QPointF(i + 0.5, 21));
        p.drawLine(QPointF(3, i + 0.5), QPointF(21, i + 0.5));
    }
}

QColor colourOf(const QString& id) {
    static const QHash<QString, QColor> colours = {
        {QStringLiteral("ID_ColorBlack"), QColor(0, 0, 0)},
        {QStringLiteral("ID_ColorDarkBlue"), QColor(0, 0, 128)},
        {QStringLiteral("ID_ColorDarkCyan"), QColor(0, 128, 128)},
        {QStringLiteral("ID_ColorDarkGrey"), QColor(128, 128, 128)},
        {QStringLiteral("ID_ColorDarkGreen"), QColor(0, 128, 0)},
        {QStringLiteral("ID_ColorDarkPurple"), QColor(128, 0, 128)},
        {QStringLiteral("ID_ColorDarkYellow"), QColor(128, 128, 0)},
        {QStringLiteral("ID_ColorDarkRed"), QColor(128, 0, 0)},
        {QStringLiteral("ID_ColorLightBlue"), QColor(0, 0, 255)},
        {QStringLiteral("ID_ColorLightCyan"), QColor(0, 255, 255)},
        {QStringLiteral("ID_ColorLightGrey"), QColor(192, 192, 192)},
        {QStringLiteral("ID_ColorLightGreen"), QColor(0, 255, 0)},
        {QStringLiteral("ID_ColorLightPurple"), QColor(255, 0, 255)},
        {QStringLiteral("ID_ColorLightYellow"), QColor(255, 255, 0)},
        {QStringLiteral("ID_ColorLightRed"), QColor(255, 0, 0)},
    };
    // An unknown id gives a default QColor, whose isValid() is false; callers use that as the
    // test. Black is a valid colour and is not mistaken for a missing one.
    return colours.value(id);
}

// The values are string literals, so the pointers stay valid. For an id not in the table, value()
// gives a null pointer, which drawTool tests.
const QHash<QString, const char*>& themedIcons() {
    static const QHash<QString, const char*> icons = {
        {QStringLiteral("ID_New"), "document-new"},
        {QStringLiteral("ID_Open"), "document-properties"},
        {QStringLiteral("ID_Delete"), "edit-delete"},
        {QStringLiteral("ID_Save"), "document-save"},
        {QStringLiteral("ID_Print"), "document-print"},
        {QStringLiteral("ID_Cut"), "edit-cut"},
        {QStringLiteral("ID_Copy"), "edit-copy"},
        {QStringLiteral("ID_CopyVehicle"), "edit-copy"},
        {QStringLiteral("ID_Paste"), "edit-paste"},
        {QStringLiteral("ID_Undo"), "edit-undo"},
        {QStringLiteral("ID_Hulp"), "help-browser"},
        {QStringLiteral("ID_HelpSubjects"), "help-contents"},
        {QStringLiteral("ID_About"), "help-about"},
        {QStringLiteral("ID_Exit"), "application-exit"},
        {QStringLiteral("ID_Import"), "document-open"},
        {QStringLiteral("ID_Export"), "document-save-as"},
        {QStringLiteral("ID_ImportDrawing"), "insert-image"},
        {QStringLiteral("ID_TextBox"), "insert-text"},
        {QStringLiteral("ID_SendFront"), "go-top"},
        {QStringLiteral("ID_SendBack"), "go-bottom"},
    };
    return icons;
}

const QHash<QString, std::function<void(QPainter&)>>& drawnTools() {
    static const QHash<QString, std::function<void(QPainter&)>> drawn = {
        {QStringLiteral("ID_SelectVehicle"), lorry},
        {QStringLiteral("ID_Bakwagens"), lorry},
        {QStringLiteral("ID_Trekkers"), tractor},
        {QStringLiteral("ID_Opleggers"), semitrailer},
        {QStringLiteral("ID_Aanhangers"), drawbarTrailer},
        {QStringLiteral("ID_SelectLoad"),
         [](QPainter& p) {
             // Two crates side by side meet at x = 12.5; the third stands on them, its bottom edge
             // at 9.5 being their top.
             crate(p, QRectF(3.5, 9.5, 9, 9));
             crate(p, QRectF(12.5, 9.5, 9, 9));
             crate(p, QRectF(8, 2.5, 9, 7));
         }},
        {QStringLiteral("ID_Select"),
         [](QPainter& p) {
             QPainterPath arrow;
             arrow.moveTo(6, 3);
             arrow.lineTo(6, 19);
             arrow.lineTo(10, 15);
             arrow.lineTo(13, 21);
             arrow.lineTo(15.5, 20);
             arrow.lineTo(12.5, 14);
             arrow.lineTo(18, 14);
             arrow.closeSubpath();
             p.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(Qt::white);
             p.drawPath(arrow);
         }},
        {QStringLiteral("ID_Line"), [](QPainter& p) { shapeStyle(p); p.drawLine(QPointF(4, 20), QPointF(20, 4)); }},
        {QStringLiteral("ID_Arc"),
         [](QPainter& p) {
             shapeStyle(p);
             QPainterPath path(QPointF(3, 18));
             path.cubicTo(QPointF(7, 2), QPointF(13, 24), QPointF(21, 6));
             p.drawPath(path);
         }},
        {QStringLiteral("ID_Polyline"),
         [](QPainter& p) {
             shapeStyle(p);
             const QPointF pts[] = {{3, 19}, {8, 6}, {14, 15}, {21, 4}};
             p.drawPolyline(pts, 4);
         }},
        {QStringLiteral("ID_ClosedPolyline"),
         [](QPainter& p) {
             shapeStyle(p);
             p.setBrush(QColor(0x72, 0x9f, 0xcf));
             const QPointF pts[] = {{3, 18}, {7, 4}, {14, 11}, {21, 5}, {19, 20}};
             p.drawPolygon(pts, 5);
         }},
        {QStringLiteral("ID_Rectangle"), [](QPainter& p) { shapeStyle(p); p.drawRect(QRectF(3.5, 6.5, 17, 11)); }},
        {QStringLiteral("ID_RoundRectangle"),
         [](QPainter& p) {
             shapeStyle(p);
             p.drawRoundedRect(QRectF(3.5, 6.5, 17, 11), 4, 4);
         }},
        {QStringLiteral("ID_Ellipse"), [](QPainter& p) { shapeStyle(p); p.drawEllipse(QRectF(3.5, 6.5, 17, 11)); }},
        {QStringLiteral("ID_Pie"),
         [](QPainter& p) {
             shapeStyle(p);
             p.setBrush(QColor(0x72, 0x9f, 0xcf));
             // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the
             // slice runs from 30 to 300 degrees and leaves a quarter open on the right.
             p.drawPie(QRectF(3.5, 3.5, 17, 17), 30 * 16, 270 * 16);
         }},
        {QStringLiteral("ID_GridShow"), grid},
        {QStringLiteral("ID_GridSnap"),
         [](QPainter& p) {
             grid(p);
             p.setPen(Qt::NoPen);
             p.setBrush(kCab);
             // The dot sits on the crossing of the two middle grid lines, and is drawn after them
             // so that it covers them.
             p.drawEllipse(QPointF(12.5, 12.5), 3, 3);
         }},
        {QStringLiteral("ID_FillSolid"),
         [](QPainter& p) {
             p.setPen(QPen(kInk, 1.2));
             p.setBrush(kBlue);
             p.drawRect(QRectF(4.5, 4.5, 15, 15));
         }},
        {QStringLiteral("ID_FillTransparant"),
         [](QPainter& p) {
             p.setPen(QPen(kInk, 1.2, Qt::DashLine));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(4.5, 4.5, 15, 15));
         }},
        {QStringLiteral("ID_Calculation"),
         [](QPainter& p) {
             // The lorry comes first; the two green strokes then stand above its body, in line
             // with the rear wheels at x = 5 and x = 10.
             lorry(p);
             p.setPen(QPen(QColor(0x4e, 0x9a, 0x06), 2));
             p.drawLine(QPointF(5, 1), QPointF(5, 5));
             p.drawLine(QPointF(10, 1), QPointF(10, 5));
         }},
        {QStringLiteral("ID_Load"), [](QPainter& p) { crate(p, QRectF(4.5, 5.5, 15, 14)); }},
    };
    return drawn;
}

// The id must be in one of the three tables, as ToolPicture makes sure: for an unknown one the
// last line would pass on an empty function, and calling that throws.
QIcon drawTool(const QString& id) {
    if (const char* name = themedIcons().value(id))
        return themed(name);
    if (const QColor colour = colourOf(id); colour.isValid())
        return painted(kSize, [colour](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(colour);
            p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        });
    return painted(kSize, drawnTools().value(id));
}

}  // namespace

QIcon ToolPicture(const QString& id) {
    // Tests the same tables as drawTool, so a table added there must be added here too. An unknown
    // id such as "ID_File" gives a null icon.
    if (!themedIcons().contains(id) && !colourOf(id).isValid() && !drawnTools().contains(id))
        return {};
    // Most tools are on toolbars and menus not shown at start.
    return LazyIcon([id] { return drawTool(id); });
}

// Painted at 48 pixels, twice the grid: 1 is the loaded lorry, 2 the empty one, 3 a stack of
// crates. Other numbers give a null icon.
QIcon ViewPicture(int number) {
    switch (number) {
    case 1:
        return painted(48, [](QPainter& p) {
            lorry(p);
            crate(p, QRectF(3, 2.5, 6, 4));
            crate(p, QRectF(9.5, 2.5, 5, 4));
        });
    case 2: return painted(48, lorry);
    case 3:
        return painted(48, [](QPainter& p) {
            crate(p, QRectF(2.5, 10.5, 9, 9));
            crate(p, QRectF(12.5, 10.5, 9, 9));
            crate(p, QRectF(7.5, 2.5, 9, 8));
        });
    default: return {};
    }
}

QPixmap Logo(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(0x72, 0x9f, 0xcf));
    sky.setColorAt(1, QColor(0x20, 0x4a, 0x87));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    // The background is drawn in pixels, before the painter is moved and scaled, so it fills the
    // whole logo.
    p.drawRoundedRect(QRectF(0, 0, width, height), width / 10.0, width / 10.0);
    // Fits the grid to the shorter side and centres it, one unit lower. For 240 x 120 the scale is
    // 5, and the drawing starts at x = (240 - 120) / 2 = 60 and y = 0 + 5. The move comes before
    // the scaling, so its distances are pixels.
    const double s = std::min(width, height) / 24.0;
    p.translate((width - 24 * s) / 2, (height - 24 * s) / 2 + s);
    p.scale(s, s);
    lorry(p);
    // The crates end at 6.5, the top edge of the lorry's body, and so stand on it.
    crate(p, QRectF(3, 2.5, 6, 4));
    crate(p, QRectF(9.5, 2.5, 5, 4));
    return pixmap;
}

}  // namespace ToolPictures
