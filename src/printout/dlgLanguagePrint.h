#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

// Asks for the print language and whether the formulas are printed. The
// caller loads it (Form_Load), sets chkFormula's Enabled, shows it modally
// and reads Tag ("1" OK, "0" Cancel), iLanguage and chkFormula. OK stores
// the language in PrintLanguage at once. Esc opens the help topic.
class dlgLanguagePrint : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 6;

    explicit dlgLanguagePrint(QWidget* owner = nullptr);

    // Fills the texts and ticks the language of PrintLanguage (Dutch when
    // the setting holds no language).
    void Form_Load();

    QString Tag() const { return property("Tag").toString(); }

    std::int16_t iLanguage = 0;  // 1 English to 5 Spanish, set by OK
    QGroupBox* Frame1;
    std::array<QRadioButton*, 5> OpLanguage{};
    QCheckBox* chkFormula;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* btnHelp;

    void reject() override;

private:
    void OKButton_Click();
    void CancelButton_Click();
    void btnHelp_Click();
};
