/*
 * Passes column values of a record set to bound controls and takes their input back. Signals of
 * the record set lead to showAll(), which hands out the values, and then to this class's own
 * signal, so its handlers find the controls already updated. WriteValue() goes the other way, into
 * the pending row.
 */
#include "platform/grid/DataControl.h"

#include "runtime/Error.h"

#include <algorithm>

DataControl::DataControl(QObject* parent) : QObject(parent) {}

// The old record set may live on with another owner, so its signals are cut first; otherwise it
// would go on refreshing these controls.
void DataControl::setRecordset(std::shared_ptr<dao::Recordset> recordset) {
    disconnect(repositioned_);
    disconnect(rowsChanged_);
    recordset_ = std::move(recordset);
    if (recordset_) {
        repositioned_ = connect(recordset_.get(), &dao::Recordset::Repositioned, this, [this] {
            showAll();
            emit Reposition();
        });
        rowsChanged_ = connect(recordset_.get(), &dao::Recordset::RowsChanged, this, [this] {
            showAll();
            emit RowsChanged();
        });
    }
    showAll();
    emit RowsChanged();
    emit Reposition();
}

void DataControl::Refresh() {
    if (recordset_)
        recordset_->Requery();
}

int DataControl::EditMode() const { return recordset_ ? recordset_->EditMode() : dao::dbEditNone; }

bool DataControl::HasCurrentRow() const {
    if (!recordset_ || !recordset_->IsOpen())
        return false;
    // A pending row counts even where the record set stands on no row, as with a row being added
    // to an empty one.
    return recordset_->EditMode() != dao::dbEditNone || (!recordset_->Bof() && !recordset_->Eof());
}

QVariant DataControl::Value(const QString& column) const {
    if (!HasCurrentRow())
        return {};
    try {
        return recordset_->Fields(column).Value();
    } catch (const rt::Error&) {
        // A row deleted meanwhile shows as empty; reading it again reports it.
        return {};
    }
}

void DataControl::UpdateControls() { showAll(); }

void DataControl::Bind(QObject* control, const QString& column, std::function<void(const QVariant&)> show) {
    Unbind(control);
    bindings_.push_back({control, column, std::move(show)});
    connect(control, &QObject::destroyed, this, [this, control] { Unbind(control); });
    bindings_.back().show(Value(column));
}

void DataControl::Unbind(QObject* control) {
    std::erase_if(bindings_, [control](const Binding& b) { return b.control.isNull() || b.control == control; });
}

void DataControl::WriteValue(const QString& column, const QVariant& value) {
    if (!recordset_ || !recordset_->IsOpen() || recordset_->EditMode() == dao::dbEditNone)
        return;
    recordset_->Fields(column).SetValue(value);
}

void DataControl::showAll() {
    // A show function may bind or unbind controls, so the loop runs over a copy.
    const auto copy = bindings_;
    for (const Binding& b : copy)
        if (!b.control.isNull())
            b.show(Value(b.column));
}
