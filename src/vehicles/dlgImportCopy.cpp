/*
 * Asks for a name and a code and stores an imported vehicle as a new row. The caller hands over
 * the file's values with SetInputFields and then runs exec, which begins the new row before the
 * dialog appears. OK checks both entries, copies the values into the row and stores it; Cancel
 * drops the row. Tag carries the outcome: the code after storing, "0" after cancelling.
 */
#include "vehicles/dlgImportCopy.h"

#include "platform/dialogs/Guarded.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/fields/TDBText.h"
#include "platform/Twips.h"
#include "platform/strings/ResStrings.h"
#include "runtime/Error.h"
#include "runtime/Text.h"
#include "shell/MdLanguage.h"
#include "shell/data/MainDatabase.h"
#include "shell/data/Schema.h"
#include "vehicles/VehicleCodes.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

dlgImportCopy::dlgImportCopy(const DataControl& vehicles, QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("dlgImportCopy"));
    // These flags give a title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFixedSize(twips::ToPixels(6345), twips::ToPixels(2025));
    const char* columns[2] = {"voe-naam", "voe-IDCode"};
    const double widths[2] = {4095, 1575};
    for (int i = 0; i < 2; ++i) {
        Label1[2 + i] = new QLabel(this);
        Label1[2 + i]->setProperty("Tag", QString::number(3302 + i));
        twips::Place(*Label1[2 + i], 120, 150 + 420 * i, 1575, 255);
        TDBTGeneral[i] = new TDBText(this);
        TDBTGeneral[i]->setMaxLength(50);
        TDBTGeneral[i]->setDataSource(&dsrInput, QString::fromLatin1(columns[i]));
        twips::Place(*TDBTGeneral[i], 1800, 120 + 420 * i, widths[i], 300);
    }
    bntOk = new QPushButton(QStringLiteral("2000"), this);
    btnCancel = new QPushButton(QStringLiteral("2001"), this);
    bntOk->setProperty("Tag", QStringLiteral("2000"));
    btnCancel->setProperty("Tag", QStringLiteral("2001"));
    bntOk->setDefault(true);
    twips::Place(*bntOk, 3720, 1440, 1215, 375);
    twips::Place(*btnCancel, 5040, 1440, 1215, 375);
    connect(bntOk, &QPushButton::clicked, this, [this] { Guarded([this] { bntOk_Click(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Guarded([this] { btnCancel_Click(); }); });

    // Load.
    dsrInput.setRecordset(vehicles.Recordset());
    // Searching for duplicates moves the current record, so it has a recordset of its own and
    // leaves the new row in dsrInput alone.
    CodeCheckRecords = mdMain::MainDatabase->OpenRecordset(QStringLiteral("Voertuig"), dao::dbOpenDynaset);
    // Comes last, when all the labels and buttons exist.
    MdLanguage::ApplyLanguage(*this);
}

dlgImportCopy::~dlgImportCopy() {
    if (CodeCheckRecords)
        CodeCheckRecords->Close();
}

void dlgImportCopy::SetInputFields(const VehicleExchangeFile::Values& values) {
    for (size_t i = 1; i < values.size(); ++i)
        InputFields[i] = values[i];
}

void dlgImportCopy::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once, but the title, the fields and the focus are set up
    // only the first time.
    if (!activated_) {
        activated_ = true;
        Guarded([this] { Form_Activate(); });
    }
}

// Leaving goes through OK or Cancel, so a row that was begun is either stored or dropped.
void dlgImportCopy::closeEvent(QCloseEvent* event) { event->ignore(); }

// Escape arrives here; the base version would close the dialog with the new row still pending.
void dlgImportCopy::reject() {
    Guarded([this] { btnCancel_Click(); });
}

int dlgImportCopy::exec() {
    // The new row is begun before the dialog shows: one the database
    // refuses ends the command after its message, instead of a dialog
    // whose OK could never store.
    bool begun = false;
    Guarded([this, &begun] {
        dsrInput.Recordset()->AddNew();
        begun = true;
    });
    return begun ? QDialog::exec() : QDialog::Rejected;
}

void dlgImportCopy::Form_Activate() {
    setWindowTitle(LoadResString(4008));
    // Needs the row that exec has begun, since the boxes are bound to its columns.
    dsrInput.UpdateControls();
    TDBTGeneral[0]->SetFocus();
}

void dlgImportCopy::bntOk_Click() {
    const auto trimmed = [](const TDBText* box) { return QString::fromStdString(rt::Trim(box->Text().toStdString())); };
    // Sets the focus before the message, so the user is back in the faulty field once it is
    // closed. The dialog stays open.
    const auto refuse = [](TDBText* box, int title, int text) {
        box->SetFocus();
        vb::MsgBox(LoadResString(text), vb::vbCritical, LoadResString(title));
    };
    if (trimmed(TDBTGeneral[0]).isEmpty())
        return refuse(TDBTGeneral[0], 8002, 8003);
    const QString code = trimmed(TDBTGeneral[1]);
    if (code.isEmpty())
        return refuse(TDBTGeneral[1], 8037, 8038);
    dao::Recordset& rs = *dsrInput.Recordset();
    // The row's own number, so that a match with itself does not count as a duplicate.
    const QVariant self = rs.Fields(QStringLiteral("voe-nummer")).Value();
    const dao::Criteria criteria{{QStringLiteral("voe-IDCode"), code}};
    for (CodeCheckRecords->FindFirst(criteria); !CodeCheckRecords->NoMatch(); CodeCheckRecords->FindNext(criteria))
        if (CodeCheckRecords->Fields(QStringLiteral("voe-nummer")).Value() != self)
            return refuse(TDBTGeneral[1], 8047, 8048);

    rs.Fields(QStringLiteral("vty-nummer")) = InputFields[2];
    const auto& columns = WelkaSchema::VehicleDataColumns();
    // Column 0 takes value 3, column 1 value 4 and so on. Value 2 went into the type above, and
    // value 1, the group, is not written.
    for (size_t i = 0; i < columns.size(); ++i)
        rs.Fields(QString::fromLatin1(columns[i])) = InputFields[i + 3];
    // The code can still turn out to be taken at this point; the user then gets the same message
    // as above and can enter another.
    if (!VehicleCodes::UpdateIfFree(*mdMain::MainDatabase, rs, code, self))
        return refuse(TDBTGeneral[1], 8047, 8048);
    Tag = code;
    stored_ = true;
    done(QDialog::Accepted);
}

void dlgImportCopy::btnCancel_Click() {
    // Only a pending edit is cancelled, as there may be none left to drop.
    if (dsrInput.EditMode() != dao::dbEditNone)
        dsrInput.Recordset()->CancelUpdate();
    Tag = QStringLiteral("0");
    done(QDialog::Rejected);
}
