#include "AnotherUsersEdit.h"
#include "FailingDisk.h"
#include "HangBound.h"
#include "LoadViewFixture.h"

#include "loads/dlgRealLoad.h"
#include "platform/dao/DaoErrors.h"
#include "platform/mdraw/Drawing.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MachineSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>
#include <vector>

namespace {

using Types = std::vector<std::int32_t>;

Types typesOf(const mdraw::DrawObject& root) {
    Types types;
    for (const auto& child : root.children)
        types.push_back(child->type);
    return types;
}

QStringList shownBoxes() {
    QStringList boxes;
    for (const auto& box : MessageBoxScript::ShownBoxes())
        boxes << QStringLiteral("%1 | %2 | %3").arg(box.title, box.prompt).arg(box.buttons);
    return boxes;
}

// A step of the user, after which the view reads its list again.
struct Step {
    const char* step;
    std::function<void()> act;
};

// Told while another user holds the whole database.
const QString kBusy = QStringLiteral("Welka 2000 | Aktualisieren nicht möglich; die Datenbank wird von einem anderen "
                                     "Benutzer verwendet. Versuchen Sie es erneut. [3218] | 0");

const Types kTheirs{mdraw::kRectangle, mdraw::kEllipse};
const Types kOurs{mdraw::kRectangle, mdraw::kLine};

}  // namespace

