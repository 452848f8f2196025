#pragma once

#include "shell/ViewWindow.h"

#include <cstdint>

// The calculation view. Its commands arrive by member name from the main
// window; until the view is built they do nothing.
class frmDraw : public ViewWindow {
    Q_OBJECT
public:
    explicit frmDraw(QWidget* parent = nullptr);

    void Form_Load() override;
    void Form_Unload() override;
    Q_INVOKABLE void SetViewSettings(bool bInView) override;

    Q_INVOKABLE void Selectvehicle() {}
    Q_INVOKABLE void LoadVehicle(std::int32_t) {}
    Q_INVOKABLE void CalcExtendedLoads() {}
    Q_INVOKABLE void CalcAndDisplayMass() {}
    Q_INVOKABLE void SelectLoad() {}
    Q_INVOKABLE void CopyLoad() {}
    Q_INVOKABLE void DeleteLoad() {}
    Q_INVOKABLE void DrawLoad(qint16) {}
    Q_INVOKABLE void AddText() {}
    Q_INVOKABLE void SaveLoad() {}
    Q_INVOKABLE void AddLoadToVehicle() {}
    Q_INVOKABLE void MDWelka_DblClick() {}
    Q_INVOKABLE void PrintVehicle() {}
    Q_INVOKABLE void Help();

    // A vehicle is shown once one was chosen.
    bool VehicleShown() const { return false; }
};
