/*
 * Runs the load view inside the real main window and checks that the screen, the database and the
 * drawing files agree after its commands. Tests store definitions first, call start, and then act
 * through view methods, toolbar tools or mouse events. Answers to message boxes, file dialogs and
 * modal dialogs are queued before the action that opens them. A drawing from addDefinition holds
 * one rectangle, from which the expected object counts follow. Tests with a competing workstation
 * set the shared data path before start and open a second connection after it.
 */
#include "LoadViewFixture.h"

#include "HangBound.h"
#include "PdfWords.h"
#include "WmfBuilder.h"
#include "platform/dao/DaoErrors.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/Guarded.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/grid/DataControl.h"
#include "platform/grid/SSDBGrid.h"
#include "platform/listbar/SSListBar.h"
#include "platform/mdraw/DrawObject.h"
#include "platform/printer/Printer.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MachineSettings.h"

#include <QLabel>
#include <QPrinter>
#include <QFile>
#include <QProcess>
#include <QScrollBar>

#include <map>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

// Follows one new definition from Add through drawing, saving and undo to a second Add that is
// cancelled. A definition made by Add starts with an empty drawing, so the counts here run 1 after
// the first rectangle and 2 after the second, one less than in tests that draw on a definition
// from addDefinition.
TEST_F(LoadView, AddWritesBothFilesAtOnceAndASavedDrawingReadsBack) {
    addDefinition("Bestand");
    // The drawings of a shared data folder take the database's permissions,
    // whatever the umask of the user who saves them.
    const mode_t mask = ::umask(022);
    const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    ASSERT_TRUE(QFile::setPermissions(DataFiles::DatabaseFile(data), shared));
    // Leaves the owner bits out and compares group and others alone. With umask 022 a plainly
    // created file would come out as 0644, without group write; finding read and write for the
    // group shows that the mode was taken from the database file, set to 0660 above.
    const auto othersOf = [](const QString& file) {
        return QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    };
    start();
    // Queued before Add, which does not return until the dialog has closed. btnAdd is expected to
    // be off while the definition is still unsaved.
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
    EXPECT_EQ(othersOf(DataFiles::LoadDrawingFile(data, n)), QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    EXPECT_EQ(othersOf(DataFiles::LoadPictureFile(data, n)), QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    ::umask(mask);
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

    // A Drawing of its own reads the files without the view, so the counts speak for what is on
    // disk. The second LoadFile inserts the picture into the drawing already loaded, which is why
    // the count goes from 1 to 2.
    mdraw::Drawing saved;
    saved.LoadFile(DataFiles::LoadDrawingFile(data, n), mdraw::kFileWholeDrawing);
    ASSERT_EQ(saved.Root().children.size(), 1u);
    EXPECT_EQ(saved.Root().children[0]->type, mdraw::kRectangle);
    saved.LoadFile(DataFiles::LoadPictureFile(data, n), mdraw::kFileInsertPicture);
    EXPECT_EQ(saved.Root().children.size(), 2u);

    // Undo drops what was drawn since.
    dragOnDrawing(QPoint(300, 100), QPoint(350, 160));
    EXPECT_EQ(view->MDrawing().Root().children.size(), 2u);
    // Goes back to the last saved state and not to the empty drawing: the rectangle stored by Save
    // stays and the later one goes, from 2 objects to 1.
    view->CancelEditMode();
    EXPECT_EQ(view->MDrawing().Root().children.size(), 1u);
    EXPECT_FALSE(view->DrawingChanged());

    // Cancelling the dialog leaves no row and no file.
    whenModal([](QDialog* d) { qobject_cast<dlgLoadDef*>(d)->btCancel_Click(); });
    view->Add();
    // Bestand and Kiste are left, and Kiste is the current row again.
    EXPECT_EQ(view->SSDBGridLoads().Rows(), 2);
    EXPECT_EQ(currentNumber(), n);
}

// Clicks from a changed drawing in row 0 to row 1 and answers the question in three ways. Yes
// saves and moves, No moves without saving, and Cancel stays with the change still pending.
TEST_F(LoadView, ARowChangeOffersToSaveAChangedDrawing) {
    struct Case {
        int answer;
        // Objects in A's file afterwards: the stored rectangle alone, or 2 with the ellipse when
        // the answer was Yes.
        int savedObjects;
        int row;
        bool changed;
    };
    for (const Case c : {Case{vb::vbYes, 2, 1, false}, Case{vb::vbNo, 1, 1, false}, Case{vb::vbCancel, 1, 0, true}}) {
        SCOPED_TRACE(c.answer);
        // Each round begins with a new database. The definitions of the round before would
        // otherwise stay in the list and shift the rows the clicks aim at.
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
        // A real mouse click passes through the grid's own selection handling. The Cancel round
        // thereby also proves that mark and current cell are on row 0 afterwards, although row 1
        // was clicked.
        clickGridRow(1);
        ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
        EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].prompt, "Ihre Zeichnung ist geändert, Änderungen speichern?");
        EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].buttons, vb::vbYesNoCancel | vb::vbQuestion);
        EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].title, "Zeichnung geändert");
        EXPECT_EQ(view->SSDBGridLoads().RowFlag(), c.row);
        // The marked row is the current one, which Delete would remove.
        EXPECT_EQ(markedGridRows(), QList<int>{c.row});
        EXPECT_EQ(gridTable().currentIndex().row(), c.row);
        EXPECT_EQ(view->DrawingChanged(), c.changed);
        mdraw::Drawing saved;
        saved.LoadFile(DataFiles::LoadDrawingFile(data, a), mdraw::kFileWholeDrawing);
        EXPECT_EQ(static_cast<int>(saved.Root().children.size()), c.savedObjects);
        // The program must let go of the database before the next round removes its file.
        stop();
    }
}

// Another workstation holds the whole database while the user answers Nein
// for his changed drawing and clicks another definition: the refused move
// leaves the row, the drawing and its changed mark as they were, and
// Speichern writes the drawing into that definition's files.
TEST_F(LoadView, ARowClickTheDatabaseRefusesKeepsTheDrawingToSave) {
    install.setMachineValue(mdMain::kNetPath, data);  // shared: another user may hold the file
    const int a = addDefinition("A");
    addDefinition("B");
    start();
    view->DrawObject(mdraw::kEllipse);
    dragOnDrawing(QPoint(100, 100), QPoint(200, 160));
    ASSERT_TRUE(view->DrawingChanged());
    auto other = openDatabase(false);
    // The exclusive transaction on the second connection shuts the program out of the database
    // until the ROLLBACK, so the move to row 1 fails after the question has been answered.
    other->Execute("BEGIN EXCLUSIVE");
    MessageBoxScript::ClearShown();
    MessageBoxScript::SetNextAnswer(vb::vbNo);
    clickGridRow(1);
    other->Execute("ROLLBACK");
    const auto& shown = MessageBoxScript::ShownBoxes();
    // The first box is the question about the changed drawing and the second the refusal. The
    // answer No must not have discarded the ellipse by then, since the move it was given for did
    // not happen.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].prompt, "Aktualisieren nicht möglich; die Datenbank wird von einem anderen Benutzer verwendet. "
                               "Versuchen Sie es erneut. [3218]");
    EXPECT_EQ(view->SSDBGridLoads().RowFlag(), 0);
    EXPECT_EQ(markedGridRows(), QList<int>{0});
    EXPECT_EQ(gridTable().currentIndex().row(), 0);
    EXPECT_EQ(view->dsrLoads().Value("ld-name").toString(), "A");
    EXPECT_TRUE(view->DrawingChanged());
    EXPECT_EQ(view->MDrawing().Root().children.size(), 2u);

    MessageBoxScript::ClearShown();
    main->SSATBMain_ToolClick(tool("ID_Save"));
    EXPECT_EQ(MessageBoxScript::ShownBoxes().size(), 0u);
    EXPECT_FALSE(view->DrawingChanged());
    // Two objects in A's file, the stored rectangle and the ellipse, show that Save wrote to the
    // row that stayed current.
    mdraw::Drawing saved;
    saved.LoadFile(DataFiles::LoadDrawingFile(data, a), mdraw::kFileWholeDrawing);
    EXPECT_EQ(saved.Root().children.size(), 2u);
}

