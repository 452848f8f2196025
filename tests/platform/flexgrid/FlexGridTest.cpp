#include "platform/flexgrid/MSFlexGrid.h"
#include "ErrorNumber.h"

#include <gtest/gtest.h>

namespace {

TEST(FlexGrid, RowsMoveUpWithTheirFormattingAndClearKeepsRows) {
    MSFlexGrid grid(1, 2);
    grid.AddItem("a");
    grid.AddItem("b");
    grid.TextMatrix(2, 1, "value");
    grid.Row(2);
    grid.Col(1);
    grid.CellFontItalic(true);
    grid.CellBackColor(255);
    grid.RemoveItem(1);
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 0), "b");
    grid.Row(1);
    EXPECT_TRUE(grid.CellFontItalic());
    EXPECT_EQ(grid.CellBackColor(), 255u);
    grid.Clear();
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 0), "");
    EXPECT_FALSE(grid.CellFontItalic());
    EXPECT_EQ(grid.CellBackColor(), 0u);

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
    grid.MergeRow(1, true);
    EXPECT_EQ(grid.MergedCols(1, 0), 2);
    EXPECT_EQ(grid.MergedRows(2, 1), 1);  // columns do not merge yet
    grid.MergeCol(1, true);
    EXPECT_EQ(grid.MergedRows(2, 1), 3);
    EXPECT_EQ(grid.MergedRows(3, 1), 0);
    // A changed text splits the block; painting off defers the merging.
    grid.Redraw(false);
    grid.TextMatrix(3, 1, "2 mm");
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

}  // namespace