// Users A and B show the same definition; B draws an ellipse and saves it;
// A, whose view never showed it, draws a line and saves: A is asked, and
// each answer does what it says, whichever way A saves.
TEST_F(LoadView, ASaveOverAnotherUsersSaveAsks) {
    install.setMachineValue(mdMain::kNetPath, data);  // shared
    enum class Way { SaveTool, RowChange, NewDefinition, Closing };
    struct Case {
        Way way;
        int answer;
        Types file;          // the drawing file afterwards
        Types shown;         // A's view afterwards (not after closing)
        bool changed;        // A's changes still unsaved
        int row;             // A's row afterwards
        bool open;           // the program still open after closing
    };
    const Case cases[] = {
        {Way::SaveTool, vb::vbYes, kOurs, kOurs, false, 0, true},
        {Way::SaveTool, vb::vbNo, kTheirs, kTheirs, false, 0, true},
        {Way::SaveTool, vb::vbCancel, kTheirs, kOurs, true, 0, true},
        // Ours goes with the move, as after No to the first question.
        {Way::RowChange, vb::vbYes, kOurs, {mdraw::kRectangle}, false, 1, true},
        {Way::RowChange, vb::vbNo, kTheirs, {mdraw::kRectangle}, false, 1, true},
        {Way::RowChange, vb::vbCancel, kTheirs, kOurs, true, 0, true},
        // The new definition's dialog is cancelled after the question.
        {Way::NewDefinition, vb::vbYes, kOurs, kOurs, false, 0, true},
        {Way::NewDefinition, vb::vbNo, kTheirs, kTheirs, false, 0, true},
        {Way::NewDefinition, vb::vbCancel, kTheirs, kOurs, true, 0, true},
        {Way::Closing, vb::vbYes, kOurs, {}, false, 0, false},
        {Way::Closing, vb::vbNo, kTheirs, {}, false, 0, false},
        {Way::Closing, vb::vbCancel, kTheirs, kOurs, true, 0, true},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(k++);
        QFile::remove(DataFiles::DatabaseFile(data));
        install.createDatabase(data);
        const int a = addDefinition("Kiste");
        addDefinition("Palette");
        start();
        view->DrawObject(mdraw::kLine);
        dragOnDrawing(QPoint(100, 100), QPoint(200, 160));
        ASSERT_TRUE(view->DrawingChanged());
        {
            // B's load view on a connection of its own to the same data folder.
            const auto mine = mdMain::MainDatabase;
            mdMain::MainDatabase = openDatabase(false);
            frmLoadMaintance other;
            other.Form_Load();
            other.LoadDrawing();
            EXPECT_EQ(other.dsrLoads().Value("ld-number").toInt(), a);
            other.MDrawing().AddObject(mdraw::kEllipse, 1000, 1000, 4000, 3000);
            other.Save();
            other.Form_Unload();
            mdMain::MainDatabase->Close();
            mdMain::MainDatabase = mine;
        }
        view->SetViewSettings(true);  // B's view shared this process's toolbar
        MessageBoxScript::ClearShown();
        if (c.way == Way::SaveTool) {
            MessageBoxScript::SetNextAnswer(c.answer);
            main->SSATBMain_ToolClick(tool("ID_Save"));
        } else if (c.way == Way::RowChange) {
            MessageBoxScript::SetNextAnswer(vb::vbYes);
            MessageBoxScript::SetNextAnswer(c.answer);
            clickGridRow(1);
        } else if (c.way == Way::NewDefinition) {
            MessageBoxScript::SetNextAnswer(vb::vbYes);
            MessageBoxScript::SetNextAnswer(c.answer);
            bool dialogShown = false;
            whenModal([&dialogShown](QDialog* d) {
                if (auto* dialog = qobject_cast<dlgLoadDef*>(d)) {
                    dialogShown = true;
                    dialog->btCancel_Click();
                }
            });
            main->SSATBMain_ToolClick(tool("ID_New"));
            QApplication::processEvents();
            EXPECT_EQ(dialogShown, c.answer != vb::vbCancel);
        } else {
            MessageBoxScript::SetNextAnswer(vb::vbYes);
            MessageBoxScript::SetNextAnswer(c.answer);
            main->close();
        }
        QStringList expected;
        if (c.way != Way::SaveTool)
            expected << "Zeichnung geändert | Ihre Zeichnung ist geändert, Änderungen speichern? | " +
                            QString::number(c.way == Way::Closing ? vb::vbYesNo | vb::vbQuestion
                                                                  : vb::vbYesNoCancel | vb::vbQuestion);
        expected << "Zeichnung an anderem Arbeitsplatz gespeichert | Die Zeichnung „Kiste“ wurde inzwischen an einem "
                    "anderen Arbeitsplatz gespeichert. Wollen Sie sie mit Ihrer Zeichnung überschreiben?\n\nJa: Ihre "
                    "Zeichnung ersetzt die andere.\nNein: Die andere Zeichnung bleibt; Ihre Änderungen werden "
                    "verworfen.\nAbbrechen: Nichts wird gespeichert; Ihre Änderungen bleiben in der Ansicht. | " +
                        QString::number(vb::vbYesNoCancel | vb::vbQuestion);
        EXPECT_EQ(shownBoxes(), expected);
        mdraw::Drawing saved;
        saved.LoadFile(DataFiles::LoadDrawingFile(data, a), mdraw::kFileWholeDrawing);
        EXPECT_EQ(typesOf(saved.Root()), c.file);
        EXPECT_EQ(main->isVisible(), c.open);
        if (c.open) {
            EXPECT_EQ(typesOf(view->MDrawing().Root()), c.shown);
            EXPECT_EQ(view->DrawingChanged(), c.changed);
            EXPECT_EQ(view->SSDBGridLoads().RowFlag(), c.row);
            EXPECT_EQ(tool("ID_Save").Enabled(), c.changed);
        }
        if (c.way == Way::Closing && c.open) {
            // Asked again, the user saves over the other drawing.
            MessageBoxScript::SetNextAnswer(vb::vbYes);
            MessageBoxScript::SetNextAnswer(vb::vbYes);
            main->close();
            EXPECT_FALSE(main->isVisible());
            saved.LoadFile(DataFiles::LoadDrawingFile(data, a), mdraw::kFileWholeDrawing);
            EXPECT_EQ(typesOf(saved.Root()), kOurs);
        }
        stop();
    }
}

