/*
 * Opens the two load dialogs on their own, without a main window, against the sample database and
 * generated picture files. Each test fills the fields, shows the dialog, presses a button and
 * reads the outcome from Tag: empty while OK has been refused and "0" after cancelling. After an
 * accepted OK the change dialog gives "1", the selection dialog the number of the drawing or "-1"
 * for the free definition. Showing a dialog activates it, so values meant to come from the caller
 * are set before show and user actions follow after it.
 */
#include "CalcViewTestSupport.h"
#include "CaptionFit.h"
#include "calcview/dlgLoadChange.h"
#include "calcview/dlgLoadSelect.h"
#include "platform/fields/TDBText.h"
#include "platform/fields/fpLongInteger.h"
#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/MDrawPro.h"
#include "platform/strings/ResStrings.h"
#include "platform/tree/SSTree.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

using calcviewtest::lastMessage;

class LoadChangeDialog : public calcviewtest::SampleDataTest {
protected:
    // A placed library load of drawing 1, as the calculation view hands it over.
    void setUp(dlgLoadChange& d, std::int32_t length, std::int32_t centre) {
        // Called by each test for its own dialog; despite the similar name it is not the
        // framework's SetUp, which the base class uses to prepare the database and pictures.
        d.sLoadFile = DataFiles::LoadPictureFile(dir_.path(), 1);
        d.LoadNr = 1;
        d.fpWidth->setValue(length);
        d.fpWeight->setValue(5000);
        d.fpMiddle->setValue(centre);
        d.TDBGroupName->setText(QStringLiteral("Europaletten"));
    }
};

TEST_F(LoadChangeDialog, ChecksTheValuesInOrder) {
    struct Case {
        std::int32_t length, height, mass, centre;
        bool keepRatio;
        QString tag;
        const char* focus;
        bool message;
    };
    // Length, height, mass and centre are checked in this order, and the first bad one gets the
    // focus; a bad length also brings the message. Height 0 passes while the ratio is kept. The
    // centre has to lie before the end of the load: 5999 of 6000 is accepted, 6000 is not.
    const Case cases[] = {
        {0, 1000, 5000, 1, false, "", "fpWidth", true},
        {99999, 1000, 5000, 99998, false, "1", nullptr, false},
        {6000, 0, 5000, 2000, false, "", "fpHeight", false},
        {6000, 0, 5000, 2000, true, "1", nullptr, false},
        {6000, 1000, 1000000, 2000, false, "", "fpWeight", false},
        {6000, 1000, 5000, 6000, false, "", "fpMiddle", false},
        {6000, 1000, 5000, 5999, false, "1", nullptr, false},
    };
    for (const Case& c : cases) {
        MessageBoxScript::ClearShown();
        // A new dialog for each case, so that Tag starts empty and an accepted case cannot lend
        // its "1" to the next one.
        dlgLoadChange d;
        setUp(d, c.length, c.centre);
        d.chkRatio->setChecked(c.keepRatio);
        d.fpHeight->setValue(c.height);
        d.fpWeight->setValue(c.mass);
        d.show();
        d.bntOk->click();
        EXPECT_EQ(d.Tag(), c.tag) << c.length << " " << c.centre;
        if (c.focus) {
            EXPECT_EQ(d.focusWidget()->objectName(), c.focus);
        }
        EXPECT_EQ(lastMessage(), c.message ? LoadResString(8400) : QString());
    }
}

TEST_F(LoadChangeDialog, MirrorFlipsPictureAndCentreOnlyOnceActivated) {
    dlgLoadChange d;
    setUp(d, 6000, 2000);
    d.chkMirror->setChecked(true);  // the caller's setting
    // Setting the box before show leaves the centre alone, since the caller hands over a centre
    // that is already mirrored. After activation a click turns it round within the length: 6000 -
    // 2000 = 4000, and back again.
    EXPECT_EQ(d.fpMiddle->Value(), 2000);
    d.show();
    EXPECT_EQ(d.windowTitle(), LoadResString(4005));
    EXPECT_FALSE(d.TDBLoadName->isEnabled());
    const auto pictureLeftEdge = [&] {
        const mdraw::DrawObject& pic = *d.MDPreview->Find(d.MDPreview->CurrentObject());
        // Looks at the last child because WritePicture adds the slanting line last. The rectangle
        // before it looks the same mirrored and would not show a flip.
        return pic.children.back()->points.front().x();
    };
    const double mirrored = pictureLeftEdge();
    d.chkMirror->click();
    EXPECT_EQ(d.fpMiddle->Value(), 4000);
    EXPECT_NE(pictureLeftEdge(), mirrored);
    d.chkMirror->click();
    EXPECT_EQ(d.fpMiddle->Value(), 2000);
    EXPECT_EQ(pictureLeftEdge(), mirrored);
    d.btnCancel->click();
    EXPECT_EQ(d.Tag(), "0");
}

