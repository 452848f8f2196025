#pragma once

#include "platform/dao/Dao.h"
#include "platform/grid/DataControl.h"
#include "vehicles/VehicleInputChecks.h"

#include <QDialog>
#include <QString>

#include <array>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class SSTab;
class TDBText;
class fpLongInteger;

// The vehicle editor: one row of Voertuig, the current row of the vehicle
// view's record set, edited in place in five tabs whose fields, captions and
// legend follow the vehicle type. OK stores the row after the plausibility
// checks, Cancel drops it. Each use is a fresh instance: construct (Load),
// EditRecord, exec, read Tag, delete (Unload).
class dlgVehicleMaintenance : public QDialog {
    Q_OBJECT
public:
    // Load: shares the record set of the view's data control `vehicles`.
    dlgVehicleMaintenance(const DataControl& vehicles, QWidget* owner);
    ~dlgVehicleMaintenance() override;

    // Lays the editor out for the current row and, unless bNew, puts the
    // row into edit mode. False when the row cannot be edited (locked by
    // another user: message shown). Error 3167 (the row is gone) is passed
    // on to the caller, as are errors while the editor is set up.
    bool EditRecord(bool bNew);

    // "1" after OK stored the row, "0" after Cancel.
    QString Tag = QStringLiteral("0");

    void SetupForVehicleType();
    void SetupAxleLoadFields();
    void SetupDimensionFields();
    void SetupLegend();
    void ShowAxleDistanceFields(std::int16_t axles);
    bool ValidateInput();

    // Event handlers.
    void Form_Activate();
    void bntOk_Click(int index);
    void btnCancel_Click(int index);
    void btnHelp_Click(int index);
    void SSTabMain_Click(int previousTab);
    void fpAxLoads_Validate(int index, bool* cancel);

    // The controls, as the checks and tests address them.
    DataControl dsrMain;
    DataControl dsrGroupType;
    std::shared_ptr<dao::Recordset> CodeCheckRecords;
    QLabel* VehiclePicture;
    QLabel* WhiteBackgroundShape;
    std::array<QLabel*, 13> lblVehicleLegendaCode{};
    std::array<QLabel*, 13> legVehText{};
    std::array<QLabel*, 9> lbIs{};
    SSTab* SSTabMain;
    std::array<QPushButton*, 5> bntOk{};
    std::array<QPushButton*, 5> btnCancel{};
    std::array<QPushButton*, 5> btnHelp{};
    std::array<QLabel*, 13> Label1{};
    TDBText* TDBText1;
    TDBText* TDBText2;
    std::array<TDBText*, 2> TDBTGeneral{};
    std::array<fpLongInteger*, 7> fpAxLoads{};
    std::array<QLabel*, 7> lbKg{};
    std::array<fpLongInteger*, 2> fpPinLoads{};
    std::array<QLabel*, 2> Label3{};
    std::array<fpLongInteger*, 10> fpMeasures{};
    std::array<QLabel*, 10> Label4{};
    std::array<QLabel*, 6> lmm{};
    std::array<fpLongInteger*, 15> fpAxDistances{};
    std::array<QLabel*, 15> Label2{};
    std::array<QLabel*, 15> lmm2{};

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc presses the Cancel button of the tab shown.
    void reject() override;

private:
    void buildGeneralTab(QFrame* frame);
    void buildAxleLoadTab(QFrame* frame);
    void buildPinLoadTab(QFrame* frame);
    void buildDimensionTab(QFrame* frame);
    void buildDistanceTab(QFrame* frame);
    void buildLegend();
    int vehicleType() const;
    QWidget* field(const VehicleInputChecks::FieldRef& ref) const;
    void checkFailed(int tab, QWidget* focus, int titleId, int textId);

    bool activated_ = false;
};
