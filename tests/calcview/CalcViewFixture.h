#pragma once

#include "TestInstallation.h"

#include "calcview/frmDraw.h"
#include "shell/frmMain.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class dlgVehicleSelect;
class SSNode;
class SSTree;
class ViewWindow;

// The whole program on the sample database, with the real calculation view
// shown in the main window; the other two views stand empty, the load view
// unless a test asks for the real one.
class CalcViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    frmDraw& view() { return *draw; }
    // voe-nummer of the sample vehicle with this code.
    static int vehicleNumber(const char* code);
    // Chooses through the vehicle choice dialog: the dialog is driven by
    // `drive` (null: cancelled).
    void choose(const std::function<void(dlgVehicleSelect&)>& drive);
    // Chooses a single vehicle, or a tractor with a semi-trailer, by code.
    void chooseVehicle(const char* code, const char* semiTrailerCode = nullptr);
    QString panel(int index) const;
    // Text and colour of a drawing text object.
    QString text(std::int32_t object) const;
    std::uint32_t colour(std::int32_t object) const;

    static void click(SSTree& tree, SSNode& node);

    // Makes the load view; set before SetUp.
    std::function<ViewWindow*()> loadView;
    TestInstallation install;
    std::unique_ptr<frmMain> main;
    frmDraw* draw = nullptr;
};
