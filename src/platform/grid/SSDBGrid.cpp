/*
 * Shows the rows of a data control's record set as text and keeps the table's current row and the
 * record set's position in step. read() loads the model, then followRecordset() places the current
 * row and showMarks() paints the marked ones. A user's move runs through userMovedTo(), which may
 * be cancelled, into the record set. Three flags steer this: stale_ means the rows must be read
 * again, refused_ that the last read failed, and following_ that the grid itself is moving the
 * table.
 */
#include "platform/grid/SSDBGrid.h"

#include "platform/Twips.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/grid/DataControl.h"
#include "runtime/Error.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr auto kTwipsPerPixel = static_cast<float>(twips::kPerPixel);
constexpr std::int32_t kElementNotFound = 35601;
constexpr std::int32_t kNoCurrentRecord = 3021;
}  // namespace

// The rows as read when the record set was assigned or its rows changed.
class SSDBGrid::Model : public QAbstractTableModel {
public:
    explicit Model(SSDBGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : grid_->Cols();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const auto& row = rows_[static_cast<size_t>(index.row())];
        // Rows read before a column was added are shorter than Cols(); the missing cell shows
        // empty until the next read.
        return index.column() < static_cast<int>(row.size()) ? row[static_cast<size_t>(index.column())] : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= grid_->Cols())
            return {};
        return grid_->columns_[static_cast<size_t>(section)]->Caption();
    }

    // Read whole before the rows shown are replaced; a refused read
    // throws with the model untouched.
    void load(dao::Recordset* rs) {
        std::vector<std::vector<QString>> rows;
        if (rs && rs->IsOpen()) {
            const QStringList names = rs->FieldNames();
            std::vector<int> fields;
            for (const auto& column : grid_->columns_) {
                const auto it = std::find_if(names.begin(), names.end(), [&](const QString& n) {
                    return n.compare(column->DataField(), Qt::CaseInsensitive) == 0;
                });
                fields.push_back(it == names.end() ? -1 : static_cast<int>(it - names.begin()));
            }
            // Only columns whose field exists are asked for, so the values come back closed up.
            // Grid columns with fields 2, -1 and 0 ask for {2, 0}, and the row becomes stored[0],
            // an empty text, stored[1].
            std::vector<int> bound;
            for (int f : fields)
                if (f >= 0)
                    bound.push_back(f);
            const auto values = rs->ColumnValues(bound);
            rows.reserve(values.size());
            for (const auto& stored : values) {
                std::vector<QString> row;
                row.reserve(fields.size());
                size_t next = 0;
                for (int f : fields)
                    row.push_back(f < 0 ? QString() : stored[next++].toString());
                rows.push_back(std::move(row));
            }
        }
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    void headerChanged() { emit headerDataChanged(Qt::Horizontal, 0, std::max(0, grid_->Cols() - 1)); }
    void columnsChanged() {
        beginResetModel();
        endResetModel();
    }

private:
    SSDBGrid* grid_;
    std::vector<std::vector<QString>> rows_;
};

void SSDBGridColumn::setCaption(const QString& caption) {
    caption_ = caption;
    grid_->model_->headerChanged();
}

float SSDBGridColumn::Width() const {
    return static_cast<float>(grid_->table_->columnWidth(index_)) * kTwipsPerPixel;
}

// Rounds to the nearest pixel: 10.6 pixels plus 0.5 is cut to 11. Negative widths become 0.
void SSDBGridColumn::setWidth(float twips) {
    grid_->table_->setColumnWidth(index_, std::max(0, static_cast<int>(twips / kTwipsPerPixel + 0.5F)));
}

// Only the row the record set stands on can be marked, as its row number comes from RowFlag();
// another bookmark is ignored. marks_ and markedRows_ grow and are emptied together.
void SSDBGridSelBookmarks::Add(dao::Bookmark bookmark) {
    const int row = grid_->RowFlag();
    if (row < 0 || grid_->Bookmark() != bookmark)
        return;
    if (!Contains(bookmark)) {
        marks_.push_back(bookmark);
        grid_->markedRows_.push_back(row);
    }
    grid_->showMarks();
}

