#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class DataControl;
class QPlainTextEdit;
class QPushButton;
class SSDBGrid;
class TDBText;
namespace dao {
class QueryDef;
}

// The load definition dialog: name and description of a definition, and
// the list of its concrete loads. It works on the load view's own record
// set; the concrete loads are a temporary query of its own, which the
// concrete-load dialog shares.
class dlgLoadDef : public QDialog {
    Q_OBJECT
public:
    // The Load event: takes the view's record set and prepares the query.
    explicit dlgLoadDef(DataControl& loads, QWidget* parent = nullptr);
    ~dlgLoadDef() override;

    // "Edit" edits the current definition, any other text begins a new one.
    // False when the row cannot be taken (the message has been shown); a
    // definition deleted meanwhile fails with 3167 for the view to handle.
    bool Mode(const QString& mode);
    // "0" after Cancel, the definition's ld-number after OK.
    const QString& Tag() const { return tag_; }

    DataControl& dsrLoad() const { return *dsrLoad_; }
    DataControl& dsrRealLoads() const { return *dsrRealLoads_; }
    TDBText& sName() const { return *sName_; }
    QPlainTextEdit& sMemo() const { return *sMemo_; }
    SSDBGrid& SSDBGridLoads() const { return *grid_; }
    QPushButton& btnAdd() const { return *btnAdd_; }
    QPushButton& btnEdit() const { return *btnEdit_; }
    QPushButton& btnDelete() const { return *btnDelete_; }

    void btnOk_Click();
    void btCancel_Click();
    void btnAdd_Click();
    void btnEdit_Click();
    void btnDelete_Click();
    void btnHelp_Click();

    // Escape presses Help; the dialog closes only through OK or Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openLoads(const QVariant& number);
    void markCurrentLoad();

    DataControl* dsrLoad_;
    DataControl* dsrRealLoads_;
    std::shared_ptr<dao::QueryDef> realLoadsQuery_;
    TDBText* sName_;
    QPlainTextEdit* sMemo_;
    SSDBGrid* grid_;
    QPushButton* btnAdd_;
    QPushButton* btnEdit_;
    QPushButton* btnDelete_;
    QPushButton* btnOk_;
    QPushButton* btCancel_;
    QPushButton* btnHelp_;
    QString tag_ = QStringLiteral("0");
    bool showingMemo_ = false;
};
