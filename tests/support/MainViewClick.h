#pragma once

#include "platform/listbar/SSListBar.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

// A click, where the user gives it, on a view in the main window's list bar
// (row 0 calculation, 1 vehicles, 2 loads).
inline void ClickMainView(frmMain& main, int row) {
    auto* views = main.SSListBarMain().findChild<QListWidget*>();
    ASSERT_NE(views, nullptr);
    QTest::mouseClick(views->viewport(), Qt::LeftButton, {}, views->visualItemRect(views->item(row)).center());
    QApplication::processEvents();
}
