/*
 * Builds and runs a modal editor with five tabs over the current row of a record set shared with
 * the caller. The constructor creates the controls for all vehicle types at once; EditRecord then
 * moves, captions, shows and hides them for the type of the row and starts the edit. Whether a
 * field is hidden is state that the later steps share: tab changes, focus and ValidateInput take a
 * hidden field as not applying to the type. OK runs the checks and stores the row, Cancel drops
 * the pending edit, and both leave their outcome in Tag for the caller.
 */
#include "vehicles/dlgVehicleMaintenance.h"

#include "platform/dao/DaoErrors.h"
#include "platform/dialogs/Guarded.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/fields/TDBText.h"
#include "platform/Twips.h"
#include "platform/fields/fpLongInteger.h"
#include "platform/strings/ResStrings.h"
#include "platform/tab/SSTab.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "shell/MdLanguage.h"
#include "shell/data/MainDatabase.h"
#include "shell/ViewWindow.h"
#include "shell/frmMain.h"
#include "runtime/Text.h"
#include "vehicles/VehicleCodes.h"
#include "vehicles/VehicleEditorLayout.h"
#include "vehicles/VehiclePicture.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

using twips::Place;
using VehicleInputChecks::FieldKind;

// The label gets no text here, just its text id in the Tag property. Positions and sizes are in
// twips, like the other measures in this layout code.
QLabel* label(QWidget* parent, int id, double left, double top, double width, double height = 255) {
    auto* l = new QLabel(parent);
    l->setProperty("Tag", QString::number(id));
    Place(*l, left, top, width, height);
    return l;
}

// Binds the field to a column of the source and limits it to 0 to max. The index comes back as the
// argument of the Validate signal, so it has to match the field's place in its array.
fpLongInteger* number(QWidget* parent, DataControl& source, const QString& column, std::int32_t max, double left,
                      double top, int index) {
    auto* f = new fpLongInteger(parent);
    f->setMinValue(0);
    f->setMaxValue(max);
    f->setIndex(index);
    f->setDataSource(&source, column);
    Place(*f, left, top, 855, 300);
    return f;
}

void setShown(QWidget* w, bool shown) { w->setVisible(shown); }
// Asks isHidden, not isVisible: a field on a tab page that is not in front is not visible, yet it
// belongs to the vehicle type and has to be checked.
bool shown(const QWidget* w) { return !w->isHidden(); }

constexpr std::int32_t kMaxValue = 9999999;
// Limit of a single axle count field. The limit of 15 for front and rear together is checked in
// SSTabMain_Click and fpAxLoads_Validate.
constexpr std::int32_t kMaxCount = 99;

// Design Tops of the legend rows below the nine slots.
constexpr double kLegendCodeTop[13] = {60, 300, 540, 780, 1020, 1260, 1500, 1740, 1980, 2100, 2220, 2340, 2400};
// Agrees with kLegendCodeTop for the first ten places. Places 0 to 8 are 240 apart and match the
// nine equals signs at 60 + 240 * s; from place 9 on the steps are mostly smaller than a label's
// height.
constexpr double kLegendTextTop[13] = {60, 300, 540, 780, 1020, 1260, 1500, 1740, 1980, 2100, 2280, 2280, 2460};
// Starting positions of the ten measure fields. SetupDimensionFields replaces them with evenly
// spaced rows for the fields that the type has.
constexpr double kMeasureDesignTop[10] = {240, 600, 960, 1320, 1680, 2040, 2400, 2520, 2640, 2760};

// The order gives the index in fpAxLoads. Places 0 and 1 must stay the front and rear axle counts,
// since the tab change, the Validate handler and the limits in buildAxleLoadTab address them by
// number.
const char* const kAxleLoadColumns[7] = {"Voe-AantalVoorassen",  "Voe-AantalAchterassen",        "Voe-DrukVoorasLeeg",
                                         "Voe-DrukVoorasBeladen", "Voe-DrukAchterasLeeg",
                                         "Voe-DrukAchterasUitgeschoven", "Voe-DrukAchterasBeladen"};
