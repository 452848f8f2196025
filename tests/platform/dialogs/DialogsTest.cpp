#include "WhenModal.h"
#include "platform/dialogs/App.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/MsgBox.h"
#include "runtime/Error.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        MessageBoxScript::Begin();
        CommonDialogScript::Begin();
    }
    void TearDown() override {
        MessageBoxScript::End();
        CommonDialogScript::End();
    }
};

TEST_F(Dialogs, ScriptedMessageBoxesRecordAndAnswer) {
    MessageBoxScript::SetNextAnswer(vb::vbNo);
    EXPECT_EQ(vb::MsgBox("Delete?", vb::vbYesNo | vb::vbExclamation, "Title"), vb::vbNo);
    // An empty script answers with the default button.
    EXPECT_EQ(vb::MsgBox("Again?", vb::vbYesNo | vb::vbDefaultButton2), vb::vbNo);
    EXPECT_EQ(vb::MsgBox("Info"), vb::vbOK);
    vb::ShowError(rt::makeError(rt::kOverflow), " in main ");

    const auto& shown = MessageBoxScript::ShownBoxes();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].title, "Title");
    EXPECT_EQ(shown[0].buttons, vb::vbYesNo | vb::vbExclamation);
    EXPECT_EQ(shown[1].title, "Welka 2000");
    EXPECT_EQ(shown[3].prompt, "Overflow [6] in main ");
    EXPECT_EQ(shown[3].buttons, vb::vbOKOnly);
}

TEST_F(Dialogs, FileDialogCancelRaisesOnlyWhenAsked) {
    CommonDialog dialog;
    dialog.FileName = "old.wlk";
    CommonDialogScript::SetNextCancel();
    EXPECT_FALSE(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, "old.wlk");

    dialog.CancelError = true;
    CommonDialogScript::SetNextCancel();
    try {
        dialog.ShowSave();
        FAIL() << "cancel must raise";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), CommonDialog::kCancelError);
    }

    QTemporaryDir dir;
    const QString existing = dir.filePath("Welka.MDB");
    QFile(existing).open(QIODevice::WriteOnly);
    dialog.Flags = CommonDialog::cdlOFNFileMustExist;
    CommonDialogScript::SetNextFile(existing);
    EXPECT_TRUE(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, existing);
}

TEST(ToolkitTranslation, MessageBoxButtonsSpeakGerman) {
    ASSERT_TRUE(App::InstallToolkitTranslation());
    QStringList texts;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons())
            texts << button->text().remove(QLatin1Char('&'));
        box.button(QMessageBox::No)->click();
    });
    EXPECT_EQ(vb::MsgBox("Speichern?", vb::vbYesNoCancel), vb::vbNo);
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Abbrechen", "Ja", "Nein"}));
}

TEST(CommonDialogFilter, ConvertsToQtForm) {
    EXPECT_EQ(CommonDialog::QtFilter("Welka Database (Welka.MDB)|Welka.MDB|"), "Welka Database (Welka.MDB)");
    EXPECT_EQ(CommonDialog::QtFilter("Vehicle (*.wlk)|*.wlk|All (*.*)|*.*"), "Vehicle (*.wlk);;All (*.*)");
    EXPECT_EQ(CommonDialog::QtFilter("Pictures|*.wmf;*.emf"), "Pictures (*.wmf *.emf)");
}

}  // namespace
