/*
 * Edits one load definition and lists the concrete loads that belong to it. The caller builds the
 * dialog on its own record set, calls Mode to put that set into edit or add state, and shows the
 * dialog only when Mode succeeds. OK then writes the pending row and Cancel drops it, so one of
 * the two has to end the state Mode began. The concrete loads come from a separate parameter query
 * whose record set is lent to dlgRealLoad for adding and editing. Button clicks run through
 * Guarded, which is where errors not handled here arrive.
 */
#include "loads/dlgLoadDef.h"

#include "loads/dlgRealLoad.h"
#include "platform/dao/DaoErrors.h"
#include "platform/dialogs/Guarded.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/fields/TDBText.h"
#include "platform/Twips.h"
#include "platform/grid/DataControl.h"
#include "platform/grid/SSDBGrid.h"
#include "platform/strings/ResStrings.h"
#include "runtime/Error.h"
#include "runtime/Text.h"
#include "shell/MdLanguage.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MainDatabase.h"
#include "shell/ViewWindow.h"
#include "shell/frmMain.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// String resource numbers. This text has a place for the refused definition number.
constexpr int kNumberTooLarge = 8623;
// Another user holds the row: said as the vehicle view says it.
constexpr int kInUseTitle = 8701;
// Two texts for a locked row: this one when editing the definition, the next when deleting a
// concrete load.
constexpr int kDefinitionInUse = 8606;
constexpr int kLoadInUseOnDelete = 8609;

// The string id serves as first caption and as Tag, which is there for ApplyLanguage at the end of
// the constructor. Auto-default is off so that Enter keeps pressing OK and not whichever button
// has the focus.
QPushButton* button(QWidget* parent, const char* name, const char* id, double left, double top) {
    auto* b = new QPushButton(QString::fromLatin1(id), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("Tag", QString::fromLatin1(id));
    b->setAutoDefault(false);
    twips::Place(*b, left, top, 1095, 375);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const char* id, double left, double top, double width) {
    auto* l = new QLabel(QString::fromLatin1(id), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setProperty("Tag", QString::fromLatin1(id));
    twips::Place(*l, left, top, width, 285);
    return l;
}

}  // namespace

// The window flags leave a title bar without a close button, so the dialog is left through its own
// buttons. Only the controls and the query are prepared here; Mode opens the list.
dlgLoadDef::dlgLoadDef(DataControl& loads, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("dlgLoadDef"));
    setModal(true);
    setFixedSize(twips::ToPixels(7215), twips::ToPixels(4740));

    // Two data controls: one for the definition row, one for the list. As children of the dialog
    // they are deleted by Qt.
    dsrLoad_ = new DataControl(this);
    dsrLoad_->setObjectName(QStringLiteral("dsrLoad"));
    dsrRealLoads_ = new DataControl(this);
    dsrRealLoads_->setObjectName(QStringLiteral("dsrRealLoads"));

    label(this, "Label2", "3520", 120, 150, 1200);
    sName_ = new TDBText(this);
    sName_->setObjectName(QStringLiteral("sName"));
    sName_->setMaxLength(80);
    twips::Place(*sName_, 1440, 120, 5640, 315);
    label(this, "Label3", "3521", 120, 570, 1200);
    sMemo_ = new QPlainTextEdit(this);
    sMemo_->setObjectName(QStringLiteral("sMemo"));
    twips::Place(*sMemo_, 1440, 540, 5640, 780);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    twips::Place(*frame, 120, 1440, 6960, 2520);
    grid_ = new SSDBGrid(frame);
    grid_->setObjectName(QStringLiteral("SSDBGridLoads"));
    twips::Place(*grid_, 120, 120, 6720, 1800);
    grid_->setDataSource(dsrRealLoads_);
    grid_->AddColumn(QStringLiteral("rld-name"), QStringLiteral("7001"));
    grid_->AddColumn(QStringLiteral("rld-width"), QStringLiteral("7405"));
    grid_->AddColumn(QStringLiteral("rld-height"), QStringLiteral("7420"));
    grid_->AddColumn(QStringLiteral("rld-weight"), QStringLiteral("7404"));
    grid_->AddColumn(QStringLiteral("rld-middle"), QStringLiteral("7406"));
    grid_->Columns(0).setWidth(2200);
    btnAdd_ = button(frame, "btnAdd", "2004", 3360, 2040);
    btnEdit_ = button(frame, "btnEdit", "2005", 4560, 2040);
    btnDelete_ = button(frame, "btnDelete", "2006", 5760, 2040);

    btnOk_ = button(this, "btnOk", "2000", 3480, 4200);
    btnOk_->setDefault(true);
    btCancel_ = button(this, "btCancel", "2001", 4680, 4200);
    btnHelp_ = button(this, "btnHelp", "2002", 5880, 4200);

    sName_->setDataSource(dsrLoad_, QStringLiteral("ld-name"));
    // Filling the memo also fires textChanged. The flag tells the handler below that the text came
    // from the record and must not be written back to it.
    dsrLoad_->Bind(sMemo_, QStringLiteral("ld-memo"), [this](const QVariant& v) {
        showingMemo_ = true;
        sMemo_->setPlainText(v.toString());
        showingMemo_ = false;
    });
    connect(sMemo_, &QPlainTextEdit::textChanged, this, [this] {
        if (!showingMemo_)
            Guarded([this] { dsrLoad_->WriteValue(QStringLiteral("ld-memo"), sMemo_->toPlainText()); });
    });
    connect(btnOk_, &QPushButton::clicked, this, [this] { Guarded([this] { btnOk_Click(); }); });
    connect(btCancel_, &QPushButton::clicked, this, [this] { Guarded([this] { btCancel_Click(); }); });
    connect(btnAdd_, &QPushButton::clicked, this, [this] { Guarded([this] { btnAdd_Click(); }); });
    connect(btnEdit_, &QPushButton::clicked, this, [this] { Guarded([this] { btnEdit_Click(); }); });
    connect(btnDelete_, &QPushButton::clicked, this, [this] { Guarded([this] { btnDelete_Click(); }); });
    connect(btnHelp_, &QPushButton::clicked, this, [this] { Guarded([this] { btnHelp_Click(); }); });
    // A double click skips the button and its enabled state, so btnEdit_Click checks that itself.
    connect(grid_, &SSDBGrid::DblClick, this, [this] { Guarded([this] { btnEdit_Click(); }); });

    // Load event.
    dsrLoad_->setRecordset(loads.Recordset());
    // A query without a name is temporary in DAO and is not saved in the database. Its parameter
    // is set by openLoads before each run.
    realLoadsQuery_ = mdMain::MainDatabase->CreateQueryDef(
        QString(), QStringLiteral("PARAMETERS pLoadNum Long;SELECT * FROM RealLoads WHERE [ld-number] = [pLoadNum]"));
    MdLanguage::ApplyLanguage(*this);
}

