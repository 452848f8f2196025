/*
 * Shows text cells in a QTableWidget and keeps merge flags, column alignments and block sizes
 * (spans_) beside it. Edits that can alter blocks go through changed(), which merges the whole
 * grid again, or rowChanged(), which merges just the rows around one row. Neither merges while
 * redraw_ is false; Redraw(true) catches up. segments() cuts a row into runs, and mergeRows()
 * stacks equal runs into blocks and passes the differences to the table. The Cell methods act on
 * the cell at row_ and col_.
 */
#include "platform/flexgrid/MSFlexGrid.h"

#include "platform/Twips.h"
#include "platform/mdraw/Colors.h"
#include "runtime/Error.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The colour number is kept as it was set, beside the brush made from it. A cell never coloured
// has no data here and reads as 0, the default.
constexpr int kBackRole = Qt::UserRole + 1;
constexpr int kForeRole = Qt::UserRole + 2;

// Values 0 to 8 split into a horizontal and a vertical part: 7 gives h = 2 and v = 1, so right and
// vertically centred. 9 (general) lies outside that scheme (h = 3) and is answered apart, by
// content.
Qt::Alignment qtAlignment(int alignment, bool number) {
    const int h = alignment / 3;  // 0 left, 1 centre, 2 right
    const int v = alignment % 3;  // 0 top, 1 centre, 2 bottom
    Qt::Alignment a = v == 0 ? Qt::AlignTop : v == 1 ? Qt::AlignVCenter : Qt::AlignBottom;
    if (alignment == flexgrid::flexAlignGeneral)
        return Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft);
    return a | (h == 0 ? Qt::AlignLeft : h == 1 ? Qt::AlignHCenter : Qt::AlignRight);
}

}  // namespace

