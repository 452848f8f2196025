#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QTransform>

class QPainter;

// The one renderer of drawings: the widget, images and print devices all
// paint through it, so what is printed is what is shown.
namespace mdraw {

class Drawing;

struct RenderOptions {
    // Device pixels per screen pixel: line widths are screen pixels at
    // 96 dpi, so a printer at 600 dpi draws them 6.25 times as wide.
    double lineScale = 1.0;
};

// Paints the objects in drawing order with drawingToDevice, skipping those
// outside deviceClip (device pixels).
void Render(QPainter& painter, const Drawing& drawing, const QTransform& drawingToDevice,
            const QRectF& deviceClip, const RenderOptions& options = {});

// Paints the source area (drawing units) into the target rectangle (device
// pixels), clipped to it.
void Render(QPainter& painter, const Drawing& drawing, const QRectF& source, const QRectF& target,
            const RenderOptions& options = {});

// The whole page on white, fitted into an image of this size.
QImage RenderImage(const Drawing& drawing, QSize size);

}  // namespace mdraw