// A deletion after which the list cannot be read on leaves no definition
// current: no drawing, nothing marked, the commands that need a definition
// off, until the user clicks one.
TEST_F(LoadView, ADeletionWhoseNextReadingIsRefusedLeavesNoDefinitionCurrent) {
    install.setMachineValue(mdMain::kNetPath, data);  // shared: another user may hold the file
    const int a = addDefinition("A");
    const int b = addDefinition("B");
    start();
    auto other = openDatabase(false);
    // The hold begins once the row is deleted.
    bool held = false;
    QObject::connect(&view->dsrLoads(), &DataControl::RowsChanged, view, [&] {
        if (!held)
            other->Execute("BEGIN EXCLUSIVE");
        // Makes the hold begin once, however often the signal comes; a transaction cannot be begun
        // inside one that is already open.
        held = true;
    });
    MessageBoxScript::ClearShown();
    MessageBoxScript::SetNextAnswer(vb::vbYes);
    main->SSATBMain().Click("ID_Delete");
    other->Execute("ROLLBACK");
    const auto& shown = MessageBoxScript::ShownBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].prompt, "Aktualisieren nicht möglich; die Datenbank wird von einem anderen Benutzer verwendet. "
                               "Versuchen Sie es erneut. [3218]");
    // The deletion itself went through: A's file is gone and one row is left. What was refused is
    // the reading that should have made the next row current.
    EXPECT_FALSE(QFile::exists(DataFiles::LoadDrawingFile(data, a)));
    EXPECT_EQ(view->SSDBGridLoads().Rows(), 1);
    EXPECT_EQ(markedGridRows(), QList<int>());
    EXPECT_FALSE(view->DrawingShown());
    EXPECT_FALSE(tool("ID_Open").Enabled());
    EXPECT_FALSE(tool("ID_Delete").Enabled());
    EXPECT_TRUE(tool("ID_New").Enabled());

    MessageBoxScript::ClearShown();
    // With the hold released, an ordinary click makes B current, and the drawing and the commands
    // come back with it.
    clickGridRow(0);
    EXPECT_EQ(MessageBoxScript::ShownBoxes().size(), 0u);
    EXPECT_EQ(currentNumber(), b);
    EXPECT_EQ(markedGridRows(), QList<int>{0});
    EXPECT_TRUE(view->DrawingShown());
    EXPECT_TRUE(tool("ID_Open").Enabled());
    EXPECT_EQ(view->MDrawing().Root().children.size(), 1u);
}

// After the definition dialog's OK the list marks the definition stored,
// which the next command takes.
TEST_F(LoadView, TheDefinitionStoredIsMarkedAfterOk) {
    addDefinition("A");
    addDefinition("B");
    start();
    // The second row is used so that a mark falling back to the first one after OK would be
    // noticed.
    clickGridRow(1);
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<dlgLoadDef*>(d);
        ASSERT_NE(dialog, nullptr);
        dialog->sName().setText(QStringLiteral("B umbenannt"));
        // Clicks the real button, so that the connection from its signal to the handler is part of
        // the test.
        QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    main->SSATBMain_ToolClick(tool("ID_Open"));
    EXPECT_EQ(view->dsrLoads().Value("ld-name").toString(), "B umbenannt");
    EXPECT_EQ(markedGridRows(), QList<int>{1});
}

// Deletes under four conditions in turn: while another user edits the row, with the question
// declined, with it accepted, and for the last definition in the list. The files have to share the
// fate of the row in each of them.
TEST_F(LoadView, DeletingADefinitionUnderALockKeepsRowAndFiles) {
    install.setMachineValue(mdMain::kNetPath, data);  // shared: other users may hold rows
    const int a = addDefinition("A");
    const int b = addDefinition("B");
    start();

    // Another workstation edits A.
    auto other = openDatabase(false);
    auto rows = other->OpenRecordset("LoadDrawings");
    rows->FindFirst("[ld-number] = " + QString::number(a));
    // Edit holds A's row for the second connection until CancelUpdate. The deletion has to notice
    // this before it touches the files, which are checked below.
    rows->Edit();
    MessageBoxScript::SetNextAnswer(vb::vbYes);
    view->DeleteDefinition();
    const auto& shown = MessageBoxScript::ShownBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Löschen Ladungsdefinition");
    EXPECT_EQ(shown[0].buttons, vb::vbYesNo | vb::vbExclamation);
    EXPECT_EQ(shown[1].prompt, "Löschen nicht möglich, Ladungsdefinition wird durch anderen Benutzer bearbeitet");
    EXPECT_EQ(shown[1].title, "In Benutzung");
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
    // Two definitions brought one concrete load each. The one left is B's, so A's was deleted
    // along with its definition.
    EXPECT_EQ(mdMain::MainDatabase->OpenRecordset("RealLoads")->RecordCount(), 1);

    // The last one hides the drawing; only New is left.
    QFile::remove(DataFiles::LoadPictureFile(data, b));  // a missing file is no error
    MessageBoxScript::ClearShown();
    MessageBoxScript::SetNextAnswer(vb::vbYes);
    view->DeleteDefinition();
    // The single box is the question itself; the picture file removed beforehand has not led to a
    // second one.
    EXPECT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_FALSE(view->DrawingShown());
    EXPECT_TRUE(tool("ID_New").Enabled());
    EXPECT_FALSE(tool("ID_Open").Enabled());
    EXPECT_FALSE(tool("ID_Line").Enabled());
}