// The order gives the index in fpMeasures, which is also the number that
// VehicleEditorLayout::DimensionFields uses for a field.
const char* const kMeasureColumns[10] = {
    "Voe-LenVooroverbouw", "Voe-LenVoorzijdeHartKoppel", "Voe-LenMinHartKoppelAchterzijde",
    "Voe-LenMaxHartKoppelAchterzijde", "Voe-LenNek", "Voe-LenKuil", "Voe-LenVoorasstel",
    "Voe-LenHartKoppelVooras", "Voe-LenVoorzijdeBak", "Voe-LenBak"};

// Help contexts by the Help buttons' indexes.
constexpr int kHelpContext[5] = {21, 17, 18, 19, 20};

}  // namespace

// Creates the controls for all types and opens the dialog's own record sets, but fits nothing to a
// vehicle; EditRecord has to follow before exec.
dlgVehicleMaintenance::dlgVehicleMaintenance(const DataControl& vehicles, QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("dlgVehicleMaintenance"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFixedSize(twips::ToPixels(8430), twips::ToPixels(6540));

    VehiclePicture = new QLabel(this);
    VehiclePicture->setObjectName(QStringLiteral("VehiclePicture"));
    VehiclePicture->setAutoFillBackground(true);
    VehiclePicture->setBackgroundRole(QPalette::Base);
    VehiclePicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(*VehiclePicture, 0, 0, 5175, 2655);
    buildLegend();

    SSTabMain = new SSTab(this);
    SSTabMain->setObjectName(QStringLiteral("SSTabMain"));
    Place(*SSTabMain, 0, 2700, 8412, 3852);
    const int captions[5] = {5100, 5101, 5102, 5103, 5104};
    for (int t = 0; t < 5; ++t) {
        QWidget* page = SSTabMain->AddTab(QString::number(captions[t]));
        auto* frame = new QFrame(page);
        frame->setObjectName(QStringLiteral("SSFrame%1").arg(t + 1));
        frame->setFrameShape(QFrame::StyledPanel);
        Place(*frame, 120, 60, t == 0 ? 6852 : 6855, 3252);
        bntOk[t] = new QPushButton(QString::number(2000), page);
        btnCancel[t] = new QPushButton(QString::number(2001), page);
        // Help buttons are numbered one ahead of their tab: tab 0 has button 1 and tab 4 has
        // button 0. kHelpContext is ordered by button, so tab 0 opens context 17 and tab 4 opens
        // context 21.
        btnHelp[(t + 1) % 5] = new QPushButton(QString::number(2002), page);
        QPushButton* help = btnHelp[(t + 1) % 5];
        const std::pair<QPushButton*, double> buttons[] = {{bntOk[t], 2100}, {btnCancel[t], 2520}, {help, 2940}};
        for (const auto& [button, top] : buttons) {
            button->setProperty("Tag", button->text());
            // The checks of OK cover the counts; Cancel and Help leave a field
            // without them.
            button->setProperty("CausesValidation", false);
            // Push buttons in a QDialog are auto-default unless told otherwise, and one with the
            // focus would take over the Enter key. SSTabMain_Click chooses the default button
            // instead.
            button->setAutoDefault(false);
            Place(*button, 7080, top, 1215, 375);
        }
        connect(bntOk[t], &QPushButton::clicked, this, [this, t] { Guarded([&] { bntOk_Click(t); }); });
        connect(btnCancel[t], &QPushButton::clicked, this, [this, t] { Guarded([&] { btnCancel_Click(t); }); });
        const int helpIndex = (t + 1) % 5;
        connect(help, &QPushButton::clicked, this, [this, helpIndex] { Guarded([&] { btnHelp_Click(helpIndex); }); });
        switch (t) {
        case 0: buildGeneralTab(frame); break;
        case 1: buildAxleLoadTab(frame); break;
        case 2: buildPinLoadTab(frame); break;
        case 3: buildDimensionTab(frame); break;
        default: buildDistanceTab(frame); break;
        }
    }
    // Connected after the tabs are filled, so a Click raised while they are being added cannot
    // reach the handler before its fields exist.
    connect(SSTabMain, &SSTab::Click, this, [this](int previous) { Guarded([&] { SSTabMain_Click(previous); }); });
    for (fpLongInteger* f : fpAxLoads)
        connect(f, &fpLongInteger::Validate, this,
                [this](int index, bool* cancel) { Guarded([&] { fpAxLoads_Validate(index, cancel); }); });

    // Load.
    dsrMain.setRecordset(vehicles.Recordset());
    // Holds the group and type names for the two read-only boxes of the first tab. EditRecord
    // moves it to the row of the vehicle's type.
    dsrGroupType.setRecordset(mdMain::MainDatabase->OpenRecordset(QStringLiteral("VehicleTypeGroupQuery")));
    // A second record set on the same table for the duplicate search. Searching in dsrMain would
    // move its current row, on which the edit is pending.
    CodeCheckRecords = mdMain::MainDatabase->OpenRecordset(QStringLiteral("Voertuig"), dao::dbOpenDynaset);
    MdLanguage::ApplyLanguage(*this);
}

dlgVehicleMaintenance::~dlgVehicleMaintenance() {
    // Unload: the shared record set stays with the view.
    if (CodeCheckRecords)
        CodeCheckRecords->Close();
    if (dsrGroupType.Recordset())
        dsrGroupType.Recordset()->Close();
}

// The white panel is created before the signs and texts because Qt stacks later siblings above
// earlier ones; created last, it would cover them.
void dlgVehicleMaintenance::buildLegend() {
    WhiteBackgroundShape = new QLabel(this);
    WhiteBackgroundShape->setAutoFillBackground(true);
    WhiteBackgroundShape->setStyleSheet(QStringLiteral("background: white;"));
    Place(*WhiteBackgroundShape, 5160, 0, 3276, 2660);
    for (int s = 0; s < 9; ++s) {
        lbIs[s] = new QLabel(QStringLiteral("="), this);
        Place(*lbIs[s], 5700, 60 + 240 * s, 132, 252);
    }
    // Creates the thirteen legend rows in table order. SetupLegend later shows the rows of the
    // type and moves them together from the top.
    for (int j = 0; j < 13; ++j) {
        const VehicleEditorLayout::LegendRow& row = VehicleEditorLayout::kLegend[j];
        lblVehicleLegendaCode[j] = new QLabel(QString::fromLatin1(row.code), this);
        lblVehicleLegendaCode[j]->setStyleSheet(
            QStringLiteral("background: white; color: rgb(%1,%2,%3); font-weight: bold;").arg(row.r).arg(row.g).arg(row.b));
        Place(*lblVehicleLegendaCode[j], 5220, kLegendCodeTop[j], 456, 216);
        legVehText[j] = label(this, 7100 + j, 5940, kLegendTextTop[j], 2172, 252);
        QFont small = legVehText[j]->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        legVehText[j]->setFont(small);
    }
}

// The upper two boxes show group and type from dsrGroupType and are read-only; the lower two edit
// name and code in dsrMain. Label1 is shared between tabs: 0 to 3 here, 4 to 10 for axle loads, 11
// and 12 for the pin loads.
void dlgVehicleMaintenance::buildGeneralTab(QFrame* frame) {
    const double tops[4] = {240, 600, 1200, 1560};
    for (int i = 0; i < 4; ++i)
        Label1[i] = label(frame, 3300 + i, 240, tops[i] + 30, 2175);
    TDBText1 = new TDBText(frame);
    TDBText1->setReadOnly(true);
    TDBText1->setDataSource(&dsrGroupType, QStringLiteral("vgr-naam"));
    Place(*TDBText1, 2520, tops[0], 3375, 300);
    TDBText2 = new TDBText(frame);
    TDBText2->setReadOnly(true);
    TDBText2->setDataSource(&dsrGroupType, QStringLiteral("vty-naam"));
    Place(*TDBText2, 2520, tops[1], 3375, 300);
    const char* columns[2] = {"Voe-Naam", "Voe-IDcode"};
    const double widths[2] = {4095, 1575};
    for (int i = 0; i < 2; ++i) {
        TDBTGeneral[i] = new TDBText(frame);
        TDBTGeneral[i]->setMaxLength(50);
        TDBTGeneral[i]->setDataSource(&dsrMain, QString::fromLatin1(columns[i]));
        Place(*TDBTGeneral[i], 2520, tops[2 + i], widths[i], 300);
    }
}

void dlgVehicleMaintenance::buildAxleLoadTab(QFrame* frame) {
    for (int r = 0; r < 7; ++r) {
        Label1[4 + r] = label(frame, VehicleEditorLayout::kAxleLoadCaptionIds[r], 240, 270 + 360 * r, 3000);
        fpAxLoads[r] = number(frame, dsrMain, QString::fromLatin1(kAxleLoadColumns[r]), r < 2 ? kMaxCount : kMaxValue,
                              3240, 240 + 360 * r, r);
        lbKg[r] = label(frame, 3900, 4200, 270 + 360 * r, 400);
    }
    // The first two rows are axle counts, which have no weight unit.
    lbKg[0]->hide();
    lbKg[1]->hide();
}

void dlgVehicleMaintenance::buildPinLoadTab(QFrame* frame) {
    const char* columns[2] = {"Voe-DrukKoppelLeeg", "Voe-DrukKoppelBeladen"};
    for (int i = 0; i < 2; ++i) {
        Label1[11 + i] = label(frame, 3320 + i, 240, 270 + 360 * i, 3015);
        fpPinLoads[i] = number(frame, dsrMain, QString::fromLatin1(columns[i]), kMaxValue, 3360, 240 + 360 * i, i);
        Label3[i] = label(frame, 3900, 4320, 270 + 360 * i, 400);
    }
}

void dlgVehicleMaintenance::buildDimensionTab(QFrame* frame) {
    for (int i = 0; i < 10; ++i) {
        Label4[i] = label(frame, 3330 + i, 240, kMeasureDesignTop[i], 3015);
        fpMeasures[i] = number(frame, dsrMain, QString::fromLatin1(kMeasureColumns[i]), kMaxValue, 3360,
                               kMeasureDesignTop[i], i);
        // Six rows fit at the regular spacing, and there are six unit labels. The remaining four
        // fields start hidden until SetupDimensionFields gives them a row.
        if (i >= 6) {
            Label4[i]->hide();
            fpMeasures[i]->hide();
        }
    }
    for (int k = 0; k < 6; ++k)
        lmm[k] = label(frame, 3901, 4320, 270 + 360 * k, 400);
}

void dlgVehicleMaintenance::buildDistanceTab(QFrame* frame) {
    for (int i = 0; i < 15; ++i) {
        // Fifteen distances in three columns of five, filled downwards. For i = 7, c is 1 and r is
        // 2, so the field is at left 3000 and top 960 and edits voe-asafstand8.
        const int c = i / 5, r = i % 5;
        Label2[i] = label(frame, 3350 + i, 120 + 2280 * c, 270 + 360 * r, 495);
        Label2[i]->setAlignment(Qt::AlignRight | Qt::AlignTop);
        fpAxDistances[i] = number(frame, dsrMain, QStringLiteral("voe-asafstand%1").arg(i + 1), kMaxValue,
                                  720 + 2280 * c, 240 + 360 * r, i);
        lmm2[i] = label(frame, 3901, 1680 + 2280 * c, 270 + 360 * r, 400);
    }
}

// Reads the type from the row itself, so a new row must have its vty-nummer set before the editor
// is laid out. An empty column gives 0.
int dlgVehicleMaintenance::vehicleType() const {
    const QVariant v = dsrMain.Value(QStringLiteral("vty-nummer"));
    return v.isNull() ? 0 : static_cast<int>(v.toLongLong());
}

bool dlgVehicleMaintenance::EditRecord(bool bNew) {
    SetupForVehicleType();
    // Has to come after the set-up, because SetupAxleLoadFields may have put other caption ids
    // into the Tag properties.
    MdLanguage::ApplyLanguage(*this);
    QString caption = LoadResString(4003);
    const QVariant name = dsrMain.Value(QStringLiteral("voe-naam"));
    if (!name.isNull())
        caption += QLatin1Char('[') + name.toString() + QLatin1Char(']');
    setWindowTitle(caption);
    const int type = vehicleType();
    // Before :: the compiler looks only for namespaces and types, so this finds the function
    // TypePicture although the label member has the same name.
    VehiclePicture->setPixmap(QPixmap::fromImage(VehiclePicture::TypePicture(type)));
    dsrGroupType.Recordset()->FindFirst(dao::Criteria{{QStringLiteral("vty-nummer"), type}});
    // A new row is already in AddNew mode when it gets here. Calling Edit would give up that
    // pending row.
    if (bNew)
        return true;
    try {
        dsrMain.Recordset()->Edit();
    } catch (const rt::Error& error) {
        if (error.number() == dao::kErrRecordLocked) {
            vb::MsgBox(LoadResString(8702), vb::vbCritical, LoadResString(8701));
            return false;
        }
        // A vehicle deleted meanwhile is the caller's to report.
        if (error.number() == dao::kErrRecordDeleted)
            throw;
        return false;
    }
    dsrMain.UpdateControls();
    return true;
}

// Fits the tabs and legend to the current row. The set-up methods mostly hide what the type lacks,
// and hidden equals signs and pin fields are not shown again, so an instance serves one vehicle.
void dlgVehicleMaintenance::SetupForVehicleType() {
    SetupAxleLoadFields();
    SetupDimensionFields();
    SetupLegend();
    const auto count = [this](const char* column) {
        const QVariant v = dsrMain.Value(QString::fromLatin1(column));
        return v.isNull() ? 0LL : v.toLongLong();
    };
    const long long axles = count("Voe-AantalVoorassen") + count("Voe-AantalAchterassen");
    // The sum comes from the stored counts and is clamped before the cast: 40000 would become
    // 32767 instead of wrapping to a negative number.
    ShowAxleDistanceFields(static_cast<std::int16_t>(std::clamp(axles, -32768LL, 32767LL)));
    const bool kingpin = VehicleEditorLayout::IsSemiTrailer(vehicleType());
    SSTabMain->setTabEnabled(2, kingpin);
    // Disabling the tab is not enough: ValidateInput reads the hidden state of the pin fields to
    // learn whether they apply.
    if (!kingpin) {
        fpPinLoads[0]->hide();
        fpPinLoads[1]->hide();
    }
}

// Gives the type's rows consecutive places. For a type without a row list the fields stay as
// buildAxleLoadTab placed them.
void dlgVehicleMaintenance::SetupAxleLoadFields() {
    const auto rows = VehicleEditorLayout::AxleLoadRows(vehicleType());
    if (!rows)
        return;
    for (int r = 0; r < 7; ++r) {
        setShown(fpAxLoads[r], false);
        setShown(Label1[4 + r], false);
        setShown(lbKg[r], false);
    }
    for (size_t place = 0; place < rows->size(); ++place) {
        const auto& row = (*rows)[place];
        // Position follows the place in the list, not the field number. A field listed third has
        // place 2 and gets top 960, with its caption and unit at 990.
        const double top = 240 + 360.0 * static_cast<double>(place);
        twips::SetTop(*fpAxLoads[row.field], top);
        twips::SetTop(*Label1[4 + row.field], top + 30);
        twips::SetTop(*lbKg[row.field], top + 30);
        Label1[4 + row.field]->setProperty("Tag", QString::number(row.captionId));
        setShown(fpAxLoads[row.field], true);
        setShown(Label1[4 + row.field], true);
        setShown(lbKg[row.field], row.unit);
    }
}

// Moves the type's measures together in list order. Without a list for the type the first six
// fields stay as they were built.
void dlgVehicleMaintenance::SetupDimensionFields() {
    const auto fields = VehicleEditorLayout::DimensionFields(vehicleType());
    if (!fields)
        return;
    for (int i = 0; i < 10; ++i) {
        setShown(fpMeasures[i], false);
        setShown(Label4[i], false);
    }
    for (size_t k = 0; k < fields->size(); ++k) {
        const int f = (*fields)[k];
        const double top = 240 + 360.0 * static_cast<double>(k);
        twips::SetTop(*fpMeasures[f], top);
        twips::SetTop(*Label4[f], top);
        setShown(fpMeasures[f], true);
        setShown(Label4[f], true);
    }
    // Unit labels belong to rows, not to fields, and do not move. With four measures the first
    // four labels show beside them.
    for (size_t k = 0; k < 6; ++k)
        setShown(lmm[k], k < fields->size());
}

void dlgVehicleMaintenance::SetupLegend() {
    const auto rows = VehicleEditorLayout::LegendRows(vehicleType());
    if (!rows)
        return;
    for (int j = 0; j < 13; ++j) {
        const bool in = std::find(rows->begin(), rows->end(), j) != rows->end();
        setShown(lblVehicleLegendaCode[j], in);
        setShown(legVehText[j], in);
    }
    // The row listed at place k takes the k-th top of both tables, whatever its number in kLegend,
    // so the codes line up with the fixed equals signs.
    for (int k = static_cast<int>(rows->size()) - 1; k >= 0; --k) {
        const int j = (*rows)[static_cast<size_t>(k)];
        twips::SetTop(*lblVehicleLegendaCode[j], kLegendCodeTop[k]);
        twips::SetTop(*legVehText[j], kLegendTextTop[k]);
    }
    for (size_t s = rows->size(); s < 9; ++s)
        setShown(lbIs[s], false);
}

// Shows the first count distances and hides the rest. It runs at set-up and again when the axle
// counts were changed. The count must lie between 0 and 15, the size of the three arrays; 0 hides
// them all.
void dlgVehicleMaintenance::ShowAxleDistanceFields(std::int16_t axles) {
    const int count = VehicleEditorLayout::DistanceFieldCount(vehicleType(), axles);
    for (int i = 14; i >= count; --i)
        for (QWidget* w : {static_cast<QWidget*>(fpAxDistances[i]), static_cast<QWidget*>(Label2[i]),
                           static_cast<QWidget*>(lmm2[i])})
            setShown(w, false);
    for (int i = 0; i < count; ++i)
        for (QWidget* w : {static_cast<QWidget*>(fpAxDistances[i]), static_cast<QWidget*>(Label2[i]),
                           static_cast<QWidget*>(lmm2[i])})
            setShown(w, true);
}

void dlgVehicleMaintenance::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show event can come more than once for a dialog, for instance after it was minimized; the
    // first tab is chosen just the first time.
    if (!activated_) {
        activated_ = true;
        Guarded([this] { Form_Activate(); });
    }
}