// A single user's saves never ask, nor does a save after the question was
// answered: the drawing file is then the one this view wrote or showed.
TEST_F(LoadView, OwnSavesDoNotAsk) {
    install.setMachineValue(mdMain::kNetPath, data);
    const int a = addDefinition("Kiste");
    start();
    const auto drawAndSave = [&](int y) {
        view->DrawObject(mdraw::kLine);
        dragOnDrawing(QPoint(100, y), QPoint(200, y + 40));
        ASSERT_TRUE(view->DrawingChanged());
        main->SSATBMain_ToolClick(tool("ID_Save"));
        EXPECT_FALSE(view->DrawingChanged());
    };
    drawAndSave(100);
    drawAndSave(200);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());

    // Another user's save, answered by showing it: the next save is ours.
    mdraw::Drawing theirs;
    theirs.AddObject(mdraw::kEllipse, 1000, 1000, 4000, 3000);
    theirs.SaveFile(DataFiles::LoadDrawingFile(data, a), mdraw::kFileWholeDrawing);
    view->DrawObject(mdraw::kLine);
    dragOnDrawing(QPoint(100, 300), QPoint(200, 340));
    MessageBoxScript::SetNextAnswer(vb::vbNo);
    main->SSATBMain_ToolClick(tool("ID_Save"));
    EXPECT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_EQ(typesOf(view->MDrawing().Root()), Types{mdraw::kEllipse});
    MessageBoxScript::ClearShown();
    drawAndSave(300);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    mdraw::Drawing saved;
    saved.LoadFile(DataFiles::LoadDrawingFile(data, a), mdraw::kFileWholeDrawing);
    EXPECT_EQ(typesOf(saved.Root()), (Types{mdraw::kEllipse, mdraw::kLine}));
}

// A save on closing that fails keeps the program open with the drawing
// still changed, so that it is not lost; once the save can be made, closing
// saves it and ends.
TEST_F(LoadView, AFailedSaveOnClosingKeepsTheDrawing) {
    const int a = addDefinition("Kiste");
    start();
    view->DrawObject(mdraw::kLine);
    dragOnDrawing(QPoint(100, 100), QPoint(200, 140));
    ASSERT_TRUE(view->DrawingChanged());
    // Something that is no folder stands where the drawings belong.
    const QString drawings = DataFiles::DrawingsFolder(data);
    ASSERT_TRUE(QDir().rename(drawings, drawings + ".away"));
    QFile blocker(drawings);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    MessageBoxScript::SetNextAnswer(vb::vbYes);
    main->close();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(view->DrawingChanged());
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 2u);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes()[1].prompt.contains(DataFiles::LoadDrawingFile(data, a)));

    ASSERT_TRUE(QFile::remove(drawings));
    ASSERT_TRUE(QDir().rename(drawings + ".away", drawings));
    MessageBoxScript::SetNextAnswer(vb::vbYes);
    main->close();
    EXPECT_FALSE(main->isVisible());
    mdraw::Drawing saved;
    saved.LoadFile(DataFiles::LoadDrawingFile(data, a), mdraw::kFileWholeDrawing);
    EXPECT_EQ(typesOf(saved.Root()), kOurs);
}

