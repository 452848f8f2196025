/*
 * Checks how MSFlexGrid keeps rows, formatting and merged blocks together, and how little it
 * repaints. Row and Col choose the current cell, on which the Cell functions act. Merging needs
 * both the grid-wide MergeCells mode and a flag on the row or column. The random test compares a
 * grid changed step by step with a fresh one merged in a single pass, using blocks for both.
 */
#include "platform/flexgrid/MSFlexGrid.h"
#include "ErrorNumber.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(FlexGrid, RowsMoveUpWithTheirFormattingAndClearKeepsRows) {
    // The grid starts with row 0, so the two added items become rows 1 and 2.
    MSFlexGrid grid(1, 2);
    grid.AddItem("a");
    grid.AddItem("b");
    grid.TextMatrix(2, 1, "value");
    grid.Row(2);
    grid.Col(1);
    grid.CellFontItalic(true);
    grid.CellBackColor(255);
    // Row 2 moves up to row 1, and its italic font and colour must move with its text.
    grid.RemoveItem(1);
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 0), "b");
    // Only the row is chosen anew; the column is still 1 from above.
    grid.Row(1);
    EXPECT_TRUE(grid.CellFontItalic());
    EXPECT_EQ(grid.CellBackColor(), 255u);
    grid.Clear();
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 0), "");
    EXPECT_FALSE(grid.CellFontItalic());
    EXPECT_EQ(grid.CellBackColor(), 0u);

    // Only row 0 is left after this, so removing it is refused and row 1 is out of range.
    grid.RemoveItem(1);
    EXPECT_EQ(errorOf([&] { grid.RemoveItem(0); }), flexgrid::kErrLastRow);
    EXPECT_EQ(errorOf([&] { grid.TextMatrix(1, 0); }), flexgrid::kErrBadRow);
    EXPECT_EQ(errorOf([&] { grid.Col(2); }), flexgrid::kErrBadCol);
}

TEST(FlexGrid, FreeMergingJoinsEqualNeighbours) {
    MSFlexGrid grid(1, 2);
    for (const char* row : {"Heading", "x", "y", "z"})
        grid.AddItem(row);
    grid.TextMatrix(1, 1, "Heading");  // row 1: both cells equal
    grid.TextMatrix(2, 1, "1 mm");
    grid.TextMatrix(3, 1, "1 mm");
    grid.TextMatrix(4, 1, "1 mm");
    EXPECT_EQ(grid.MergedCols(1, 0), 1);  // nothing merges before MergeCells

    grid.MergeCells(flexgrid::flexMergeFree);
    // The row flag joins equal cells side by side; the column flag set further down joins equal
    // cells one above the other.
    grid.MergeRow(1, true);
    EXPECT_EQ(grid.MergedCols(1, 0), 2);
    EXPECT_EQ(grid.MergedRows(2, 1), 1);  // columns do not merge yet
    grid.MergeCol(1, true);
    // Rows 2 to 4 read "1 mm": the top cell reports 3 rows and a covered cell reports 0.
    EXPECT_EQ(grid.MergedRows(2, 1), 3);
    EXPECT_EQ(grid.MergedRows(3, 1), 0);
    // A changed text splits the block; painting off defers the merging.
    grid.Redraw(false);
    grid.TextMatrix(3, 1, "2 mm");
    // The old block of 3 still stands although its middle text has changed; turning Redraw on
    // splits it.
    EXPECT_EQ(grid.MergedRows(2, 1), 3);
    grid.Redraw(true);
    EXPECT_EQ(grid.MergedRows(2, 1), 1);
    EXPECT_EQ(grid.MergedRows(3, 1), 1);
    // Empty cells stay apart.
    grid.MergeCol(0, true);
    grid.TextMatrix(2, 0, "");
    grid.TextMatrix(3, 0, "");
    EXPECT_EQ(grid.MergedRows(2, 0), 1);

    grid.ColWidth(0, 1500);
    EXPECT_EQ(grid.ColWidth(0), 1500);
}

// The blocks as the grid reports them and as its view shows them.
std::vector<int> blocks(const MSFlexGrid& grid) {
    std::vector<int> out;
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c) {
            // Both spans are packed into one number: a block 3 rows high and 1 column wide gives
            // 301. The packing is unambiguous below 100 columns.
            out.push_back(grid.MergedRows(r, c) * 100 + grid.MergedCols(r, c));
            out.push_back(grid.view()->rowSpan(r, c) * 100 + grid.view()->columnSpan(r, c));
        }
    return out;
}

