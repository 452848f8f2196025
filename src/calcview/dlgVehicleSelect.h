#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QPushButton;
class SSNode;
class SSTree;

// The vehicle choice: tractors, drawbar trailers and rigid lorries on the
// left, semi-trailers on the right (only while a tractor is chosen). Answers
// through Chosen(), and through Tag: "0" cancelled, a vehicle number, or
// tractor x 10000 + semi-trailer while both numbers fit that form (else the
// two numbers joined by a comma). The trees are filled when the dialog is
// shown; it can be resized, and its trees scroll to show whole texts.
class dlgVehicleSelect : public QDialog {
    Q_OBJECT
public:
    explicit dlgVehicleSelect(QWidget* owner = nullptr);

    QString Tag() const { return property("Tag").toString(); }

    // The chosen vehicle (0 when cancelled) and, with a tractor, its
    // semi-trailer (else 0).
    struct Choice {
        std::int32_t vehicle = 0;
        std::int32_t semiTrailer = 0;
    };
    Choice Chosen() const { return chosen_; }

    // The number of a vehicle node ("V0012" -> 12, "V123456" -> 123456).
    static std::int32_t VehicleNumber(const SSNode& node);
    // At least two type digits and four vehicle digits, with leading zeros;
    // longer numbers in full, so no two numbers share a key.
    static QString TypeKey(std::int32_t typeNumber);
    static QString VehicleKey(std::int32_t vehicleNumber);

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
    void fitToTrees();

    Choice chosen_;
};
