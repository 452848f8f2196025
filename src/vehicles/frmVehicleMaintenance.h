#pragma once

#include "shell/ViewWindow.h"

class ListItem;
class SSListBar;

// The vehicle view: the list bar of vehicle groups and types. Its commands
// arrive by member name from the main window; until the view is built they
// do nothing.
class frmVehicleMaintenance : public ViewWindow {
    Q_OBJECT
public:
    explicit frmVehicleMaintenance(QWidget* parent = nullptr);

    void Form_Load() override;
    void Form_Unload() override {}
    Q_INVOKABLE void SetViewSettings(bool bInView) override;

    Q_INVOKABLE void ChangeVehicleType(ListItem*) {}
    Q_INVOKABLE void AddRecord() {}
    Q_INVOKABLE void EditRecord() {}
    Q_INVOKABLE void DeleteRecord() {}
    Q_INVOKABLE void PrintDefinition() {}
    Q_INVOKABLE void Export() {}
    Q_INVOKABLE void Import() {}
    Q_INVOKABLE void Copy() {}
    Q_INVOKABLE void Help();

    SSListBar* SSListBarVehicles;

    // The vehicles of the current type; none until the list is read.
    bool VehicleListEmpty() const { return true; }
};
