/*
 * Drives the drawing control with synthetic mouse and key events and checks its view, selection,
 * signals and repainting. The fixture gives the tests a shown control with one box on the page.
 * Three scales meet here: page units for objects, pixels for Qt events and paint regions, and
 * twips, 15 to a pixel, for view sizes, scrolling and the mouse signals. The repaint tests collect
 * the regions of paint events through an event filter, so pending events must be processed before
 * a region is read.
 */
#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/MDrawPro.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace mdraw;

namespace {

// A 400 x 300 pixel control showing a 4000 x 3000 page: 10 units a pixel.
class Widget : public ::testing::Test {
protected:
    MDrawPro w;
    // Number of the fixture's rectangle, which covers pixels 100 to 200 both ways.
    std::int32_t box = 0;

    void SetUp() override {
        w.resize(400, 300);
        w.PageWidth(4000);
        w.PageHeight(3000);
        w.show();
        box = w.AddObject(kRectangle, 1000, 1000, 2000, 2000);
        // AddObject leaves the box current; letting go of it makes the tests start without a
        // current object.
        w.CurrentObject(kNoObject);
    }
};

}  // namespace

TEST_F(Widget, ViewIsInTwipsOfTheControl) {
    // 400 pixels * 15 twips = 6000, and 300 * 15 = 4500. ClientWidth(2) asks for pixels instead.
    EXPECT_DOUBLE_EQ(w.Width(), 6000);
    EXPECT_DOUBLE_EQ(w.ViewWidth(), 6000);
    EXPECT_DOUBLE_EQ(w.ViewHeight(), 4500);
    EXPECT_DOUBLE_EQ(w.ClientWidth(2), 400);
    EXPECT_DOUBLE_EQ(w.ClientHeight(), 4500);
    EXPECT_DOUBLE_EQ(w.PixelToX(150), 1500);
    // -750 twips are 50 pixels.
    w.ScrollX(-750);  // centred: the page starts 50 pixels in
    EXPECT_DOUBLE_EQ(w.PixelToX(50), 0);
    w.ViewWidth(12000);  // zoom 200 %
    // Twice the view width makes 5 units a pixel. The page still starts at pixel 50, so pixel 250
    // is (250 - 50) * 5 = 1000.
    EXPECT_DOUBLE_EQ(w.PixelToX(250), 1000);

    // A new page size returns to the fitted view.
    w.PageWidth(8000);
    // The page is now 8000 x 3000, so the width decides the fit: 6000 * 3000 / 8000 = 2250 twips
    // high.
    EXPECT_DOUBLE_EQ(w.ViewWidth(), 6000);
    EXPECT_DOUBLE_EQ(w.ViewHeight(), 2250);
    w.Width(3000);
    EXPECT_EQ(w.width(), 200);
}

TEST_F(Widget, PressMakesThePressedObjectCurrentBeforeMouseDown) {
    // Both handlers write to one list, which shows the order of the signals; the current object is
    // read inside MouseDown, as a program's own handler would do.
    std::vector<std::string> order;
    std::int32_t currentAtDown = -1;
    int button = 0;
    int shift = 0;
    float x = 0;
    QObject::connect(&w, &MDrawPro::SelectionChanged, [&](int, int) { order.push_back("selection"); });
    QObject::connect(&w, &MDrawPro::MouseDown, [&](int b, int s, float px, float) {
        order.push_back("down");
        currentAtDown = w.CurrentObject();
        button = b;
        shift = s;
        x = px;
    });
    QTest::mousePress(&w, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(150, 150));
    EXPECT_EQ(currentAtDown, box);
    EXPECT_EQ(order, (std::vector<std::string>{"selection", "down"}));
    EXPECT_EQ(button, kButtonRight);
    EXPECT_EQ(shift, kShiftMask | kCtrlMask);
    // The signal reports twips of the control, 2250, not the page position 1500.
    EXPECT_FLOAT_EQ(x, 150 * 15);
    EXPECT_EQ(w.SelectedObjects(), (std::vector<std::int32_t>{box}));
    QTest::mouseRelease(&w, Qt::RightButton, {}, QPoint(150, 150));

    // Pixel (350, 250) is page point (3500, 2500), where nothing stands, so the press clears the
    // selection.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(350, 250));
    EXPECT_EQ(currentAtDown, kNoObject);
    EXPECT_TRUE(w.SelectedObjects().empty());
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(350, 250));
}

