#pragma once

#include "platform/dao/Dao.h"
#include "platform/grid/DataControl.h"
#include "vehicles/VehicleExchangeFile.h"

#include <QDialog>
#include <QString>

#include <array>
#include <memory>

class QLabel;
class QPushButton;
class TDBText;

// Stores an imported or copied vehicle as a new row of the view's record
// set under a name and a code that the user gives. Construct (Load),
// SetInputFields, exec, read Stored() and Tag, delete (Unload).
class dlgImportCopy : public QDialog {
    Q_OBJECT
public:
    dlgImportCopy(const DataControl& vehicles, QWidget* owner);
    ~dlgImportCopy() override;

    // Values 1 to 36; value 1 (the group) is not stored.
    void SetInputFields(const VehicleExchangeFile::Values& values);
    // True after OK stored the row; Tag then holds the trimmed code.
    bool Stored() const { return stored_; }
    QString Tag = QStringLiteral("0");

    // Begins the new row, then shows the dialog; Rejected when the
    // database refuses the row (its message shown).
    int exec() override;
    void Form_Activate();
    void bntOk_Click();
    void btnCancel_Click();

    DataControl dsrInput;
    std::shared_ptr<dao::Recordset> CodeCheckRecords;
    VehicleExchangeFile::Values InputFields{};
    std::array<TDBText*, 2> TDBTGeneral{};
    std::array<QLabel*, 4> Label1{};
    QPushButton* bntOk;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool activated_ = false;
    bool stored_ = false;
};
