#pragma once

#include <QDialog>
#include <QString>

class DataControl;
class QCheckBox;
class QLineEdit;
class TDBText;
class dlgLoadDef;
class fpLongInteger;

// The concrete-load dialog: name, mass, length, height and centre of
// gravity of one concrete load, on the load definition dialog's record set
// of concrete loads.
class dlgRealLoad : public QDialog {
    Q_OBJECT
public:
    // The Load event: texts, the definition's name and the shared record set.
    explicit dlgRealLoad(dlgLoadDef& owner);
    ~dlgRealLoad() override;

    // Begins a new concrete load of the definition.
    void AddRecord();
    // Edits the current concrete load; false when the row cannot be taken
    // (the message has been shown).
    bool EditRecord();
    // "1" after the load was stored, "0" after Cancel.
    const QString& Tag() const { return tag_; }

    QLineEdit& txtLoad() const { return *txtLoad_; }
    TDBText& TDBName() const { return *name_; }
    fpLongInteger& fpWeight() const { return *weight_; }
    fpLongInteger& fpWidth() const { return *width_; }
    fpLongInteger& fpHeight() const { return *height_; }
    fpLongInteger& fpMiddle() const { return *middle_; }
    QCheckBox& CheckRatio() const { return *ratio_; }

    void CheckRatio_Click();
    void btnkOk_Click();
    void btnCancel_Click();
    void btnHelp_Click();

    // Escape presses Help; the dialog closes only through OK or Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    dlgLoadDef& owner_;
    DataControl* dsrRealLoads_;
    QLineEdit* txtLoad_;
    TDBText* name_;
    fpLongInteger* weight_;
    fpLongInteger* width_;
    fpLongInteger* height_;
    fpLongInteger* middle_;
    QCheckBox* ratio_;
    QString tag_ = QStringLiteral("0");
};