// Works through zoom, grid, colour, line width, order and clipboard on one drawing. The steps
// build on each other: the rectangle drawn for the colour check is the object used for the line
// widths and later the one that stays when the first is cut.
TEST_F(LoadView, EditorCommands) {
    addDefinition("A");
    start();
    MDrawPro& md = view->MDrawing();

    // Zoom doubles the shown page; the cursor read-out stays on the page.
    const double width = md.ViewWidth();
    view->SetZoom(200);
    EXPECT_DOUBLE_EQ(md.ViewWidth(), 2 * width);
    md.ScrollX(300);
    // The read-out takes in scroll position and zoom. At 200% the numbers are (300 + 100) / 2 =
    // 200 across and (0 - 40) / 2 = -20 down, in page units.
    view->MDrawing_MouseMove(0, 0, 100, -40);
    EXPECT_EQ(cursorPos(), " 200,-20");
    view->SetZoom(100);
    EXPECT_DOUBLE_EQ(md.ViewWidth(), width);
    // The control's spacing is ten times the size chosen, so 25 becomes 250 in both directions.
    view->SetGridSize(25);
    EXPECT_EQ(md.GridSpacingX(), 250);
    EXPECT_EQ(md.GridSpacingY(), 250);

    // Colours are recorded, and new objects take them.
    view->SetColor("ID_ColorDarkGrey");
    // Choosing no colour leaves the last real one recorded. 4210752 is 0x404040, equal parts of
    // red, green and blue, the dark grey chosen just before.
    view->SetColor("ID_ColorNone");
    EXPECT_EQ(view->DrawingColor(), 4210752u);
    view->DrawObject(mdraw::kRectangle);
    dragOnDrawing(QPoint(100, 100), QPoint(200, 160));
    EXPECT_EQ(md.Find(md.CurrentObject())->style.lineColor, 4210752u);
    // Takes back the mark left by drawing the rectangle, so that the check after the next commands
    // without a selection tells whether those commands set it.
    view->SetChanged(false);

    // The line-width combo follows the selection.
    for (const auto& [w, index] : {std::pair{4, 3}, std::pair{10, 0}, std::pair{0, -1}}) {
        // The new rectangle is still the current object, so it takes the width. A width the combo
        // does not list, here 0, has to clear it to -1; otherwise the entry of the last object
        // would stay on show.
        md.LineWidth(w);
        view->SelectionChanged();
        EXPECT_EQ(tool("ID_LineSize").ComboBox().ListIndex(), index) << w;
    }
    EXPECT_TRUE(tool("ID_Cut").Enabled());

    // Without a current object line width and order change nothing.
    md.CurrentObject(mdraw::kNoObject);
    // The control keeps the current object and the selection apart, so both are cleared to leave
    // the commands without a target.
    md.SelectOnly({});
    view->SelectionChanged();
    EXPECT_FALSE(tool("ID_Copy").Enabled());
    view->SetLineSize(7);
    view->SendFront(true);
    // The loop above ended with width 0 on this rectangle. Reading 0 again shows that
    // SetLineSize(7) did not reach it.
    EXPECT_EQ(md.Find(md.Root().children[1]->number)->style.lineWidth, 0);
    EXPECT_FALSE(view->DrawingChanged());

    // Cut and paste through the clipboard.
    const std::int32_t first = md.Root().children[0]->number;
    md.CurrentObject(first);
    md.Selected(true);
    view->SendFront(true);
    EXPECT_TRUE(view->DrawingChanged());
    // The front is the end of the child list, where the object painted last lies on top.
    EXPECT_EQ(md.Root().children.back()->number, first);
    view->DeleteObject();
    EXPECT_EQ(md.Root().children.size(), 1u);
    EXPECT_TRUE(tool("ID_Paste").Enabled());
    view->PasteObject();
    EXPECT_EQ(md.Root().children.size(), 2u);
}

// Imports three times: cancelled, with a damaged file and with a good one. The first two must
// leave drawing and changed mark alone.
TEST_F(LoadView, MetafileImport) {
    addDefinition("A");
    start();
    MDrawPro& md = view->MDrawing();
    const QString good = writeFile("crate.wmf", WmfBuilder().rectangle(0, 0, 400, 300).ellipse(50, 50, 350, 250).eof().bytes());
    // The same rectangle without the closing record, which is enough to make the metafile damaged.
    const QString bad = writeFile("bad.wmf", WmfBuilder().rectangle(0, 0, 400, 300).bytes());

    CommonDialogScript::SetNextCancel();
    view->Import();
    CommonDialogScript::SetNextFile(bad);
    view->Import();
    // One box after two imports: cancelling the file dialog is silent, and the damaged file is
    // reported once.
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes()[0].prompt.contains("Die Metadatei ist beschädigt"));
    EXPECT_EQ(md.Root().children.size(), 1u);
    EXPECT_FALSE(view->DrawingChanged());

    CommonDialogScript::SetNextFile(good);
    view->Import();
    ASSERT_EQ(md.Root().children.size(), 2u);
    // The import arrives as a single group with the rectangle and the ellipse as its children, so
    // it can be moved as a whole. It is not selected, and the selection tool is active afterwards.
    const mdraw::DrawObject& picture = *md.Root().children[1];
    EXPECT_EQ(picture.type, mdraw::kGroup);
    EXPECT_EQ(picture.children.size(), 2u);
    EXPECT_FALSE(picture.selected);
    EXPECT_EQ(md.DrawTool(), mdraw::kToolSelect);
    EXPECT_TRUE(view->DrawingChanged());
    EXPECT_EQ(CommonDialogScript::DialogsShown(), 3);
}

// Printing is no saving: the changed mark set by hand has to survive a declined dialog, successful
// prints and a failed one.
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
    // Names an output file before the declined dialog. If the view printed in spite of the
    // refusal, the file would appear and the check below would fail.
    vb::Printer().PrintToFile(pdf);

    CommonDialogScript::SetNextPrinterAccept(false);
    view->PrintDrawing();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(view->DrawingChanged());

    CommonDialogScript::SetNextPrintToFile(pdf);
    view->PrintDrawing();
    EXPECT_TRUE(view->DrawingChanged());
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    // Needs the pdftotext program. With "-" it writes the text to standard output, where the title
    // with the definition's name in brackets is looked for.
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(kHangBoundMs));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains("Welka 2000 Beta 1 - [ Palette ]"));
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());

    // OK on the proposal: a PDF named after the load, beside the last one.
    CommonDialogScript::SetNextPrinterAccept(true);
    view->PrintDrawing();
    EXPECT_TRUE(QFile::exists(QDir(data).filePath("Palette.pdf")));
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());

    // A file that cannot be written is reported with its name.
    const QString unwritable = QDir(data).filePath("no-such-folder/drawing.pdf");
    // The folder does not exist, so the file cannot be created even by root, whom mere file
    // permissions would not stop.
    CommonDialogScript::SetNextPrintToFile(unwritable);
    view->PrintDrawing();
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes()[0].prompt.contains(QDir::toNativeSeparators(unwritable)));
    EXPECT_TRUE(view->DrawingChanged());
}