void dlgVehicleMaintenance::closeEvent(QCloseEvent* event) {
    // Only OK and Cancel close the editor.
    event->ignore();
}

// QDialog calls this for Esc. Passing it to the Cancel handler makes sure the pending edit is
// dropped too.
void dlgVehicleMaintenance::reject() {
    Guarded([this] { btnCancel_Click(SSTabMain->Tab()); });
}

void dlgVehicleMaintenance::Form_Activate() {
    // With tab 0 already in front there is no change to report, so the handler is called directly
    // to set the default button and the focus.
    if (SSTabMain->Tab() == 0)
        SSTabMain_Click(0);
    else
        SSTabMain->setTab(0);
}

// Runs after the change, so Tab() already gives the new tab and previousTab the one left. A
// refusal therefore goes back to tab 1.
void dlgVehicleMaintenance::SSTabMain_Click(int previousTab) {
    const int now = SSTabMain->Tab();
    for (int t = 0; t < 5; ++t)
        bntOk[t]->setDefault(t == now);

    // Leaving the axle tab checks the counts. When going back raises Click again, that inner call
    // finds tab 1 in front and skips this block, so the checks do not repeat.
    if (previousTab == 1 && now != 1) {
        const std::int32_t front = fpAxLoads[0]->Value(), rear = fpAxLoads[1]->Value();
        if (shown(fpAxLoads[0]) && front <= 0) {
            SSTabMain->setTab(1);
            vb::MsgBox(LoadResString(8007), vb::vbCritical, LoadResString(8006));
            fpAxLoads[0]->SetFocus();
            return;
        }
        if (shown(fpAxLoads[1]) && rear <= 0) {
            SSTabMain->setTab(1);
            vb::MsgBox(LoadResString(8009), vb::vbCritical, LoadResString(8008));
            fpAxLoads[1]->SetFocus();
            return;
        }
        // Both values count here even if their field is hidden. 8 front and 7 rear axles pass; 8
        // and 8 are refused.
        if (static_cast<std::int64_t>(front) + rear > 15) {
            SSTabMain->setTab(1);
            vb::MsgBox(LoadResString(8005), vb::vbCritical, LoadResString(8004));
            (shown(fpAxLoads[0]) ? fpAxLoads[0] : fpAxLoads[1])->SetFocus();
            return;
        }
        // Takes the counts from the fields, which may differ from the stored ones used at set-up.
        // The sum is at most 15 here, so the conversion cannot overflow.
        if (VehicleEditorLayout::HasEditableCounts(vehicleType()))
            ShowAxleDistanceFields(rt::CInt(front + rear));
    }

    switch (now) {
    case 0: TDBTGeneral[0]->SetFocus(); break;
    // Some types hide one or both counts; the focus goes to the first one shown, otherwise to the
    // first axle load.
    case 1: (shown(fpAxLoads[0]) ? fpAxLoads[0] : shown(fpAxLoads[1]) ? fpAxLoads[1] : fpAxLoads[2])->SetFocus(); break;
    case 2: fpPinLoads[0]->SetFocus(); break;
    case 3: fpMeasures[0]->SetFocus(); break;
    default:
        if (shown(fpAxDistances[0]))
            fpAxDistances[0]->SetFocus();
        break;
    }
}

