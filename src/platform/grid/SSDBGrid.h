#pragma once

#include "platform/dao/Dao.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <vector>

class DataControl;
namespace rt {
class Error;
}
class QLabel;
class QTableView;
class SSDBGrid;

// One column of the grid: caption, width in twips, bound column.
class SSDBGridColumn {
public:
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    float Width() const;   // twips
    void setWidth(float twips);
    const QString& DataField() const { return dataField_; }

private:
    friend class SSDBGrid;
    SSDBGridColumn(SSDBGrid* grid, int index, QString dataField, QString caption)
        : grid_(grid), index_(index), dataField_(std::move(dataField)), caption_(std::move(caption)) {}
    SSDBGrid* grid_;
    int index_;
    QString dataField_;
    QString caption_;
};

// The rows marked as selected, by bookmark.
class SSDBGridSelBookmarks {
public:
    // Marks the row of `bookmark`; the row must be the grid's current row
    // (the only way callers use it). Other bookmarks are ignored.
    void Add(dao::Bookmark bookmark);
    void RemoveAll();
    int Count() const { return static_cast<int>(marks_.size()); }
    dao::Bookmark Item(int index) const { return marks_.at(static_cast<size_t>(index)); }
    bool Contains(dao::Bookmark bookmark) const;

private:
    friend class SSDBGrid;
    explicit SSDBGridSelBookmarks(SSDBGrid* grid) : grid_(grid) {}
    SSDBGrid* grid_;
    std::vector<dao::Bookmark> marks_;
};

// The data grid bound to a data control: one row per row of its record set
// in the record set's order, the current row following the record set's.
// A click on a row raises BeforeRowColChange (cancellable; the record set is
// still on the old row), moves the record set and raises RowColChange. The
// rows shown as marked are only those in SelBookmarks.
//
// A read of the rows that the engine refuses is told (Error, then the
// general message) and leaves the grid without rows and without a current
// row; it is read again when the grid is shown again, clicked, or given new
// rows, not when merely asked about them, so that one command tells one
// refusal.
class SSDBGrid : public QWidget {
    Q_OBJECT
public:
    explicit SSDBGrid(QWidget* parent = nullptr);
    ~SSDBGrid() override;

    void setDataSource(DataControl* source);
    DataControl* DataSource() const { return source_; }

    SSDBGridColumn& AddColumn(const QString& dataField, const QString& caption);
    SSDBGridColumn& Columns(int index);   // 0-based; error 35601 when none
    // For the window-text rule.
    Q_INVOKABLE int Cols() const { return static_cast<int>(columns_.size()); }
    Q_INVOKABLE QString ColumnCaption(int index) const;
    Q_INVOKABLE void SetColumnCaption(int index, const QString& caption);

    // The caption line above the columns; hidden while empty.
    QString Caption() const;
    void setCaption(const QString& caption);

    // The current row's bookmark (3021 without a current row).
    dao::Bookmark Bookmark() const;
    SSDBGridSelBookmarks& SelBookmarks() { return selBookmarks_; }
    int Rows() const;
    // The current row's place (0-based), or -1 without a current row.
    int RowFlag() const;
    // True while the rows could not be read: none shows.
    bool ReadRefused() const { return refused_; }
    // A reading of the rows refused outside the grid (the record set read
    // again or searched) is told and kept as one of the grid's own.
    void ReadRefusedBy(const rt::Error& error);

    // What the user does, for tests and the widget alike.
    void ClickRow(int row);
    void DoubleClick();

signals:
    void DblClick();
    void RowColChange(int LastRow, int LastCol);
    void BeforeRowColChange(bool* Cancel);
    // A move the user asked for, or a read of the rows, failed with the
    // engine's error DataError. The general message follows unless a
    // handler sets *Response to 0.
    void Error(int DataError, int* Response);
    // The rows could not be read, or were read after such a refusal.
    void ListReadChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class SSDBGridColumn;
    friend class SSDBGridSelBookmarks;
    class Model;
    void reload();
    // Reads the rows when the record set's rows changed since the last read.
    void refresh() const;
    void read();
    void tell(const rt::Error& error);
    void followRecordset();
    void showMarks();
    void userMovedTo(int row);

    DataControl* source_ = nullptr;
    QLabel* caption_;
    QTableView* table_;
    Model* model_;
    std::vector<std::unique_ptr<SSDBGridColumn>> columns_;
    SSDBGridSelBookmarks selBookmarks_{this};
    std::vector<int> markedRows_;
    bool following_ = false;
    bool stale_ = true;
    bool refused_ = false;
};