// The longest name the definition dialog takes, in wide letters, is printed
// whole in the title and ends inside the page.
TEST_F(LoadView, ALongNameIsPrintedWholeInTheTitle) {
    const QString name(80, QLatin1Char('W'));
    addDefinition(name);
    start();
    const QString pdf = QDir(data).filePath("long.pdf");
    CommonDialogScript::SetNextPrintToFile(pdf);
    view->PrintDrawing();
    ASSERT_TRUE(MessageBoxScript::ShownBoxes().empty());
    const auto words = testsupport::PdfWords(pdf, 1);
    const testsupport::PdfWord word = testsupport::FindWord(words, name);
    ASSERT_NE(word.text, "(missing)");
    // The page area is asked for in points, the unit of positions in a PDF. Half a point is
    // allowed for rounding at the right edge.
    const QRectF page = vb::Printer().Device().pageLayout().paintRect(QPageLayout::Point);
    EXPECT_LE(word.xMax, page.right() + 0.5);
    // The closing bracket comes after the name in the title, so finding it shows that nothing was
    // cut off behind the name either.
    EXPECT_EQ(testsupport::FindWord(words, QStringLiteral("]")).text, "]");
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
    // Two clicks set corners of the polyline, and the double click sets the last one and finishes
    // the shape.
    QTest::mouseClick(&view->MDrawing(), Qt::LeftButton, {}, QPoint(400, 60));
    QTest::mouseClick(&view->MDrawing(), Qt::LeftButton, {}, QPoint(560, 200));
    QTest::mouseDClick(&view->MDrawing(), Qt::LeftButton, {}, QPoint(400, 200));
    // Gives the cursor read-out a position, so that it is filled in the picture.
    view->MDrawing_MouseMove(0, 0, 6000, 3000);
    const QString png = QStringLiteral(LOADS_OUTPUT_DIR "/load-view.png");
    // Nothing is compared with an earlier picture; the test fails just when the file cannot be
    // saved.
    ASSERT_TRUE(main->grab().save(png));
}

// A definition is stored only with both of its drawing files.
TEST_F(LoadView, AddWithoutADrawingsFolder) {
    struct Case {
        const char* name;
        bool folderBlocked;   // a file where the folder belongs
        // Definitions expected after Add: A and Kiste when the folder can be made again, A alone
        // when it cannot.
        int rows;
    };
    for (const Case c : {Case{"missing folder", false, 2}, Case{"folder cannot be made", true, 1}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(DataFiles::DatabaseFile(data));
        install.createDatabase(data);
        // A shared database: the folder made again must let its users in.
        ASSERT_TRUE(QFile::setPermissions(DataFiles::DatabaseFile(data),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::WriteGroup));
        const mode_t mask = ::umask(022);
        // addDefinition needs the folder for its own files. It is removed afterwards with A's
        // drawing in it, so A has a row without files in both rounds.
        QDir(data).mkpath(DataFiles::kDrawingsFolderName);
        const int a = addDefinition("A");
        QDir(QDir(data).filePath(DataFiles::kDrawingsFolderName)).removeRecursively();
        if (c.folderBlocked)
            writeFile(DataFiles::kDrawingsFolderName, "not a folder");
        start();
        whenModal([](QDialog* d) {
            auto* dialog = qobject_cast<dlgLoadDef*>(d);
            dialog->sName().setText(QStringLiteral("Kiste"));
            dialog->btnOk_Click();
        });
        view->Add();
        EXPECT_EQ(view->SSDBGridLoads().Rows(), c.rows);
        EXPECT_EQ(mdMain::MainDatabase->OpenRecordset("LoadDrawings")->RecordCount(), c.rows);
        if (c.folderBlocked) {
            // Why, and then that the definition shown instead has lost its
            // files too.
            ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 2u);
            EXPECT_TRUE(MessageBoxScript::ShownBoxes()[0].prompt.contains("QD0000"))
                << MessageBoxScript::ShownBoxes()[0].prompt.toStdString();
            // The new row has been given up, A is current again, and no edit is left open on the
            // recordset. A row left half added would get in the way of the next command.
            EXPECT_EQ(currentNumber(), a);
            EXPECT_FALSE(view->DrawingChanged());
            EXPECT_EQ(view->dsrLoads().Recordset()->EditMode(), dao::dbEditNone);
        } else {
            EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
            EXPECT_TRUE(QFile::exists(DataFiles::LoadDrawingFile(data, currentNumber())));
            EXPECT_TRUE(QFile::exists(DataFiles::LoadPictureFile(data, currentNumber())));
            // The folder follows the database's group rights and gets execute as well, without
            // which members could not reach the files inside: 0770 for a database of 0660. Under
            // umask 022 a plain mkdir would give 0755, without group write.
            EXPECT_EQ(QFile::permissions(DataFiles::DrawingsFolder(data)) &
                          (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                      QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
        }
        ::umask(mask);
        stop();
        // In the blocked round a plain file stands where the folder belongs and has to go before
        // the next test step can create it. On a real folder QFile::remove has no effect.
        QFile::remove(QDir(data).filePath(DataFiles::kDrawingsFolderName));
    }
}

// Uses a number beyond 32767, the largest a signed 16-bit integer holds, to show that definitions
// keep their identity when listed, edited and followed by a new one.
TEST_F(LoadView, KeysAbove32767) {
    {
        // Inserted by SQL, since addDefinition takes the number that AddNew supplies. No drawing
        // files are written for this row.
        auto db = openDatabase(true);
        db->Execute("INSERT INTO LoadDrawings ([ld-number], [ld-name]) VALUES (40000, 'Gross')");
        db->Execute("INSERT INTO RealLoads ([ld-number], [rld-name]) VALUES (40000, 'Standard')");
        db->Close();
    }
    start();
    // Its concrete loads are listed when it is edited.
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<dlgLoadDef*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<SSDBGrid*>()->Rows(), 1);
        dialog->btCancel_Click();
    });
    view->EditDefinition();
    // Messages from before this point are dropped, so the check below speaks for Add alone.
    MessageBoxScript::ClearShown();

    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<dlgLoadDef*>(d);
        ASSERT_NE(dialog, nullptr);
        dialog->sName().setText(QStringLiteral("Kiste"));
        dialog->btnOk_Click();
    });
    view->Add();
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    // The new number follows the highest one stored: 40000 + 1.
    EXPECT_EQ(currentNumber(), 40001);
    EXPECT_EQ(view->dsrLoads().Recordset()->EditMode(), dao::dbEditNone);
    EXPECT_TRUE(QFile::exists(DataFiles::LoadDrawingFile(data, 40001)));
}

// Unsaved changes outlive a visit to another view, and so do Save and Undo.
TEST_F(LoadView, SaveAndUndoAfterSwitchingViews) {
    addDefinition("A");
    start();
    view->DrawObject(mdraw::kRectangle);
    dragOnDrawing(QPoint(100, 100), QPoint(200, 160));
    ASSERT_TRUE(view->DrawingChanged());
    // The vehicle view is a placeholder. What is tested is that leaving and coming back keeps the
    // drawing and sets the toolbar again from its changed mark.
    main->SSListBarMain_ItemClick(main->SSListBarMain().Groups(1).ListItems(QStringLiteral("kVehicleMaintenance")));
    main->SSListBarMain_ItemClick(main->SSListBarMain().Groups(1).ListItems(QStringLiteral("kLoadMaintenance")));
    EXPECT_TRUE(view->DrawingChanged());
    EXPECT_TRUE(tool("ID_Save").Enabled());
    EXPECT_TRUE(tool("ID_Undo").Enabled());
    main->SSATBMain_ToolClick(tool("ID_Undo"));
    EXPECT_FALSE(view->DrawingChanged());
    // The undo came through the toolbar after the visit and still knew the saved state: the stored
    // rectangle stays and the new one is gone.
    EXPECT_EQ(view->MDrawing().Root().children.size(), 1u);
    EXPECT_FALSE(tool("ID_Save").Enabled());
}

