#include "LoadViewFixture.h"

#include "WmfBuilder.h"
#include "platform/dao/DaoErrors.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/grid/DataControl.h"
#include "platform/grid/SSDBGrid.h"
#include "platform/mdraw/DrawObject.h"
#include "platform/printer/Printer.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MachineSettings.h"

#include <QFile>
#include <QProcess>

TEST_F(LoadView, AddWritesBothFilesAtOnceAndASavedDrawingReadsBack) {
    addDefinition("Bestand");
    start();
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<dlgLoadDef*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->btnAdd().isEnabled());
        dialog->sName().setText(QStringLiteral("Kiste"));
        dialog->btnOk_Click();
    });
    view->Add();
    const int n = currentNumber();
    EXPECT_EQ(view->dsrLoads().Value("ld-name").toString(), "Kiste");
    EXPECT_TRUE(QFile::exists(DataFiles::LoadDrawingFile(data, n)));
    EXPECT_TRUE(QFile::exists(DataFiles::LoadPictureFile(data, n)));
    EXPECT_TRUE(view->DrawingShown());
    EXPECT_EQ(view->MDrawing().PageWidth(), 15000);
    EXPECT_TRUE(view->LoadingEnabled());
    EXPECT_FALSE(view->DrawingChanged());

    view->DrawObject(mdraw::kRectangle);
    dragOnDrawing(QPoint(100, 100), QPoint(200, 160));
    EXPECT_TRUE(view->DrawingChanged());
    EXPECT_TRUE(tool("ID_Save").Enabled());
    view->Save();
    EXPECT_FALSE(tool("ID_Undo").Enabled());

    mdraw::Drawing saved;
    saved.LoadFile(DataFiles::LoadDrawingFile(data, n), mdraw::kFileWholeDrawing);
    ASSERT_EQ(saved.Root().children.size(), 1u);
    EXPECT_EQ(saved.Root().children[0]->type, mdraw::kRectangle);
    saved.LoadFile(DataFiles::LoadPictureFile(data, n), mdraw::kFileInsertPicture);
    EXPECT_EQ(saved.Root().children.size(), 2u);

    // Undo drops what was drawn since.
    dragOnDrawing(QPoint(300, 100), QPoint(350, 160));
    EXPECT_EQ(view->MDrawing().Root().children.size(), 2u);
    view->CancelEditMode();
    EXPECT_EQ(view->MDrawing().Root().children.size(), 1u);
    EXPECT_FALSE(view->DrawingChanged());

    // Cancelling the dialog leaves no row and no file.
    whenModal([](QDialog* d) { qobject_cast<dlgLoadDef*>(d)->btCancel_Click(); });
    view->Add();
    EXPECT_EQ(view->SSDBGridLoads().Rows(), 2);
    EXPECT_EQ(currentNumber(), n);
}

TEST_F(LoadView, ARowChangeOffersToSaveAChangedDrawing) {
    struct Case {
        int answer;
        int savedObjects;
        int row;
        bool changed;
    };
    for (const Case c : {Case{vb::vbYes, 2, 1, false}, Case{vb::vbNo, 1, 1, false}, Case{vb::vbCancel, 1, 0, true}}) {
        SCOPED_TRACE(c.answer);
        QFile::remove(DataFiles::DatabaseFile(data));
        install.createDatabase(data);
        const int a = addDefinition("A");
        addDefinition("B");
        start();
        view->DrawObject(mdraw::kEllipse);
        dragOnDrawing(QPoint(100, 100), QPoint(200, 160));
        EXPECT_TRUE(view->DrawingChanged());
        EXPECT_EQ(view->SSDBGridLoads().Rows(), 2);
        EXPECT_EQ(view->SSDBGridLoads().RowFlag(), 0);
        MessageBoxScript::ClearShown();
        MessageBoxScript::SetNextAnswer(c.answer);
        view->SSDBGridLoads().ClickRow(1);
        ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
        EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].prompt, "Ihre Zeichnung ist geändert, Änderungen speichern?");
        EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].buttons, vb::vbYesNoCancel | vb::vbQuestion);
        EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].title, "Zeichnung geändert");
        EXPECT_EQ(view->SSDBGridLoads().RowFlag(), c.row);
        EXPECT_EQ(view->DrawingChanged(), c.changed);
        mdraw::Drawing saved;
        saved.LoadFile(DataFiles::LoadDrawingFile(data, a), mdraw::kFileWholeDrawing);
        EXPECT_EQ(static_cast<int>(saved.Root().children.size()), c.savedObjects);
        stop();
    }
}

