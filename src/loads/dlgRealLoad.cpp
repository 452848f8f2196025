/*
 * Enters or changes one concrete load of the definition open in dlgLoadDef. It works directly on
 * the owner's list record set, so the row the owner stands on is the row edited. AddRecord or
 * EditRecord must be called before exec, to put that set into add or edit state. OK checks the
 * fields and stores the row, Cancel drops it, and the tag tells the owner whether its list has to
 * be read again.
 */
#include "loads/dlgRealLoad.h"

#include "loads/dlgLoadDef.h"
#include "platform/dao/DaoErrors.h"
#include "platform/dialogs/Guarded.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/fields/TDBText.h"
#include "platform/Twips.h"
#include "platform/fields/fpLongInteger.h"
#include "platform/grid/DataControl.h"
#include "platform/strings/ResStrings.h"
#include "runtime/Error.h"
#include "runtime/Text.h"
#include "shell/MdLanguage.h"
#include "shell/ViewWindow.h"
#include "shell/frmMain.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

constexpr double kLineStep = 420;
constexpr double kFirstLine = 720;

QLabel* label(QWidget* parent, const char* name, const QString& text, double left, double top, double width,
              Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(align | Qt::AlignVCenter);
    twips::Place(*l, left, top, width, 315);
    return l;
}

// One input line: the label with its string id, the field and the unit.
fpLongInteger* numberLine(QWidget* parent, const char* name, const char* labelName, const char* id, int line,
                          std::int32_t maximum, const char* unit) {
    const double top = kFirstLine + line * kLineStep;
    label(parent, labelName, QString::fromLatin1(id), 120, top, 1260, Qt::AlignRight)
        ->setProperty("Tag", QString::fromLatin1(id));
    auto* field = new fpLongInteger(parent);
    field->setObjectName(QString::fromLatin1(name));
    // Zero can be entered although OK refuses it for most fields, since the height is set to 0
    // while the ratio is kept. The maximum is checked again by OK.
    field->setMinValue(0);
    field->setMaxValue(maximum);
    twips::Place(*field, 1500, top, 1095, 315);
    // The unit is fixed text and gets no Tag, unlike the label in front of the field.
    label(parent, "", QString::fromLatin1(unit), 2655, top, 400, Qt::AlignLeft);
    return field;
}

}  // namespace