// A definition's lock that Abbrechen could not give back, the database
// held by another user or the disk failing, and a vehicle's lock this
// session kept the same way: the next Speichern of a drawing gives both
// back, and so does the session by itself soon after the cause ended while
// the user only reads or does nothing. Nothing is told.
TEST_F(LoadView, LocksAnAbbrechenKeptGoBackWithTheNextSaveOrSoonAfter) {
    install.setMachineValue(mdMain::kNetPath, data);  // shared: other users may hold rows
    addDefinition("Kiste");
    addDefinition("Palette");
    auto other = openDatabase(false);
    other->Execute("INSERT INTO Voertuig ([voe-naam], [vty-nummer]) VALUES ('Zugmaschine', 1)");
    const qint64 vehicleNumber = other->OpenRecordset("Voertuig")->Fields("voe-nummer").Value().toLongLong();
    start();
    const auto drawAndSave = [&] {
        view->DrawObject(mdraw::kLine);
        dragOnDrawing(QPoint(100, 100), QPoint(200, 140));
        main->SSATBMain_ToolClick(tool("ID_Save"));
    };
    enum class Cause { Held, FailingDisk };
    const struct {
        const char* next;
        std::function<void()> act;
        bool atOnce;
    } steps[] = {
        {"a drawing saved", drawAndSave, true},
        {"another definition clicked", [&] { clickGridRow(1); }, false},
        {"nothing", [] {}, false},
    };
    for (const Cause cause : {Cause::Held, Cause::FailingDisk}) {
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(cause == Cause::Held ? "held" : "a failing disk") + ", then " + step.next);
            clickGridRow(0);
            const qint64 definition = currentNumber();
            const auto othersEdits = [&] {
                return std::pair(anotherUsersEdit(*other, "LoadDrawings", "ld-number", definition),
                                 anotherUsersEdit(*other, "Voertuig", "voe-nummer", vehicleNumber));
            };
            const auto bothFree = [&] { return othersEdits() == std::pair(0, 0); };
            const std::pair<int, int> bothLocked{dao::kErrRecordLocked, dao::kErrRecordLocked};
            auto vehicle = mdMain::MainDatabase->OpenRecordset(
                QStringLiteral("SELECT * FROM Voertuig WHERE [voe-nummer] = %1").arg(vehicleNumber));
            vehicle->Edit();
            whenModal([&](QDialog* d) {
                auto* dialog = qobject_cast<dlgLoadDef*>(d);
                if (!dialog) {
                    ADD_FAILURE() << "no definition dialog";
                    return;
                }
                std::optional<FailingDisk> failing;
                if (cause == Cause::Held)
                    other->Execute("BEGIN EXCLUSIVE");
                else
                    failing.emplace(DataFiles::DatabaseFile(data));
                QTest::mouseClick(dialog->findChild<QPushButton*>("btCancel"), Qt::LeftButton);
                vehicle->CancelUpdate();
                if (dialog->isVisible())
                    dialog->done(QDialog::Rejected);
                other->Rollback();
                failing.reset();
            });
            main->SSATBMain_ToolClick(tool("ID_Open"));
            ASSERT_EQ(othersEdits(), bothLocked);
            MessageBoxScript::ClearShown();
            step.act();
            EXPECT_FALSE(view->DrawingChanged());
            if (step.atOnce) {
                EXPECT_TRUE(bothFree());
            } else {
                EXPECT_TRUE(QTest::qWaitFor(bothFree, kHangBoundMs));
            }
            EXPECT_EQ(shownBoxes(), QStringList());
        }
    }
}

