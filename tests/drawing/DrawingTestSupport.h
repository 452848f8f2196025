/*
 * Holds what the drawing tests share: a fixture that sets up the static layout, a page and a cab
 * picture on disk before each test, and lookups over what was drawn. A test calls a drawer, which
 * puts numbered objects into the drawing; it then reads them back by number, or searches the tree
 * by text or name. The searches run over one depth-first list, so the first match in drawing order
 * wins. The layout is static and outlives a test, so it is set both before and after.
 */
#pragma once

#include "drawing/CabPicture.h"
#include "drawing/Layout.h"
#include "model/Axes.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Drawing.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace drawingtest {

// Adds the distances in the order given with an empty second argument; axle numbers start at 1, so
// the first distance becomes Item(1).
inline void addAxles(Axes& group, std::initializer_list<std::int32_t> distances) {
    for (std::int32_t d : distances)
        group.Add(d, "");
}

// A calculation-view page with the cab picture in a temporary data folder and
// scripted message boxes.
class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion here ends the set-up and keeps the test body from running without a
        // data folder.
        ASSERT_TRUE(dataDir.isValid());
        Layout::SetCalculationLayout();
        Layout::CabPicturePath = QDir(dataDir.path()).filePath(CabPicture::kFileName);
        CabPicture::Write(Layout::CabPicturePath);
        drawing.PageWidth(24000);
        drawing.PageHeight(12500);
        drawing.DrawingWidth(24000);
        drawing.DrawingHeight(12500);
        // From here on a drawer's error box is recorded in ShownBoxes, which the tests read to see
        // whether a drawer failed.
        MessageBoxScript::Begin();
    }
    void TearDown() override {
        MessageBoxScript::End();
        // The temporary folder goes away with the fixture, so the static path must not keep
        // pointing into it.
        Layout::CabPicturePath.clear();
        Layout::SetCalculationLayout();
    }

    // A vehicle-view page: square, `side` wide and high.
    void PicturePage(std::int32_t side) {
        drawing.Clear();
        drawing.PageWidth(side);
        drawing.PageHeight(side);
        drawing.DrawingWidth(side);
        drawing.DrawingHeight(side);
    }

    const mdraw::DrawObject& object(std::int32_t number) const {
        // An unknown number throws, so a test that follows a stale or zero number fails with that
        // number in its message.
        const mdraw::DrawObject* o = drawing.Find(number);
        if (!o)
            throw std::runtime_error("no object " + std::to_string(number));
        return *o;
    }
    std::string textOf(std::int32_t number) const { return object(number).text.text.toStdString(); }
    mdraw::Box bounds(std::int32_t number) const { return mdraw::Bounds(object(number)); }

    // Every object below `root` (depth first), with `root` itself.
    static void collect(const mdraw::DrawObject& root, std::vector<const mdraw::DrawObject*>& out) {
        out.push_back(&root);
        for (const auto& c : root.children)
            collect(*c, out);
    }
    std::vector<const mdraw::DrawObject*> all() const {
        std::vector<const mdraw::DrawObject*> out;
        // Starts at the root's children, so the root itself is not in the list. The pointers refer
        // to objects owned by the drawing and must not be used after it is cleared.
        for (const auto& c : drawing.Root().children)
            collect(*c, out);
        return out;
    }
    // Texts drawn anywhere in the drawing, in drawing order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto* o : all())
            if (o->type == mdraw::kText)
                out.push_back(o->text.text.toStdString());
        return out;
    }
    bool hasText(const std::string& text) const {
        for (const auto& t : texts())
            if (t == text)
                return true;
        return false;
    }
    const mdraw::DrawObject* textObject(const std::string& text) const {
        for (const auto* o : all())
            if (o->type == mdraw::kText && o->text.text.toStdString() == text)
                return o;
        return nullptr;
    }
    const mdraw::DrawObject* named(const QString& name) const {
        for (const auto* o : all())
            if (o->name == name)
                return o;
        return nullptr;
    }
    // No group is left open: a new object lands at the top level.
    bool noGroupOpen() {
        // The test is done with a probe line, which is deleted again. Adding it can move the
        // current object, so check that before calling this.
        const std::int32_t n = drawing.AddObject(mdraw::kLine, 0, 0, 10, 10);
        const bool topLevel = object(n).parent == &drawing.Root();
        drawing.DeleteObject(n);
        return topLevel;
    }
    std::vector<QPointF> points(std::int32_t number) const { return object(number).points; }

    QTemporaryDir dataDir;
    mdraw::Drawing drawing;
};

}  // namespace drawingtest
