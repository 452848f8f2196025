#pragma once

#include "platform/dao/Dao.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/grid/DataControl.h"
#include "shell/ViewWindow.h"
#include "vehicles/VehicleExchangeFile.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class ListGroup;
class ListItem;
class MDrawPro;
class QFrame;
class QLabel;
class SSDBGrid;
class SSListBar;
class SSPane;
class SSSplitter;

// The vehicle view: the list bar of vehicle groups and types, the grid of
// the vehicles of the current type and the picture of the current vehicle;
// adding, editing, deleting, copying, printing, exporting and importing
// vehicles. Its commands arrive by member name from the main window.
class frmVehicleMaintenance : public ViewWindow {
    Q_OBJECT
public:
    explicit frmVehicleMaintenance(QWidget* parent = nullptr);
    ~frmVehicleMaintenance() override;

    void Form_Load() override;
    void Form_Unload() override;
    Q_INVOKABLE void SetViewSettings(bool bInView) override;

    Q_INVOKABLE void ChangeVehicleType(ListItem* Item);
    Q_INVOKABLE void AddRecord();
    Q_INVOKABLE void EditRecord();
    Q_INVOKABLE void DeleteRecord();
    Q_INVOKABLE void PrintDefinition();
    Q_INVOKABLE void Export();
    Q_INVOKABLE void Import();
    Q_INVOKABLE void Copy();
    Q_INVOKABLE void Help();
    bool ListRefused() const override;
    // Puts the list bar and the group tools back on the type whose list is
    // shown, after a refused reading.
    Q_INVOKABLE void showListedType();

    // View state.
    std::int16_t CurrentVehicleType = 9;
    std::shared_ptr<dao::QueryDef> VehicleQuery;
    std::shared_ptr<dao::Recordset> VehicleTypeRecords;
    bool AddingVehicle = false;

    // True when the list shows no current vehicle: it is before its first
    // row, or its rows could not be read.
    bool VehicleListEmpty() const;

    void RequeryVehicles();
    void UpdateToolbarState();
    void InitVehicleType(ListItem* Item);
    void ShowVehicle();
    void FitVehiclePicture();

    // Event handlers.
    void dsrVehicles_Reposition();
    void SSDBGrVehicles_DblClick();
    void SSDBGrVehicles_RowColChange();
    void SSDBGrVehicles_Error(int DataError, int* Response);
    void SSDBGrVehicles_ListReadChange();
    void SSListBarVehicles_GroupClick(ListGroup& Group);
    void SSListBarVehicles_ItemClick(ListItem& Item);
    void SSSplitterMaintenance_Resize();

    // Controls.
    SSSplitter* SSSplitterMaintenance;
    QFrame* TopPanel;
    QLabel* TopLabel;
    SSListBar* SSListBarVehicles;
    SSDBGrid* SSDBGrVehicles;
    MDrawPro* MDrawVehiclePicture;
    DataControl dsrVehicles;
    CommonDialog PrintDialog;
    CommonDialog FileOpenCommonDialog;
    SSPane& Pane(const QString& key) const;

private:
    void markCurrentRow();
    // The vehicles of one type, in name order; then shown in the list in
    // place of those it showed.
    std::shared_ptr<dao::Recordset> openVehicles(std::int16_t type);
    void showVehicles(std::shared_ptr<dao::Recordset> vehicles);
    // Steps shared by Import and Copy: the dialog, then the new vehicle
    // chosen in the list.
    void storeAsNewVehicle(const VehicleExchangeFile::Values& values);
    void reselect(std::int32_t group, std::int32_t type, const QString& code);
    // ChangeVehicleType; false when the list could not be read (told).
    bool listVehicleType(ListItem* Item);
    void typeRow();
    // The current vehicle read afresh by its key, for a command that hands
    // it on: another user's change since the list was read is in it, and the
    // picture is drawn again from it when it changed. Null when another user
    // deleted the vehicle: said as Ändern says it, the list read again.
    std::shared_ptr<dao::Recordset> currentVehicleAsStored();
    // 8704, the list read again, the vehicle searched and the current row
    // marked.
    void vehicleGone(const QVariant& number);
    VehicleExchangeFile::Values exchangeValues(dao::Recordset& row);
    void drawPicture(dao::Recordset& row);
    bool pictureShows(dao::Recordset& row) const;
    // The columns the picture was drawn from, as they were read.
    std::vector<std::pair<QString, QVariant>> pictureValues_;

    SSSplitter* bottomSplitter_;
    bool pictureDrawn_ = false;
    // The group tool pressed when the list shown was read (none at start).
    const char* listedGroupTool_ = nullptr;
    // The current vehicle's picture waits for the view to be shown: the view
    // is loaded hidden at start.
    bool pictureDue_ = false;
    void drawDuePicture();

protected:
    bool event(QEvent* event) override;
};