TEST_F(LoadChangeDialog, FreeBlockHasNoPictureAndNoBoxes) {
    dlgLoadChange d;
    // -1 marks the free block, which has no drawing in the library. The preview therefore stays
    // empty and there is nothing to mirror or to take a ratio from, so the height has to be typed.
    d.LoadNr = -1;
    d.chkRatio->setChecked(false);
    d.fpHeight->setValue(800);
    d.show();
    EXPECT_EQ(d.MDPreview->Root().children.size(), 0U);
    EXPECT_FALSE(d.chkRatio->isEnabled());
    EXPECT_FALSE(d.chkMirror->isEnabled());
    EXPECT_TRUE(d.fpHeight->isEnabled());
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.Tag(), "0");
}

TEST_F(LoadChangeDialog, SaveStoresANewLoadUnderItsDrawing) {
    const auto save = [&](std::int16_t drawing, const QString& name, bool mirrored, bool keepRatio) {
        dlgLoadChange d;
        d.dlgType = QStringLiteral("Save");
        setUp(d, 6000, 2000);
        // Replaces the drawing 1 that setUp entered, so the same name can be tried under different
        // drawings.
        d.LoadNr = drawing;
        d.chkMirror->setChecked(mirrored);
        d.chkRatio->setChecked(keepRatio);
        d.fpHeight->setValue(keepRatio ? 0 : 1200);
        d.show();
        EXPECT_EQ(d.windowTitle(), LoadResString(4008));
        EXPECT_FALSE(d.fpWidth->isEnabled());
        EXPECT_TRUE(d.TDBLoadName->isEnabled());
        d.TDBLoadName->setText(name);
        // Cleared after show and just before OK, so the messages counted afterwards belong to the
        // saving alone.
        MessageBoxScript::ClearShown();
        d.bntOk->click();
        return d.Tag();
    };
    EXPECT_EQ(save(1, QStringLiteral("   "), false, false), "");
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1U);
    EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].title, LoadResString(8108));
    EXPECT_EQ(lastMessage(), LoadResString(8109));

    // A name of drawing 1 is taken there (letter case aside), not under drawing 2.
    EXPECT_EQ(save(1, QStringLiteral(" 1 palette 1000 KG "), false, false), "");
    EXPECT_EQ(lastMessage(), LoadResString(8110));
    EXPECT_EQ(save(2, QStringLiteral("1 Palette 1000 kg"), false, false), "1");

    EXPECT_EQ(save(1, QStringLiteral("Kiste 'Spezial'"), true, false), "1");
    // The library keeps loads unmirrored: the mirrored centre of 2000 is turned back to 6000 -
    // 2000 = 4000 before it is stored. The doubled quotes stand for single ones in SQL, so the row
    // is found only if the name was stored with its quotes intact.
    EXPECT_EQ(storedLoads("[rld-name] = 'Kiste ''Spezial''' AND [rld-middle] = 4000 AND [rld-height] = 1200 "
                          "AND [rld-width] = 6000 AND [rld-weight] = 5000 AND [ld-number] = 1"),
              1);
    EXPECT_EQ(save(1, QStringLiteral("Realistisch"), false, true), "1");
    // A load that keeps its ratio is stored with height 0. The flag is compared with <> 0 because
    // a database may hold true as 1 or as -1.
    EXPECT_EQ(storedLoads("[rld-name] = 'Realistisch' AND [rld-height] = 0 AND [rld-keepratio] <> 0"), 1);
}