// Setting cancel refuses the value on leaving a count field; the five load fields pass unchecked.
// Both tests run, so a zero count beside a count above 15 brings both messages.
void dlgVehicleMaintenance::fpAxLoads_Validate(int index, bool* cancel) {
    if (index != 0 && index != 1)
        return;
    if (fpAxLoads[index]->Value() <= 0) {
        // The user may have left the field by choosing another tab; the axle tab is brought back
        // before the message so that the field in question is in view.
        if (SSTabMain->Tab() != 1)
            SSTabMain->setTab(1);
        if (index == 0)
            vb::MsgBox(LoadResString(8007), vb::vbCritical, LoadResString(8006));
        else
            vb::MsgBox(LoadResString(8009), vb::vbCritical, LoadResString(8008));
        *cancel = true;
    }
    if (static_cast<std::int64_t>(fpAxLoads[0]->Value()) + fpAxLoads[1]->Value() > 15) {
        if (SSTabMain->Tab() != 1)
            SSTabMain->setTab(1);
        vb::MsgBox(LoadResString(8005), vb::vbCritical, LoadResString(8004));
        *cancel = true;
    }
}

// Turns a check's field reference into its control. The at() calls throw std::out_of_range for an
// index outside the array.
QWidget* dlgVehicleMaintenance::field(const VehicleInputChecks::FieldRef& ref) const {
    const auto i = static_cast<size_t>(ref.index);
    switch (ref.kind) {
    case FieldKind::General: return TDBTGeneral.at(i);
    case FieldKind::AxLoad: return fpAxLoads.at(i);
    case FieldKind::PinLoad: return fpPinLoads.at(i);
    case FieldKind::Measure: return fpMeasures.at(i);
    case FieldKind::AxDistance: return fpAxDistances.at(i);
    }
    return nullptr;
}

