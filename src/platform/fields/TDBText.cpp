/*
 * Keeps a line edit and a data control column in step: the bound callback shows the column's
 * value, and other text changes are written back.
 */
#include "platform/fields/TDBText.h"

#include "platform/dialogs/MsgBox.h"
#include "platform/grid/DataControl.h"
#include "runtime/Error.h"

TDBText::TDBText(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!showing_)
            write();
    });
}

void TDBText::setDataSource(DataControl* source, const QString& column) {
    if (source_)
        source_->Unbind(this);
    source_ = source;
    column_ = column;
    if (source_)
        source_->Bind(this, column_, [this](const QVariant& v) { show(v); });
}

void TDBText::show(const QVariant& value) {
    // setText emits textChanged at once; the flag keeps a shown value from being written back.
    showing_ = true;
    setText(value.isNull() ? QString() : value.toString());
    showing_ = false;
}

void TDBText::write() {
    if (!source_)
        return;
    try {
        source_->WriteValue(column_, text().isEmpty() ? QVariant() : QVariant(text()));
    } catch (const rt::Error& error) {
        // Handled here, as exceptions must not leave a slot called by Qt.
        vb::ShowError(error);
    }
}
