#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>

// Runs `act` on the dialog of type Dialog that the next call shows modally;
// the test fails when no such dialog is shown.
template <typename Dialog, typename Act>
void WhenModal(Act act) {
    QTimer::singleShot(0, [act = std::move(act)]() mutable {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}
