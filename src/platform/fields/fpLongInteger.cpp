#include "platform/fields/fpLongInteger.h"

#include "platform/dialogs/MsgBox.h"
#include "platform/grid/DataControl.h"
#include "runtime/Error.h"

#include <QApplication>
#include <QFocusEvent>
#include <QRegularExpressionValidator>

fpLongInteger::fpLongInteger(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateValidator();
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!showing_)
            write();
    });
}

std::int32_t fpLongInteger::Value() const {
    bool ok = false;
    const qlonglong v = text().toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return 0;
    return static_cast<std::int32_t>(v);
}

void fpLongInteger::setValue(std::int32_t value) { setText(QString::number(value)); }

void fpLongInteger::setMinValue(std::int32_t value) {
    min_ = value;
    updateValidator();
}

void fpLongInteger::setMaxValue(std::int32_t value) {
    max_ = value;
    updateValidator();
}

void fpLongInteger::updateValidator() {
    const int digits = static_cast<int>(QString::number(std::max(std::abs(static_cast<qlonglong>(min_)),
                                                                 std::abs(static_cast<qlonglong>(max_))))
                                            .size());
    const QString sign = min_ < 0 ? QStringLiteral("-?") : QString();
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("%1[0-9]{0,%2}").arg(sign).arg(digits)), this));
}

void fpLongInteger::setDataSource(DataControl* source, const QString& column) {
    if (source_)
        source_->Unbind(this);
    source_ = source;
    column_ = column;
    if (source_)
        source_->Bind(this, column_, [this](const QVariant& v) { show(v); });
}

void fpLongInteger::show(const QVariant& value) {
    showing_ = true;
    setText(value.isNull() ? QString() : QString::number(value.toLongLong()));
    showing_ = false;
}

void fpLongInteger::write() {
    if (!source_)
        return;
    try {
        source_->WriteValue(column_, static_cast<qlonglong>(Value()));
    } catch (const rt::Error& error) {
        vb::ShowError(error);
    }
}

bool fpLongInteger::RunValidate() {
    if (validating_)
        return true;
    validating_ = true;
    bool cancel = false;
    emit Validate(index_, &cancel);
    validating_ = false;
    return !cancel;
}

namespace {
// Set while a field that failed its check takes the focus back: the field
// the focus had moved to was never really entered and is not checked, or two
// failing fields would hand the focus to each other without end.
bool takingFocusBack = false;
}  // namespace

void fpLongInteger::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (takingFocusBack)
        return;
    // Only a move to another control of the window validates, not a message
    // box or another window taking the focus.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || !isVisible())
        return;
    if (const QWidget* next = QApplication::focusWidget()) {
        const QVariant causes = next->property("CausesValidation");
        if (causes.isValid() && !causes.toBool())
            return;
    }
    if (!RunValidate()) {
        takingFocusBack = true;
        setFocus(Qt::OtherFocusReason);
        takingFocusBack = false;
    }
}