// The list's record set and the query were opened here and are closed here, the set first. The
// definition's set belongs to the caller and is only detached, so the caller can go on using it.
dlgLoadDef::~dlgLoadDef() {
    if (const auto& rs = dsrRealLoads_->Recordset())
        rs->Close();
    dsrRealLoads_->setRecordset(nullptr);
    dsrLoad_->setRecordset(nullptr);
    if (realLoadsQuery_)
        realLoadsQuery_->Close();
}

// The parameter must be set before opening, because the query picks its rows at that moment. A
// dynaset is needed since concrete loads are added, edited and deleted through it.
void dlgLoadDef::openLoads(const QVariant& number) {
    realLoadsQuery_->Parameters(QStringLiteral("pLoadNum")) = number;
    dsrRealLoads_->setRecordset(realLoadsQuery_->OpenRecordset(dao::dbOpenDynaset));
}

// Selects the row the list stands on. There has to be a current row, so callers first check for
// one or move to one.
void dlgLoadDef::markCurrentLoad() { grid_->SelBookmarks().Add(grid_->Bookmark()); }

bool dlgLoadDef::Mode(const QString& mode) {
    const auto& rs = dsrLoad_->Recordset();
    if (mode == QLatin1String("Edit")) {
        openLoads(rs->Fields(QStringLiteral("ld-number")).Value());
        btnAdd_->setEnabled(true);
        // A freshly opened set stands on its first row, so Bof is true only when the definition
        // has no concrete loads.
        const bool any = !dsrRealLoads_->Recordset()->Bof();
        if (any)
            markCurrentLoad();
        btnEdit_->setEnabled(any);
        btnDelete_->setEnabled(any);
        // Edit comes last, when the list is already open. If it fails, the definition's set is not
        // left in edit state and the caller only has to skip showing the dialog.
        try {
            rs->Edit();
        } catch (const rt::Error& e) {
            // Deleted by another workstation: the view reads its list again.
            if (e.number() == dao::kErrRecordDeleted)
                throw;
            if (e.number() == dao::kErrRecordLocked)
                vb::MsgBox(LoadResString(kDefinitionInUse), vb::vbCritical, LoadResString(kInUseTitle));
            else
                vb::ShowError(e);
            return false;
        }
    } else {
        rs->AddNew();
        // The new row's number can be read directly after AddNew, before anything is stored, so an
        // unsuitable one is refused without leaving a row behind.
        const QVariant number = rs->Fields(QStringLiteral("ld-number")).Value();
        if (!DataFiles::FitsLoadFileNumber(number.toLongLong())) {
            // Its drawing files would be those of another definition.
            rs->CancelUpdate();
            vb::MsgBox(LoadResString(kNumberTooLarge).arg(number.toLongLong()), vb::vbCritical);
            return false;
        }
        try {
            openLoads(rs->Fields(QStringLiteral("ld-number")).Value());
        } catch (...) {
            // The view's record set must not stay in add mode.
            rs->CancelUpdate();
            throw;
        }
        // The new definition is stored only on OK. Until then there is no saved row for concrete
        // loads to refer to, so all three list buttons stay off.
        btnAdd_->setEnabled(false);
        btnDelete_->setEnabled(false);
        btnEdit_->setEnabled(false);
    }
    // Shows the row now being edited or added; the controls may still hold earlier values.
    dsrLoad_->UpdateControls();
    return true;
}