MSFlexGrid::MSFlexGrid(int rows, int cols, QWidget* parent) : QWidget(parent), table_(new QTableWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    table_->setProperty("welkaPart", true);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setWordWrap(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    // Columns come before rows: AddItem makes one item per existing column, and formatCell reads
    // alignments_, which Cols(int) has to size first.
    Cols(cols);
    Rows(rows);
}

MSFlexGrid::~MSFlexGrid() = default;

int MSFlexGrid::Rows() const { return table_->rowCount(); }

void MSFlexGrid::Rows(int rows) {
    if (rows < 0)
        throw rt::Error(flexgrid::kErrBadRow, "Invalid Row value");
    while (Rows() < rows)
        AddItem(QString());
    while (Rows() > rows) {
        table_->removeRow(Rows() - 1);
        mergeRows_.pop_back();
    }
    // With zero rows row_ stays 0, and the Cell properties raise the bad row error until a row
    // exists.
    row_ = std::min(row_, std::max(0, rows - 1));
    changed();
}

int MSFlexGrid::Cols() const { return table_->columnCount(); }

void MSFlexGrid::Cols(int cols) {
    if (cols < 1)
        throw rt::Error(flexgrid::kErrBadCol, "Invalid Col value");
    const int old = Cols();
    table_->setColumnCount(cols);
    // Both vectors need the new length before the loop below, as formatCell looks up the new
    // column in alignments_. Shrinking cuts their tails, so a column added later starts unmerged
    // with general alignment.
    mergeCols_.resize(static_cast<std::size_t>(cols), false);
    alignments_.resize(static_cast<std::size_t>(cols), flexgrid::flexAlignGeneral);
    for (int c = old; c < cols; ++c) {
        table_->setColumnWidth(c, 80);
        for (int r = 0; r < Rows(); ++r) {
            auto* item = new QTableWidgetItem;
            formatCell(*item, c);
            table_->setItem(r, c, item);
        }
    }
    col_ = std::min(col_, cols - 1);
    changed();
}

// An index equal to Rows() appends just as a negative one does. Appending merges only around the
// new row; an insertion higher up shifts the rows below it, so the whole grid is merged again.
void MSFlexGrid::AddItem(const QString& text, int index) {
    if (index < 0)
        index = Rows();
    if (index > Rows())
        throw rt::Error(flexgrid::kErrBadRow, "Invalid Row value");
    const bool appended = index == Rows();
    table_->insertRow(index);
    mergeRows_.insert(mergeRows_.begin() + index, false);
    for (int c = 0; c < Cols(); ++c) {
        auto* item = new QTableWidgetItem(c == 0 ? text : QString());
        formatCell(*item, c);
        table_->setItem(index, c, item);
    }
    // insertRow has already raised Rows(), so spans_ is up to date when exactly one row short:
    // with 5 rows before, Rows() is now 6 and spans_ must hold 5. It can hold fewer after
    // insertions made while Redraw was off.
    if (!appended || spans_.size() + 1 != static_cast<std::size_t>(Rows())) {
        changed();
        return;
    }
    spans_.emplace_back(static_cast<std::size_t>(Cols()), std::pair{1, 1});
    rowChanged(index);
}

void MSFlexGrid::RemoveItem(int index) {
    checkRow(index);
    if (Rows() == 1)
        throw rt::Error(flexgrid::kErrLastRow, "Cannot remove last non-fixed row");
    table_->removeRow(index);
    mergeRows_.erase(mergeRows_.begin() + index);
    row_ = std::min(row_, Rows() - 1);
    changed();
}

// Fresh items replace the old ones, which the table deletes. Merge flags, column alignments and
// widths are kept.
void MSFlexGrid::Clear() {
    for (int r = 0; r < Rows(); ++r)
        for (int c = 0; c < Cols(); ++c) {
            auto* item = new QTableWidgetItem;
            formatCell(*item, c);
            table_->setItem(r, c, item);
        }
    changed();
}

QString MSFlexGrid::TextMatrix(int row, int col) const { return cell(row, col).text(); }

void MSFlexGrid::TextMatrix(int row, int col, const QString& text) {
    QTableWidgetItem& item = cell(row, col);
    if (item.text() == text)
        return;
    item.setText(text);
    // A general column aligns by content, so changing "abc" to "12" moves the text from left to
    // right.
    formatCell(item, col);
    rowChanged(row);
}

void MSFlexGrid::Row(int row) {
    checkRow(row);
    row_ = row;
}

void MSFlexGrid::Col(int col) {
    checkCol(col);
    col_ = col;
}

std::uint32_t MSFlexGrid::CellBackColor() const { return current().data(kBackRole).toUInt(); }

void MSFlexGrid::CellBackColor(std::uint32_t color) {
    QTableWidgetItem& item = current();
    item.setData(kBackRole, color);
    item.setBackground(color ? QBrush(mdraw::ToQColor(color)) : QBrush());
}

std::uint32_t MSFlexGrid::CellForeColor() const { return current().data(kForeRole).toUInt(); }

void MSFlexGrid::CellForeColor(std::uint32_t color) {
    QTableWidgetItem& item = current();
    item.setData(kForeRole, color);
    item.setForeground(color ? QBrush(mdraw::ToQColor(color)) : QBrush());
}

bool MSFlexGrid::CellFontBold() const { return current().font().bold(); }

void MSFlexGrid::CellFontBold(bool bold) {
    QFont font = current().font();
    font.setBold(bold);
    current().setFont(font);
}

bool MSFlexGrid::CellFontItalic() const { return current().font().italic(); }

void MSFlexGrid::CellFontItalic(bool italic) {
    QFont font = current().font();
    font.setItalic(italic);
    current().setFont(font);
}

// Only flexMergeNever is told apart; any other mode merges as flexMergeFree does.
void MSFlexGrid::MergeCells(int mode) {
    mergeCells_ = mode;
    changed();
}

bool MSFlexGrid::MergeRow(int row) const {
    checkRow(row);
    return mergeRows_[static_cast<std::size_t>(row)];
}

void MSFlexGrid::MergeRow(int row, bool merge) {
    checkRow(row);
    mergeRows_[static_cast<std::size_t>(row)] = merge;
    rowChanged(row);
}

bool MSFlexGrid::MergeCol(int col) const {
    checkCol(col);
    return mergeCols_[static_cast<std::size_t>(col)];
}

void MSFlexGrid::MergeCol(int col, bool merge) {
    checkCol(col);
    mergeCols_[static_cast<std::size_t>(col)] = merge;
    changed();
}

int MSFlexGrid::ColAlignment(int col) const {
    checkCol(col);
    return alignments_[static_cast<std::size_t>(col)];
}

void MSFlexGrid::ColAlignment(int col, int alignment) {
    checkCol(col);
    alignments_[static_cast<std::size_t>(col)] = alignment;
    for (int r = 0; r < Rows(); ++r)
        formatCell(cell(r, col), col);
}

int MSFlexGrid::ColWidth(int col) const {
    checkCol(col);
    return static_cast<int>(std::lround(twips::FromPixels(table_->columnWidth(col))));
}

void MSFlexGrid::ColWidth(int col, int twips) {
    checkCol(col);
    table_->setColumnWidth(col, std::max(0, twips::ToPixels(twips)));
}

// While off, edits change items and flags but compute no blocks, so switching on merges the whole
// grid, whatever changed meanwhile.
void MSFlexGrid::Redraw(bool on) {
    redraw_ = on;
    table_->setUpdatesEnabled(on);
    if (on)
        merge();
}

// While Redraw is off spans_ can lag behind the table; a cell it does not cover yet counts as a
// lone one.
std::pair<int, int> MSFlexGrid::block(int row, int col) const {
    checkRow(row);
    checkCol(col);
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(col);
    if (r < spans_.size() && c < spans_[r].size())
        return spans_[r][c];
    return {1, 1};
}

int MSFlexGrid::MergedRows(int row, int col) const { return block(row, col).first; }
int MSFlexGrid::MergedCols(int row, int col) const { return block(row, col).second; }

QTableWidgetItem& MSFlexGrid::cell(int row, int col) const {
    checkRow(row);
    checkCol(col);
    return *table_->item(row, col);
}

void MSFlexGrid::checkRow(int row) const {
    if (row < 0 || row >= Rows())
        throw rt::Error(flexgrid::kErrBadRow, "Invalid Row value");
}

void MSFlexGrid::checkCol(int col) const {
    if (col < 0 || col >= Cols())
        throw rt::Error(flexgrid::kErrBadCol, "Invalid Col value");
}

void MSFlexGrid::formatCell(QTableWidgetItem& item, int col) const {
    bool number = false;
    item.text().toDouble(&number);
    item.setTextAlignment(qtAlignment(alignments_[static_cast<std::size_t>(col)], number));
}

void MSFlexGrid::changed() {
    if (redraw_)
        merge();
}

void MSFlexGrid::rowChanged(int row) {
    if (!redraw_)
        return;
    if (spans_.size() != static_cast<std::size_t>(Rows())) {
        merge();
        return;
    }
    // Only the links of this row with its neighbours can have changed, so
    // the blocks through the rows around it are all that can differ.
    int first = std::max(0, row - 1);
    int last = std::min(Rows() - 1, row + 1);
    // If row 4 inside a block over rows 2 to 6 changes, the range starts as 3 to 5 and these loops
    // widen it to 2 to 6, since the links 2-3 and 5-6 still hold. The old block thus lies wholly
    // inside the range and can be split.
    while (first > 0 && continuesDown(first - 1))
        --first;
    while (last + 1 < Rows() && continuesDown(last))
        ++last;
    mergeRows(first, last);
}

// The view and spans_ are both reset to lone cells first, because mergeRows passes on only what
// differs from spans_; if the two disagreed, old spans would stay in the view.
void MSFlexGrid::merge() {
    table_->clearSpans();
    spans_.assign(static_cast<std::size_t>(Rows()),
                  std::vector<std::pair<int, int>>(static_cast<std::size_t>(Cols()), {1, 1}));
    mergeRows(0, Rows() - 1);
}

// Runs come left to right and cover the row without gaps. Empty texts stay single: "A", "A", "",
// "" gives {0, 2}, {2, 1}, {3, 1} when the row may merge.
std::vector<MSFlexGrid::Segment> MSFlexGrid::segments(int row) const {
    std::vector<Segment> out;
    const int cols = Cols();
    const bool across = mergeCells_ != flexgrid::flexMergeNever && mergeRows_[static_cast<std::size_t>(row)];
    for (int c = 0; c < cols;) {
        int len = 1;
        if (across) {
            const QString text = table_->item(row, c)->text();
            if (!text.isEmpty())
                while (c + len < cols && table_->item(row, c + len)->text() == text)
                    ++len;
        }
        out.push_back({c, len});
        c += len;
    }
    return out;
}

// A run goes on when the next row has one with the same start, length and non-empty text, and
// MergeCol is set for each of its columns. One such run is enough.
bool MSFlexGrid::continuesDown(int row) const {
    if (mergeCells_ == flexgrid::flexMergeNever || row + 1 >= Rows())
        return false;
    const std::vector<Segment> upper = segments(row);
    const std::vector<Segment> lower = segments(row + 1);
    for (const Segment& s : upper) {
        bool down = true;
        for (int c = s.col; c < s.col + s.len; ++c)
            down = down && mergeCols_[static_cast<std::size_t>(c)];
        const QString text = table_->item(row, s.col)->text();
        if (!down || text.isEmpty())
            continue;
        for (const Segment& t : lower)
            if (t.col == s.col && t.len == s.len && table_->item(row + 1, s.col)->text() == text)
                return true;
    }
    return false;
}

// Builds the new sizes aside, compares them with spans_, and only then touches the view. spans_
// must already hold an entry for each row of the range, which merge() and the length test in
// rowChanged ensure.
void MSFlexGrid::mergeRows(int first, int last) {
    if (first > last)
        return;
    const int cols = Cols();
    const auto count = static_cast<std::size_t>(last - first + 1);
    using Spans = std::vector<std::vector<std::pair<int, int>>>;
    Spans spans(count, std::vector<std::pair<int, int>>(static_cast<std::size_t>(cols), {1, 1}));
    if (mergeCells_ != flexgrid::flexMergeNever) {
        std::vector<std::vector<Segment>> rows(count);
        for (int r = first; r <= last; ++r)
            rows[static_cast<std::size_t>(r - first)] = segments(r);
        const auto sameSegment = [&](int r, const Segment& s) {
            for (const Segment& t : rows[static_cast<std::size_t>(r - first)])
                if (t.col == s.col)
                    return t.len == s.len;
            return false;
        };
        // Marks runs already taken into a block from above. The start column is enough as key,
        // since stacked runs share start and length.
        std::vector<std::vector<bool>> done(count, std::vector<bool>(static_cast<std::size_t>(cols)));
        for (int r = first; r <= last; ++r) {
            const auto i = static_cast<std::size_t>(r - first);
            for (const Segment& s : rows[i]) {
                if (done[i][static_cast<std::size_t>(s.col)])
                    continue;
                bool down = true;
                for (int c = s.col; c < s.col + s.len; ++c)
                    down = down && mergeCols_[static_cast<std::size_t>(c)];
                const QString text = table_->item(r, s.col)->text();
                int height = 1;
                // With merging allowed for both rows and both columns, "A" in all four cells of
                // rows 0 and 1 gives the run {0, 2} and height 2: the head becomes {2, 2}, the
                // other three cells {0, 0}.
                if (down && !text.isEmpty())
                    while (r + height <= last && sameSegment(r + height, s) &&
                           table_->item(r + height, s.col)->text() == text) {
                        done[i + static_cast<std::size_t>(height)][static_cast<std::size_t>(s.col)] = true;
                        ++height;
                    }
                if (height > 1 || s.len > 1) {
                    for (std::size_t rr = i; rr < i + static_cast<std::size_t>(height); ++rr)
                        for (int cc = s.col; cc < s.col + s.len; ++cc)
                            spans[rr][static_cast<std::size_t>(cc)] = {0, 0};
                    spans[i][static_cast<std::size_t>(s.col)] = {height, s.len};
                }
            }
        }
    }
    const auto old = spans_.begin() + first;
    if (std::equal(spans.begin(), spans.end(), old))
        return;
    // Each span call repaints the whole view, so the unchanged ones are left.
    const auto isHead = [](std::pair<int, int> b) { return b.first > 0 && (b.first > 1 || b.second > 1); };
    // Old blocks that change are dissolved first, as a 1 x 1 span removes the one there. Only then
    // are new ones set, so that a new block does not overlap an old one in the view.
    for (int r = first; r <= last; ++r)
        for (int c = 0; c < cols; ++c) {
            const auto was = spans_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const auto now = spans[static_cast<std::size_t>(r - first)][static_cast<std::size_t>(c)];
            if (isHead(was) && was != now)
                table_->setSpan(r, c, 1, 1);
        }
    for (int r = first; r <= last; ++r)
        for (int c = 0; c < cols; ++c) {
            const auto was = spans_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const auto now = spans[static_cast<std::size_t>(r - first)][static_cast<std::size_t>(c)];
            if (isHead(now) && was != now)
                table_->setSpan(r, c, now.first, now.second);
        }
    std::copy(spans.begin(), spans.end(), old);
}
