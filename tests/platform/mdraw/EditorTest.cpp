/*
 * Drives a real MDrawPro widget with simulated mouse and keyboard input and checks both the
 * objects that result and the change codes it reports. The Editor fixture opens the control at a
 * fixed scale, so a pixel position in a test stands for ten times as many drawing units. A spy
 * records the Change signal from the start, and codes() hands out what has gathered and empties
 * the spy, so an expected list covers just the steps since the last emptying. The clipboard tests
 * use the application's clipboard.
 */
#include "CraftedPictures.h"

#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/MDrawPro.h"
#include "runtime/Error.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace mdraw;

namespace {

// A 400 x 300 pixel control showing a 4000 x 3000 page: 10 units a pixel.
class Editor : public ::testing::Test {
protected:
    MDrawPro w;
    // Declared after w because it connects to it: members are built in this order and destroyed in
    // reverse, so the spy never outlives the control.
    QSignalSpy changes{&w, &MDrawPro::Change};

    // Clears the spy last, so that signals raised by sizing and showing the control are not
    // counted in a test.
    void SetUp() override {
        w.resize(400, 300);
        w.PageWidth(4000);
        w.PageHeight(3000);
        w.show();
        changes.clear();
    }

    // Both ends are widget pixels. The move to the halfway point comes before the move to the end,
    // so the control sees a real drag and not a jump.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(&w, Qt::LeftButton, {}, from);
        QTest::mouseMove(&w, (from + to) / 2);
        QTest::mouseMove(&w, to);
        QTest::mouseRelease(&w, Qt::LeftButton, {}, to);
    }

    // Takes the first argument of each recorded signal, in order of emission. Reading empties the
    // spy, so a second call in a row returns an empty list.
    std::vector<int> codes() {
        std::vector<int> out;
        for (const auto& c : changes)
            out.push_back(c[0].toInt());
        changes.clear();
        return out;
    }

    // Needs a current object that Find knows, because the pointer is dereferenced without a check.
    const DrawObject& current() const { return *w.Find(w.CurrentObject()); }
};

}  // namespace

TEST_F(Editor, EachShapeToolDrawsItsObjectFromCornerToCorner) {
    for (std::int32_t tool : {kLine, kRectangle, kRoundRectangle, kEllipse, kArc, kPie}) {
        SCOPED_TRACE(tool);
        w.DrawTool(tool);
        drag(QPoint(100, 100), QPoint(200, 150));
        // Must be an ASSERT: current() below is usable only when a real object is current.
        ASSERT_GE(w.CurrentObject(), kFirstObjectNumber);
        EXPECT_EQ(current().type, tool);
        EXPECT_EQ(w.SelectedObjects(), std::vector<std::int32_t>{w.CurrentObject()});
        EXPECT_EQ(w.ObjectLeft(), 1000);
        EXPECT_EQ(w.ObjectTop(), 1000);
        EXPECT_EQ(w.ObjectRight(), 2000);
        EXPECT_EQ(w.ObjectBottom(), 1500);
        // The selection is reported before the drawing. Reading the codes here also gives the next
        // tool an empty spy.
        EXPECT_EQ(codes(), (std::vector<int>{kChangeSelection, kChangeDrawn}));
    }
    EXPECT_EQ(w.Root().children.size(), 6u);

    // A click without a drag draws nothing.
    w.DrawTool(kRectangle);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(w.Root().children.size(), 6u);
    EXPECT_TRUE(codes().empty());
}

// The double click lands on the third vertex again, and the expected points hold it only once. The
// second half still uses the closed polyline tool from the last turn of the loop.
TEST_F(Editor, PolylineToolsTakeAVertexPerClickAndEndOnDoubleClick) {
    for (std::int32_t tool : {kPolyline, kClosedPolyline}) {
        SCOPED_TRACE(tool);
        w.DrawTool(tool);
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(200, 100));
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseDClick(&w, Qt::LeftButton, {}, QPoint(200, 200));
        EXPECT_EQ(current().type, tool);
        EXPECT_EQ(current().points,
                  (std::vector<QPointF>{QPointF(1000, 1000), QPointF(2000, 1000), QPointF(2000, 2000)}));
        EXPECT_EQ(codes(), (std::vector<int>{kChangeSelection, kChangeDrawn}));
    }
    // Escape drops an unfinished figure; a single vertex draws nothing.
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(60, 50));
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(50, 50));
    // Return comes after one vertex only. The count of 2 below are the loop's figures, so neither
    // this one nor the one dropped by Escape was added.
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(w.Root().children.size(), 2u);
}

