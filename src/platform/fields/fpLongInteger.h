#pragma once

#include <QLineEdit>
#include <QString>

#include <cstdint>

class DataControl;

// The whole-number input field: digits only (a minus sign when the minimum
// is negative), at most as many digits as the maximum has. Its value is the
// number its text holds; an empty text is 0. Bound to a column of a data
// control it shows the current row and writes what the user enters into
// the pending row (an empty field as 0).
//
// Validate is raised when the focus is about to leave the field for another
// control of the window; setting *Cancel keeps the focus in the field. A
// control whose property "CausesValidation" is false (a Cancel button, say)
// takes the focus without it.
class fpLongInteger : public QLineEdit {
    Q_OBJECT
public:
    explicit fpLongInteger(QWidget* parent = nullptr);

    QString Text() const { return text(); }
    std::int32_t Value() const;
    void setValue(std::int32_t value);
    std::int32_t MinValue() const { return min_; }
    void setMinValue(std::int32_t value);
    std::int32_t MaxValue() const { return max_; }
    void setMaxValue(std::int32_t value);

    // Index in its control array (-1 when none).
    int Index() const { return index_; }
    void setIndex(int index) { index_ = index; }

    void SetFocus() { setFocus(Qt::OtherFocusReason); }

    void setDataSource(DataControl* source, const QString& column);
    const QString& DataField() const { return column_; }

    // Raises Validate as leaving the field would; true when not cancelled.
    bool RunValidate();

signals:
    void Validate(int Index, bool* Cancel);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateValidator();
    void show(const QVariant& value);
    void write();

    std::int32_t min_ = 0;
    std::int32_t max_ = 2147483647;
    int index_ = -1;
    DataControl* source_ = nullptr;
    QString column_;
    bool showing_ = false;
    bool validating_ = false;
};