void dlgLoadDef::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setWindowTitle(LoadResString(4009));
}

void dlgLoadDef::reject() { Guarded([this] { btnHelp_Click(); }); }

void dlgLoadDef::btnOk_Click() {
    // A name of blanks counts as empty. The dialog stays open with the focus on the field and the
    // row stays pending.
    if (rt::Trim(sName_->Text().toStdString()).empty()) {
        sName_->SetFocus();
        return;
    }
    const auto& rs = dsrLoad_->Recordset();
    // Read before Update: after storing an added row, DAO returns to the row that was current
    // before AddNew, and the number would be that of another definition.
    const QString number = QString::number(rs->Fields(QStringLiteral("ld-number")).Value().toLongLong());
    rs->Update();
    // Set only after Update has succeeded. When it throws, the dialog stays open and the tag keeps
    // its earlier value.
    tag_ = number;
    done(QDialog::Accepted);
}

void dlgLoadDef::btCancel_Click() {
    // Ends edit or add state on the caller's set; the controls are then refreshed from the row
    // that is current again.
    dsrLoad_->Recordset()->CancelUpdate();
    dsrLoad_->UpdateControls();
    tag_ = QStringLiteral("0");
    // Calls done directly, because reject is overridden to open Help and would not close the
    // dialog.
    done(QDialog::Rejected);
}

void dlgLoadDef::btnAdd_Click() {
    dlgRealLoad dialog(*this);
    dialog.AddRecord();
    dialog.exec();
    // Any other tag means the add was cancelled and the list is unchanged. After a successful add
    // there is at least one row, so Edit and Delete can be switched on.
    if (dialog.Tag() == QLatin1String("1")) {
        dsrRealLoads_->Recordset()->Requery();
        markCurrentLoad();
        btnDelete_->setEnabled(true);
        btnEdit_->setEnabled(true);
    }
}

void dlgLoadDef::btnEdit_Click() {
    if (!btnEdit_->isEnabled())
        return;
    dlgRealLoad dialog(*this);
    // A false result means the row could not be taken and the user has been told, so the dialog is
    // not shown.
    if (dialog.EditRecord())
        dialog.exec();
}

void dlgLoadDef::btnDelete_Click() {
    if (vb::MsgBox(LoadResString(8063), vb::vbYesNo | vb::vbExclamation, LoadResString(8062)) != vb::vbYes)
        return;
    const auto& rs = dsrRealLoads_->Recordset();
    try {
        rs->Delete();
    } catch (const rt::Error& e) {
        // Only a locked row gets its own message; the list then stays as it was. Other errors go
        // on to Guarded.
        if (e.number() != dao::kErrRecordLocked)
            throw;
        vb::MsgBox(LoadResString(kLoadInUseOnDelete), vb::vbCritical, LoadResString(kInUseTitle));
        return;
    }
    // A deleted row stays current in DAO but can't be used, so the list moves to a neighbour.
    // Deleting the last of three rows makes MoveNext reach the end and MovePrevious return to the
    // second.
    if (grid_->Rows() > 0) {
        rs->MoveNext();
        if (rs->Eof())
            rs->MovePrevious();
        markCurrentLoad();
    } else {
        btnDelete_->setEnabled(false);
        btnEdit_->setEnabled(false);
        // With no rows left there is no neighbour to move to; running the query again gives a
        // clean empty set.
        rs->Requery();
    }
}

void dlgLoadDef::btnHelp_Click() { frmMain::Instance()->ContextHelp(4); }
