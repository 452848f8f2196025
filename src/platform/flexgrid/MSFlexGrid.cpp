#include "platform/flexgrid/MSFlexGrid.h"

#include "platform/Twips.h"
#include "platform/mdraw/Colors.h"
#include "runtime/Error.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kBackRole = Qt::UserRole + 1;
constexpr int kForeRole = Qt::UserRole + 2;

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
    row_ = std::min(row_, std::max(0, rows - 1));
    changed();
}

int MSFlexGrid::Cols() const { return table_->columnCount(); }

void MSFlexGrid::Cols(int cols) {
    if (cols < 1)
        throw rt::Error(flexgrid::kErrBadCol, "Invalid Col value");
    const int old = Cols();
    table_->setColumnCount(cols);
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

void MSFlexGrid::AddItem(const QString& text, int index) {
    if (index < 0)
        index = Rows();
    if (index > Rows())
        throw rt::Error(flexgrid::kErrBadRow, "Invalid Row value");
    table_->insertRow(index);
    mergeRows_.insert(mergeRows_.begin() + index, false);
    for (int c = 0; c < Cols(); ++c) {
        auto* item = new QTableWidgetItem(c == 0 ? text : QString());
        formatCell(*item, c);
        table_->setItem(index, c, item);
    }
    changed();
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
    formatCell(item, col);
    changed();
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
    changed();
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

void MSFlexGrid::Redraw(bool on) {
    redraw_ = on;
    table_->setUpdatesEnabled(on);
    if (on)
        merge();
}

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

void MSFlexGrid::merge() {
    table_->clearSpans();
    const int rows = Rows();
    const int cols = Cols();
    spans_.assign(static_cast<std::size_t>(rows), std::vector<std::pair<int, int>>(static_cast<std::size_t>(cols), {1, 1}));
    if (mergeCells_ == flexgrid::flexMergeNever)
        return;
    // Runs of equal non-empty texts across each row that may merge.
    struct Segment {
        int col, len;
    };
    std::vector<std::vector<Segment>> segments(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols;) {
            int len = 1;
            const QString text = cell(r, c).text();
            if (mergeRows_[static_cast<std::size_t>(r)] && !text.isEmpty())
                while (c + len < cols && cell(r, c + len).text() == text)
                    ++len;
            segments[static_cast<std::size_t>(r)].push_back({c, len});
            c += len;
        }
    }
    const auto sameSegment = [&](int r, const Segment& s) {
        for (const Segment& t : segments[static_cast<std::size_t>(r)])
            if (t.col == s.col)
                return t.len == s.len;
        return false;
    };
    std::vector<std::vector<bool>> done(static_cast<std::size_t>(rows), std::vector<bool>(static_cast<std::size_t>(cols)));
    for (int r = 0; r < rows; ++r) {
        for (const Segment& s : segments[static_cast<std::size_t>(r)]) {
            if (done[static_cast<std::size_t>(r)][static_cast<std::size_t>(s.col)])
                continue;
            bool down = true;
            for (int c = s.col; c < s.col + s.len; ++c)
                down = down && mergeCols_[static_cast<std::size_t>(c)];
            const QString text = cell(r, s.col).text();
            int height = 1;
            if (down && !text.isEmpty())
                while (r + height < rows && sameSegment(r + height, s) && cell(r + height, s.col).text() == text) {
                    done[static_cast<std::size_t>(r + height)][static_cast<std::size_t>(s.col)] = true;
                    ++height;
                }
            if (height > 1 || s.len > 1) {
                table_->setSpan(r, s.col, height, s.len);
                for (int rr = r; rr < r + height; ++rr)
                    for (int cc = s.col; cc < s.col + s.len; ++cc)
                        spans_[static_cast<std::size_t>(rr)][static_cast<std::size_t>(cc)] = {0, 0};
                spans_[static_cast<std::size_t>(r)][static_cast<std::size_t>(s.col)] = {height, s.len};
            }
        }
    }
}