// A definition or concrete load another user is editing is refused as the
// vehicle view refuses a vehicle: "In Benutzung", critical icon, its text.
TEST_F(LoadView, ARowAnotherUserEditsIsRefusedAsInUse) {
    install.setMachineValue(mdMain::kNetPath, data);  // shared: other users may hold rows
    const int a = addDefinition("Kiste");
    start();
    const auto inUse = [](const char* text) {
        return QStringList{QStringLiteral("In Benutzung | %1 | %2").arg(QString::fromUtf8(text)).arg(vb::vbCritical)};
    };
    auto other = openDatabase(false);

    // The definition.
    auto definitions = other->OpenRecordset("LoadDrawings");
    definitions->FindFirst("[ld-number] = " + QString::number(a));
    definitions->Edit();
    whenModal([](QDialog* d) {
        if (d) {
            ADD_FAILURE() << "the dialog opened";
            d->done(QDialog::Rejected);
        }
    });
    main->SSATBMain_ToolClick(tool("ID_Open"));
    QApplication::processEvents();
    EXPECT_EQ(shownBoxes(), inUse("Bearbeiten nicht möglich, Ladungsdefinition wird durch anderen Benutzer bearbeitet"));
    MessageBoxScript::ClearShown();
    MessageBoxScript::SetNextAnswer(vb::vbYes);
    main->SSATBMain_ToolClick(tool("ID_Delete"));
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 2u);
    EXPECT_EQ(shownBoxes().mid(1),
              inUse("Löschen nicht möglich, Ladungsdefinition wird durch anderen Benutzer bearbeitet"));
    EXPECT_EQ(view->SSDBGridLoads().Rows(), 1);
    definitions->CancelUpdate();

    // Its concrete load, in the definition dialog.
    auto loads = other->OpenRecordset("RealLoads");
    loads->Edit();
    QStringList told;
    int rows = -1;
    whenModal([&](QDialog* d) {
        auto* dialog = qobject_cast<dlgLoadDef*>(d);
        if (!dialog) {
            ADD_FAILURE() << "no definition dialog";
            return;
        }
        MessageBoxScript::ClearShown();
        whenModal([](QDialog* load) {
            if (qobject_cast<dlgRealLoad*>(load)) {
                ADD_FAILURE() << "the load dialog opened";
                load->done(QDialog::Rejected);
            }
        });
        QTest::mouseClick(&dialog->btnEdit(), Qt::LeftButton);
        MessageBoxScript::SetNextAnswer(vb::vbYes);
        QTest::mouseClick(&dialog->btnDelete(), Qt::LeftButton);
        told = shownBoxes();
        rows = dialog->SSDBGridLoads().Rows();
        QTest::mouseClick(dialog->findChild<QPushButton*>("btCancel"), Qt::LeftButton);
    });
    main->SSATBMain_ToolClick(tool("ID_Open"));
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told.mid(0, 1), inUse("Bearbeiten nicht möglich, Ladung wird durch anderen Benutzer bearbeitet"));
    EXPECT_EQ(told.mid(2), inUse("Löschen nicht möglich, Ladung wird durch anderen Benutzer bearbeitet"));
    EXPECT_EQ(rows, 1);
    loads->CancelUpdate();
    other->Close();
}

// While another user holds the whole database (BEGIN EXCLUSIVE), every try
// of Löschen of a concrete load and of the definition's OK is told, also
// when it fails as the try before; once the hold ends both do their work.
TEST_F(LoadView, EveryTryWhileAnotherUserHoldsTheDatabaseIsTold) {
    install.setMachineValue(mdMain::kNetPath, data);  // shared: another user may hold the file
    addDefinition("Kiste");
    start();
    auto other = openDatabase(false);
    dlgLoadDef def(view->dsrLoads(), view);
    ASSERT_TRUE(def.Mode("Edit"));
    def.show();
    def.sName().setText("Große Kiste");
    const auto deleteLoad = [&] {
        MessageBoxScript::SetNextAnswer(vb::vbYes);
        QTest::mouseClick(&def.btnDelete(), Qt::LeftButton);
    };
    const auto ok = [&] { QTest::mouseClick(def.findChild<QPushButton*>("btnOk"), Qt::LeftButton); };
    // Löschen asks first.
    const struct {
        const char* command;
        std::function<void()> act;
        qsizetype questions;
    } tries[] = {{"Löschen", deleteLoad, 1}, {"Löschen again", deleteLoad, 1}, {"OK", ok, 0}, {"OK again", ok, 0}};

    other->Execute("BEGIN EXCLUSIVE");
    for (const auto& t : tries) {
        SCOPED_TRACE(t.command);
        MessageBoxScript::ClearShown();
        t.act();
        EXPECT_EQ(shownBoxes().size(), t.questions + 1);
        EXPECT_EQ(shownBoxes().value(t.questions), kBusy);
        EXPECT_TRUE(def.isVisible());
        EXPECT_EQ(def.SSDBGridLoads().Rows(), 1);
    }
    other->Execute("ROLLBACK");
    MessageBoxScript::ClearShown();
    deleteLoad();
    EXPECT_EQ(shownBoxes().size(), 1);
    EXPECT_EQ(def.SSDBGridLoads().Rows(), 0);
    ok();
    EXPECT_FALSE(def.isVisible());
    EXPECT_EQ(shownBoxes().size(), 1);
    EXPECT_EQ(def.Tag().toInt(), currentNumber());
    EXPECT_EQ(view->dsrLoads().Value("ld-name").toString(), "Große Kiste");
}