// Copies the field values and whether they are shown into a plain structure, so that
// VehicleInputChecks can judge them without knowing the dialog.
bool dlgVehicleMaintenance::ValidateInput() {
    VehicleInputChecks::Input in;
    in.type = vehicleType();
    in.name = TDBTGeneral[0]->Text();
    in.code = TDBTGeneral[1]->Text();
    for (size_t i = 0; i < 7; ++i) {
        in.axLoads[i] = fpAxLoads[i]->Value();
        in.axLoadShown[i] = shown(fpAxLoads[i]);
    }
    for (size_t i = 0; i < 2; ++i) {
        in.pinLoads[i] = fpPinLoads[i]->Value();
        in.pinShown[i] = shown(fpPinLoads[i]);
    }
    for (size_t i = 0; i < 10; ++i) {
        in.measures[i] = fpMeasures[i]->Value();
        in.measureShown[i] = shown(fpMeasures[i]);
    }
    for (size_t i = 0; i < 15; ++i) {
        in.distances[i] = fpAxDistances[i]->Value();
        in.distanceShown[i] = shown(fpAxDistances[i]);
    }
    const QVariant self = dsrMain.Value(QStringLiteral("voe-nummer"));
    const auto codeInUse = [this, &self](const QString& code) {
        const dao::Criteria criteria{{QStringLiteral("voe-IDCode"), code}};
        // Goes through all rows with this code, because the first hit may be the vehicle being
        // edited, which is allowed to keep its own code.
        for (CodeCheckRecords->FindFirst(criteria); !CodeCheckRecords->NoMatch(); CodeCheckRecords->FindNext(criteria))
            if (CodeCheckRecords->Fields(QStringLiteral("voe-nummer")).Value() != self)
                return true;
        return false;
    };
    const auto failure = VehicleInputChecks::Validate(in, codeInUse);
    if (!failure)
        return true;
    checkFailed(failure->tab, failure->focus ? field(*failure->focus) : nullptr, failure->titleId, failure->textId);
    return false;
}