class LoadSelectDialog : public calcviewtest::SampleDataTest {
protected:
    // Makes the node current in the tree widget, which the dialog answers as it does a user's
    // selection.
    static void click(dlgLoadSelect& d, SSNode& node) { d.LoadTree->view()->setCurrentItem(node.item()); }
    // A text looks a node up by its key, here the drawing number. The integer used in storedLoad
    // is a position instead, counted from 1.
    static SSNode& drawing(dlgLoadSelect& d, int n) { return d.LoadTree->Nodes().Item(QString::number(n)); }
    static SSNode& storedLoad(dlgLoadSelect& d, int drawingNr, int k) {
        SSNode& parent = drawing(d, drawingNr);
        // Counts the children of one drawing in node order, so k starts at 1. A load that does not
        // exist throws, and the test framework reports that as a failure instead of going on with
        // a wrong node.
        int seen = 0;
        for (int i = 1; i <= d.LoadTree->Nodes().Count(); ++i) {
            SSNode& n = d.LoadTree->Nodes().Item(i);
            if (n.Parent() == &parent && ++seen == k)
                return n;
        }
        throw std::out_of_range("no such stored load");
    }
};

TEST_F(LoadSelectDialog, ActivationShowsTheLibraryAndTheFirstDrawing) {
    dlgLoadSelect d;
    d.show();
    EXPECT_EQ(d.windowTitle(), LoadResString(4005));
    // 4 drawings, 10 stored loads and the free definition.
    EXPECT_EQ(d.LoadTree->Nodes().Count(), 15);
    SSNode& free = d.LoadTree->Nodes().Item(QStringLiteral("-1"));
    EXPECT_TRUE(free.Italic());
    EXPECT_EQ(free.Text(), LoadResString(3500));
    SSNode* first = d.LoadTree->FirstNode();
    EXPECT_EQ(first->Level(), 1);
    EXPECT_NE(first, &free);
    EXPECT_EQ(d.LoadTree->SelectedItem(), first);
    EXPECT_EQ(d.GroupName, first->Text());
    EXPECT_TRUE(d.PreviewValid());
    EXPECT_FALSE(d.fpHeight->isEnabled());
    // The tag packs four numbers of ten digits each: 1200, 1000, 600 and 1000. The first and third
    // are this load's length and centre.
    EXPECT_EQ(storedLoad(d, 1, 1).Tag(), "0000001200000000100000000006000000001000");
    // A drawing is selected but its fields are still unfilled, so OK stops at the length and the
    // dialog gives no result.
    d.bntOk->click();  // length 0
    EXPECT_EQ(lastMessage(), LoadResString(8400));
    EXPECT_EQ(d.Tag(), "");
}

TEST_F(LoadSelectDialog, StoredLoadsFillAndLockTheFieldsAndKeepRatioIsRemembered) {
    dlgLoadSelect d;
    d.show();
    click(d, storedLoad(d, 2, 1));  // Kettenbagger 21 t
    EXPECT_EQ(d.fpWidth->Value(), 9500);
    EXPECT_EQ(d.fpWeight->Value(), 21000);
    EXPECT_EQ(d.fpMiddle->Value(), 4200);
    EXPECT_EQ(d.fpHeight->Value(), 3000);
    EXPECT_FALSE(d.fpWidth->isEnabled());
    EXPECT_FALSE(d.chkRatio->isChecked());
    EXPECT_FALSE(d.chkRatio->isEnabled());
    EXPECT_EQ(d.GroupName, "Kettenbagger");
    EXPECT_EQ(d.LoadName, "Kettenbagger 21 t");
    click(d, drawing(d, 3));
    // The stored load before showed the box cleared, for itself alone. Back on a drawing the
    // earlier setting returns.
    EXPECT_TRUE(d.chkRatio->isChecked());
    EXPECT_FALSE(d.fpHeight->isEnabled());
    EXPECT_EQ(d.fpWidth->Value(), 0);

    d.chkRatio->click();  // the user clears it
    EXPECT_TRUE(d.fpHeight->isEnabled());
    click(d, storedLoad(d, 3, 1));
    click(d, drawing(d, 1));
    // The user's own change on drawing 3 survives a visit to a stored load and also holds for
    // drawing 1, so the setting is shared by the drawings.
    EXPECT_FALSE(d.chkRatio->isChecked());

    d.chkMirror->click();
    click(d, storedLoad(d, 1, 1));  // length 1200, centre 600 -> 600
    // Mirroring stays on from load to load and is applied to each one's centre: 5600 - 2400 =
    // 3200. The load before is symmetrical, 1200 - 600 = 600, and would not show it.
    click(d, storedLoad(d, 2, 2));  // length 5600, centre 2400 -> 3200
    EXPECT_EQ(d.fpMiddle->Value(), 3200);
    d.chkMirror->click();
    EXPECT_EQ(d.fpMiddle->Value(), 2400);
    d.bntOk->click();
    EXPECT_EQ(d.Tag(), "2");
    EXPECT_EQ(d.LoadName, "Minibagger 5 t");
}