// The library is read when the view is first shown. While another user
// holds the database that read is told once and leaves the view without a
// definition: no rows, no drawing, the commands that need one off. Each next
// step of the user reads it again and tells a lasting refusal once; the
// first one after the hold ended lists the definitions with the drawing.
TEST_F(LoadView, ALibraryRefusedAtItsFirstShowingIsReadByTheNextStep) {
    install.setMachineValue(mdMain::kNetPath, data);  // shared: another user may hold the file
    addDefinition("Kiste");
    addDefinition("Palette");
    auto other = openDatabase(false);
    const auto clickList = [&] {
        QTest::mouseClick(gridTable().viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QApplication::processEvents();
    };
    const Step steps[] = {
        {"the view shown again", [&] { clickView(0), clickView(2); }},
        {"the view chosen again", [&] { clickView(2); }},
        {"a click on the list", clickList},
    };
    const char* const rowTools[] = {"ID_Open", "ID_Delete", "ID_Print", "ID_ImportDrawing", "ID_Line"};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        stop();
        startElsewhere();
        other->Execute("BEGIN EXCLUSIVE");
        MessageBoxScript::ClearShown();
        clickView(2);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt > 0) {
                MessageBoxScript::ClearShown();
                s.act();
            }
            EXPECT_EQ(shownBoxes(), QStringList(kBusy)) << "attempt " << attempt;
            EXPECT_EQ(view->SSDBGridLoads().Rows(), 0);
            EXPECT_FALSE(view->DrawingShown());
            EXPECT_FALSE(view->MDrawing().isVisible());
            for (const char* id : rowTools)
                EXPECT_FALSE(tool(id).Enabled()) << id;
            EXPECT_TRUE(tool("ID_New").Enabled());
        }
        other->Execute("ROLLBACK");
        MessageBoxScript::ClearShown();
        s.act();
        EXPECT_EQ(shownBoxes(), QStringList());
        EXPECT_EQ(view->SSDBGridLoads().Rows(), 2);
        EXPECT_EQ(markedGridRows(), QList<int>{view->SSDBGridLoads().RowFlag()});
        EXPECT_TRUE(view->MDrawing().isVisible());
        EXPECT_GT(view->MDrawing().Root().children.size(), 0u);
        for (const char* id : rowTools)
            EXPECT_TRUE(tool(id).Enabled()) << id;
    }
}