// The owner must already have opened its list through Mode, because that record set is taken over
// here. The owner has to outlive the dialog, which keeps a reference to it.
dlgRealLoad::dlgRealLoad(dlgLoadDef& owner)
    : QDialog(&owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), owner_(owner) {
    setObjectName(QStringLiteral("dlgRealLoad"));
    setModal(true);
    setFixedSize(twips::ToPixels(5355), twips::ToPixels(3600));
    dsrRealLoads_ = new DataControl(this);
    dsrRealLoads_->setObjectName(QStringLiteral("dsrRealLoads"));

    auto* frame = new QGroupBox(this);
    twips::Place(*frame, 120, 60, 5115, 525);
    txtLoad_ = new QLineEdit(frame);
    txtLoad_->setObjectName(QStringLiteral("txtLoad"));
    // Shows the name of the definition the load belongs to; it can't be changed here.
    txtLoad_->setEnabled(false);
    twips::Place(*txtLoad_, 120, 120, 4875, 315);

    label(this, "lbName", QStringLiteral("7402"), 120, kFirstLine, 1260, Qt::AlignRight)
        ->setProperty("Tag", QStringLiteral("7402"));
    name_ = new TDBText(this);
    name_->setObjectName(QStringLiteral("TDBName"));
    name_->setMaxLength(50);
    twips::Place(*name_, 1500, kFirstLine, 2400, 315);
    weight_ = numberLine(this, "fpWeight", "lbWeight", "7404", 1, 999999, "kg");
    width_ = numberLine(this, "fpWidth", "lbWidth", "7405", 2, 99999, "mm");
    height_ = numberLine(this, "fpHeight", "lbHeight", "7420", 3, 8000, "mm");
    middle_ = numberLine(this, "fpMiddle", "lbMiddle", "7406", 4, 99999, "mm");
    ratio_ = new QCheckBox(QStringLiteral("3503"), this);
    ratio_->setObjectName(QStringLiteral("CheckRatio"));
    ratio_->setProperty("Tag", QStringLiteral("3503"));
    // One line up to the frame's right edge: a check box does not wrap its caption.
    twips::Place(*ratio_, 3060, kFirstLine + 2 * kLineStep, 2175, 315);

    const auto button = [this](const char* name, const char* id, double top) {
        auto* b = new QPushButton(QString::fromLatin1(id), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("Tag", QString::fromLatin1(id));
        // Keeps Enter on the OK button, wherever the focus is among the buttons.
        b->setAutoDefault(false);
        twips::Place(*b, 4140, top, 1095, 375);
        return b;
    };
    QPushButton* ok = button("btnkOk", "2000", 2100);
    ok->setDefault(true);
    QPushButton* cancel = button("btnCancel", "2001", 2580);
    QPushButton* help = button("btnHelp", "2002", 3060);

    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { btnkOk_Click(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { Guarded([this] { btnCancel_Click(); }); });
    connect(help, &QPushButton::clicked, this, [this] { Guarded([this] { btnHelp_Click(); }); });
    // The clicked signal comes from the user only, not from setChecked, so showing a record does
    // not land here. The choice is first written to the record, then the height field is adapted
    // to it.
    connect(ratio_, &QCheckBox::clicked, this, [this] {
        Guarded([this] {
            dsrRealLoads_->WriteValue(QStringLiteral("rld-keepratio"), ratio_->isChecked());
            CheckRatio_Click();
        });
    });

    // Load event.
    MdLanguage::ApplyLanguage(*this);
    txtLoad_->setText(owner_.dsrLoad().Value(QStringLiteral("ld-name")).toString());
    // The same record set as the owner's, so position and edit state are shared. The fields are
    // bound afterwards, each to one column of it.
    dsrRealLoads_->setRecordset(owner_.dsrRealLoads().Recordset());
    name_->setDataSource(dsrRealLoads_, QStringLiteral("rld-name"));
    weight_->setDataSource(dsrRealLoads_, QStringLiteral("rld-weight"));
    width_->setDataSource(dsrRealLoads_, QStringLiteral("rld-width"));
    height_->setDataSource(dsrRealLoads_, QStringLiteral("rld-height"));
    middle_->setDataSource(dsrRealLoads_, QStringLiteral("rld-middle"));
    dsrRealLoads_->Bind(ratio_, QStringLiteral("rld-keepratio"), [this](const QVariant& v) {
        // Keeps the check box silent while a record is shown. The height field is therefore not
        // adapted at this point, and EditRecord does so itself.
        const QSignalBlocker block(ratio_);
        ratio_->setChecked(v.toBool());
    });
}

// Only lets go of the record set; the owner goes on using it and closes it.
dlgRealLoad::~dlgRealLoad() { dsrRealLoads_->setRecordset(nullptr); }

// Begins a new row and ties it to the owner's definition. The number must be set after AddNew, as
// it belongs to the new row, and without it the owner's query would not find the load.
void dlgRealLoad::AddRecord() {
    const auto& rs = dsrRealLoads_->Recordset();
    rs->AddNew();
    rs->Fields(QStringLiteral("ld-number")) = owner_.dsrLoad().Value(QStringLiteral("ld-number"));
    dsrRealLoads_->UpdateControls();
}

// Takes the current row for editing. On failure the message has been shown and false tells the
// owner not to open the dialog.
bool dlgRealLoad::EditRecord() {
    try {
        dsrRealLoads_->Recordset()->Edit();
    } catch (const rt::Error& e) {
        // Held by another user: said as the vehicle view says it.
        if (e.number() == dao::kErrRecordLocked)
            vb::MsgBox(LoadResString(8608), vb::vbCritical, LoadResString(8701));
        else
            vb::ShowError(e);
        return false;
    }
    // Must come before the test below, because it is what loads the check box from the record. The
    // height is only locked here; its stored value is left alone, unlike in CheckRatio_Click.
    dsrRealLoads_->UpdateControls();
    if (ratio_->isChecked())
        height_->setEnabled(false);
    return true;
}

void dlgRealLoad::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setWindowTitle(LoadResString(4011));
}

// Escape opens Help and leaves the dialog open with its row pending. OK and Cancel close it
// through done, which does not pass through here.
void dlgRealLoad::reject() { btnHelp_Click(); }

// With the ratio kept the height is not entered by hand, so it is cleared and locked. Unticking
// only unlocks it: the 0 remains, and OK refuses it until a height is filled in.
void dlgRealLoad::CheckRatio_Click() {
    if (ratio_->isChecked()) {
        height_->setEnabled(false);
        height_->setText(QStringLiteral("0"));
    } else {
        height_->setEnabled(true);
    }
}

// The first check that fails puts the focus on its field and returns, leaving the dialog open and
// the row pending. Nothing is written before all checks have passed.
void dlgRealLoad::btnkOk_Click() {
    const auto critical = [](int text, const QString& title = {}) {
        vb::MsgBox(LoadResString(text), vb::vbCritical, title);
    };
    if (rt::Trim(name_->Text().toStdString()).empty()) {
        critical(8109, LoadResString(8108));
        name_->SetFocus();
        return;
    }
    // Refused without a message; the focus alone points to the field. The same holds for a missing
    // middle and a wrong height.
    if (weight_->Value() < 1 || weight_->Value() > weight_->MaxValue()) {
        weight_->SetFocus();
        return;
    }
    if (width_->Value() < 1 || width_->Value() > width_->MaxValue()) {
        critical(8400);
        width_->SetFocus();
        return;
    }
    if (middle_->Value() < 1) {
        middle_->SetFocus();
        return;
    }
    // The middle has to lie strictly inside the width: for a width of 2500 the values 1 to 2499
    // pass and 2500 is refused. The width was checked above, so it is at least 1 here.
    if (middle_->Value() >= width_->Value()) {
        critical(8107);
        middle_->SetFocus();
        return;
    }
    // The height counts only when the ratio is not kept; otherwise the 0 set by CheckRatio_Click
    // is accepted.
    if (!ratio_->isChecked() && (height_->Value() < 1 || height_->Value() > height_->MaxValue())) {
        height_->SetFocus();
        return;
    }
    try {
        dsrRealLoads_->Recordset()->Update();
    } catch (const rt::Error& e) {
        // A duplicate key is answered by going back to the name, so the user can change it and
        // press OK again. Any other error is passed on to Guarded and the dialog stays open.
        if (e.number() != dao::kErrDuplicateKey)
            throw;
        critical(8110);
        name_->SetFocus();
        return;
    }
    // This value makes the owner run its query again and mark a row. It is set only after the row
    // has been stored.
    tag_ = QStringLiteral("1");
    done(QDialog::Accepted);
}

void dlgRealLoad::btnCancel_Click() {
    // Ends add or edit state on the shared set. Without this the owner's list would still have a
    // pending row after the dialog has closed.
    dsrRealLoads_->Recordset()->CancelUpdate();
    dsrRealLoads_->UpdateControls();
    tag_ = QStringLiteral("0");
    done(QDialog::Rejected);
}

void dlgRealLoad::btnHelp_Click() { frmMain::Instance()->ContextHelp(7); }