// Start-up loads the view hidden; shown, its title fits its text and spans
// the panel, also after the window is resized.
TEST_F(LoadView, TitleFitsOnceShown) {
    addDefinition("A");
    start();
    const QLabel& title = view->TopLabel();
    const auto fits = [&] {
        // The size hint alone could be too small if it had been taken before the text was set, so
        // the height is also held against the font's line height.
        EXPECT_EQ(title.height(), title.sizeHint().height());
        EXPECT_GE(title.height(), QFontMetrics(title.font()).height());
        // The title leaves 8 pixels of the panel's width free.
        EXPECT_EQ(title.width(), title.parentWidget()->width() - 8);
        EXPECT_TRUE(title.text().startsWith(QLatin1Char(' ')));
    };
    fits();
    main->resize(900, 700);
    // The resize reaches the panel and its title through events, so these have to be handled
    // before measuring again.
    QApplication::processEvents();
    fits();
}

TEST_F(LoadView, ToolbarShowsTheControlsGridAndLineStyles) {
    addDefinition("A");
    start();
    MDrawPro& md = view->MDrawing();
    // Compares the tools with the control instead of with fixed values, so the test holds for
    // whichever settings the view starts with. State 1 is a pressed tool. After the click on
    // ID_GridSnap the two still have to agree.
    EXPECT_EQ(tool("ID_GridShow").State() == 1, md.GridVisible() != 0);
    EXPECT_EQ(tool("ID_GridSnap").State() == 1, md.GridSnap());
    main->SSATBMain().Click("ID_GridSnap");
    EXPECT_EQ(tool("ID_GridSnap").State() == 1, md.GridSnap());

    Tool& styles = main->SSATBMain().Toolbars("LoadMaintenance").Tools("ID_LineStyle");
    ASSERT_EQ(styles.ComboBox().ListCount(), 5);
    // A line style is applied to the current object, so the stored rectangle is made current
    // first. Choosing the text at index 3 must give it style 3: the position in the list is the
    // style number.
    md.CurrentObject(md.Root().children[0]->number);
    main->SSATBMain().ChooseCombo("ID_LineStyle", styles.ComboBox().List(3));
    EXPECT_EQ(md.Root().children[0]->style.lineStyle, 3);
}

TEST_F(LoadView, ZoomedPageScrollsAndPastedObjectsAreSeen) {
    addDefinition("A");
    start();
    MDrawPro& md = view->MDrawing();
    QScrollBar* hBar = &scrollBar(Qt::Horizontal);
    QScrollBar* vBar = &scrollBar(Qt::Vertical);
    main->SSATBMain().ChooseCombo("ID_Zoom", "100%");
    // Whether the page fits at 100% depends on the room the window leaves to the drawing, so the
    // expectation is worked out from the control's sizes.
    const bool fitsAt100 = md.ViewWidth() <= md.ClientWidth() && md.ViewHeight() <= md.ClientHeight();
    EXPECT_EQ(hBar->isVisible(), !fitsAt100 && md.ViewWidth() > md.ClientWidth());
    for (const char* zoom : {"125%", "250%", "500%"}) {
        SCOPED_TRACE(zoom);
        main->SSATBMain().ChooseCombo("ID_Zoom", zoom);
        ASSERT_TRUE(hBar->isVisible());
        ASSERT_TRUE(vBar->isVisible());
        // The vertical bar takes its width away from the visible area. The widget measures in
        // pixels and the control in twips, hence the factor.
        EXPECT_DOUBLE_EQ(md.ClientWidth(), (md.width() - vBar->width()) * mdraw::kTwipsPerPixel);
        // The bar's end shows the page's right edge.
        hBar->triggerAction(QAbstractSlider::SliderToMaximum);
        // The scroll position is the page position at the left edge, so its end is page width less
        // visible width. Two pixels are allowed for the bar's whole steps.
        EXPECT_NEAR(md.ScrollX(), md.ViewWidth() - md.ClientWidth(), 2 * mdraw::kTwipsPerPixel);
        vBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_GT(md.ScrollY(), 0);
        // Both bars go back to the start, so that the next zoom begins at the page's corner and
        // not at a position left over from this one.
        vBar->triggerAction(QAbstractSlider::SliderToMinimum);
        hBar->triggerAction(QAbstractSlider::SliderToMinimum);
        EXPECT_EQ(md.ScrollX(), 0);
    }

    // A copy pasted lies one grid step right of and below the original.
    const std::int32_t original = md.Root().children[0]->number;
    md.SelectOnly(std::vector<std::int32_t>{original});
    md.CurrentObject(original);
    view->CopyObject();
    view->PasteObject();
    ASSERT_EQ(md.Root().children.size(), 2u);
    const QRectF a = mdraw::Bounds(*md.Find(original)).rect();
    const QRectF b = mdraw::Bounds(*md.Root().children[1]).rect();
    EXPECT_EQ(b.topLeft() - a.topLeft(), QPointF(md.GridSpacingX(), md.GridSpacingY()));
    EXPECT_EQ(b.size(), a.size());
}

// Cut and copy are offered exactly while something is selected: not after
// another definition is shown, a cut or an undo; the paste a cut offers
// brings the objects back as the selection.
TEST_F(LoadView, CutAndCopyFollowTheSelection) {
    addDefinition("A");
    const int b = addDefinition("B");
    start();
    MDrawPro& md = view->MDrawing();
    // Two digits, cut first and then copy. A result such as 10 would mean that the two tools
    // disagree, which separate checks would show less plainly.
    const auto offered = [&] {
        return std::string(tool("ID_Cut").Enabled() ? "1" : "0") + (tool("ID_Copy").Enabled() ? "1" : "0");
    };
    const auto selectAll = [&] {
        // A drag across nearly the whole control with the selection tool takes in the one
        // rectangle the drawing holds. It starts two pixels inside the edge, on empty page.
        dragOnDrawing(QPoint(2, 2), QPoint(md.width() - 4, md.height() - 4));
        ASSERT_EQ(md.SelectedObjects().size(), 1u);
    };
    selectAll();
    EXPECT_EQ(offered(), "11");
    clickGridRow(1);
    ASSERT_EQ(currentNumber(), b);
    // B also holds a rectangle, but the selection belonged to A's drawing and must not be carried
    // over to it.
    EXPECT_TRUE(md.SelectedObjects().empty());
    EXPECT_EQ(offered(), "00");

    selectAll();
    main->SSATBMain_ToolClick(tool("ID_Cut"));
    EXPECT_TRUE(md.Root().children.empty());
    EXPECT_EQ(offered(), "00");
    ASSERT_TRUE(tool("ID_Paste").Enabled());
    main->SSATBMain_ToolClick(tool("ID_Paste"));
    EXPECT_EQ(md.Root().children.size(), 1u);
    EXPECT_EQ(offered(), "11");

    ASSERT_TRUE(tool("ID_Undo").Enabled());
    // Undo reads B's saved drawing again. The rectangle is there as before the cut, but as an
    // unselected object, so cut and copy go off.
    main->SSATBMain_ToolClick(tool("ID_Undo"));
    EXPECT_EQ(offered(), "00");
}

