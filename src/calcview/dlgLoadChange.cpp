/*
 * Edits the values of a placed load, or stores them under a new name in RealLoads. The caller
 * fills the fields between construction and showing; showing then draws the preview and locks the
 * controls that dlgType and LoadNr rule out. OK either checks the numbers and leaves them in the
 * controls for the caller, or checks the name and adds a record. OK and Cancel both end in finish,
 * which sets Tag before it closes the dialog.
 */
#include "calcview/dlgLoadChange.h"

#include "calcview/LoadPreview.h"
#include "platform/dao/Dao.h"
#include "platform/dao/DaoErrors.h"
#include "platform/dialogs/Guarded.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/fields/TDBText.h"
#include "platform/Twips.h"
#include "platform/fields/fpLongInteger.h"
#include "platform/mdraw/MDrawPro.h"
#include "platform/strings/ResStrings.h"
#include "runtime/Error.h"
#include "shell/MdLanguage.h"
#include "shell/data/MainDatabase.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Takes its position in twips. The label gets an id in Tag and no text here.
QLabel* label(QWidget* owner, int id, double left, double top, double width) {
    auto* l = new QLabel(owner);
    l->setProperty("Tag", QString::number(id));
    twips::Place(*l, left, top, width, 300);
    return l;
}

fpLongInteger* numberField(QWidget* owner, const char* name, std::int32_t max, double top) {
    auto* f = new fpLongInteger(owner);
    f->setObjectName(QString::fromLatin1(name));
    // okChange reads this limit back through MaxValue, so each limit is given once, in the
    // constructor.
    f->setMaxValue(max);
    f->setValue(0);
    twips::Place(*f, 5640, top, 900, 300);
    return f;
}

QCheckBox* checkBox(QWidget* owner, const char* name, int id, double top) {
    auto* c = new QCheckBox(owner);
    c->setObjectName(QString::fromLatin1(name));
    c->setProperty("Tag", QString::number(id));
    twips::Place(*c, 4200, top, 2340, 300);
    return c;
}

}  // namespace

dlgLoadChange::dlgLoadChange(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("dlgLoadChange"));
    setModal(true);
    setFixedSize(twips::ToPixels(6600), twips::ToPixels(4125));

    MDPreview = new MDrawPro(this);
    MDPreview->setObjectName(QStringLiteral("MDPreview"));
    twips::Place(*MDPreview, 60, 60, 4080, 3240);
    MDPreview->setFocusPolicy(Qt::NoFocus);
    LoadPreview::FitPage(*MDPreview);

    label(this, 3504, 4200, 90, 1420);
    fpWidth = numberField(this, "fpWidth", 99999, 60);
    label(this, 3505, 4200, 450, 1420);
    fpHeight = numberField(this, "fpHeight", 8000, 420);
    label(this, 3506, 4200, 810, 1420);
    fpWeight = numberField(this, "fpWeight", 999999, 780);
    label(this, 3507, 4200, 1170, 1420);
    fpMiddle = numberField(this, "fpMiddle", 99999, 1140);
    chkMirror = checkBox(this, "chkMirror", 3502, 1560);
    chkRatio = checkBox(this, "chkRatio", 3503, 1920);
    // Ticked before its signal is connected, so chkRatio_Click does not run here; Form_Activate
    // sets the state of the height field.
    chkRatio->setChecked(true);

    label(this, 3520, 60, 3390, 1000);
    TDBGroupName = new TDBText(this);
    TDBGroupName->setObjectName(QStringLiteral("TDBGroupName"));
    TDBGroupName->setReadOnly(true);
    twips::Place(*TDBGroupName, 1080, 3360, 3060, 300);
    label(this, 7402, 60, 3750, 1000);
    TDBLoadName = new TDBText(this);
    TDBLoadName->setObjectName(QStringLiteral("TDBLoadName"));
    TDBLoadName->setMaxLength(50);
    twips::Place(*TDBLoadName, 1080, 3720, 3060, 300);

    bntOk = new QPushButton(QStringLiteral("OK"), this);
    bntOk->setObjectName(QStringLiteral("bntOk"));
    bntOk->setProperty("Tag", QStringLiteral("2000"));
    bntOk->setDefault(true);
    twips::Place(*bntOk, 5160, 3120, 1380, 375);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setProperty("Tag", QStringLiteral("2001"));
    // Keeps Enter on OK, the default button, even while Cancel has the focus.
    btnCancel->setAutoDefault(false);
    twips::Place(*btnCancel, 5160, 3600, 1380, 375);

    connect(bntOk, &QPushButton::clicked, this, [this] { bntOk_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, &dlgLoadChange::reject);
    // Clicks also come from values set in code, as the caller's settings do.
    connect(chkMirror, &QCheckBox::toggled, this, [this] { chkMirror_Click(); });
    connect(chkRatio, &QCheckBox::toggled, this, [this] { chkRatio_Click(); });

    // Form_Load
    MdLanguage::ApplyLanguage(*this);
    // Stays false until the dialog is shown, so that a mirror setting made by the caller does not
    // turn the centre round.
    Activated = false;
    dlgType = QStringLiteral("Change");
}

void dlgLoadChange::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Guarded([this] { Form_Activate(); });
}

