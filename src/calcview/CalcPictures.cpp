/*
 * Paints the calculation view's own pictures with QPainter instead of loading them from files. The
 * start picture goes through one shared holder: PrepareStartPicture begins the drawing,
 * StartPicture takes the finished image, and DropStartPicture lets go of one that was not taken.
 * The logo is small and is drawn afresh at each call, on the caller's thread. Coordinates are
 * pixels of the picture itself, with y counting downwards.
 */
#include "calcview/CalcPictures.h"

#include "platform/dialogs/App.h"
#include "platform/strings/ResStrings.h"
#include "runtime/EarlyWork.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace CalcPictures {
namespace {

const QColor kNavy(0x1C, 0x3A, 0x6E);
const QColor kSteel(0x45, 0x5A, 0x78);

// Three discs painted from the largest to the smallest, each covering the middle of the one
// before, so the order matters; r = 44 gives radii of 44, 22 and 6.6. Leaves the painter without a
// pen and with the last brush.
void wheel(QPainter& p, QPointF centre, double r) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x22, 0x22));
    p.drawEllipse(centre, r, r);
    p.setBrush(QColor(0xB8, 0xC0, 0xCC));
    p.drawEllipse(centre, r * 0.5, r * 0.5);
    p.setBrush(QColor(0x55, 0x5F, 0x6E));
    p.drawEllipse(centre, r * 0.15, r * 0.15);
}

// A downward arrow over an axle with a load bracket beneath the road.
void axleArrow(QPainter& p, double x, double top, double bottom, const QColor& colour) {
    p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap));
    // The shaft stops inside the head, so that its round cap is hidden: with bottom 318 it ends at
    // 304, while the head reaches from 298 to its tip at 318.
    p.drawLine(QPointF(x, top), QPointF(x, bottom - 14));
    QPainterPath head;
    head.moveTo(x - 12, bottom - 20);
    head.lineTo(x + 12, bottom - 20);
    head.lineTo(x, bottom);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(head);
}

// Runs on the worker thread after PrepareStartPicture, hence a QImage, which may be painted
// outside the GUI thread, and not a QPixmap. App::Title and the resource strings are read from
// that thread too.
QImage drawStartPicture() {
    QImage image(721, 708, QImage::Format_ARGB32_Premultiplied);
    QLinearGradient sky(0, 0, 0, 708);
    sky.setColorAt(0, QColor(0xE8, 0xF0, 0xFA));
    // Two stops close together make the horizon: the sky ends at y 439 and the ground colour
    // begins at 446.
    sky.setColorAt(0.62, QColor(0xFF, 0xFF, 0xFF));
    sky.setColorAt(0.63, QColor(0xD6, 0xDA, 0xE0));
    sky.setColorAt(1, QColor(0xB4, 0xBA, 0xC4));
    // The sky changes only from top to bottom: one column of it, repeated
    // along each line, costs a fraction of filling the picture with it.
    QImage column(1, image.height(), image.format());
    // The temporary painter ends with this statement, so the column is complete before it is read.
    // The gradient's colours are opaque and replace the uninitialised pixels.
    QPainter(&column).fillRect(column.rect(), sky);
    for (int y = 0; y < image.height(); ++y) {
        // Both images have the same format of 32 bits a pixel, so a pixel can be copied as one
        // QRgb without conversion.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line, line + image.width(), *reinterpret_cast<const QRgb*>(column.constScanLine(y)));
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Title.
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(64);
    title.setBold(true);
    p.setFont(title);
    p.setPen(kNavy);
    p.drawText(QRectF(0, 70, 721, 90), Qt::AlignHCenter | Qt::AlignVCenter, App::Title());
    QFont sub(QStringLiteral("Liberation Sans"));
    sub.setPixelSize(22);
    p.setFont(sub);
    p.setPen(kSteel);
    const QString subtitle = HasResString(3000) ? LoadResString(3000) : QString();
    p.drawText(QRectF(0, 160, 721, 40), Qt::AlignHCenter | Qt::AlignVCenter, subtitle);
    p.setPen(QPen(QColor(0xC8, 0x2B, 0x2B), 4));
    p.drawLine(QPointF(250, 214), QPointF(471, 214));

    // Road.
    const double road = 560;
    p.setPen(QPen(QColor(0x6A, 0x70, 0x7A), 3));
    p.drawLine(QPointF(20, road), QPointF(701, road));
    p.setPen(QPen(Qt::white, 4, Qt::DashLine));
    p.drawLine(QPointF(20, road + 60), QPointF(701, road + 60));

    // Lorry: cab, chassis, load platform with a crate, three axles.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x33, 0x33, 0x38));
    p.drawRect(QRectF(70, 484, 560, 18));  // chassis
    QPainterPath cab;
    cab.moveTo(70, 500);
    cab.lineTo(70, 360);
    cab.quadTo(72, 330, 110, 326);
    cab.lineTo(200, 326);
    cab.lineTo(200, 500);
    cab.closeSubpath();
    p.setBrush(QColor(0xC8, 0x2B, 0x2B));
    p.drawPath(cab);
    p.setBrush(QColor(0xCF, 0xE3, 0xF5));
    p.drawRoundedRect(QRectF(86, 346, 96, 62), 6, 6);
    p.setBrush(QColor(0xA0, 0x22, 0x22));
    p.drawRect(QRectF(70, 440, 130, 8));
    p.setBrush(QColor(0x8A, 0x93, 0xA2));
    // The parts stand on one another: the crate ends at 356 + 106 = 462, where the platform
    // starts, and the platform ends at 484, where the chassis starts.
    p.drawRect(QRectF(214, 462, 416, 22));  // platform
    p.setBrush(QColor(0xE0, 0xA8, 0x4A));
    p.drawRect(QRectF(250, 356, 300, 106));  // crate
    p.setPen(QPen(QColor(0xB0, 0x7E, 0x2C), 3));
    p.drawLine(QPointF(250, 356), QPointF(550, 462));
    p.drawLine(QPointF(250, 462), QPointF(550, 356));
    p.setPen(Qt::NoPen);
    for (double x : {140.0, 470.0, 560.0})
        wheel(p, QPointF(x, road - 44), 44);

    // Loads on the axles.
    axleArrow(p, 140, 240, 318, QColor(0x2E, 0x8B, 0x3A));
    // Points between the two rear wheels, (470 + 560) / 2 = 515, and ends 8 pixels above the
    // crate, as the front arrow ends 8 above the cab.
    axleArrow(p, 515, 240, 348, QColor(0x2E, 0x8B, 0x3A));
    p.setPen(QPen(kNavy, 2));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(400, 300), QPointF(400, 350));  // centre of gravity
    p.drawEllipse(QPointF(400, 409), 14, 14);
    return image;
}

// Made at the first call and shared by the three functions below, so that they all work on the
// same picture.
rt::EarlyWork<QImage>& prepared() {
    static rt::EarlyWork<QImage> picture(drawStartPicture);
    return picture;
}

}  // namespace

void PrepareStartPicture() { prepared().Begin(); }

void DropStartPicture() { prepared().Drop(); }

QImage StartPicture() { return prepared().Take(); }

QImage Logo() {
    QImage image(167, 31, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without this the ground would not be transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0x2B, 0x2B));
    p.drawRoundedRect(QRectF(4, 5, 21, 21), 4, 4);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 10, 11, 4));
    p.drawRect(QRectF(12.5, 14, 4, 8));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(19);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(32, 0, 135, 31), Qt::AlignLeft | Qt::AlignVCenter, App::Title());
    return image;
}

}  // namespace CalcPictures