// The order matters: a tab change sets a focus of its own, so the field is focused after it, and
// before the message, so that the user returns to that field.
void dlgVehicleMaintenance::checkFailed(int tab, QWidget* focus, int titleId, int textId) {
    SSTabMain->setTab(tab);
    if (focus && shown(focus))
        focus->setFocus(Qt::OtherFocusReason);
    vb::MsgBox(LoadResString(textId), vb::vbCritical, LoadResString(titleId));
}

void dlgVehicleMaintenance::bntOk_Click(int) {
    if (!ValidateInput())
        return;
    // The code is trimmed for the check at storing, so blanks around it do not make it count as a
    // different code.
    const QString code = QString::fromStdString(rt::Trim(TDBTGeneral[1]->Text().toStdString()));
    // The check in ValidateInput can be out of date by now, so the code is tested again together
    // with storing. A refusal leaves the dialog open at the code field.
    if (!VehicleCodes::UpdateIfFree(*mdMain::MainDatabase, *dsrMain.Recordset(), code,
                                    dsrMain.Value(QStringLiteral("voe-nummer")))) {
        // Stored by another workstation since the dialog looked.
        checkFailed(0, TDBTGeneral[1], 8047, 8048);
        return;
    }
    Tag = QStringLiteral("1");
    done(QDialog::Accepted);
}

void dlgVehicleMaintenance::btnCancel_Click(int) {
    // Without a pending edit or new row there is nothing to cancel, so CancelUpdate is skipped.
    if (dsrMain.EditMode() != dao::dbEditNone)
        dsrMain.Recordset()->CancelUpdate();
    Tag = QStringLiteral("0");
    // Uses done, not reject: reject is overridden to call this handler, and the two would call
    // each other without end.
    done(QDialog::Rejected);
}

void dlgVehicleMaintenance::btnHelp_Click(int index) {
    if (frmMain* main = frmMain::Instance())
        main->ContextHelp(kHelpContext[index]);
}
