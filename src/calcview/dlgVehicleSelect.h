#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class SSNode;
class SSTree;

// The vehicle choice: tractors, drawbar trailers and rigid lorries on the
// left, semi-trailers on the right (only while a tractor is chosen). Answers
// through Tag: "0" cancelled, a vehicle number, or tractor x 10000 +
// semi-trailer. The trees are filled when the dialog is shown.
class dlgVehicleSelect : public QDialog {
    Q_OBJECT
public:
    explicit dlgVehicleSelect(QWidget* owner = nullptr);

    QString Tag() const { return property("Tag").toString(); }

    // The number of a vehicle node ("V0012" -> 12).
    static int VehicleNumber(const SSNode& node);
    static QString TypeKey(int typeNumber);
    static QString VehicleKey(int vehicleNumber);

    void FillTrees();
    void TopTree_NodeClick(SSNode* node);
    void BottomTree_NodeClick(SSNode* node);
    void bntOk_Click();
    void btnCancel_Click();
    void btnHelp_Click();

    SSTree* TopTree;
    SSTree* BottomTree;
    QPushButton* bntOk;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Activate();
};