// From every zoom, scrolled to the page's far corner, every other zoom keeps
// the scroll position inside the page, so that the page stays in view.
TEST_F(LoadView, ZoomKeepsTheScrollPositionInsideThePage) {
    addDefinition("A");
    start();
    MDrawPro& md = view->MDrawing();
    // Nine zooms give 9 x 8 = 72 ordered pairs, as a zoom is not paired with itself.
    const char* const zooms[] = {"100%", "125%", "150%", "175%", "200%", "250%", "300%", "400%", "500%"};
    for (const char* from : zooms)
        for (const char* to : zooms) {
            if (QLatin1String(from) == QLatin1String(to))
                continue;
            SCOPED_TRACE(std::string(from) + " to " + to);
            main->SSATBMain().ChooseCombo("ID_Zoom", from);
            for (const Qt::Orientation direction : {Qt::Horizontal, Qt::Vertical})
                if (QScrollBar& bar = scrollBar(direction); bar.isVisible())
                    bar.triggerAction(QAbstractSlider::SliderToMaximum);
            main->SSATBMain().ChooseCombo("ID_Zoom", to);
            // A twip of rounding at most.
            EXPECT_GE(md.ScrollX(), 0);
            // The last valid position is page size less visible size, or 0 when the page fits.
            // Coming from the far corner at 500% to 100%, the old position lies well beyond that
            // and has to be pulled back.
            EXPECT_LE(md.ScrollX(), std::max(0.0, md.ViewWidth() - md.ClientWidth()) + 1);
            EXPECT_GE(md.ScrollY(), 0);
            EXPECT_LE(md.ScrollY(), std::max(0.0, md.ViewHeight() - md.ClientHeight()) + 1);
        }
}

// Workstation A changes a drawing while B deletes its definition: A's save
// writes nothing, says so in German and shows the list as it now is; so
// does opening a definition that B deleted.
TEST_F(LoadView, SavingOrOpeningADefinitionDeletedElsewhere) {
    install.setMachineValue(mdMain::kNetPath, data);  // shared
    const int a = addDefinition("A");
    const int b = addDefinition("B");
    const int c = addDefinition("C");
    const int d = addDefinition("D");
    start();
    // Does what another workstation does: the row goes through a connection of its own, and both
    // files follow. The running program gets no notice and still lists the definition.
    const auto deleteElsewhere = [&](int number) {
        auto other = openDatabase(false);
        other->Execute(QStringLiteral("DELETE FROM LoadDrawings WHERE [ld-number] = %1").arg(number));
        other->Close();
        QFile::remove(DataFiles::LoadDrawingFile(data, number));
        QFile::remove(DataFiles::LoadPictureFile(data, number));
    };
    // True if either file exists, so expecting false demands that both are absent. A refused save
    // must not bring one of them back.
    const auto files = [&](int number) {
        return QFile::exists(DataFiles::LoadDrawingFile(data, number)) ||
               QFile::exists(DataFiles::LoadPictureFile(data, number));
    };
    const QStringList savedOnce = {"Ladungsdefinition gelöscht | Die Ladungsdefinition wurde inzwischen an einem "
                                   "anderen Arbeitsplatz gelöscht. Die Zeichnung wurde nicht gespeichert; die Liste "
                                   "wird neu gelesen."};
    const auto shown = [] {
        QStringList boxes;
        for (const auto& box : MessageBoxScript::ShownBoxes())
            boxes << box.title + " | " + box.prompt;
        return boxes;
    };

    // Saved with the tool.
    ASSERT_EQ(currentNumber(), a);
    view->DrawObject(mdraw::kEllipse);
    dragOnDrawing(QPoint(100, 100), QPoint(200, 160));
    ASSERT_TRUE(view->DrawingChanged());
    deleteElsewhere(a);
    main->SSATBMain_ToolClick(tool("ID_Save"));
    EXPECT_EQ(shown(), savedOnce);
    EXPECT_FALSE(files(a));
    EXPECT_EQ(view->SSDBGridLoads().Rows(), 3);
    // With A gone the list reads B, C, D, and its first row becomes current.
    EXPECT_EQ(currentNumber(), b);
    EXPECT_EQ(markedGridRows(), QList<int>{0});
    EXPECT_FALSE(view->DrawingChanged());

    // Saved on leaving the row.
    view->DrawObject(mdraw::kEllipse);
    dragOnDrawing(QPoint(100, 100), QPoint(200, 160));
    deleteElsewhere(b);
    MessageBoxScript::ClearShown();
    MessageBoxScript::SetNextAnswer(vb::vbYes);
    // Row 1 is C at this moment. The answer Yes starts a save of B, which is then found to be
    // deleted, so a second box follows the question.
    clickGridRow(1);
    ASSERT_EQ(shown().size(), 2);
    EXPECT_EQ(shown()[1], savedOnce[0]);
    EXPECT_FALSE(files(b));
    EXPECT_EQ(view->SSDBGridLoads().Rows(), 2);
    // The list has been read again and holds C and D. C, which was clicked, is current although
    // its row went from 1 to 0.
    EXPECT_EQ(currentNumber(), c);
    EXPECT_FALSE(view->DrawingChanged());

    // Opened with a click on its row.
    const QStringList openedOnce = {"Ladungsdefinition gelöscht | Die Ladungsdefinition wurde inzwischen an einem "
                                    "anderen Arbeitsplatz gelöscht; die Liste wird neu gelesen."};
    deleteElsewhere(d);
    MessageBoxScript::ClearShown();
    // Row 1 is now D, which is gone from the database. The list is read again and C, the
    // definition shown before, stays current.
    clickGridRow(1);
    EXPECT_EQ(shown(), openedOnce);
    EXPECT_EQ(view->SSDBGridLoads().Rows(), 1);
    EXPECT_EQ(currentNumber(), c);
    EXPECT_EQ(markedGridRows(), QList<int>{0});

    // Opened for editing.
    deleteElsewhere(c);
    MessageBoxScript::ClearShown();
    main->SSATBMain_ToolClick(tool("ID_Open"));
    EXPECT_EQ(shown(), openedOnce);
    // C was the last definition, so the list is empty and the view ends up without a drawing, with
    // the commands that need a definition off.
    EXPECT_EQ(view->SSDBGridLoads().Rows(), 0);
    EXPECT_FALSE(view->DrawingShown());
    EXPECT_FALSE(tool("ID_Open").Enabled());
}

// A definition number from 1,000,000 on would share the drawing files of an
// earlier definition: it is refused before anything is stored or written.
TEST_F(LoadView, ANumberBeyondTheFileNamesIsRefused) {
    const int first = addDefinition("Erste");
    {
        auto db = openDatabase(true);
        // Makes the next number 1000000 + 1 = 1000001, above the 999999 the message gives as the
        // limit.
        db->Execute("INSERT INTO LoadDrawings ([ld-number], [ld-name]) VALUES (1000000, 'Letzte')");
        db->Close();
    }
    QFile drawing(DataFiles::LoadDrawingFile(data, first));
    ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
    // Kept for the comparison at the end, which shows that the refused command has not written
    // over the first definition's drawing.
    const QByteArray firstDrawing = drawing.readAll();
    drawing.close();
    start();
    const int rows = view->SSDBGridLoads().Rows();
    whenModal([](QDialog* d) {
        // d is null when no dialog is open, which is the expected case. A dialog that did open is
        // closed here, so that the test fails instead of waiting for input.
        if (d) {
            ADD_FAILURE() << "the dialog opened";
            d->done(QDialog::Rejected);
        }
    });
    main->SSATBMain_ToolClick(tool("ID_New"));
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].prompt,
              "Es kann keine weitere Ladungsdefinition angelegt werden: die Nummer 1000001 passt nicht mehr in die "
              "Namen der Zeichnungsdateien (höchstens 999999).");
    EXPECT_EQ(view->SSDBGridLoads().Rows(), rows);
    EXPECT_EQ(mdMain::MainDatabase->OpenRecordset("LoadDrawings")->RecordCount(), 2);
    ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
    EXPECT_EQ(drawing.readAll(), firstDrawing);
    EXPECT_EQ(view->dsrLoads().Recordset()->EditMode(), dao::dbEditNone);
}

