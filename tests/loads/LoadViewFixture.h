#pragma once

#include "EmptyView.h"
#include "TestInstallation.h"

#include "loads/dlgLoadDef.h"
#include "loads/frmLoadMaintance.h"
#include "platform/dao/Dao.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/fields/TDBText.h"
#include "platform/grid/DataControl.h"
#include "platform/grid/SSDBGrid.h"
#include "platform/mdraw/MDrawPro.h"
#include "shell/data/MachineSettings.h"
#include "shell/data/MainDatabase.h"
#include "shell/ViewWindow.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The main window on a private installation with the real load view shown;
// the data folder is the program folder.
class LoadView : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { stop(); }

    // A definition with a drawing of one rectangle and one concrete load,
    // stored before the program starts; returns its ld-number.
    int addDefinition(const QString& name);
    std::shared_ptr<dao::Database> openDatabase(bool exclusive) const;
    // Shows the load view; the messages of the start are kept on request.
    void start(bool keepMessages = false);
    // Starts the program showing the calculation view.
    void startElsewhere();
    // A click on a view in the main window's list bar (ClickMainView).
    void clickView(int row);
    void stop();

    int currentNumber() const;
    Tool& tool(const char* id) const;
    QString cursorPos() const;
    void dragOnDrawing(QPoint from, QPoint to);
    // The drawing's scroll bar in that direction.
    QScrollBar& scrollBar(Qt::Orientation direction) const;
    // The load grid as the user sees it: a mouse click on a row, and the
    // rows shown as marked.
    QTableView& gridTable() const;
    void clickGridRow(int row);
    QList<int> markedGridRows() const;
    QString writeFile(const QString& name, const QByteArray& content) const;
    // Runs f on the modal dialog that the next call opens.
    static void whenModal(std::function<void(QDialog*)> f);

    TestInstallation install;
    QString data;
    std::unique_ptr<frmMain> main;
    frmLoadMaintance* view = nullptr;
};
