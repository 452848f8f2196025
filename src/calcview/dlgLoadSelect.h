#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class MDrawPro;
class QCheckBox;
class QPushButton;
class SSNode;
class SSTree;
class fpLongInteger;

// Chooses what to put on the vehicle: a load drawing of the library, one of
// its stored loads, or a free block. The caller shows it modally and reads
// Tag ("0" Cancel, else the drawing number, "-1" for a free block),
// GroupName, LoadName, the four fields and the two boxes.
class dlgLoadSelect : public QDialog {
    Q_OBJECT
public:
    explicit dlgLoadSelect(QWidget* owner = nullptr);

    QString Tag() const { return property("Tag").toString(); }

    QString GroupName;
    QString LoadName;

    SSTree* LoadTree;
    MDrawPro* MDPreview;
    fpLongInteger* fpWidth;
    fpLongInteger* fpHeight;
    fpLongInteger* fpWeight;
    fpLongInteger* fpMiddle;
    QCheckBox* chkPreview;
    QCheckBox* chkMirror;
    QCheckBox* chkRatio;
    QPushButton* bntOk;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    bool PreviewValid() const { return previewError_ == 0; }

    void FillLoadTree();
    void ShowPreview(std::int32_t n);
    void LoadTree_NodeClick(SSNode& node);
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Activate();
    void chkPreview_Click();
    void chkMirror_Click();
    void chkRatio_Click();
    void bntOk_Click();
    SSNode* selectedNode() const;
    static std::int32_t DrawingNumber(const SSNode* node);

    // The error that kept the chosen picture from the preview, or 0.
    std::int32_t previewError_ = 0;
    QString previewCause_;   // what kept the picture from being read, for the message at OK
    int LastNodeLevel = 1;
    bool DrawingKeepRatio = false;
};
