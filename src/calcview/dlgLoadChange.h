#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class MDrawPro;
class QCheckBox;
class QPushButton;
class TDBText;
class fpLongInteger;

// Changes the values of one placed load ("Change"), or stores it as a new
// stored load of its load drawing ("Save"). The caller sets the public
// members and the controls, shows it modally and reads Tag ("1" OK, "0"
// Cancel, Esc or the close box) and the controls.
class dlgLoadChange : public QDialog {
    Q_OBJECT
public:
    explicit dlgLoadChange(QWidget* owner = nullptr);

    QString Tag() const { return property("Tag").toString(); }

    QString dlgType;        // "Change" or, for anything else, "Save"
    QString sLoadFile;      // the placed load's picture file
    std::int16_t LoadNr = 0;  // its load drawing; -1 for a free block

    MDrawPro* MDPreview;
    fpLongInteger* fpWidth;
    fpLongInteger* fpHeight;
    fpLongInteger* fpWeight;
    fpLongInteger* fpMiddle;
    QCheckBox* chkMirror;
    QCheckBox* chkRatio;
    TDBText* TDBGroupName;
    TDBText* TDBLoadName;
    QPushButton* bntOk;
    QPushButton* btnCancel;

    void ShowPreview(std::int16_t n);
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool saveMode() const { return dlgType != QLatin1String("Change"); }
    void Form_Activate();
    void chkMirror_Click();
    void chkRatio_Click();
    void bntOk_Click();
    void okChange();
    void okSave();
    void finish(const char* tag);

    bool Activated = false;
};
