/*
 * Draws small pages into images and checks single pixels and counts of dark ones. smallDrawing
 * fills the scene that the first two tests share: one renders it through RenderImage, the other
 * prints it through a painter, first whole and then in part. The last test saves a picture of the
 * larger sample. A new object becomes the current one, so the setters after an AddObject shape
 * that object.
 */
#include "SampleDrawing.h"

#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Drawing.h"
#include "platform/mdraw/Renderer.h"
#include "runtime/Error.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mdraw;

namespace {

// A 100 x 100 page: one unit a pixel in a 100 x 100 image.
void smallDrawing(Drawing& d) {
    d.PageWidth(100);
    d.PageHeight(100);
    d.DrawingWidth(100);
    d.DrawingHeight(100);
    // Colours hold red in the low byte: 255 is red, 0xFF0000 blue.
    d.AddObject(kRectangle, 10, 10, 40, 40);
    d.FillColor(255);
    d.AddObject(kEllipse, 60, 10, 90, 40);
    d.FillColor(0xFF0000);
    d.AddObject(kLine, 10, 70, 90, 70);
    d.LineWidth(3);
    d.AddObject(kRectangle, 20, 20, 30, 30);  // on top of the red one
    d.FillStyle(1);
    d.AddObject(kText, 50, 80, 50, 80);
    d.TextAlignH(1);
    d.FontSize(0.75);  // 15 units a line
    d.Text("WWW");
}

// Counts pixels with a grey value below 128. right() and bottom() of a QRect are its last pixels,
// hence the <=. Pure red has grey 87 and pure blue 39, so coloured fills count as dark too.
int darkPixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

}  // namespace

TEST(Render, PixelsOfASmallDrawing) {
    Drawing d;
    smallDrawing(d);
    const QImage image = RenderImage(d, QSize(100, 100));
    EXPECT_EQ(image.pixelColor(15, 15), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(25, 25), QColor(255, 0, 0));  // transparent fill shows the red
    EXPECT_EQ(image.pixelColor(75, 25), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(61, 11), QColor(255, 255, 255));  // outside the ellipse
    EXPECT_EQ(image.pixelColor(50, 70), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(50, 72), QColor(255, 255, 255));  // 3 pixels wide
    EXPECT_EQ(image.pixelColor(50, 50), QColor(255, 255, 255));
    EXPECT_LT(qGray(image.pixel(20, 25)), 100);  // the frame's outline
    // The text was added last, so it is the last child. It began as a mere point at (50, 80); its
    // bounds are read back as the text made them.
    d.CurrentObject(d.Root().children.back()->number);
    const QRect textBox(QPoint(d.ObjectLeft(), d.ObjectTop()), QPoint(d.ObjectRight(), d.ObjectBottom()));
    EXPECT_GT(darkPixels(image, textBox), 20);
    EXPECT_EQ(darkPixels(image, QRect(0, 82, 25, 18)), 0);
}

TEST(Render, PrintToDCFillsTheTargetKeepingProportions) {
    Drawing d;
    smallDrawing(d);
    QImage page(400, 400, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    d.CurrentObject(kDrawingObject);
    d.PrintMode(50);
    d.PrintLeft(100);
    d.PrintTop(50.5);
    d.PrintWidth(0);
    d.PrintHeight(200);  // twice the drawing: the width follows
    d.PrintToDC(&painter);
    painter.end();
    // The scale is 200 / 100 = 2, so page x 130 is (130 - 100) / 2 = 15 in the drawing, inside the
    // red square.
    EXPECT_EQ(page.pixelColor(100 + 30, 51 + 30), QColor(255, 0, 0));
    EXPECT_EQ(page.pixelColor(100 + 150, 51 + 50), QColor(0, 0, 255));
    EXPECT_EQ(page.pixelColor(90, 60), QColor(255, 255, 255));
    EXPECT_EQ(darkPixels(page, QRect(305, 0, 95, 400)), 0);  // nothing right of 300

    // A source area prints only that part.
    QImage part(200, 200, QImage::Format_ARGB32_Premultiplied);
    part.fill(Qt::white);
    QPainter p2(&part);
    d.PrintSourceLeft(50);
    d.PrintSourceTop(0);
    d.PrintSourceWidth(50);
    d.PrintSourceHeight(50);
    d.PrintLeft(0);
    d.PrintTop(0);
    d.PrintWidth(100);
    d.PrintHeight(0);
    d.PrintToDC(&p2);
    p2.end();
    // The 50 x 50 source fills 100 x 100 pixels, so x 50 shows 50 + 50 / 2 = 75, inside the blue
    // ellipse.
    EXPECT_EQ(part.pixelColor(50, 30), QColor(0, 0, 255));
    EXPECT_EQ(part.pixelColor(150, 150), QColor(255, 255, 255));

    QPainter inactive;
    EXPECT_THROW(d.PrintToDC(&inactive), rt::Error);
}

// Writes the sample for a person to look at.
TEST(Render, SampleDrawingPicture) {
    QTemporaryDir dir;
    const QString crate = dir.filePath("QP000001.QMV");
    test::WriteCratePicture(crate);
    Drawing d;
    test::BuildSample(d, crate);
    // At 900 / 6000 pixels a unit the point checked below, (1900, 1700), falls on pixel (285,
    // 255).
    const QImage image = RenderImage(d, QSize(900, 600));
    const QString out = QDir(QStringLiteral(MDRAW_OUTPUT_DIR)).filePath("mdraw_sample.png");
    EXPECT_TRUE(image.save(out));
    // The crate stands on the deck at 1900, right of x 1500.
    EXPECT_NE(image.pixelColor(QPoint(1900 * 900 / 6000, 1700 * 600 / 4000)), QColor(Qt::white));
}