void dlgLoadChange::Form_Activate() {
    MDPreview->setVisible(true);
    ShowPreview(LoadNr);
    // Set after the preview is drawn, which already takes the mirror state into account; from here
    // on a mirror click counts as the user's.
    Activated = true;
    const bool save = saveMode();
    setWindowTitle(LoadResString(save ? 4008 : 4005));
    // Saving stores the load as it was placed, so the name is the one value left open.
    if (save) {
        TDBLoadName->setEnabled(true);
        TDBLoadName->SetFocus();
        for (QWidget* w : std::initializer_list<QWidget*>{fpWidth, fpHeight, fpMiddle, fpWeight, chkRatio, chkMirror})
            w->setEnabled(false);
    } else {
        TDBLoadName->setEnabled(false);
        // A free block's height can be typed if the caller has unticked chkRatio before showing,
        // as the box itself is locked below.
        fpHeight->setEnabled(!chkRatio->isChecked());
        if (LoadNr == -1) {
            chkRatio->setEnabled(false);
            chkMirror->setEnabled(false);
        }
    }
}

// Draws from the present field values, so they must be set first. The result of Show is not used:
// a picture that cannot be read leaves the preview empty and OK still works.
void dlgLoadChange::ShowPreview(std::int16_t n) {
    if (n < 0)
        LoadPreview::Clear(*MDPreview);
    else
        LoadPreview::Show(*MDPreview, sLoadFile, fpWidth->Value(), fpHeight->Value(), chkMirror->isChecked());
}

void dlgLoadChange::chkMirror_Click() {
    // A free block has no picture to mirror.
    if (LoadNr < 0 || !Activated)
        return;
    MDPreview->ObjectAction(mdraw::kActionMirrorLeftRight);
    // The centre is measured from the other end after mirroring: 2500 on a length of 6000 becomes
    // 3500, and a second click brings back 2500.
    fpMiddle->setValue(fpWidth->Value() - fpMiddle->Value());
}

void dlgLoadChange::chkRatio_Click() { fpHeight->setEnabled(!chkRatio->isChecked()); }

void dlgLoadChange::bntOk_Click() {
    Guarded([this] {
        if (saveMode())
            okSave();
        else
            okChange();
    });
}

void dlgLoadChange::okChange() {
    const std::int32_t length = fpWidth->Value();
    if (length <= 0 || length > fpWidth->MaxValue()) {
        vb::MsgBox(LoadResString(8400), vb::vbCritical);
        fpWidth->SetFocus();
        return;
    }
    // A height of 0 is accepted while the ratio is kept, since the picture's own proportions then
    // apply.
    if (fpHeight->Value() <= 0 && !chkRatio->isChecked()) {
        fpHeight->SetFocus();
        return;
    }
    const std::int32_t mass = fpWeight->Value();
    if (mass <= 0 || mass > fpWeight->MaxValue()) {
        fpWeight->SetFocus();
        return;
    }
    const std::int32_t centre = fpMiddle->Value();
    // The centre must lie strictly inside the load: a length of 6000 allows 1 to 5999. The length
    // has to be checked before this.
    if (centre <= 0 || centre >= length) {
        fpMiddle->SetFocus();
        return;
    }
    finish("1");
}

void dlgLoadChange::okSave() {
    // Trimmed first, so a name of spaces counts as empty and outer spaces do not make a second
    // name.
    const QString name = TDBLoadName->Text().trimmed();
    if (name.isEmpty()) {
        vb::MsgBox(LoadResString(8109), vb::vbCritical, LoadResString(8108));
        TDBLoadName->SetFocus();
        return;
    }
    auto loads = mdMain::MainDatabase->OpenRecordset(QStringLiteral("RealLoads"), dao::dbOpenDynaset);
    QString quoted = name;
    // A quote in the name would end the text in the criterion, so it is doubled: 5' pipe becomes
    // 5'' pipe.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The name is filled in last, so that a percent sign with a digit in it is not taken for a
    // place marker.
    loads->FindFirst(QStringLiteral("[ld-number] = %1 And [rld-name] = '%2'").arg(LoadNr).arg(quoted));
    // Shared by the search and by a duplicate key on Update. The dialog stays open for another
    // name.
    const auto nameTaken = [&] {
        vb::MsgBox(LoadResString(8110), vb::vbCritical);
        TDBLoadName->SetFocus();
        loads->Close();
    };
    if (!loads->NoMatch()) {
        nameTaken();
        return;
    }
    const std::int32_t length = fpWidth->Value();
    std::int32_t middle = fpMiddle->Value();
    // The library keeps the centre on the picture as drawn, unmirrored.
    if (chkMirror->isChecked())
        middle = length - middle;
    try {
        loads->AddNew();
        loads->Fields(QStringLiteral("ld-number")) = static_cast<int>(LoadNr);
        loads->Fields(QStringLiteral("rld-name")) = name;
        loads->Fields(QStringLiteral("rld-width")) = length;
        loads->Fields(QStringLiteral("rld-height")) = fpHeight->Value();
        loads->Fields(QStringLiteral("rld-middle")) = middle;
        loads->Fields(QStringLiteral("rld-weight")) = fpWeight->Value();
        loads->Fields(QStringLiteral("rld-keepratio")) = chkRatio->isChecked();
        loads->Update();
    } catch (const rt::Error& e) {
        // A record still being added has to be dropped before the recordset is closed.
        if (loads->EditMode() != dao::dbEditNone)
            loads->CancelUpdate();
        if (e.number() == dao::kErrDuplicateKey) {  // stored meanwhile by another user
            nameTaken();
            return;
        }
        // Other errors go on to the Guarded call in bntOk_Click; the dialog is not finished.
        loads->Close();
        throw;
    }
    loads->Close();
    finish("1");
}

void dlgLoadChange::finish(const char* tag) {
    // Set before done, because the caller reads Tag as soon as the modal loop returns.
    setProperty("Tag", QString::fromLatin1(tag));
    done(tag[0] == '1' ? QDialog::Accepted : QDialog::Rejected);
}

// Cancel, Esc and a dialog left open by a test driver come here. finish calls done and not reject,
// so this does not call itself.
void dlgLoadChange::reject() { finish("0"); }