TEST_F(Editor, GridSnapPutsDrawnAndDraggedPointsOnTheGrid) {
    w.GridSnap(true);
    w.GridSpacingX(250);
    w.GridSpacingY(250);
    w.DrawTool(kRectangle);
    // Each coordinate goes to the nearest multiple of 250: 1120 / 250 = 4.48 gives 1000, 880 / 250
    // = 3.52 gives 1000 too, 2070 gives 2000 and 1510 gives 1500.
    drag(QPoint(112, 88), QPoint(207, 151));  // 1120,880 - 2070,1510
    EXPECT_EQ(w.ObjectLeft(), 1000);
    EXPECT_EQ(w.ObjectTop(), 1000);
    EXPECT_EQ(w.ObjectRight(), 2000);
    EXPECT_EQ(w.ObjectBottom(), 1500);

    // Dragging 16 pixels (160 units) moves by one whole step.
    w.DrawTool(kToolSelect);
    // The drag starts inside the rectangle, at 1500,1200. 160 / 250 = 0.64 rounds up to one step,
    // so the left edge goes from 1000 to 1250.
    drag(QPoint(150, 120), QPoint(166, 120));
    EXPECT_EQ(w.ObjectLeft(), 1250);
    EXPECT_EQ(w.ObjectTop(), 1000);

    w.GridSnap(false);
    w.DrawTool(kLine);
    drag(QPoint(112, 88), QPoint(207, 151));
    EXPECT_EQ(w.ObjectLeft(), 1120);
}

TEST_F(Editor, SelectToolResizesByACornerAndSelectsByABand) {
    const std::int32_t a = w.AddObject(kRectangle, 1000, 1000, 2000, 2000);
    const std::int32_t b = w.AddObject(kEllipse, 2500, 500, 3000, 1000);
    w.DrawTool(kToolSelect);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(150, 150));
    // Throws away the codes of the click, so that the check further down sees the resize alone.
    codes();
    // Pixel 200,200 is the corner of a at 2000,2000. The drag takes it to 2500,2200 while the
    // opposite corner stays.
    drag(QPoint(200, 200), QPoint(250, 220));
    // The Object getters read the current object. Choosing it in code reports no change, as the
    // single code below shows.
    w.CurrentObject(a);
    EXPECT_EQ(w.ObjectLeft(), 1000);
    EXPECT_EQ(w.ObjectRight(), 2500);
    EXPECT_EQ(w.ObjectBottom(), 2200);
    EXPECT_EQ(codes(), std::vector<int>{kChangeResized});

    // A band from empty page around both objects selects both.
    drag(QPoint(50, 30), QPoint(350, 260));
    EXPECT_EQ(w.SelectedObjects(), (std::vector<std::int32_t>{a, b}));
    EXPECT_EQ(codes(), (std::vector<int>{kChangeSelection, kChangeSelection}));
}

TEST_F(Editor, ClipboardCarriesObjectsOfTheControl) {
    const std::int32_t a = w.AddObject(kRectangle, 1000, 1000, 2000, 2000);
    w.CurrentObject(kSelectionStyleObject);
    w.LineWidth(4);  // nothing selected: only the style of new objects
    w.CurrentObject(a);
    w.LineColor(255);
    w.Selected(true);
    // Setting properties of a single object in code reports nothing, and neither does selecting it
    // this way. The same kind of change made through the selection is reported further down.
    EXPECT_TRUE(codes().empty());
    EXPECT_EQ(w.Find(a)->style.lineWidth, 0);

    w.CopyToClipboard(257, 2);
    w.DeleteObject(2);
    EXPECT_TRUE(w.Root().children.empty());
    w.PasteFromClipboard(3, 2);
    w.PasteFromClipboard(3, 2);
    ASSERT_EQ(w.Root().children.size(), 2u);
    const DrawObject& pasted = current();
    EXPECT_EQ(pasted.type, kRectangle);
    EXPECT_EQ(pasted.style.lineColor, 255u);
    EXPECT_EQ(w.SelectedObjects(), std::vector<std::int32_t>{pasted.number});
    // The delete and each of the two pastes give a pair: the change itself, then the selection
    // that changed with it.
    EXPECT_EQ(codes(), (std::vector<int>{kChangeDeleted, kChangeSelection, kChangePasted, kChangeSelection,
                                         kChangePasted, kChangeSelection}));

    // Style of the selection and its order are modifications too.
    w.CurrentObject(kSelectionStyleObject);
    w.FillStyle(1);
    w.CurrentObject(kSelectionObject);
    w.ObjectAction(kActionToBack);
    EXPECT_EQ(codes(), (std::vector<int>{kChangeStyle, kChangeOrder}));

    // Other content is not pasted; damaged content of ours is refused.
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    w.PasteFromClipboard(3, 2);
    // The clipboard takes ownership in setMimeData, so the test must not delete it.
    auto* mime = new QMimeData;
    // The data has the control's own type but ends after nine bytes, so it is taken for a drawing
    // and then refused, where plain text is silently passed over.
    mime->setData(QString::fromLatin1(MDrawPro::kClipboardMimeType), QByteArray("WMDRAW\r\n\x01"));
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_THROW(w.PasteFromClipboard(3, 2), rt::Error);
    EXPECT_EQ(w.Root().children.size(), 2u);
}