TEST_F(LoadView, DeletingADefinitionUnderALockKeepsRowAndFiles) {
    install.setMachineValue(mdMain::kNetPath, data);  // shared: other users may hold rows
    const int a = addDefinition("A");
    const int b = addDefinition("B");
    start();

    // Another workstation edits A.
    auto other = openDatabase(false);
    auto rows = other->OpenRecordset("LoadDrawings");
    rows->FindFirst("[ld-number] = " + QString::number(a));
    rows->Edit();
    MessageBoxScript::SetNextAnswer(vb::vbYes);
    view->DeleteDefinition();
    const auto& shown = MessageBoxScript::ShownBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Löschen Ladungsdefinition");
    EXPECT_EQ(shown[0].buttons, vb::vbYesNo | vb::vbExclamation);
    EXPECT_TRUE(shown[1].prompt.endsWith("[3260]")) << shown[1].prompt.toStdString();
    EXPECT_TRUE(QFile::exists(DataFiles::LoadDrawingFile(data, a)));
    EXPECT_EQ(view->SSDBGridLoads().Rows(), 2);
    rows->CancelUpdate();
    other->Close();

    MessageBoxScript::SetNextAnswer(vb::vbNo);
    view->DeleteDefinition();
    EXPECT_EQ(view->SSDBGridLoads().Rows(), 2);

    // Deleted with its files and its concrete loads; the next row follows.
    MessageBoxScript::SetNextAnswer(vb::vbYes);
    view->DeleteDefinition();
    EXPECT_FALSE(QFile::exists(DataFiles::LoadDrawingFile(data, a)));
    EXPECT_FALSE(QFile::exists(DataFiles::LoadPictureFile(data, a)));
    EXPECT_EQ(currentNumber(), b);
    EXPECT_EQ(view->MDrawing().Root().children.size(), 1u);
    EXPECT_EQ(mdMain::MainDatabase->OpenRecordset("RealLoads")->RecordCount(), 1);

    // The last one hides the drawing; only New is left.
    QFile::remove(DataFiles::LoadPictureFile(data, b));  // a missing file is no error
    MessageBoxScript::ClearShown();
    MessageBoxScript::SetNextAnswer(vb::vbYes);
    view->DeleteDefinition();
    EXPECT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_FALSE(view->DrawingShown());
    EXPECT_TRUE(tool("ID_New").Enabled());
    EXPECT_FALSE(tool("ID_Open").Enabled());
    EXPECT_FALSE(tool("ID_Line").Enabled());
}

TEST_F(LoadView, EditorCommands) {
    addDefinition("A");
    start();
    MDrawPro& md = view->MDrawing();

    // Zoom doubles the shown page; the cursor read-out stays on the page.
    const double width = md.ViewWidth();
    view->SetZoom(200);
    EXPECT_DOUBLE_EQ(md.ViewWidth(), 2 * width);
    md.ScrollX(300);
    view->MDrawing_MouseMove(0, 0, 100, -40);
    EXPECT_EQ(cursorPos(), " 200,-20");
    view->SetZoom(100);
    EXPECT_DOUBLE_EQ(md.ViewWidth(), width);
    view->SetGridSize(25);
    EXPECT_EQ(md.GridSpacingX(), 250);
    EXPECT_EQ(md.GridSpacingY(), 250);

    // Colours are recorded, and new objects take them.
    view->SetColor("ID_ColorDarkGrey");
    view->SetColor("ID_ColorNone");
    EXPECT_EQ(view->DrawingColor(), 4210752u);
    view->DrawObject(mdraw::kRectangle);
    dragOnDrawing(QPoint(100, 100), QPoint(200, 160));
    EXPECT_EQ(md.Find(md.CurrentObject())->style.lineColor, 4210752u);
    view->SetChanged(false);

    // The line-width combo follows the selection.
    for (const auto& [w, index] : {std::pair{4, 3}, std::pair{10, 0}, std::pair{0, -1}}) {
        md.LineWidth(w);
        view->SelectionChanged();
        EXPECT_EQ(tool("ID_LineSize").ComboBox().ListIndex(), index) << w;
    }
    EXPECT_TRUE(tool("ID_Cut").Enabled());

    // Without a current object line width and order change nothing.
    md.CurrentObject(mdraw::kNoObject);
    md.SelectOnly({});
    view->SelectionChanged();
    EXPECT_FALSE(tool("ID_Copy").Enabled());
    view->SetLineSize(7);
    view->SendFront(true);
    EXPECT_EQ(md.Find(md.Root().children[1]->number)->style.lineWidth, 0);
    EXPECT_FALSE(view->DrawingChanged());

    // Cut and paste through the clipboard.
    const std::int32_t first = md.Root().children[0]->number;
    md.CurrentObject(first);
    md.Selected(true);
    view->SendFront(true);
    EXPECT_TRUE(view->DrawingChanged());
    EXPECT_EQ(md.Root().children.back()->number, first);
    view->DeleteObject();
    EXPECT_EQ(md.Root().children.size(), 1u);
    EXPECT_TRUE(tool("ID_Paste").Enabled());
    view->PasteObject();
    EXPECT_EQ(md.Root().children.size(), 2u);
}