TEST_F(Widget, PressOnAGroupMemberPicksTheTopLevelGroup) {
    w.NewGroup(0);
    const std::int32_t group = w.CurrentObject();
    // While the group is open a new object becomes its member. Once it is closed, a click on the
    // member has to give the group's number.
    w.GroupOpen(true);
    w.AddObject(kEllipse, 3000, 2000, 3500, 2500);
    w.CurrentObject(group);
    w.GroupOpen(false);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(325, 225));
    EXPECT_EQ(w.CurrentObject(), group);
}

TEST_F(Widget, SelectToolDragsTheSelectionAndReportsTheMove) {
    QSignalSpy changes(&w, &MDrawPro::Change);
    w.DrawTool(kToolSelect);
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(150, 150));
    // 20 pixels right and 10 up are +200 and -100 units, which takes the box from (1000, 1000) to
    // (1200, 900).
    QTest::mouseMove(&w, QPoint(170, 140));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(170, 140));
    w.CurrentObject(box);
    EXPECT_EQ(w.ObjectLeft(), 1200);
    EXPECT_EQ(w.ObjectTop(), 900);
    // The whole drag reports one selection and one move. ASSERT stops the test here on another
    // count, before the entries are indexed.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].toInt(), kChangeSelection);
    EXPECT_EQ(changes[1][0].toInt(), kChangeMoved);

    // Without a tool the program does the dragging itself.
    w.DrawTool(kToolNone);
    // The box now covers pixels 120 to 220 across and 90 to 190 down, so this press still hits it
    // and makes it current for ObjectLeft below.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(150, 150));
    QTest::mouseMove(&w, QPoint(190, 150));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(190, 150));
    EXPECT_EQ(w.ObjectLeft(), 1200);
}

TEST_F(Widget, ShiftClickExtendsTheSelectionWithTheSelectTool) {
    const std::int32_t other = w.AddObject(kRectangle, 3000, 500, 3500, 1000);
    w.DrawTool(kToolSelect);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(150, 150));
    QTest::mouseClick(&w, Qt::LeftButton, Qt::ShiftModifier, QPoint(325, 75));
    // The numbers come in the order of the clicks. The next click, without Shift, hits empty page
    // and drops both.
    EXPECT_EQ(w.SelectedObjects(), (std::vector<std::int32_t>{box, other}));
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(390, 290));
    EXPECT_TRUE(w.SelectedObjects().empty());
}