// What the import of a metafile leaves out is told once, in German; a
// metafile of pictures or chords alone is refused naming them, in German.
TEST_F(LoadView, MetafileImportTellsWhatItLeftOut) {
    addDefinition("A");
    start();
    MDrawPro& md = view->MDrawing();
    // A record with a text of two letters. They share one 16-bit word with 'A' in the low byte, as
    // a metafile stores its bytes.
    const auto textOut = [](WmfBuilder& b) -> WmfBuilder& { return b.rec(0x0521, {2, 'A' | 'B' << 8, 10, 10}); };
    // A bitmap: a DIB after the eight words of a StretchDIB's place.
    const auto stretchDib = [](WmfBuilder& b) -> WmfBuilder& {
        return b.rec(0x0F43, {0x0020, 0x00CC, 0, 0, 0, 1, 1, 0, 0, 20, 20, 10, 10, 40, 0, 1, 0, 1, 0, 1, 0, 24, 0});
    };
    // A pattern fill without a bitmap is no picture.
    const auto patternFill = [](WmfBuilder& b) -> WmfBuilder& {
        return b.rec(0x0940, {0x0021, 0x00F0, 0, 0, 0, 100, 100, 0, 0});
    };
    // A chord: the bounding box, then the chord's end and start points.
    const auto chord = [](WmfBuilder& b) -> WmfBuilder& { return b.rec(0x0830, {0, 400, 0, 0, 300, 400, 0, 0}); };
    // A record the import does not take over and counts among the further shapes in its message.
    const auto region = [](WmfBuilder& b) -> WmfBuilder& { return b.rec(0x012B, {0}); };
    // Clears the boxes after reading them, so that the next call returns just what was shown
    // since.
    const auto shownNow = [] {
        QStringList boxes;
        for (const auto& box : MessageBoxScript::ShownBoxes())
            boxes << box.prompt;
        MessageBoxScript::ClearShown();
        return boxes;
    };
    struct Case {
        QByteArray bytes;
        QStringList told;
        // Objects in the drawing after this case. All cases import into the same drawing, so the
        // number is a running total: 1 from addDefinition, 2 after the first case, and unchanged
        // at 5 and at 8 where the metafile holds nothing that can be taken over.
        std::size_t objects;
    };
    // One builder for each case, since the records collect in the builder they are added to.
    WmfBuilder all, texts, pictures, plain, only, chords, chordOnly, regions, everything;
    const Case cases[] = {
        {textOut(stretchDib(all.rectangle(0, 0, 400, 300))).eof().bytes(),
         {"Texte und Bilder der Metadatei wurden nicht übernommen."}, 2},
        {chord(chords.rectangle(0, 0, 400, 300)).eof().bytes(),
         {"Kreisabschnitte der Metadatei wurden nicht übernommen."}, 3},
        {region(regions.ellipse(0, 0, 400, 300)).eof().bytes(),
         {"Weitere Formen der Metadatei wurden nicht übernommen."}, 4},
        {region(chord(stretchDib(textOut(everything.rectangle(0, 0, 400, 300))))).eof().bytes(),
         {"Texte, Bilder, Kreisabschnitte und weitere Formen der Metadatei wurden nicht übernommen."}, 5},
        {chord(chordOnly).eof().bytes(),
         {"Die Metadatei enthält nichts, was übernommen werden kann; es wurde nichts eingefügt. Kreisabschnitte "
          "der Metadatei wurden nicht übernommen."},
         5},
        {textOut(textOut(texts.rectangle(0, 0, 400, 300))).eof().bytes(),
         {"Texte der Metadatei wurden nicht übernommen."}, 6},
        {stretchDib(pictures.ellipse(0, 0, 400, 300)).eof().bytes(),
         {"Bilder der Metadatei wurden nicht übernommen."}, 7},
        {patternFill(plain.rectangle(0, 0, 400, 300)).eof().bytes(), {}, 8},
        {stretchDib(only).eof().bytes(),
         {"Die Metadatei enthält nichts, was übernommen werden kann; es wurde nichts eingefügt. Bilder der "
          "Metadatei wurden nicht übernommen."},
         8},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(k);
        // k is raised here, after the trace has taken its value: trace 0 belongs to the file
        // m1.wmf.
        CommonDialogScript::SetNextFile(writeFile(QStringLiteral("m%1.wmf").arg(++k), c.bytes));
        MessageBoxScript::ClearShown();
        view->Import();
        EXPECT_EQ(shownNow(), c.told);
        EXPECT_EQ(md.Root().children.size(), c.objects);
    }
}

// A file the import cannot take is refused naming why, in German: a
// damaged metafile, and a file that is neither a metafile nor a drawing.
TEST_F(LoadView, ARefusedImportSaysWhyInGerman) {
    addDefinition("A");
    start();
    // The count before the imports; a refused file must leave it as it is, whatever part of the
    // file could be read.
    const std::size_t objects = view->MDrawing().Root().children.size();
    const QString metafile = QStringLiteral("Die Metadatei ist beschädigt oder keine Windows-Metadatei (%1).");
    struct Case {
        QByteArray bytes;
        QString reason;
    };
    // Each damaged metafile breaks one rule. The first record claims 4000 words in a much shorter
    // file, and the second claims 0, less than its own header. select(7) asks for an object where
    // none was created, and WmfBuilder(1) announces one object but two pens follow. The reasons
    // must tell these cases apart.
    const Case cases[] = {
        {WmfBuilder().raw(4000, 0x041B).bytes(), metafile.arg("ein Datensatz reicht über das Dateiende hinaus")},
        {WmfBuilder().raw(0, 0x041B).eof().bytes(), metafile.arg("ein Datensatz ist kleiner als sein eigener Kopf")},
        {WmfBuilder().rec(0x041B, {1, 2}).eof().bytes(), metafile.arg("ein Datensatz ist kürzer als sein Inhalt")},
        {WmfBuilder().rec(0x0325, {-2, 0, 0}).eof().bytes(), metafile.arg("eine negative Anzahl von Punkten")},
        {WmfBuilder().select(7).rectangle(0, 0, 5, 5).eof().bytes(), metafile.arg("ein Objekt, das es nicht gibt")},
        {WmfBuilder(1).pen(0, 0).pen(0, 0).eof().bytes(), metafile.arg("mehr Objekte, als der Kopf angibt")},
        {WmfBuilder().windowExt(0, 10).eof().bytes(), metafile.arg("ein Fenster ohne Breite oder Höhe")},
        {WmfBuilder().rectangle(0, 0, 5, 5).bytes(), metafile.arg("der Schlussdatensatz fehlt")},
        {QByteArray("GIF89a, kein Metafile"),
         QStringLiteral("Die Zeichnungsdatei ist beschädigt oder keine Zeichnungsdatei (keine Kennung einer "
                        "Zeichnungsdatei).")},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(k);
        const QString file = writeFile(QStringLiteral("d%1.wmf").arg(++k), c.bytes);
        CommonDialogScript::SetNextFile(file);
        MessageBoxScript::ClearShown();
        main->SSATBMain_ToolClick(tool("ID_ImportDrawing"));
        QStringList shown;
        for (const auto& box : MessageBoxScript::ShownBoxes())
            shown << box.prompt;
        // The whole list is compared, so the refusal has to come exactly once, made up of the
        // file's path in native form, the reason and the error number.
        EXPECT_EQ(shown, QStringList{QDir::toNativeSeparators(file) + ": " + c.reason + " [321]"});
        EXPECT_EQ(view->MDrawing().Root().children.size(), objects);
    }
}