void SSDBGridSelBookmarks::RemoveAll() {
    marks_.clear();
    grid_->markedRows_.clear();
    grid_->showMarks();
}

bool SSDBGridSelBookmarks::Contains(dao::Bookmark bookmark) const {
    return std::find(marks_.begin(), marks_.end(), bookmark) != marks_.end();
}

SSDBGrid::SSDBGrid(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    caption_ = new QLabel(this);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setFrameShape(QFrame::Panel);
    caption_->setFrameShadow(QFrame::Raised);
    caption_->setAutoFillBackground(true);
    caption_->setBackgroundRole(QPalette::Button);
    caption_->hide();
    table_ = new QTableView(this);
    model_ = new Model(this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The marks are the grid's own (SelBookmarks): Qt's mouse and key
    // handling would otherwise mark a clicked row whose move was cancelled.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->viewport()->installEventFilter(this);
    layout->addWidget(caption_);
    layout->addWidget(table_, 1);
    // Parts of this control, not controls of the window.
    for (QObject* part : {static_cast<QObject*>(caption_), static_cast<QObject*>(table_)})
        part->setProperty("welkaPart", true);

    // setModel has created the selection model by now, so this has to stay after it. following_
    // keeps moves made by the grid itself from being treated as the user's.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (!following_ && current.isValid())
                    userMovedTo(current.row());
            });
}

SSDBGrid::~SSDBGrid() = default;

void SSDBGrid::setDataSource(DataControl* source) {
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &DataControl::RowsChanged, this, &SSDBGrid::reload);
        connect(source_, &DataControl::Reposition, this, &SSDBGrid::followRecordset);
    }
    reload();
}

// The position in columns_ is also the column's number in the table. References handed out stay
// valid as columns are added, since the vector holds pointers. columnsChanged is called separately
// because reload reads nothing while the grid is hidden.
SSDBGridColumn& SSDBGrid::AddColumn(const QString& dataField, const QString& caption) {
    columns_.push_back(std::unique_ptr<SSDBGridColumn>(
        new SSDBGridColumn(this, static_cast<int>(columns_.size()), dataField, caption)));
    model_->columnsChanged();
    reload();
    return *columns_.back();
}

SSDBGridColumn& SSDBGrid::Columns(int index) {
    if (index < 0 || index >= Cols())
        throw rt::Error(kElementNotFound, "Column not found: " + std::to_string(index));
    return *columns_[static_cast<size_t>(index)];
}

QString SSDBGrid::ColumnCaption(int index) const {
    return index >= 0 && index < Cols() ? columns_[static_cast<size_t>(index)]->Caption() : QString();
}

void SSDBGrid::SetColumnCaption(int index, const QString& caption) {
    if (index >= 0 && index < Cols())
        columns_[static_cast<size_t>(index)]->setCaption(caption);
}

QString SSDBGrid::Caption() const { return caption_->text(); }

void SSDBGrid::setCaption(const QString& caption) {
    caption_->setText(caption);
    caption_->setVisible(!caption.isEmpty());
}

dao::Bookmark SSDBGrid::Bookmark() const {
    if (RowFlag() < 0)
        throw rt::Error(kNoCurrentRecord, "No current record.");
    return source_->Recordset()->GetBookmark();
}

int SSDBGrid::Rows() const {
    refresh();
    return model_->rowCount({});
}

// -1 means there is no row to work with, also after a refused read, when the list is empty
// although the record set may still have a position. Bookmark() relies on this test before it uses
// source_.
int SSDBGrid::RowFlag() const {
    if (refused_ || !source_ || !source_->Recordset() || !source_->Recordset()->IsOpen())
        return -1;
    return source_->Recordset()->AbsolutePosition();
}

// Rows() reads a stale list first, so the number is checked against current rows. Setting the
// table's current index then leads to userMovedTo, as a user's click does.
void SSDBGrid::ClickRow(int row) {
    if (row < 0 || row >= Rows())
        return;
    table_->setCurrentIndex(model_->index(row, 0));
}

void SSDBGrid::DoubleClick() { emit DblClick(); }