TEST_F(Editor, APasteMayBringOnlySoManyPixels) {
    // Two pictures of 25 Mpx, then one that only declares 25 Mpx more.
    QImage big(5000, 5000, QImage::Format_Mono);
    big.fill(1);
    // The third picture is built as a tiny valid one and then replaced at index 2. 3 x 25 million
    // pixels exceed 8192 x 8192 = 67,108,864, while the first two alone would fit.
    const QByteArray bomb = test::withPicture(test::picturesFile({big, big, QImage(2, 2, QImage::Format_RGB32)}), 2,
                                              test::declaredOnlyPng(5000, 5000));
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(MDrawPro::kClipboardMimeType), bomb);
    QGuiApplication::clipboard()->setMimeData(mime);
    try {
        w.PasteFromClipboard(3, 2);
        ADD_FAILURE() << "pasted";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), kErrBadFile);
        // The exact text matters: it shows that the total was the reason, not a picture that
        // failed to decode. The prefix names the clipboard where a file would otherwise be named.
        EXPECT_EQ(e.description(), "Zwischenablage: Die Zeichnungsdatei ist beschädigt oder keine Zeichnungsdatei (die "
                                   "Bilder haben zusammen mehr als 8192 x 8192 Bildpunkte).");
    }
    EXPECT_TRUE(w.Root().children.empty());
    EXPECT_TRUE(codes().empty());
}

TEST_F(Editor, GridSettings) {
    w.GridVisible(1);
    w.GridSpacingX(100);
    w.GridSpacingY(250);
    EXPECT_EQ(w.GridVisible(), 1);
    EXPECT_EQ(w.GridSpacingX(), 100);
    EXPECT_EQ(w.GridSpacingY(), 250);
    // The grid is painted on the page.
    const QImage shot = w.grab().toImage();
    // Row 160 is y = 1600, between the horizontal lines at 1500 and 1750, so only a vertical line
    // can colour this pixel. The white one below is at 150,1510, off both sets of lines.
    EXPECT_NE(shot.pixelColor(10, 160), QColor(Qt::white));  // x = 100
    EXPECT_EQ(shot.pixelColor(15, 151), QColor(Qt::white));
}

namespace {

// A selection that goes with the drawing's content is told as a selection
// change; emptying what holds no selection tells nothing.
TEST_F(Editor, ASelectionRemovedWithTheContentIsTold) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("d.qmv"));
    w.AddObject(kRectangle, 1000, 1000, 2000, 2000);
    w.SaveFile(file, kFileWholeDrawing);
    // Adds an ellipse, which becomes current, and selects it. Clearing the spy afterwards leaves
    // only the codes of the step under test.
    const auto select = [&] {
        w.AddObject(kEllipse, 100, 100, 500, 500);
        w.Selected(true);
        changes.clear();
    };
    select();
    w.Clear();
    EXPECT_EQ(codes(), std::vector<int>{kChangeSelection});
    w.Clear();
    EXPECT_TRUE(codes().empty());

    select();
    w.LoadFile(file, kFileWholeDrawing);
    EXPECT_EQ(codes(), std::vector<int>{kChangeSelection});
    EXPECT_TRUE(w.SelectedObjects().empty());
    w.LoadFile(file, kFileWholeDrawing);
    EXPECT_TRUE(codes().empty());

    // Deleting an object that is not selected leaves the selection.
    select();
    // The page now holds the loaded rectangle first and this selected ellipse after it, so
    // children[0] below is the object that is not selected.
    const std::int32_t b = w.CurrentObject();
    w.CurrentObject(kNoObject);
    w.DeleteObject(w.Root().children[0]->number);
    EXPECT_EQ(codes(), std::vector<int>{kChangeDeleted});
    EXPECT_EQ(w.SelectedObjects(), std::vector<std::int32_t>{b});
}

}  // namespace