TEST_F(LoadSelectDialog, FreeDefinitionNeedsAllFourValues) {
    dlgLoadSelect d;
    d.show();
    click(d, d.LoadTree->Nodes().Item(QStringLiteral("-1")));
    EXPECT_FALSE(d.chkRatio->isChecked());
    EXPECT_FALSE(d.chkRatio->isEnabled());
    EXPECT_TRUE(d.fpHeight->isEnabled());
    // A length of 2 with a centre of 1 is about the smallest pair that passes, as the centre has
    // to be less than the length. The height, still 0, is then the one value missing.
    d.fpWidth->setValue(2);
    d.fpWeight->setValue(700);
    d.fpMiddle->setValue(1);
    d.bntOk->click();
    EXPECT_EQ(d.Tag(), "");
    EXPECT_EQ(d.focusWidget(), d.fpHeight);
    d.fpHeight->setValue(900);
    d.chkMirror->click();  // changes nothing on the free definition
    EXPECT_EQ(d.fpMiddle->Value(), 1);
    d.bntOk->click();
    EXPECT_EQ(d.Tag(), "-1");
    EXPECT_EQ(d.GroupName, LoadResString(3500));
    EXPECT_EQ(d.LoadName, "");
}

// OK on a load whose picture is missing or unreadable says so in the
// calculation view's words at every press, and the dialog stays open.
TEST_F(LoadSelectDialog, OkOnALoadWithoutItsPictureSaysSo) {
    const QString missing = DataFiles::LoadPictureFile(dir_.path(), 2);
    const QString damaged = DataFiles::LoadPictureFile(dir_.path(), 3);
    ASSERT_TRUE(QFile::remove(missing));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("kein Bild");
    }
    dlgLoadSelect d;
    d.show();
    const auto pressOk = [&] {
        // Clearing before each press makes the returned list hold the messages of that press
        // alone.
        MessageBoxScript::ClearShown();
        QTest::mouseClick(d.bntOk, Qt::LeftButton);
        return calcviewtest::shownPrompts();
    };
    const auto told = [](const QString& file, const QString& load, int number) {
        return QStringList{QStringLiteral("Das Bild %1 der Ladung „%2“ fehlt oder ist nicht lesbar. Die Ladung wird "
                                          "nicht hinzugefügt. [%3]")
                               .arg(QDir::toNativeSeparators(file), load)
                               .arg(number)};
    };
    click(d, storedLoad(d, 2, 1));
    EXPECT_EQ(pressOk(), told(missing, QStringLiteral("Kettenbagger 21 t"), 53));
    // The second press has to tell again, unlike the missing cab picture in the calculation view,
    // which is reported once.
    EXPECT_EQ(pressOk(), told(missing, QStringLiteral("Kettenbagger 21 t"), 53));
    EXPECT_EQ(d.Tag(), "");
    EXPECT_TRUE(d.isVisible());

    // The drawing itself, named by its group.
    click(d, drawing(d, 3));
    // A drawing brings no values of its own. All four are filled so that the value checks pass and
    // OK gets as far as the picture.
    d.fpWidth->setValue(3000);
    d.fpHeight->setValue(1000);
    d.fpWeight->setValue(2000);
    d.fpMiddle->setValue(1500);
    EXPECT_EQ(pressOk(), told(damaged, drawing(d, 3).Text(), 321));
    EXPECT_EQ(d.Tag(), "");

    // A load with its picture is taken as before.
    click(d, storedLoad(d, 1, 1));
    EXPECT_EQ(pressOk(), QStringList());
    EXPECT_EQ(d.Tag(), "1");
}

}  // namespace
namespace {

TEST_F(LoadSelectDialog, CaptionsOfBothLoadDialogsFitTheirControls) {
    dlgLoadSelect select;
    select.show();
    dlgLoadChange change;
    change.show();
    // Both dialogs are shown before measuring, since activation sets titles and texts and the
    // controls have their final size by then.
    for (const QWidget* w : {static_cast<QWidget*>(&select), static_cast<QWidget*>(&change)}) {
        const QStringList clipped = testsupport::ClippedCaptions(*w);
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join("; ").toStdString();
    }
}

}  // namespace
