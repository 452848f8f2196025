/*
 * Builds a fixed-size modal dialog with five language choices and a tick for the formulas, and
 * moves the choice between two numberings: the zero-based button index kept in PrintLanguage and
 * the one-based iLanguage. Form_Load goes from the stored setting to a ticked button, and
 * OKButton_Click goes from the ticked button back to both numbers. OK and Cancel write the "Tag"
 * property before done() ends the modal loop, so the outcome can be read as soon as the dialog
 * returns.
 */
#include "printout/dlgLanguagePrint.h"

#include "platform/Twips.h"
#include "platform/dialogs/App.h"
#include "shell/MdLanguage.h"
#include "shell/ViewWindow.h"
#include "shell/frmMain.h"
#include "shell/mdConst.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr std::int16_t kDefaultLanguage = 1;  // Dutch, as the setting's default

}  // namespace

dlgLanguagePrint::dlgLanguagePrint(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("dlgLanguagePrint"));
    setWindowTitle(App::Title());
    setModal(true);
    setFixedSize(twips::ToPixels(4335), twips::ToPixels(2550));

    Frame1 = new QGroupBox(QStringLiteral("Sprache"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setProperty("Tag", QStringLiteral("9300"));
    twips::Place(*Frame1, 120, 180, 2835, 1875);
    static constexpr const char* kNames[5] = {"Englisch", "Niederländisch", "Deutsch", "Französisch", "Spanisch"};
    // The order of kNames fixes what a stored number means, so moving a name would change the
    // meaning of saved settings. The index also gives tag and place: Deutsch, i = 2, gets tag 9303
    // and top 900.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(kNames[i]), Frame1);
        b->setObjectName(QStringLiteral("OpLanguage_%1").arg(i));
        b->setProperty("Tag", QString::number(9301 + i));
        twips::Place(*b, 180, 300 + 300 * i, 2295, 255);
        OpLanguage[static_cast<std::size_t>(i)] = b;
    }
    // One button is ticked from the start, so OK finds a choice even before Form_Load has run.
    OpLanguage[1]->setChecked(true);

    chkFormula = new QCheckBox(QStringLiteral("Drucke Formular"), this);
    chkFormula->setObjectName(QStringLiteral("chkFormula"));
    chkFormula->setProperty("Tag", QStringLiteral("9401"));
    twips::Place(*chkFormula, 240, 2160, 2655, 255);

    const auto button = [this](const char* name, const char* text, const char* tag, int top) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("Tag", QString::fromLatin1(tag));
        twips::Place(*b, 3060, top, 1215, 375);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press the one with the focus instead of OK.
        b->setAutoDefault(false);
        return b;
    };
    OKButton = button("OKButton", "OK", "2000", 1260);
    OKButton->setDefault(true);
    CancelButton = button("CancelButton", "Abbrechen", "2001", 1680);
    btnHelp = button("btnHelp", "Hilfe", "2002", 2100);

    connect(OKButton, &QPushButton::clicked, this, &dlgLanguagePrint::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &dlgLanguagePrint::CancelButton_Click);
    connect(btnHelp, &QPushButton::clicked, this, &dlgLanguagePrint::btnHelp_Click);
}

void dlgLanguagePrint::Form_Load() {
    MdLanguage::ApplyLanguage(*this);
    // A damaged setting must not keep the dialog from opening for good: the
    // default language is offered instead, and OK stores a valid one.
    std::int16_t language = mdConst::PrintLanguage;
    if (language < 0 || language > 4)
        language = kDefaultLanguage;
    // The buttons share Frame1 as parent and so exclude each other: this tick also clears the one
    // the constructor set.
    OpLanguage[static_cast<std::size_t>(language)]->setChecked(true);
}

void dlgLanguagePrint::OKButton_Click() {
    // Deutsch, index 2, gives iLanguage 3 and stores 2 in PrintLanguage.
    for (std::int16_t index = 0; index <= 4; ++index)
        if (OpLanguage[static_cast<std::size_t>(index)]->isChecked())
            iLanguage = static_cast<std::int16_t>(index + 1);
    mdConst::PrintLanguage = static_cast<std::int16_t>(iLanguage - 1);
    setProperty("Tag", QStringLiteral("1"));
    done(QDialog::Accepted);
}

// Leaves iLanguage and PrintLanguage as they were. It must end through done() and not reject(),
// which this class overrides to open the help while the dialog stays.
void dlgLanguagePrint::CancelButton_Click() {
    setProperty("Tag", QStringLiteral("0"));
    done(QDialog::Rejected);
}

void dlgLanguagePrint::btnHelp_Click() {
    if (frmMain* main = frmMain::Instance())
        main->ContextHelp(kHelpContext);
}

// Esc presses Help; the dialog stays open.
void dlgLanguagePrint::reject() { btnHelp_Click(); }
