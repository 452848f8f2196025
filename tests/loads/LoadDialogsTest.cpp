/*
 * Runs the definition dialog and the concrete-load dialog directly and checks what they refuse,
 * what they store and how their captions fit. The tests take one definition from addDefinition,
 * which brings a concrete load named Standard, and start the program so that the view's data
 * control and the open database exist. The definition dialog is built over that data control, and
 * the concrete-load dialog over the definition dialog. Results are read from the scripted message
 * boxes, the dialogs' Tag and the database rows.
 */
#include "CaptionFit.h"
#include "LoadViewFixture.h"

#include "loads/dlgRealLoad.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/fields/TDBText.h"
#include "platform/fields/fpLongInteger.h"
#include "platform/grid/DataControl.h"
#include "platform/grid/SSDBGrid.h"
#include "shell/data/MainDatabase.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

struct Entry {
    const char* name;
    int weight, width, height, middle;
    bool keepRatio;
};

// The check box is clicked last, after the height is set. A click toggles, so keepRatio holds true
// just for a box that was unchecked before.
void fill(dlgRealLoad& d, const Entry& e) {
    d.TDBName().setText(QString::fromUtf8(e.name));
    d.fpWeight().setValue(e.weight);
    d.fpWidth().setValue(e.width);
    d.fpHeight().setValue(e.height);
    d.fpMiddle().setValue(e.middle);
    if (e.keepRatio)
        d.CheckRatio().click();
}

}  // namespace

TEST_F(LoadView, ConcreteLoadChecksAndDuplicateNames) {
    addDefinition("Kiste");
    start();
    dlgLoadDef def(view->dsrLoads(), view);
    ASSERT_TRUE(def.Mode("Edit"));
    EXPECT_TRUE(def.btnEdit().isEnabled());
    EXPECT_EQ(def.SSDBGridLoads().Rows(), 1);

    // Each refused entry: the message (text, title) or none; nothing stored.
    struct Case {
        Entry entry;
        const char* text;
        const char* title;
    };
    // The numbers sit at the limits. Hinten puts its centre at 6000 of a length of 6000 and is
    // refused, while 5999 is accepted further down. Standard has valid numbers and fails by its
    // name, which addDefinition has already stored for this definition.
    const Case refused[] = {
        {{"   ", 100, 6000, 2000, 3000, false}, "Name muß eingegeben sein", "Ladung error"},
        {{"Leer", 0, 6000, 2000, 3000, false}, nullptr, nullptr},
        {{"Kurz", 100, 0, 2000, 1, false}, "Maximum Länge ist 55 m !", "Welka 2000"},
        {{"Mitte", 100, 6000, 2000, 0, false}, nullptr, nullptr},
        {{"Hinten", 100, 6000, 2000, 6000, false}, "Der Abstand des Schwerpunkts muß kleiner sein als die Länge der Ladung", "Welka 2000"},
        {{"Flach", 100, 6000, 8001, 3000, false}, nullptr, nullptr},
        {{"Standard", 100, 6000, 2000, 3000, false}, "Name wird schon verwendet", "Welka 2000"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.entry.name);
        MessageBoxScript::ClearShown();
        dlgRealLoad load(def);
        EXPECT_EQ(load.txtLoad().text(), "Kiste");
        load.AddRecord();
        fill(load, c.entry);
        load.btnkOk_Click();
        EXPECT_EQ(load.Tag(), "0");
        const auto& shown = MessageBoxScript::ShownBoxes();
        // The count must be right before shown[0] is read, so a mismatch ends the test here.
        ASSERT_EQ(shown.size(), c.text ? 1u : 0u);
        if (c.text) {
            EXPECT_EQ(shown[0].prompt, QString::fromUtf8(c.text));
            EXPECT_EQ(shown[0].title, QString::fromUtf8(c.title));
            EXPECT_EQ(shown[0].buttons, vb::vbCritical);
        }
        load.btnCancel_Click();
    }
    // The one row is the Standard load of addDefinition; the refused entries above have added
    // nothing.
    EXPECT_EQ(mdMain::MainDatabase->OpenRecordset("RealLoads")->RecordCount(), 1);

    // Keep ratio stores height 0; centre 5999 of 6000 is accepted.
    dlgRealLoad load(def);
    load.AddRecord();
    fill(load, {"Hoch", 1200, 6000, 0, 5999, true});
    EXPECT_FALSE(load.fpHeight().isEnabled());
    EXPECT_EQ(load.fpHeight().Text(), "0");
    load.btnkOk_Click();
    EXPECT_EQ(load.Tag(), "1");
    auto rows = mdMain::MainDatabase->OpenRecordset("SELECT * FROM RealLoads WHERE [rld-name] = 'Hoch'");
    ASSERT_FALSE(rows->Eof());
    EXPECT_EQ(rows->Fields("rld-height").Value().toInt(), 0);
    EXPECT_EQ(rows->Fields("rld-middle").Value().toInt(), 5999);
    EXPECT_TRUE(rows->Fields("rld-keepratio").Value().toBool());
    def.btCancel_Click();
}

TEST_F(LoadView, DefinitionDialogDeletesConcreteLoadsAndEscapeOpensHelp) {
    addDefinition("Kiste");
    start();
    dlgLoadDef def(view->dsrLoads(), view);
    ASSERT_TRUE(def.Mode("Edit"));
    // The answer is queued before the click, because the box takes it while the handler is still
    // running.
    MessageBoxScript::SetNextAnswer(vb::vbNo);
    def.btnDelete_Click();
    EXPECT_EQ(def.SSDBGridLoads().Rows(), 1);
    MessageBoxScript::SetNextAnswer(vb::vbYes);
    def.btnDelete_Click();
    EXPECT_EQ(MessageBoxScript::ShownBoxes().back().title, "Lösche Ladung");
    EXPECT_EQ(def.SSDBGridLoads().Rows(), 0);
    EXPECT_FALSE(def.btnEdit().isEnabled());
    EXPECT_FALSE(def.btnDelete().isEnabled());

    // Qt calls reject() when Escape is pressed. Here it opens a help topic and leaves the dialog
    // usable, as the OK steps below rely on.
    def.reject();
    ASSERT_EQ(CommonDialogScript::HelpShown().size(), 1u);
    EXPECT_EQ(CommonDialogScript::HelpShown()[0].context, 4);

    // A name of blanks stores nothing and keeps the dialog open.
    def.sName().setText("  ");
    def.btnOk_Click();
    EXPECT_EQ(def.Tag(), "0");
    def.sName().setText("Große Kiste");
    def.btnOk_Click();
    // After a successful OK the Tag holds the number of the stored definition, whereas the
    // concrete-load dialog reports a plain 1.
    EXPECT_EQ(def.Tag().toInt(), currentNumber());
    EXPECT_EQ(view->dsrLoads().Value("ld-name").toString(), "Große Kiste");
}
TEST_F(LoadView, DialogCaptionsFitTheirControls) {
    addDefinition("Kiste");
    start();
    dlgLoadDef def(view->dsrLoads(), view);
    ASSERT_TRUE(def.Mode("Edit"));
    def.show();
    dlgRealLoad load(def);
    load.show();
    for (const QWidget* w : {static_cast<QWidget*>(&def), static_cast<QWidget*>(&load)}) {
        const QStringList clipped = testsupport::ClippedCaptions(*w);
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join("; ").toStdString();
    }
}
