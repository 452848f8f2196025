#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for one line of text. The caller shows it modally, reads Tag ("1"
// after OK, "0" after Cancel, Esc or the close box) and txtText, then
// deletes it.
class dlgText : public QDialog {
    Q_OBJECT
public:
    explicit dlgText(QWidget* owner = nullptr);

    QString Tag() const { return property("Tag").toString(); }

    QLineEdit* txtText;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};