TEST_F(Widget, KeysAndDoubleClick) {
    QSignalSpy keys(&w, &MDrawPro::KeyDown);
    QSignalSpy doubles(&w, &MDrawPro::DblClick);
    QTest::keyClick(&w, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&w, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_Up);
    // The modifier keys arrive themselves as well (16 Shift, 17 Ctrl).
    std::vector<int> codes;
    for (const auto& k : keys)
        codes.push_back(k[0].toInt());
    // QTest presses the modifier key before the key itself, so Right is entry 1, Left entry 3 and
    // Up entry 4. The codes are Windows virtual keys, not Qt::Key values.
    EXPECT_EQ(codes, (std::vector<int>{16, 39, 17, 37, 38}));
    EXPECT_EQ(keys[1][1].toInt(), kShiftMask);
    EXPECT_EQ(keys[3][1].toInt(), kCtrlMask);
    EXPECT_EQ(keys[4][1].toInt(), 0);
    QTest::mouseDClick(&w, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_EQ(doubles.size(), 1);
}

TEST_F(Widget, LoadingAWholeDrawingUnzooms) {
    QTemporaryDir dir;
    const QString file = dir.filePath("QD000001.QMV");
    w.SaveFile(file, kFileWholeDrawing);
    // Blows the view up to 15000 x 11250 twips, so that going back to the fitted 6000 x 4500 can
    // only come from the load.
    w.ViewWidth(w.ViewWidth() * 2.5);
    w.ViewHeight(w.ViewHeight() * 2.5);
    w.LoadFile(file, kFileWholeDrawing);
    EXPECT_DOUBLE_EQ(w.ViewWidth(), 6000);
    EXPECT_DOUBLE_EQ(w.ViewHeight(), 4500);
}

namespace {

// The area the control paints from the events it receives.
struct PaintedArea : QObject {
    QRegion region;
    // Adds up the region of each paint event. Returning false passes the event on, so the control
    // still paints as usual.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

}  // namespace

// A move, a text change and a batch paint the old and new places of what
// changed (selection marks included), and nothing far from them; a view
// change paints everything.
TEST_F(Widget, ChangesRepaintOnlyTheirOldAndNewPlaces) {
    const std::int32_t label = w.AddObject(kText, 3000, 200, 3000, 200);
    w.Text(QStringLiteral("12,345"));
    w.CurrentObject(box);
    w.Selected(true);
    QApplication::processEvents();
    PaintedArea painted;
    w.installEventFilter(&painted);
    // Runs one change and gives the region painted for it. Events are processed before the reset,
    // so that earlier updates don't count, and again after the change, because Qt delivers updates
    // later and may merge them.
    const auto paintedBy = [&](const std::function<void()>& change) {
        QApplication::processEvents();
        painted.region = QRegion();
        change();
        QApplication::processEvents();
        return painted.region;
    };
    const QRect far(5, 280, 10, 10);  // the page's bottom left corner

    // 10 units a pixel: the box covers pixels 100-200 before, 150-250 after.
    const QRegion moved = paintedBy([&] {
        w.CurrentObject(box);
        w.MoveObject(500, 0);
    });
    EXPECT_TRUE(QRegion(moved.boundingRect()).intersects(QRect(97, 97, 3, 3)));  // old corner mark
    // A region cut with a rectangle equals that rectangle only when all of it was painted;
    // intersects() needs just one pixel. The rectangle joins old and new place with 3 pixels
    // around for the selection marks.
    EXPECT_EQ(moved.intersected(QRect(97, 97, 157, 107)), QRegion(QRect(97, 97, 157, 107)));
    EXPECT_FALSE(moved.intersects(far));

    // The longer old text is wiped out as well as the new one painted.
    w.CurrentObject(label);
    w.Text(QStringLiteral("123,456,789"));
    // Bounds of the long text in pixels, read before the change replaces them and cut to the
    // control, since nothing is painted outside it.
    const QRect longer = QRect(QPoint(w.ObjectLeft() / 10, w.ObjectTop() / 10),
                               QPoint(w.ObjectRight() / 10, w.ObjectBottom() / 10))
                             .intersected(w.rect());
    const QRegion retexted = paintedBy([&] { w.Text(QStringLiteral("1")); });
    EXPECT_EQ(retexted.intersected(longer), QRegion(longer));
    EXPECT_FALSE(retexted.intersects(far));

    const QRegion batched = paintedBy([&] {
        // Holds painting back until the end of the lambda, which comes before paintedBy processes
        // the events.
        const RedrawOff batch(w);
        w.CurrentObject(box);
        w.MoveObject(-1000, 0);
        w.MoveObject(0, 500);
    });
    // The box went from pixels 150-250 by 100-200 to 50-150 by 150-250. The rectangle also takes
    // in a corner that neither place covers: places this close are expected to be painted as one
    // area.
    EXPECT_EQ(batched.intersected(QRect(50, 150, 200, 100)), QRegion(QRect(50, 150, 200, 100)));
    EXPECT_TRUE(batched.intersects(QRect(240, 100, 5, 5)));  // where it stood before the batch
    EXPECT_FALSE(batched.intersects(far));

    const QRegion scrolled = paintedBy([&] { w.ScrollX(-300); });
    EXPECT_TRUE(scrolled.intersects(far));
    w.removeEventFilter(&painted);
}

// Changes at both ends of the page in one batch paint their own places, not
// all that lies between them.
TEST_F(Widget, ChangesFarApartRepaintEachPlaceAlone) {
    const std::int32_t left = w.AddObject(kRectangle, 200, 200, 400, 400);
    const std::int32_t right = w.AddObject(kRectangle, 3600, 2600, 3800, 2800);
    w.CurrentObject(kNoObject);
    QApplication::processEvents();
    PaintedArea painted;
    w.installEventFilter(&painted);
    {
        // The block ends the batch before the events are processed; inside it the updates would
        // still be held back.
        const RedrawOff batch(w);
        w.CurrentObject(left);
        w.MoveObject(50, 0);
        w.CurrentObject(right);
        w.MoveObject(-50, 0);
    }
    QApplication::processEvents();
    w.removeEventFilter(&painted);
    // Moved 5 pixels right, the left box spans 20 to 45; the other, moved 5 left, spans 355 to
    // 380. The last check takes a spot between them that a single rectangle around both would have
    // painted.
    EXPECT_EQ(painted.region.intersected(QRect(20, 20, 25, 20)), QRegion(QRect(20, 20, 25, 20)));
    EXPECT_EQ(painted.region.intersected(QRect(355, 260, 25, 20)), QRegion(QRect(355, 260, 25, 20)));
    EXPECT_FALSE(painted.region.intersects(QRect(275, 95, 10, 10)));
}