bool SSDBGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport()) {
        // Before the table takes the click, so that a row read now can be
        // the clicked one.
        if (event->type() == QEvent::MouseButtonPress && refused_)
            read();
        // Told once the table has taken the click: a handler that reads the
        // list again and marks another row must not have that row moved back
        // to the clicked one.
        if (event->type() == QEvent::MouseButtonDblClick)
            QMetaObject::invokeMethod(this, [this] { emit DblClick(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// A hidden grid reads its rows when it is shown or asked about them, so a
// view that is not shown costs no reading.
void SSDBGrid::reload() {
    // The marks go with row numbers of the old list, which may belong to other rows in the new
    // one.
    selBookmarks_.marks_.clear();
    markedRows_.clear();
    stale_ = true;
    if (isVisible())
        read();
}

void SSDBGrid::refresh() const {
    // A refused read is tried again by the user's next step, not by every
    // question about the rows.
    if (stale_ && !refused_)
        const_cast<SSDBGrid*>(this)->read();
}

// On success stale_ and refused_ must be cleared before followRecordset, which returns early on
// the one and gets no row from RowFlag on the other. ListReadChange is raised here only when an
// earlier refusal has ended.
void SSDBGrid::read() {
    const bool wasRefused = refused_;
    following_ = true;
    try {
        model_->load(source_ && source_->Recordset() ? source_->Recordset().get() : nullptr);
    } catch (const rt::Error& error) {
        following_ = false;
        ReadRefusedBy(error);
        return;
    }
    following_ = false;
    stale_ = false;
    refused_ = false;
    followRecordset();
    if (wasRefused)
        emit ListReadChange();
}

// Empties the list and sets both flags before raising signals, so a handler asking for Rows() gets
// 0 and starts no second read. As stale_ stays set, showing the grid tries again. A repeated
// refusal is told through Error but not through ListReadChange.
void SSDBGrid::ReadRefusedBy(const rt::Error& error) {
    const bool wasRefused = refused_;
    model_->load(nullptr);
    refused_ = true;
    stale_ = true;
    if (!wasRefused)
        emit ListReadChange();
    tell(error);
}

// The message appears unless a handler of Error sets the response to 0.
void SSDBGrid::tell(const rt::Error& error) {
    int response = 1;
    emit Error(error.number(), &response);
    if (response != 0)
        vb::ShowError(error);
}

void SSDBGrid::showEvent(QShowEvent* event) {
    if (stale_)
        read();
    QWidget::showEvent(event);
}

// NoUpdate moves only the current row and leaves the marks to showMarks. If the record set has no
// row in the list, the current index is cleared. A stale list is skipped, and read() calls here
// again once it has loaded.
void SSDBGrid::followRecordset() {
    if (stale_)
        return;
    following_ = true;
    const int row = RowFlag();
    if (row >= 0 && row < Rows())
        table_->selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
    else
        table_->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    following_ = false;
    showMarks();
}

// The marked rows replace the table's whole selection, so without marks it is cleared.
void SSDBGrid::showMarks() {
    if (stale_)
        return;
    following_ = true;
    QItemSelection selection;
    for (int row : markedRows_)
        if (row >= 0 && row < Rows())
            selection.select(model_->index(row, 0), model_->index(row, std::max(0, Cols() - 1)));
    table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    following_ = false;
}

// Asks first, then moves the record set, marks the new row and reports the one left. Going from
// row 2 to 5 takes last = 2 before the move, since RowFlag gives the new position afterwards, and
// ends in RowColChange(2, 0). A cancelled or failed move puts the table back on the record set's
// row.
void SSDBGrid::userMovedTo(int row) {
    const int last = RowFlag();
    if (row == last)
        return;
    bool cancel = false;
    emit BeforeRowColChange(&cancel);
    // The source is tested again here because a handler of BeforeRowColChange may have taken it
    // away.
    if (cancel || !source_ || !source_->Recordset()) {
        followRecordset();
        return;
    }
    try {
        source_->Recordset()->SetAbsolutePosition(row);
        // The user's choice is the marked row.
        selBookmarks_.marks_.clear();
        markedRows_.clear();
        selBookmarks_.Add(Bookmark());
    } catch (const rt::Error& error) {
        followRecordset();
        tell(error);
        return;
    }
    emit RowColChange(last, 0);
}