TEST_F(LoadView, MetafileImport) {
    addDefinition("A");
    start();
    MDrawPro& md = view->MDrawing();
    const QString good = writeFile("crate.wmf", WmfBuilder().rectangle(0, 0, 400, 300).ellipse(50, 50, 350, 250).eof().bytes());
    const QString bad = writeFile("bad.wmf", WmfBuilder().rectangle(0, 0, 400, 300).bytes());

    CommonDialogScript::SetNextCancel();
    view->Import();
    CommonDialogScript::SetNextFile(bad);
    view->Import();
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes()[0].prompt.contains("metafile is damaged"));
    EXPECT_EQ(md.Root().children.size(), 1u);
    EXPECT_FALSE(view->DrawingChanged());

    CommonDialogScript::SetNextFile(good);
    view->Import();
    ASSERT_EQ(md.Root().children.size(), 2u);
    const mdraw::DrawObject& picture = *md.Root().children[1];
    EXPECT_EQ(picture.type, mdraw::kGroup);
    EXPECT_EQ(picture.children.size(), 2u);
    EXPECT_FALSE(picture.selected);
    EXPECT_EQ(md.DrawTool(), mdraw::kToolSelect);
    EXPECT_TRUE(view->DrawingChanged());
    EXPECT_EQ(CommonDialogScript::DialogsShown(), 3);
}

TEST_F(LoadView, PrintingKeepsTheChangedFlag) {
    addDefinition("Palette");
    start();
    // The other views hide the print tool when they are left.
    tool("ID_Print").setVisible(false);
    view->SetViewSettings(true);
    EXPECT_TRUE(tool("ID_Print").Visible());
    EXPECT_TRUE(tool("ID_Print").Enabled());
    view->SetChanged(true);
    const QString pdf = QDir(data).filePath("drawing.pdf");
    vb::Printer().PrintToFile(pdf);

    CommonDialogScript::SetNextPrinterAccept(false);
    view->PrintDrawing();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(view->DrawingChanged());

    CommonDialogScript::SetNextPrinterAccept(true);
    view->PrintDrawing();
    EXPECT_TRUE(view->DrawingChanged());
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished());
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains("Welka 2000 Beta 1 - [ Palette ]"));
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
}

// A picture of the view for a look at it.
TEST_F(LoadView, Screenshot) {
    addDefinition("Kiste");
    addDefinition("Palette");
    start();
    view->SetGridShow(true);
    view->SetColor("ID_ColorDarkOrange");
    view->SetFillSolid(true);
    view->DrawObject(mdraw::kClosedPolyline);
    QTest::mouseClick(&view->MDrawing(), Qt::LeftButton, {}, QPoint(400, 60));
    QTest::mouseClick(&view->MDrawing(), Qt::LeftButton, {}, QPoint(560, 200));
    QTest::mouseDClick(&view->MDrawing(), Qt::LeftButton, {}, QPoint(400, 200));
    view->MDrawing_MouseMove(0, 0, 6000, 3000);
    const QString png = QStringLiteral(LOADS_OUTPUT_DIR "/load-view.png");
    ASSERT_TRUE(main->grab().save(png));
}