// Another user takes the whole database right after Zufügen's OK stored the
// new definition, before or once the list was read again: told once, the
// new definition has its empty drawing files all the same, and the next
// reading of the list, once the hold ended, marks it: its drawing opens
// empty without a message, and Speichern stores into it.
TEST_F(LoadView, ANewDefinitionWhoseListIsRefusedAfterOkIsMarkedByTheNextReading) {
    install.setMachineValue(mdMain::kNetPath, data);  // shared: another user may hold the file
    const int kiste = addDefinition("Kiste");
    addDefinition("Palette");
    auto other = openDatabase(false);
    const auto hold = [&] { other->Execute("BEGIN EXCLUSIVE"); };
    // The hold begins at the n-th notice that the list's rows changed: the
    // record set's own (ahead of the grid's reading) or the data control's
    // (once the grid read them). OK's storing of the row gives the first,
    // the view's reading of the list again the second.
    const struct {
        const char* moment;
        bool aheadOfTheGrid;
        int notice;
    } moments[] = {
        {"the hold taken as OK stores the row, before the grid reads it", true, 1},
        {"the hold taken once the grid shows the stored row", false, 1},
        {"the hold taken once the view read the list again", false, 2},
    };
    const Step steps[] = {
        {"the view shown again", [&] { clickView(0), clickView(2); }},
        {"the view chosen again", [&] { clickView(2); }},
    };
    int added = 0;
    for (const auto& m : moments) {
        for (const auto& s : steps) {
            SCOPED_TRACE(std::string(m.moment) + ", " + s.step);
            stop();
            start();
            // Listed after the two and those added before.
            const QString name = QStringLiteral("Mitte %1").arg(++added);
            int number = 0;
            whenModal([&](QDialog* d) {
                auto* dialog = qobject_cast<dlgLoadDef*>(d);
                ASSERT_NE(dialog, nullptr);
                dialog->sName().setText(name);
                QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
                number = dialog->Tag().toInt();
            });
            int notices = 0;
            const auto count = [&] {
                if (++notices == m.notice)
                    hold();
            };
            QMetaObject::Connection read;
            if (m.aheadOfTheGrid) {
                // Connected again after ours, the data control's handler comes second.
                const auto rows = view->dsrLoads().Recordset();
                read = QObject::connect(rows.get(), &dao::Recordset::RowsChanged, view, count);
                view->dsrLoads().setRecordset(rows);
            } else {
                read = QObject::connect(&view->dsrLoads(), &DataControl::RowsChanged, view, count);
            }
            MessageBoxScript::ClearShown();
            main->SSATBMain().Click("ID_New");
            QObject::disconnect(read);
            other->Execute("ROLLBACK");
            ASSERT_GT(number, 0);
            EXPECT_EQ(shownBoxes(), QStringList(kBusy));
            EXPECT_TRUE(QFile::exists(DataFiles::LoadDrawingFile(data, number)));
            EXPECT_TRUE(QFile::exists(DataFiles::LoadPictureFile(data, number)));
            EXPECT_FALSE(view->MDrawing().isVisible());

            MessageBoxScript::ClearShown();
            s.act();
            EXPECT_EQ(shownBoxes(), QStringList());
            EXPECT_EQ(view->SSDBGridLoads().Rows(), 2 + added);
            EXPECT_EQ(currentNumber(), number);
            EXPECT_EQ(view->dsrLoads().Value("ld-name").toString(), name);
            EXPECT_EQ(markedGridRows(), QList<int>{added});
            EXPECT_TRUE(view->MDrawing().isVisible());
            EXPECT_EQ(view->MDrawing().PageWidth(), 15000);
            EXPECT_EQ(view->MDrawing().Root().children.size(), 0u);

            view->DrawObject(mdraw::kRectangle);
            dragOnDrawing(QPoint(100, 100), QPoint(200, 160));
            ASSERT_TRUE(tool("ID_Save").Enabled());
            main->SSATBMain_ToolClick(tool("ID_Save"));
            EXPECT_EQ(shownBoxes(), QStringList());
            mdraw::Drawing saved;
            EXPECT_NO_THROW(saved.LoadFile(DataFiles::LoadDrawingFile(data, number), mdraw::kFileWholeDrawing));
            EXPECT_EQ(typesOf(saved.Root()), Types{mdraw::kRectangle});
        }
    }
    // A drawing file that is really missing is still told.
    const QString missing = DataFiles::LoadDrawingFile(data, kiste);
    ASSERT_TRUE(QFile::remove(missing));
    MessageBoxScript::ClearShown();
    clickGridRow(0);
    EXPECT_EQ(currentNumber(), kiste);
    ASSERT_EQ(shownBoxes().size(), 1);
    EXPECT_TRUE(shownBoxes()[0].contains("Datei nicht gefunden")) << shownBoxes()[0].toStdString();
    EXPECT_TRUE(shownBoxes()[0].contains(QFileInfo(missing).fileName())) << shownBoxes()[0].toStdString();
}
