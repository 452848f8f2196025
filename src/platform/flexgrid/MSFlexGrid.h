#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

class QTableWidget;
class QTableWidgetItem;

// Values of MergeCells and ColAlignment.
namespace flexgrid {
inline constexpr int flexMergeNever = 0;
inline constexpr int flexMergeFree = 1;
inline constexpr int flexAlignLeftTop = 0;
inline constexpr int flexAlignLeftCenter = 1;
inline constexpr int flexAlignCenterCenter = 4;
inline constexpr int flexAlignRightCenter = 7;
inline constexpr int flexAlignGeneral = 9;
// Errors of the grid.
inline constexpr std::int32_t kErrBadRow = 30009;
inline constexpr std::int32_t kErrBadCol = 30010;
inline constexpr std::int32_t kErrLastRow = 30015;
}  // namespace flexgrid

// A grid of text cells without fixed rows or columns: texts by (row, col),
// a current cell whose colours, bold and italic the Cell properties set,
// and free merging: with MergeCells 1, neighbouring cells with the same
// non-empty text merge across a row whose MergeRow is set and down a
// column whose MergeCol is set; a merged cell shows the formatting of its
// top left cell. Colours are RGB longs with red in the low byte, system
// colours 0x800000nn, and 0 for the default.
class MSFlexGrid : public QWidget {
    Q_OBJECT
public:
    explicit MSFlexGrid(int rows = 1, int cols = 2, QWidget* parent = nullptr);
    ~MSFlexGrid() override;

    int Rows() const;
    void Rows(int rows);
    int Cols() const;
    void Cols(int cols);
    // Appends a row (or inserts it at index) with text in its first cell.
    void AddItem(const QString& text, int index = -1);
    // Removes a row; the last remaining row cannot go (30015).
    void RemoveItem(int index);
    // Empties every cell's text and formatting; the rows stay.
    void Clear();

    QString TextMatrix(int row, int col) const;
    void TextMatrix(int row, int col, const QString& text);

    int Row() const { return row_; }
    void Row(int row);
    int Col() const { return col_; }
    void Col(int col);
    std::uint32_t CellBackColor() const;
    void CellBackColor(std::uint32_t color);
    std::uint32_t CellForeColor() const;
    void CellForeColor(std::uint32_t color);
    bool CellFontBold() const;
    void CellFontBold(bool bold);
    bool CellFontItalic() const;
    void CellFontItalic(bool italic);

    int MergeCells() const { return mergeCells_; }
    void MergeCells(int mode);
    bool MergeRow(int row) const;
    void MergeRow(int row, bool merge);
    bool MergeCol(int col) const;
    void MergeCol(int col, bool merge);

    int ColAlignment(int col) const;
    void ColAlignment(int col, int alignment);
    // Twips.
    int ColWidth(int col) const;
    void ColWidth(int col, int twips);

    // False suspends painting and merging; True brings both up to date.
    bool Redraw() const { return redraw_; }
    void Redraw(bool on);

    // The merged block whose top left cell this is: rows and columns it
    // covers (1 x 1 for a lone cell, 0 x 0 for a cell covered by another).
    int MergedRows(int row, int col) const;
    int MergedCols(int row, int col) const;
    QTableWidget* view() const { return table_; }

private:
    QTableWidgetItem& cell(int row, int col) const;
    QTableWidgetItem& current() const { return cell(row_, col_); }
    void checkRow(int row) const;
    void checkCol(int col) const;
    void formatCell(QTableWidgetItem& item, int col) const;
    void changed();
    // Only row `row` changed (its texts or MergeRow, or it was appended).
    void rowChanged(int row);
    void merge();
    // Merges rows first to last again, which no block crosses into or out
    // of; the view's spans are touched only where they differ.
    void mergeRows(int first, int last);
    // Whether a block of row `row` goes on into the next row.
    bool continuesDown(int row) const;
    struct Segment {
        int col, len;
    };
    // Runs of equal texts across the row (single cells where it may not merge).
    std::vector<Segment> segments(int row) const;
    std::pair<int, int> block(int row, int col) const;

    QTableWidget* table_;
    int row_ = 0;
    int col_ = 0;
    int mergeCells_ = flexgrid::flexMergeNever;
    std::vector<bool> mergeRows_;
    std::vector<bool> mergeCols_;
    std::vector<int> alignments_;
    bool redraw_ = true;
    // Per cell: rows and columns of the block it heads, 0 x 0 when covered.
    std::vector<std::vector<std::pair<int, int>>> spans_;
};