// A grid with the same texts and merge settings, merged in one pass.
std::vector<int> blocksMergedAfresh(const MSFlexGrid& grid) {
    MSFlexGrid fresh(grid.Rows(), grid.Cols());
    // With painting off, texts and flags are only collected, and Redraw(true) at the end merges
    // them once.
    fresh.Redraw(false);
    for (int r = 0; r < grid.Rows(); ++r) {
        for (int c = 0; c < grid.Cols(); ++c)
            fresh.TextMatrix(r, c, grid.TextMatrix(r, c));
        fresh.MergeRow(r, grid.MergeRow(r));
    }
    for (int c = 0; c < grid.Cols(); ++c)
        fresh.MergeCol(c, grid.MergeCol(c));
    fresh.MergeCells(grid.MergeCells());
    fresh.Redraw(true);
    return blocks(fresh);
}

// Cell by cell changes, appended rows and merge switches give the blocks a
// merge of the whole grid gives.
TEST(FlexGrid, ChangingOneRowGivesTheBlocksOfAWholeMerge) {
    // The fixed seed repeats the same changes in each run of a build, so a reported step can be
    // reached again.
    std::mt19937 random(7);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // "a" stands twice to make equal neighbours more frequent, and the empty text tests that
    // blanks stay apart.
    const char* texts[] = {"", "a", "a", "b", "1 mm"};
    MSFlexGrid grid(1, 3);
    grid.MergeCells(flexgrid::flexMergeFree);
    for (int step = 0; step < 600; ++step) {
        // Five of the eight outcomes fall to default, so text changes dominate.
        switch (pick(8)) {
        case 0:
            // The limit keeps rows few, so that changes often hit neighbouring cells and the full
            // comparison stays cheap.
            if (grid.Rows() < 14)
                grid.AddItem(texts[pick(5)]);
            break;
        case 1:
            grid.MergeRow(pick(grid.Rows()), pick(3) != 0);
            break;
        case 2:
            // Column flags are written in about one of 48 steps, which leaves long stretches of
            // text changes under the same flags.
            if (pick(6) == 0)
                grid.MergeCol(pick(3), pick(2) != 0);
            break;
        default:
            grid.TextMatrix(pick(grid.Rows()), pick(3), texts[pick(5)]);
            break;
        }
        ASSERT_EQ(blocks(grid), blocksMergedAfresh(grid)) << "step " << step;
    }
}

// Writing one value of a merged legend repaints that cell, not the legend.
TEST(FlexGrid, WritingACellRepaintsOnlyThatCell) {
    MSFlexGrid grid(1, 2);
    grid.resize(300, 600);
    grid.MergeCells(flexgrid::flexMergeFree);
    grid.MergeCol(0, true);
    grid.MergeCol(1, true);
    for (int r = 1; r <= 20; ++r) {
        // Rows 1, 5, 9, 13 and 17 become headings across both columns, and the captions between
        // them merge in threes. Row 7 lies in the caption block of rows 6 to 8.
        grid.AddItem(r % 4 == 1 ? "Heading" : "Caption");
        grid.TextMatrix(r, 1, r % 4 == 1 ? "Heading" : QString::number(r) + " mm");
        grid.MergeRow(r, r % 4 == 1);
    }
    grid.show();
    // The first full paint must be over before the filter is installed, or it would be counted.
    QApplication::processEvents();

    struct Painted : QObject {
        QRegion region;
        // Returning false lets the view go on and paint as usual.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } painted;
    grid.view()->viewport()->installEventFilter(&painted);
    // The old and the new text both differ from their neighbours, so no block changes.
    grid.TextMatrix(7, 1, "1.234 mm");
    QApplication::processEvents();
    const QRect cell = grid.view()->visualRect(grid.view()->model()->index(7, 1));
    const QRect area = painted.region.boundingRect();
    // Without this check a grid that did not repaint at all would pass.
    EXPECT_FALSE(area.isEmpty());
    // One pixel on each side is allowed around the cell.
    EXPECT_TRUE(cell.adjusted(-1, -1, 1, 1).contains(area))
        << area.width() << "x" << area.height() << " painted for a cell of " << cell.width() << "x" << cell.height();
    grid.view()->viewport()->removeEventFilter(&painted);
}

}  // namespace