namespace {

// What a folder holds as another user would compare it: every name with
// its kind and mode, owner, group, size and content.
using Entry = std::tuple<mode_t, uid_t, gid_t, off_t, QByteArray>;
std::map<QString, Entry> snapshot(const QString& folder) {
    std::map<QString, Entry> entries;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = QDir(folder).filePath(name);
        // lstat describes a link itself and not what it points to, so a file replaced by a link
        // would show up as a difference. Contents are read for regular files alone: S_ISREG is
        // tested before open, which could wait for a writer on a pipe.
        struct stat s {};
        ::lstat(QFile::encodeName(path).constData(), &s);
        QFile file(path);
        entries[name] = {s.st_mode, s.st_uid, s.st_gid, s.st_size,
                         S_ISREG(s.st_mode) && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()};
    }
    return entries;
}

// Stands for a user who is not root, as the owner of the link and later of the real folder.
constexpr uid_t kNobody = 65534;

}  // namespace

// A member of the group replaces Drawings by a link to a folder of root's;
// root starts the program, opens a load, saves a drawing and deletes a
// load: nothing there changes, and each time the administrator is told.
TEST_F(LoadView, ADrawingsFolderLinkedByAMemberLeadsNowhere) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root";
    const int a = addDefinition("A");
    const int b = addDefinition("B");
    QTemporaryDir outside;
    const auto put = [&](const QString& name, const QByteArray& content) {
        QFile file(outside.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Mode 0600 with root as owner: other users can neither read nor write these files, so a
        // change to them could come just from the program that root runs.
        ASSERT_EQ(::chmod(QFile::encodeName(file.fileName()).constData(), 0600), 0);
    };
    for (const int n : {a, b}) {
        // The files outside carry the names the program uses for A and B. If it followed the link,
        // it would find them, read them as drawings, write over them and delete them.
        put(QFileInfo(DataFiles::LoadDrawingFile(data, n)).fileName(), "root only");
        put(QFileInfo(DataFiles::LoadPictureFile(data, n)).fileName(), "root only");
    }
    // Start-up clears away files with such a name, as the run with root's own link shows below. In
    // this run the file has to survive.
    put(QStringLiteral(".welka-saving-abc123"), "looks left over");
    const QString drawings = DataFiles::DrawingsFolder(data);
    ASSERT_TRUE(QDir(drawings).removeRecursively());
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), QFile::encodeName(drawings).constData()), 0);
    // lchown changes the owner of the link and leaves the folder it points to with root. That
    // owner is what the program judges the link by.
    ASSERT_EQ(::lchown(QFile::encodeName(drawings).constData(), kNobody, kNobody), 0);
    const auto before = snapshot(outside.path());
    const QString refusal = QStringLiteral("Der Ordner der Zeichnungen '%1' ist eine symbolische Verknüpfung des "
                                           "Benutzers ").arg(drawings);
    const auto told = [&](const char* what) {
        for (const auto& box : MessageBoxScript::ShownBoxes())
            if (box.prompt.contains(refusal) && box.prompt.contains(QString::fromUtf8(what)))
                return true;
        return false;
    };

    // Keeps the messages of the start, because the first refusal is given there and a plain
    // start() would clear it.
    start(true);
    EXPECT_TRUE(told("Das Programm folgt ihr nicht")) << "at start";
    MessageBoxScript::ClearShown();
    clickGridRow(1);
    ASSERT_EQ(currentNumber(), b);
    EXPECT_TRUE(told(" kann nicht gelesen werden: ")) << "opening a load";
    // The drawing is shown empty, with nothing taken from the file of the same name outside.
    EXPECT_TRUE(view->MDrawing().Root().children.empty());

    MessageBoxScript::ClearShown();
    view->DrawObject(mdraw::kEllipse);
    dragOnDrawing(QPoint(100, 100), QPoint(200, 160));
    // As the toolbar's click runs it.
    Guarded([&] { main->SSATBMain_ToolClick(tool("ID_Save")); });
    EXPECT_TRUE(told(" kann nicht geschrieben werden: ")) << "saving";

    MessageBoxScript::ClearShown();
    MessageBoxScript::SetNextAnswer(vb::vbYes);
    view->DeleteDefinition();
    EXPECT_TRUE(told(" kann nicht gelöscht werden: ")) << "deleting";
    // The files could not be deleted, so the definition is kept too and both rows are still
    // listed.
    EXPECT_EQ(view->SSDBGridLoads().Rows(), 2);
    // The ellipse could not be saved, so the drawing is still changed. The answer is ready for the
    // question about it when the window closes.
    MessageBoxScript::SetNextAnswer(vb::vbNo);
    stop();
    // Compared after the program has ended, so that closing is covered as well as start, opening,
    // saving and deleting.
    EXPECT_EQ(snapshot(outside.path()), before);

    // The administrator's own link is his to make: root's is followed.
    ASSERT_EQ(::lchown(QFile::encodeName(drawings).constData(), 0, 0), 0);
    MessageBoxScript::ClearShown();
    start(true);
    EXPECT_FALSE(told("")) << "root's link";
    // Now the link is followed: start-up has reached the outside folder and cleared the leftover
    // file there.
    EXPECT_FALSE(QFileInfo::exists(outside.filePath(QStringLiteral(".welka-saving-abc123"))));
    stop();

    // A member's own real folder is used as it stands.
    ASSERT_TRUE(QFile::remove(drawings));
    ASSERT_TRUE(QDir(data).mkdir(DataFiles::kDrawingsFolderName));
    ASSERT_EQ(::chown(QFile::encodeName(drawings).constData(), kNobody, kNobody), 0);
    const int c = addDefinition("C");
    start();
    // C is the third row and the one whose files lie in the new folder. Those of A and B went with
    // the folder removed at the beginning.
    clickGridRow(2);
    ASSERT_EQ(currentNumber(), c);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    EXPECT_EQ(view->MDrawing().Root().children.size(), 1u);
    view->DrawObject(mdraw::kEllipse);
    dragOnDrawing(QPoint(100, 100), QPoint(200, 160));
    main->SSATBMain_ToolClick(tool("ID_Save"));
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    EXPECT_FALSE(view->DrawingChanged());
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(drawings).constData(), &folder), 0);
    // The folder still belongs to the member after root has saved into it, so saving neither
    // replaced it nor changed its owner.
    EXPECT_EQ(folder.st_uid, kNobody);
}
