#pragma once

#include "platform/dao/Dao.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// The data control: carries a record set for the controls bound to it. Two
// data controls given the same record set share one current row.
//
// Bound controls show the current row (or the pending row while AddNew or
// Edit is in progress) whenever the record set moves or its rows change, and
// write what the user enters into the pending row at once, so that Update
// on the record set stores it. AddNew, Edit and CancelUpdate of an edit do
// not move the record set: call UpdateControls after them.
class DataControl : public QObject {
    Q_OBJECT
public:
    explicit DataControl(QObject* parent = nullptr);

    const std::shared_ptr<dao::Recordset>& Recordset() const { return recordset_; }
    // Raises Reposition and shows the current row; null unbinds.
    void setRecordset(std::shared_ptr<dao::Recordset> recordset);

    // Reads the rows again; the first becomes current.
    void Refresh();
    // dao::dbEditNone, dbEditInProgress or dbEditAdd; none without a record set.
    int EditMode() const;
    // True when the record set stands on a row (or a row is pending).
    bool HasCurrentRow() const;
    // Shows the current or pending row in every bound control.
    void UpdateControls();

    // The value of a column of the current or pending row; Null without one.
    QVariant Value(const QString& column) const;

    // Binds a control: `show` receives the column's value whenever the row
    // changes. The binding ends with the control.
    void Bind(QObject* control, const QString& column, std::function<void(const QVariant&)> show);
    void Unbind(QObject* control);
    // Writes into the pending row; nothing while no row is pending. Errors
    // of the record set (range, length) are passed on.
    void WriteValue(const QString& column, const QVariant& value);

signals:
    // The current row changed, also when a record set was assigned.
    void Reposition();
    // Rows were added, removed, changed or read again.
    void RowsChanged();

private:
    struct Binding {
        QPointer<QObject> control;
        QString column;
        std::function<void(const QVariant&)> show;
    };
    void showAll();

    std::shared_ptr<dao::Recordset> recordset_;
    std::vector<Binding> bindings_;
    QMetaObject::Connection repositioned_;
    QMetaObject::Connection rowsChanged_;
};
