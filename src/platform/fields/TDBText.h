#pragma once

#include <QLineEdit>
#include <QString>

class DataControl;

// The single-line text input: a maximum length, and bound to a column of a
// data control it shows the current row and writes what the user enters
// into the pending row (an empty text as Null).
class TDBText : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBText(QWidget* parent = nullptr);

    QString Text() const { return text(); }
    void setText(const QString& text) { QLineEdit::setText(text); }
    int MaxLength() const { return maxLength(); }
    void setMaxLength(int length) { QLineEdit::setMaxLength(length); }
    void SetFocus() { setFocus(Qt::OtherFocusReason); }

    void setDataSource(DataControl* source, const QString& column);
    const QString& DataField() const { return column_; }

private:
    void show(const QVariant& value);
    void write();

    DataControl* source_ = nullptr;
    QString column_;
    bool showing_ = false;
};
