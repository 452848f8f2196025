#include "AnotherUsersEdit.h"
#include "CaptionFit.h"
#include "EmptyView.h"
#include "ErrorNumber.h"
#include "HangBound.h"
#include "MainViewClick.h"
#include "PdfWords.h"
#include "SampleData.h"
#include "TestInstallation.h"
#include "WhenModal.h"
#include "FailingDisk.h"
#include "FileSizeLimit.h"
#include "ReadOnlyMount.h"

#include "platform/dao/Dao.h"
#include "platform/dao/DaoErrors.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/fields/TDBText.h"
#include "platform/fields/fpLongInteger.h"
#include "platform/grid/SSDBGrid.h"
#include "platform/listbar/SSListBar.h"
#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/MDrawPro.h"
#include "platform/printer/Printer.h"
#include "platform/strings/ResStrings.h"
#include "platform/tab/SSTab.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MachineSettings.h"
#include "shell/data/MainDatabase.h"
#include "shell/data/Schema.h"
#include "shell/frmMain.h"
#include "shell/mdMain.h"
#include "vehicles/VehiclePicture.h"
#include "vehicles/dlgImportCopy.h"
#include "vehicles/dlgVehicleMaintenance.h"
#include "vehicles/frmVehicleMaintenance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
QT_END_NAMESPACE

namespace {

// The program on a shared installation (so that another connection can
// hold locks), with the real vehicle view and the sample vehicles.
class VehicleView : public ::testing::Test {
protected:
    void SetUp() override {
        data = install.path("net");
        SampleData::CreateDataFolder(data, TestInstallation::connectString());
        install.setMachineValue(mdMain::kNetPath, data);
        start();
        main->ChangeView(view);
        QApplication::processEvents();
        MessageBoxScript::ClearShown();
    }
    void TearDown() override { main.reset(); }
    // The program started anew, showing the calculation view.
    void start() {
        main.reset();
        main = std::make_unique<frmMain>(MainWindowServices{
            mdMain::Startup, mdMain::Shutdown, mdMain::DeleteTempFiles,
            [] { return new EmptyView("frmDraw"); }, [] { return new EmptyView("frmLoadMaintance"); },
            [] { return new frmVehicleMaintenance(); }});
        ASSERT_TRUE(main->Form_Load());
        view = static_cast<frmVehicleMaintenance*>(main->frmVehicleMaintenance());
        main->resize(1100, 760);
        main->show();
        QApplication::processEvents();
    }
    // A click on a view in the main window's list bar (ClickMainView).
    void clickView(int row) { ClickMainView(*main, row); }

    dao::Recordset& rows() { return *view->dsrVehicles.Recordset(); }
    QString current(const char* column) { return rows().Fields(column).Value().toString(); }
    int vehicleCount() { return mdMain::MainDatabase->OpenRecordset("Voertuig")->RecordCount(); }
    void chooseType(int type) {
        for (int g = 1; g <= view->SSListBarVehicles->GroupCount(); ++g)
            for (int i = 1; i <= view->SSListBarVehicles->Groups(g).ListCount(); ++i)
                if (view->SSListBarVehicles->Groups(g).ListItems(i).Key() == QStringLiteral("Type_%1").arg(type))
                    view->ChangeVehicleType(&view->SSListBarVehicles->Groups(g).ListItems(i));
    }
    // A 4x2 tractor that passes every check of the editor.
    static void fillTractor(dlgVehicleMaintenance& d, const QString& name, const QString& code) {
        d.TDBTGeneral[0]->setText(name);
        d.TDBTGeneral[1]->setText(code);
        const std::pair<fpLongInteger*, int> values[] = {
            {d.fpAxLoads[2], 6000}, {d.fpAxLoads[3], 7500}, {d.fpAxLoads[4], 4000}, {d.fpAxLoads[6], 11500},
            {d.fpMeasures[0], 1400}, {d.fpMeasures[1], 3000}, {d.fpAxDistances[0], 3600}};
        for (const auto& [field, value] : values)
            field->setValue(value);
    }
    // A dialog the test did not expect is cancelled so that the test cannot hang.
    void noDialogExpected() {
        QTimer::singleShot(0, [] {
            if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "unexpected dialog " << w->objectName().toStdString();
                w->done(QDialog::Rejected);
            }
        });
    }
    QStringList shown() {
        QStringList boxes;
        for (const auto& box : MessageBoxScript::ShownBoxes())
            boxes << box.title + " | " + box.prompt;
        return boxes;
    }
    // Saves what the user sees when WELKA_RENDER_DIR names a folder.
    static void render(QWidget& w, const char* name) {
        const QByteArray dir = qgetenv("WELKA_RENDER_DIR");
        if (!dir.isEmpty())
            w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
    }

    // Another workstation's connection to the database, opened once asked for.
    dao::Database& otherDb() {
        if (!otherDb_)
            otherDb_ = other_.OpenDatabase(DataFiles::DatabaseFile(data), false, false, TestInstallation::connectString());
        return *otherDb_;
    }
    // A cause for which the database refuses this user's changes while it
    // lasts, and the message each refusal shows.
    struct Refusal {
        const char* cause;
        std::function<void()> begin, end;
        QString told;
    };
    Refusal heldByAnother() {
        return {"another connection's BEGIN EXCLUSIVE", [this] { otherDb().Execute("BEGIN EXCLUSIVE"); },
                [this] { otherDb().Execute("ROLLBACK"); },
                "Aktualisieren nicht möglich; die Datenbank wird von einem anderen Benutzer verwendet. Versuchen Sie "
                "es erneut. [3218]"};
    }
    Refusal fileSizeLimit() {
        return {"a file-size limit", [this] { limit_ = std::make_unique<testsupport::ScopedFileSizeLimit>(8192); },
                [this] { limit_.reset(); },
                "Datenträger- oder Netzwerkfehler bei der Datenbankdatei '" + DataFiles::DatabaseFile(data) +
                    "' (Die Datei ist zu groß). [3049]"};
    }

    TestInstallation install;
    QString data;
    std::unique_ptr<frmMain> main;
    frmVehicleMaintenance* view = nullptr;

private:
    dao::Workspace other_{QString(), "admin"};
    std::shared_ptr<dao::Database> otherDb_;
    std::unique_ptr<testsupport::ScopedFileSizeLimit> limit_;
};

TEST_F(VehicleView, ListsTypeNineAtFirstWithItsPicture) {
    EXPECT_EQ(view->CurrentVehicleType, 9);
    EXPECT_EQ(view->SSDBGrVehicles->Caption(), "Auflieger - Sattelplatten");
    ASSERT_GT(view->SSDBGrVehicles->Rows(), 0);
    EXPECT_TRUE(view->SSDBGrVehicles->SelBookmarks().Contains(view->SSDBGrVehicles->Bookmark()));
    EXPECT_GT(view->MDrawVehiclePicture->PageWidth(), 0);
    EXPECT_TRUE(main->SSATBMain().Tools("ID_Open").Enabled());
    render(*main, "vehicle-view.png");
}

TEST_F(VehicleView, EditorChecksAndStoresANewVehicleThatTheGridShows) {
    chooseType(1);
    const int before = view->SSDBGrVehicles->Rows();
    const QString wasCurrent = current("voe-naam");
    QStringList seen;
    WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
        seen << d.windowTitle();
        seen << QString::number(d.fpAxLoads[0]->Value()) + "+" + QString::number(d.fpAxLoads[1]->Value());
        seen << QString::number(d.SSTabMain->TabEnabled(2));
        d.bntOk[0]->click();   // no name yet: refused, the editor stays
        fillTractor(d, "Test tractor", "TT-1");
        render(d, "vehicle-editor.png");
        d.SSTabMain->setTab(3);
        render(d, "vehicle-editor-dimensions.png");
        d.bntOk[3]->click();
    });
    view->AddRecord();
    EXPECT_EQ(seen, QStringList({"Welka 2000 - ", "1+1", "0"}));
    EXPECT_EQ(shown(), QStringList({"Fahrzeugname unvollständig | Der Name des Fahrzeugs muß angegeben werden"}));
    EXPECT_EQ(view->SSDBGrVehicles->Rows(), before + 1);
    EXPECT_EQ(current("voe-naam"), wasCurrent);   // the vehicle current before, marked again
    EXPECT_TRUE(view->SSDBGrVehicles->SelBookmarks().Contains(view->SSDBGrVehicles->Bookmark()));
    rows().FindFirst(dao::Criteria{{"voe-IDCode", "tt-1"}});
    ASSERT_FALSE(rows().NoMatch());
    EXPECT_EQ(current("voe-naam"), "Test tractor");
    EXPECT_EQ(rows().Fields("Voe-LenVoorzijdeHartKoppel").Value().toInt(), 3000);
    EXPECT_EQ(rows().Fields("Voe-AantalAchterassen").Value().toInt(), 1);

    // Editing it under another vehicle's code is refused; Cancel keeps the row.
    WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
        seen << d.windowTitle();
        MessageBoxScript::ClearShown();
        d.TDBTGeneral[1]->setText(SampleData::Vehicles().front().code);
        d.bntOk[0]->click();
        seen << shown();
        d.btnCancel[0]->click();
    });
    view->EditRecord();
    EXPECT_EQ(seen.mid(3), QStringList({"Welka 2000 - [Test tractor]",
                                         "Fahrzeugidentifikation nicht eindeutig | Die Identifikation des Fahrzeugs "
                                         "wird bereits für ein anderes Fahrzeugs genutzt."}));
    EXPECT_EQ(current("voe-IDCode"), "TT-1");
}

// Another workstation stores the same code (other case, other umlaut case)
// while the editor is open: the second save is refused and keeps its input.
TEST_F(VehicleView, TwoWorkstationsCannotStoreTheSameCode) {
    chooseType(1);
    dao::Workspace other(QString(), "admin");
    auto otherDb = other.OpenDatabase(DataFiles::DatabaseFile(data), false, false, TestInstallation::connectString());
    QStringList seen;
    WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
        fillTractor(d, "Here", "race-ä1");
        auto theirs = otherDb->OpenRecordset("Voertuig", dao::dbOpenDynaset);
        theirs->AddNew();
        theirs->Fields("vty-nummer") = 1;
        theirs->Fields("voe-naam") = QStringLiteral("There");
        theirs->Fields("voe-IDCode") = QStringLiteral("RACE-Ä1");
        theirs->Update();
        theirs->Close();
        d.bntOk[0]->click();
        seen << shown() << d.TDBTGeneral[1]->Text() << QString::number(d.isVisible());
        d.TDBTGeneral[1]->setText("RACE-2");
        d.bntOk[0]->click();
    });
    view->AddRecord();
    EXPECT_EQ(seen, QStringList({"Fahrzeugidentifikation nicht eindeutig | Die Identifikation des Fahrzeugs "
                                 "wird bereits für ein anderes Fahrzeugs genutzt.",
                                 "race-ä1", "1"}));
    auto stored = mdMain::MainDatabase->OpenRecordset(
        "SELECT [voe-naam] FROM Voertuig WHERE [voe-IDCode] IN ('RACE-Ä1', 'RACE-2') ORDER BY [voe-naam]");
    QStringList names;
    for (; !stored->Eof(); stored->MoveNext())
        names << stored->Fields("voe-naam").Value().toString();
    EXPECT_EQ(names, QStringList({"Here", "There"}));
    otherDb->Close();
}

TEST_F(VehicleView, ExportThenImportGivesTheSameVehicleUnderANewCode) {
    const QString path = QDir(install.path("")).filePath("export.wlk");
    const QString code = current("voe-IDCode");
    CommonDialogScript::SetNextFile(path);
    view->Export();
    EXPECT_EQ(view->FileOpenCommonDialog.FileName, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("\r\n"), 37);

    std::vector<QVariant> exported;
    for (const char* column : WelkaSchema::VehicleDataColumns())
        exported.push_back(rows().Fields(column).Value());
    chooseType(1);   // the import brings the view back to the type of the file
    CommonDialogScript::SetNextFile(path);
    WhenModal<dlgImportCopy>([&](dlgImportCopy& d) {
        d.TDBTGeneral[0]->setText("Imported");
        d.TDBTGeneral[1]->setText(code.toLower());   // the same code in other letters: refused
        d.bntOk->click();
        d.TDBTGeneral[1]->setText("IMP'1");
        d.bntOk->click();
    });
    view->Import();
    EXPECT_EQ(shown(), QStringList({"Fahrzeugidentifikation nicht eindeutig | Die Identifikation des Fahrzeugs wird "
                                    "bereits für ein anderes Fahrzeugs genutzt."}));
    EXPECT_EQ(view->CurrentVehicleType, 9);
    EXPECT_EQ(view->SSListBarVehicles->CurrentGroup()->Key(), "kOpleggers");
    EXPECT_EQ(current("voe-naam"), "Imported");
    EXPECT_EQ(current("voe-IDCode"), "IMP'1");
    EXPECT_TRUE(view->SSDBGrVehicles->SelBookmarks().Contains(view->SSDBGrVehicles->Bookmark()));
    std::vector<QVariant> imported;
    for (const char* column : WelkaSchema::VehicleDataColumns())
        imported.push_back(rows().Fields(column).Value());
    EXPECT_EQ(imported, exported);
}

// Kopieren and Importieren begin the new row as their dialog opens. A new
// row the database refuses then (a full disk, a file-size limit, a
// read-only data folder) ends the command after its one message, with no
// dialog left open; once the cause has ended the same command stores the
// new vehicle.
TEST_F(VehicleView, ANewRowRefusedAsCopyOrImportBeginsEndsTheCommandAfterOneMessage) {
    const QString path = QDir(install.path("")).filePath("copy.wlk");
    CommonDialogScript::SetNextFile(path);
    view->Export();
    const QString database = DataFiles::DatabaseFile(data);
    std::optional<FailingDisk> disk;
    std::optional<ReadOnlyMount> mount;
    bool mounted = true;
    const Refusal causes[] = {
        {"a full disk", [&] { disk.emplace(database, ENOSPC); }, [&] { disk.reset(); },
         "Datenträger- oder Netzwerkfehler bei der Datenbankdatei '" + database +
             "' (Auf dem Gerät ist kein Speicherplatz mehr verfügbar). [3049]"},
        fileSizeLimit(),
        {"a read-only data folder",
         [&] {
             mount.emplace(data);
             mounted = mount->readOnly();
         },
         [&] { mount.reset(); },
         QStringLiteral("Die Änderung wurde nicht gespeichert: die Journaldatei '%1-journal' der Datenbank '%1' kann "
                        "nicht angelegt werden (Das Dateisystem ist nur lesbar eingehängt). Das Programm ändert die "
                        "Datenbank und legt neben ihr Dateien an; ein Verwalter hängt das Dateisystem beschreibbar "
                        "ein. [3051]")
             .arg(database)},
    };
    int stored = 0;
    for (const auto& c : causes) {
        for (const char* tool : {"ID_CopyVehicle", "ID_Import"}) {
            SCOPED_TRACE(std::string(c.cause) + ", " + tool);
            const int before = vehicleCount();
            const QString code = current("voe-IDCode");
            c.begin();
            if (!mounted) {
                c.end();
                break;
            }
            MessageBoxScript::ClearShown();
            CommonDialogScript::SetNextFile(path);
            noDialogExpected();
            main->SSATBMain_ToolClick(main->SSATBMain().Tools(tool));
            QApplication::processEvents();
            EXPECT_EQ(shown(), QStringList("Welka 2000 | " + c.told));
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            c.end();
            EXPECT_EQ(current("voe-IDCode"), code);

            MessageBoxScript::ClearShown();
            const QString copy = QStringLiteral("NACH-%1").arg(++stored);
            CommonDialogScript::SetNextFile(path);
            WhenModal<dlgImportCopy>([&](dlgImportCopy& d) {
                d.TDBTGeneral[0]->setText("Nach der Ursache");
                d.TDBTGeneral[1]->setText(copy);
                QTest::mouseClick(d.bntOk, Qt::LeftButton);
                if (d.isVisible()) {
                    ADD_FAILURE() << "OK left the dialog open";
                    d.btnCancel->click();
                }
            });
            main->SSATBMain_ToolClick(main->SSATBMain().Tools(tool));
            EXPECT_EQ(shown(), QStringList());
            EXPECT_EQ(current("voe-IDCode"), copy);
            EXPECT_EQ(vehicleCount(), before + 1);
        }
    }
    if (!mounted)
        GTEST_SKIP() << "a read-only bind mount cannot be made here (needs root)";
}

// The texts of one column in the rows the grid shows as marked.
QStringList markedTexts(const QTableView& table, int column) {
    QStringList texts;
    for (const QModelIndex& index : table.selectionModel()->selectedRows())
        texts << table.model()->index(index.row(), column).data().toString();
    return texts;
}

// Copy and Import leave one row marked, the new one, and Entfernen deletes
// the row that is marked.
TEST_F(VehicleView, ANewRowIsTheOnlyMarkedRowAndTheOneDeleted) {
    auto* table = view->SSDBGrVehicles->findChild<QTableView*>();
    const auto markedCodes = [&] { return markedTexts(*table, 1); };
    const auto storedCodes = [] {
        QStringList codes;
        auto all = mdMain::MainDatabase->OpenRecordset("Voertuig");
        for (; !all->Eof(); all->MoveNext())
            codes << all->Fields("voe-IDCode").Value().toString();
        return codes;
    };
    const QString first = current("voe-IDCode");
    ASSERT_EQ(markedCodes(), QStringList({first}));
    const QString path = QDir(install.path("")).filePath("one.wlk");
    CommonDialogScript::SetNextFile(path);
    view->Export();
    const QStringList before = storedCodes();

    struct Way {
        const char* tool;
        const char* code;
    };
    for (const Way way : {Way{"ID_CopyVehicle", "KOPIE-1"}, Way{"ID_Import", "IMPORT-1"}}) {
        SCOPED_TRACE(way.tool);
        if (QLatin1String(way.tool) == QLatin1String("ID_Import"))
            chooseType(1);  // the import brings the view back to the file's type
        CommonDialogScript::SetNextFile(path);
        WhenModal<dlgImportCopy>([&](dlgImportCopy& d) {
            d.TDBTGeneral[0]->setText("Zuletzt");  // listed after the first row
            d.TDBTGeneral[1]->setText(way.code);
            d.bntOk->click();
        });
        main->SSATBMain_ToolClick(main->SSATBMain().Tools(way.tool));
        EXPECT_EQ(current("voe-IDCode"), way.code);
        EXPECT_EQ(markedCodes(), QStringList({way.code}));
        EXPECT_EQ(view->SSDBGrVehicles->SelBookmarks().Count(), 1);

        MessageBoxScript::ClearShown();
        MessageBoxScript::SetNextAnswer(vb::vbOK);
        main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_Delete"));
        EXPECT_EQ(shown(), QStringList({"Löschen Fahrzeug | Wollen Sie dieses Fahrzeug löschen?"}));
        EXPECT_EQ(storedCodes(), before);
        EXPECT_EQ(markedCodes().size(), 1);
    }
}

// A vehicle whose new name sorts it elsewhere in the list is found again
// after the edit: its row is the one marked and its picture is shown.
TEST_F(VehicleView, AnEditedVehicleStaysMarkedWhereItsNewNameSortsIt) {
    auto* table = view->SSDBGrVehicles->findChild<QTableView*>();
    const auto markedNames = [&] { return markedTexts(*table, 0); };
    ASSERT_GE(view->SSDBGrVehicles->Rows(), 2);
    for (const bool byDoubleClick : {false, true}) {
        SCOPED_TRACE(byDoubleClick ? "double click on the row" : "Bearbeiten");
        const QRect first = table->visualRect(table->model()->index(0, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first.center());
        const QString code = current("voe-IDCode");
        const qint64 number = rows().Fields("voe-nummer").Value().toLongLong();
        const QString name = byDoubleClick ? "Zuletzt gelistet 2" : "Zuletzt gelistet 1";
        // The editor opens once the double click has been taken, so it is
        // waited for.
        QTimer editor;
        QObject::connect(&editor, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<dlgVehicleMaintenance*>(QApplication::activeModalWidget())) {
                editor.stop();
                d->TDBTGeneral[0]->setText(name);
                d->bntOk[0]->click();
            }
        });
        editor.start(10);
        if (byDoubleClick)
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, first.center());
        else
            main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_Open"));
        QElapsedTimer waited;
        waited.start();
        while (editor.isActive() && waited.elapsed() < kHangBoundMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_FALSE(editor.isActive()) << "no editor";
        EXPECT_EQ(rows().Fields("voe-nummer").Value().toLongLong(), number);
        EXPECT_EQ(current("voe-IDCode"), code);
        EXPECT_EQ(markedNames(), QStringList({name}));
        EXPECT_EQ(table->currentIndex().row(), view->SSDBGrVehicles->Rows() - 1);
        EXPECT_EQ(view->SSDBGrVehicles->SelBookmarks().Count(), 1);
    }
}

// Every value the editor accepts can be drawn: lengths, distances and loads
// of 9,999,999 give a picture and no message, on every click of the row.
TEST_F(VehicleView, TheLargestValuesDrawWithoutAMessage) {
    QStringList assignments;
    for (const char* column : WelkaSchema::VehicleDataColumns())
        if (!QLatin1String(column).startsWith(QLatin1String("Voe-Aantal")))
            assignments << QStringLiteral("[%1] = 9999999").arg(QLatin1String(column));
    mdMain::MainDatabase->Execute("UPDATE Voertuig SET " + assignments.join(", "));
    // A dolly semi-trailer needs room between its empty and laden loads to
    // place its kingpin on the dolly.
    mdMain::MainDatabase->Execute("UPDATE Voertuig SET [Voe-DrukVoorasLeeg] = 1, [Voe-DrukKoppelLeeg] = 1 "
                                  "WHERE [vty-nummer] = 12");
    std::set<int> types;
    auto all = mdMain::MainDatabase->OpenRecordset("Voertuig");
    for (; !all->Eof(); all->MoveNext())
        types.insert(all->Fields("vty-nummer").Value().toInt());
    ASSERT_GE(types.size(), 4u);
    auto* table = view->SSDBGrVehicles->findChild<QTableView*>();
    for (int type : types) {
        SCOPED_TRACE(type);
        MessageBoxScript::ClearShown();
        chooseType(type);
        ASSERT_GT(view->SSDBGrVehicles->Rows(), 0);
        for (int row = std::min(1, view->SSDBGrVehicles->Rows() - 1); row >= 0; --row) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(table->model()->index(row, 0)).center());
            EXPECT_EQ(shown(), QStringList());
            EXPECT_GT(view->MDrawVehiclePicture->Root().children.size(), 1u);
        }
    }
    render(*main, "vehicle-view-largest.png");
}

// A dolly semi-trailer whose front group and kingpin take no more laden
// than empty is accepted by the editor, so it draws: without a message, on
// saving and on every click of its row, also while it telescopes.
TEST_F(VehicleView, ADollySemiTrailerWithoutCapacityDraws) {
    auto* table = view->SSDBGrVehicles->findChild<QTableView*>();
    for (int type : {12, 13, 26}) {
        SCOPED_TRACE(type);
        chooseType(type);
        ASSERT_GT(view->SSDBGrVehicles->Rows(), 0);
        MessageBoxScript::ClearShown();
        WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
            d.fpAxLoads[3]->setValue(d.fpAxLoads[2]->Value());
            d.fpPinLoads[1]->setValue(d.fpPinLoads[0]->Value());
            if (type != 12) {
                // Telescoping shares the weight it moves by those capacities.
                d.fpMeasures[3]->setValue(d.fpMeasures[2]->Value() + 1000);
                d.fpAxLoads[5]->setValue(d.fpAxLoads[4]->Value() + 1000);
            }
            d.bntOk[0]->click();
            if (d.isVisible()) {
                ADD_FAILURE() << "the editor refused the values";
                d.btnCancel[0]->click();
            }
        });
        main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_Open"));
        EXPECT_EQ(current("Voe-DrukVoorasBeladen"), current("Voe-DrukVoorasLeeg"));
        EXPECT_EQ(current("Voe-DrukKoppelBeladen"), current("Voe-DrukKoppelLeeg"));
        EXPECT_EQ(shown(), QStringList());
        EXPECT_GT(view->MDrawVehiclePicture->Root().children.size(), 1u);
        const int row = view->SSDBGrVehicles->RowFlag();
        for (int click : {view->SSDBGrVehicles->Rows() > 1 ? 1 - std::min(row, 1) : row, row}) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(table->model()->index(click, 0)).center());
            EXPECT_EQ(shown(), QStringList());
            EXPECT_GT(view->MDrawVehiclePicture->Root().children.size(), 1u);
        }
    }
}

TEST_F(VehicleView, ExportProposesTheCodeAsAPlainFileName) {
    // A code from another workstation or an old database may hold anything.
    rows().Edit();
    rows().Fields("voe-IDCode") = QStringLiteral("../up/A\\B\tC\x7F");
    rows().Update();
    CommonDialogScript::SetNextCancel();
    view->Export();
    EXPECT_EQ(view->FileOpenCommonDialog.FileName, ".._up_A_B_C_.wlk");
}

// A whole exchange file of a 4x2 tractor with line `line` replaced.
QByteArray tractorFileWith(int line, const char* text) {
    QList<QByteArray> lines{">Welka<", "1", "1", "1", "1"};
    while (lines.size() < 37)
        lines << "1000";
    lines[line - 1] = text;
    return lines.join("\r\n") + "\r\n";
}

QString badLineBox(int line) {
    return QStringLiteral("Welka Import Bestand fehlerhaft | Der importierte Bestand enthält inkorrekte Daten in "
                          "Zeile %1. Nehmen Sie Kontakt mit Ihrem Lieferanten auf ")
        .arg(line);
}

TEST_F(VehicleView, DamagedExchangeFilesChangeNothing) {
    const struct {
        QByteArray bytes;
        QString box;
    } cases[] = {
        {">Welka<\r\n2\r\n9\r\n00\r\n", badLineBox(4)},
        // Vehicles the views could not show or calculate.
        {tractorFileWith(4, "0"), badLineBox(4)},              // a tractor without its front axle
        {tractorFileWith(5, "2"), badLineBox(5)},              // counts that do not fit the type
        {tractorFileWith(5, "2147483647"), badLineBox(5)},     // more than 15 axles in all
        {tractorFileWith(20, "10000000"), badLineBox(20)},     // a length above 9,999,999
        {tractorFileWith(3, "9"), badLineBox(3)},              // a type of another group
        {"Welka\r\n",
         QStringLiteral("Welka Import Bestand falsch | Der importierte Bestand ist kein Welka Importbestand. Nehmen "
                        "Sie Kontakt mit Ihrem Lieferanten auf")},
    };
    const int before = vehicleCount();
    const QString path = QDir(install.path("")).filePath("bad.wlk");
    for (const auto& c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        MessageBoxScript::ClearShown();
        CommonDialogScript::SetNextFile(path);
        noDialogExpected();
        view->Import();
        EXPECT_EQ(shown(), QStringList({c.box}));
    }
    EXPECT_EQ(vehicleCount(), before);
}

TEST_F(VehicleView, DeletionRespectsOtherUsers) {
    dao::Workspace other(QString(), "admin");
    auto otherDb = other.OpenDatabase(DataFiles::DatabaseFile(data), false, false, TestInstallation::connectString());
    const qint64 number = rows().Fields("voe-nummer").Value().toLongLong();
    auto otherRow = otherDb->OpenRecordset(QStringLiteral("SELECT * FROM Voertuig WHERE [voe-nummer] = %1").arg(number));
    const int before = view->SSDBGrVehicles->Rows();

    // Another user edits the vehicle: neither editing nor deleting it here.
    otherRow->Edit();
    MessageBoxScript::SetNextAnswer(vb::vbOK);
    view->DeleteRecord();
    noDialogExpected();
    view->EditRecord();
    EXPECT_EQ(shown(), QStringList({"Löschen Fahrzeug | Wollen Sie dieses Fahrzeug löschen?",
                                    "In Benutzung | Löschen nicht möglich, Fahrzeug wird durch anderen Benutzer bearbeitet",
                                    "In Benutzung | Bearbeiten nicht möglich, Fahrzeug wird durch anderen Benutzer bearbeitet"}));
    EXPECT_EQ(view->SSDBGrVehicles->Rows(), before);
    EXPECT_EQ(rows().Fields("voe-nummer").Value().toLongLong(), number);

    // Another user deletes it: the list is read again without it.
    otherRow->CancelUpdate();
    otherRow->Delete();
    MessageBoxScript::ClearShown();
    MessageBoxScript::SetNextAnswer(vb::vbOK);
    view->DeleteRecord();
    EXPECT_EQ(shown(), QStringList({"Löschen Fahrzeug | Wollen Sie dieses Fahrzeug löschen?",
                                    "Welka 2000 | Fahrzeugdefinition gelöscht"}));
    EXPECT_EQ(view->SSDBGrVehicles->Rows(), before - 1);

    // A plain deletion after confirmation; Cancel deletes nothing.
    MessageBoxScript::SetNextAnswer(vb::vbCancel);
    view->DeleteRecord();
    EXPECT_EQ(view->SSDBGrVehicles->Rows(), before - 1);
    MessageBoxScript::SetNextAnswer(vb::vbOK);
    view->DeleteRecord();
    EXPECT_EQ(view->SSDBGrVehicles->Rows(), before - 2);
}

TEST_F(VehicleView, ClickOnARowAnotherWorkstationDeleted) {
    const int before = view->SSDBGrVehicles->Rows();
    ASSERT_GE(before, 2);
    rows().MoveNext();
    const qint64 gone = rows().Fields("voe-nummer").Value().toLongLong();
    rows().MoveFirst();
    dao::Workspace other(QString(), "admin");
    auto otherDb = other.OpenDatabase(DataFiles::DatabaseFile(data), false, false, TestInstallation::connectString());
    otherDb->Execute(QStringLiteral("DELETE FROM Voertuig WHERE [voe-nummer] = %1").arg(gone));
    otherDb->Close();

    auto* table = view->SSDBGrVehicles->findChild<QTableView*>();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 0)).center());
    EXPECT_EQ(shown(), QStringList({"Welka 2000 | Fahrzeugdefinition gelöscht"}));
    EXPECT_EQ(view->SSDBGrVehicles->Rows(), before - 1);
    EXPECT_TRUE(view->SSDBGrVehicles->SelBookmarks().Contains(view->SSDBGrVehicles->Bookmark()));
}

// Export, Kopieren and Drucken read the current vehicle as it is stored
// now: another user's change is in the file and on the page, title and
// picture alike, also while that user holds it in the editor; a vehicle
// deleted meanwhile is said as Ändern says it, and nothing is written.
TEST_F(VehicleView, ExportCopyAndPrintoutReadTheVehicleAsStoredNow) {
    dao::Workspace other(QString(), "admin");
    auto otherDb = other.OpenDatabase(DataFiles::DatabaseFile(data), false, false, TestInstallation::connectString());
    const auto otherRowOf = [&](qint64 number) {
        return otherDb->OpenRecordset(QStringLiteral("SELECT * FROM Voertuig WHERE [voe-nummer] = %1").arg(number));
    };
    const qint64 number = rows().Fields("voe-nummer").Value().toLongLong();
    const QString code = current("voe-IDCode");
    const QString oldName = current("voe-naam");
    auto otherRow = otherRowOf(number);
    otherRow->Edit();
    otherRow->Fields("voe-naam") = QStringLiteral("Neuer Name");
    otherRow->Fields("Voe-DrukAchterasBeladen") = 27345;
    otherRow->Update();
    otherRow->Edit();   // and held in the other user's editor
    ASSERT_EQ(current("voe-naam"), oldName);

    QTemporaryDir dir;
    const QString wlk = dir.filePath("export.wlk");
    const auto exportedRearLaden = [&] {
        QFile file(wlk);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("(no file)");
        return file.readAll().split('\n').value(9).trimmed();
    };
    CommonDialogScript::SetNextFile(wlk);
    view->Export();
    EXPECT_EQ(exportedRearLaden(), "27345");
    const QString pdf = dir.filePath("definition.pdf");
    const auto printed = [&] {
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        text.waitForFinished(kHangBoundMs);
        return QString::fromUtf8(text.readAllStandardOutput());
    };
    CommonDialogScript::SetNextPrintToFile(pdf);
    view->PrintDefinition();
    const QString page = printed();
    EXPECT_TRUE(page.contains("Welka 2000 - [ Neuer Name - " + code + " ]")) << page.toStdString();
    EXPECT_TRUE(page.contains("27,345")) << page.toStdString();
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());

    // Deleted by the other user: nothing written, the list read again.
    otherRow->CancelUpdate();
    otherRow->Delete();
    for (const char* code2 : {"Z-1", "Z-2"})   // enough rows for the three deletions
        otherDb->Execute(QStringLiteral("INSERT INTO Voertuig ([vty-nummer], [voe-naam], [voe-IDCode]) "
                                        "VALUES (9, 'Zusatz', '%1')").arg(code2));
    QFile::remove(wlk);
    QFile::remove(pdf);
    const int rowsBefore = view->SSDBGrVehicles->Rows();
    const int dialogsBefore = CommonDialogScript::DialogsShown();
    noDialogExpected();
    view->Export();
    QApplication::processEvents();
    EXPECT_EQ(shown(), QStringList{"Welka 2000 | Fahrzeugdefinition gelöscht"});
    EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].buttons, vb::vbCritical);
    EXPECT_FALSE(QFile::exists(wlk));
    EXPECT_EQ(view->SSDBGrVehicles->Rows(), rowsBefore - 1 + 2);
    EXPECT_EQ(view->SSDBGrVehicles->Bookmark(), rows().GetBookmark());
    EXPECT_TRUE(view->SSDBGrVehicles->SelBookmarks().Contains(view->SSDBGrVehicles->Bookmark()));
    EXPECT_EQ(rows().AbsolutePosition(), 0);

    // So do the printout and Kopieren.
    for (const auto& command : {std::function<void()>([&] { view->PrintDefinition(); }),
                                std::function<void()>([&] { view->Copy(); })}) {
        MessageBoxScript::ClearShown();
        otherRowOf(rows().Fields("voe-nummer").Value().toLongLong())->Delete();
        const int before = view->SSDBGrVehicles->Rows();
        noDialogExpected();
        command();
        QApplication::processEvents();
        EXPECT_EQ(shown(), QStringList{"Welka 2000 | Fahrzeugdefinition gelöscht"});
        EXPECT_EQ(view->SSDBGrVehicles->Rows(), before - 1);
    }
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(CommonDialogScript::DialogsShown(), dialogsBefore);
    otherDb->Close();
}

// Kopieren takes the values as stored now.
TEST_F(VehicleView, CopyTakesTheVehicleAsStoredNow) {
    dao::Workspace other(QString(), "admin");
    auto otherDb = other.OpenDatabase(DataFiles::DatabaseFile(data), false, false, TestInstallation::connectString());
    const qint64 number = rows().Fields("voe-nummer").Value().toLongLong();
    otherDb->Execute(
        QStringLiteral("UPDATE Voertuig SET [Voe-DrukAchterasBeladen] = 27345 WHERE [voe-nummer] = %1").arg(number));
    otherDb->Close();
    WhenModal<dlgImportCopy>([](dlgImportCopy& d) {
        d.TDBTGeneral[0]->setText("Kopie");
        d.TDBTGeneral[1]->setText("KOPIE-1");
        d.bntOk->click();
    });
    view->Copy();
    EXPECT_EQ(current("voe-IDCode"), "KOPIE-1");
    EXPECT_EQ(rows().Fields("Voe-DrukAchterasBeladen").Value().toInt(), 27345);
}

// The page shows the picture's own bounds: its place and size do not
// follow the shape of the window.
TEST_F(VehicleView, PrintedPictureDoesNotDependOnTheWindow) {
    QTemporaryDir dir;
    const auto printAt = [&](QSize window, const QString& name) {
        main->resize(window);
        QApplication::processEvents();
        view->FitVehiclePicture();
        const QString pdf = dir.filePath(name + ".pdf");
        CommonDialogScript::SetNextPrintToFile(pdf);
        view->PrintDefinition();
        QProcess raster;
        raster.start("pdftoppm", {"-r", "30", "-gray", "-singlefile", pdf, dir.filePath(name)});
        EXPECT_TRUE(raster.waitForFinished(kHangBoundMs));
        return QImage(dir.filePath(name + ".pgm"));
    };
    const QImage wide = printAt(QSize(1500, 560), "wide");
    const QImage tall = printAt(QSize(760, 900), "tall");
    ASSERT_FALSE(wide.isNull());
    EXPECT_TRUE(wide == tall);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
}

// A file that cannot be written is reported with its name; Cancel is quiet.
TEST_F(VehicleView, PrinterFailureIsReportedAndCancelIsQuiet) {
    CommonDialogScript::SetNextPrinterAccept(false);
    view->PrintDefinition();
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());

    const QString pdf = install.path("missing-folder/definition.pdf");
    CommonDialogScript::SetNextPrintToFile(pdf);
    view->PrintDefinition();
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    const QString text = MessageBoxScript::ShownBoxes()[0].prompt;
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(pdf))) << text.toStdString();
    EXPECT_TRUE(text.endsWith("[482]")) << text.toStdString();
    EXPECT_FALSE(vb::Printer().Printing());
}

// The longest name and code fit the title into the page, between the two
// top lines of the frame: it is set smaller, never cut.
TEST_F(VehicleView, LongNameAndCodeFitTheTitle) {
    const QString name = QString(50, QLatin1Char('N')).replace(0, 17, QStringLiteral("Sattelzugmaschine"));
    const QString code = QString(50, QLatin1Char('7')).replace(0, 3, QStringLiteral("ZM-"));
    rows().Edit();
    rows().Fields("voe-naam") = name;
    rows().Fields("voe-IDCode") = code;
    rows().Update();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("definition.pdf");
    CommonDialogScript::SetNextPrintToFile(pdf);
    view->PrintDefinition();
    const auto words = testsupport::PdfWords(pdf, 1);
    ASSERT_FALSE(words.empty());
    // The title is the first line of the page.
    const double titleTop = std::min_element(words.begin(), words.end(), [](const auto& a, const auto& b) {
                                return a.yMin < b.yMin;
                            })->yMin;
    QStringList title;
    double left = 1e9, right = -1e9;
    for (const auto& w : words)
        if (std::abs(w.yMin - titleTop) < 1) {
            title << w.text;
            left = std::min(left, w.xMin);
            right = std::max(right, w.xMax);
        }
    EXPECT_EQ(title.join(' '), "Welka 2000 - [ " + name + " - " + code + " ]");
    // Half an inch of the frame's top line on either side, inside the
    // printable area that starts 6 mm from the edge.
    const double pageWidth = vb::Printer().Device().pageLayout().fullRect(QPageLayout::Point).width();
    const double margin = 6 / 25.4 * 72;
    EXPECT_GE(left, margin + 36 - 1);
    EXPECT_LE(right, pageWidth - margin - 36 + 1);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
}

TEST_F(VehicleView, PrintsTheDefinitionWithItsPicture) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("definition.pdf");
    vb::Printer().PrintToFile(pdf);
    CommonDialogScript::SetNextPrinterAccept(false);
    view->PrintDefinition();
    EXPECT_FALSE(QFile::exists(pdf));

    CommonDialogScript::SetNextPrintToFile(pdf);
    view->PrintDefinition();
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(kHangBoundMs));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Welka 2000 - [ " + current("voe-naam") + " - " + current("voe-IDCode") + " ]")) << out.toStdString();
    EXPECT_TRUE(out.contains("Alle Angaben in mm, Gewichte in kg")) << out.toStdString();
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(kHangBoundMs));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\\n")));
}

}  // namespace
namespace {

TEST_F(VehicleView, EditorCaptionsFitOnEveryTabOfEveryType) {
    for (int type = 1; type <= 26; ++type) {
        chooseType(type);
        WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
            for (int tab = 0; tab < 5; ++tab) {
                d.SSTabMain->setTab(tab);
                const QStringList clipped = testsupport::ClippedCaptions(d);
                EXPECT_TRUE(clipped.isEmpty()) << "type " << type << " tab " << tab << ": "
                                               << clipped.join("; ").toStdString();
            }
            d.btnCancel[0]->click();
        });
        view->EditRecord();
    }
}

// The user's clicks: a type in the list bar's open group, a row of the list.
void clickType(frmVehicleMaintenance& view, int row) {
    auto* types = view.SSListBarVehicles->findChild<QListWidget*>();
    ASSERT_NE(types, nullptr);
    QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, types->visualItemRect(types->item(row)).center());
    QApplication::processEvents();
}
void clickRow(frmVehicleMaintenance& view, int row) {
    auto* table = view.SSDBGrVehicles->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 0)).center());
    QApplication::processEvents();
}

// A journal a member planted lets no read through: the list of another
// type is refused, and the list shown stays usable for the next command.
TEST_F(VehicleView, ARefusedTypeChangeKeepsTheListForTheNextCommand) {
    // The engine looks into a journal that is not empty before each read.
    const QString journal = DataFiles::DatabaseFile(data) + "-journal";
    QFile anything(install.path("anything"));
    ASSERT_TRUE(anything.open(QIODevice::WriteOnly));
    anything.write("anything");
    anything.close();
    ASSERT_EQ(::symlink(QFile::encodeName(anything.fileName()).constData(), QFile::encodeName(journal).constData()), 0);
    const QString caption = view->SSDBGrVehicles->Caption();
    const int rowsBefore = view->SSDBGrVehicles->Rows();
    clickType(*view, 1);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown()[0].contains("Journaldatei '" + journal + "'")) << shown()[0].toStdString();
    EXPECT_EQ(view->SSDBGrVehicles->Caption(), caption);
    EXPECT_EQ(view->SSDBGrVehicles->Rows(), rowsBefore);

    QFile::remove(journal);
    bool editorShown = false;
    WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
        editorShown = true;
        d.btnCancel[0]->click();
    });
    main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_New"));
    QApplication::processEvents();
    EXPECT_TRUE(editorShown);
    EXPECT_EQ(shown().size(), 1);
}

// The list is read when the view is first shown. A refusal then (another
// workstation holding the database, or a journal that a file-size limit
// keeps from being rolled back) is told once and leaves the view without a
// vehicle: no rows, no picture, the commands that need one off. Each next
// step of the user reads the list again and tells a lasting refusal once;
// the first one after the cause ended lists the vehicles.
TEST_F(VehicleView, AListRefusedAtItsFirstShowingIsReadByTheNextStep) {
    const int listed = view->SSDBGrVehicles->Rows();
    // Under the limit a change fails midway and leaves a journal that
    // cannot be rolled back: the reads are refused too.
    Refusal journalLeft = fileSizeLimit();
    journalLeft.begin = [&, limited = journalLeft.begin] {
        WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
            d.TDBTGeneral[0]->setText("Zu groß");
            limited();
            d.bntOk[0]->click();
            d.btnCancel[0]->click();
        });
        view->EditRecord();
        EXPECT_TRUE(QFile::exists(DataFiles::DatabaseFile(data) + "-journal"));
    };
    const Refusal causes[] = {heldByAnother(), journalLeft};
    const auto clickList = [&] {
        auto* table = view->SSDBGrVehicles->findChild<QTableView*>();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QApplication::processEvents();
    };
    // A double click begins as a click; the editor it may open is met by
    // `meetEditor`, which runs once the double click has been taken.
    const auto doubleClickList = [&](std::function<void()> meetEditor) {
        auto* table = view->SSDBGrVehicles->findChild<QTableView*>();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        meetEditor();
        QApplication::processEvents();
    };
    // A semi-trailer with the values the editor shows for the current one,
    // under a name and code of its own.
    const auto numberFields = [](dlgVehicleMaintenance& d) {
        std::vector<fpLongInteger*> fields(d.fpAxLoads.begin(), d.fpAxLoads.end());
        fields.insert(fields.end(), d.fpPinLoads.begin(), d.fpPinLoads.end());
        fields.insert(fields.end(), d.fpMeasures.begin(), d.fpMeasures.end());
        fields.insert(fields.end(), d.fpAxDistances.begin(), d.fpAxDistances.end());
        return fields;
    };
    std::vector<std::int32_t> values;
    int added = 0;
    WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
        for (fpLongInteger* field : numberFields(d))
            values.push_back(field->Value());
        d.btnCancel[0]->click();
    });
    view->EditRecord();
    const auto addTrailer = [&] {
        WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
            const auto fields = numberFields(d);
            for (size_t i = 0; i < fields.size(); ++i)
                fields[i]->setValue(values[i]);
            d.TDBTGeneral[0]->setText("Neu gelesen");
            d.TDBTGeneral[1]->setText(QStringLiteral("NG-%1").arg(added));
            d.bntOk[0]->click();
            if (d.isVisible()) {
                ADD_FAILURE() << "the editor refused the semi-trailer";
                d.btnCancel[0]->click();
            }
        });
        main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_New"));
    };
    // What the step does while the cause lasts, and once it ended. Zufügen
    // reads the list only after a vehicle was stored.
    const struct {
        const char* step;
        std::function<void()> during, after;
        int added;
    } steps[] = {
        {"the view shown again", [&] { clickView(0), clickView(1); }, [&] { clickView(0), clickView(1); }, 0},
        {"the view chosen again", [&] { clickView(1); }, [&] { clickView(1); }, 0},
        {"a click on the list", clickList, clickList, 0},
        {"a double click on the list", [&] { doubleClickList([&] { noDialogExpected(); }); },
         [&] {
             doubleClickList([] {
                 WhenModal<dlgVehicleMaintenance>([](dlgVehicleMaintenance& d) { d.btnCancel[0]->click(); });
             });
         },
         0},
        {"a click on the type", [&] { clickType(*view, 0); }, [&] { clickType(*view, 0); }, 0},
        {"Zufügen", nullptr, addTrailer, 1},
        {"the group's tool, from another view", [&] { clickView(0), main->SSATBMain().Click("ID_Opleggers"); },
         [&] { clickView(0), main->SSATBMain().Click("ID_Opleggers"); }, 0},
    };
    const auto tool = [&](const char* id) { return main->SSATBMain().Tools(id).Enabled(); };
    const auto pressedGroupTools = [&] {
        QStringList pressed;
        for (const char* id : {"ID_Trekkers", "ID_Opleggers", "ID_Aanhangers", "ID_Bakwagens"})
            if (main->SSATBMain().Tools(id).State() == 1)
                pressed << id;
        return pressed;
    };
    const char* const rowTools[] = {"ID_Open", "ID_Delete", "ID_Export", "ID_CopyVehicle", "ID_Print"};
    for (const auto& c : causes) {
        for (const auto& s : steps) {
            SCOPED_TRACE(std::string(c.cause) + ", " + s.step);
            start();
            c.begin();
            MessageBoxScript::ClearShown();
            clickView(1);
            const QStringList pressed = pressedGroupTools();
            for (const auto& act : {std::function<void()>(), s.during}) {
                if (act) {
                    MessageBoxScript::ClearShown();
                    noDialogExpected();
                    act();
                }
                EXPECT_EQ(shown(), QStringList("Welka 2000 | " + c.told));
                EXPECT_EQ(pressedGroupTools(), pressed);
                EXPECT_EQ(view->SSDBGrVehicles->Rows(), 0);
                EXPECT_EQ(view->SSDBGrVehicles->RowFlag(), -1);
                EXPECT_TRUE(view->MDrawVehiclePicture->Root().children.empty());
                for (const char* id : rowTools)
                    EXPECT_FALSE(tool(id)) << id;
                EXPECT_TRUE(tool("ID_New"));
                EXPECT_TRUE(main->SSATBMain().Tools("ID_Open").Visible());
            }
            c.end();
            MessageBoxScript::ClearShown();
            s.after();
            added += s.added;
            EXPECT_EQ(shown(), QStringList());
            EXPECT_EQ(view->SSDBGrVehicles->Rows(), listed + added);
            ASSERT_GE(view->SSDBGrVehicles->RowFlag(), 0);
            EXPECT_TRUE(view->SSDBGrVehicles->SelBookmarks().Contains(view->SSDBGrVehicles->Bookmark()));
            EXPECT_GT(view->MDrawVehiclePicture->Root().children.size(), 1u);
            for (const char* id : rowTools)
                EXPECT_TRUE(tool(id)) << id;
        }
    }
}

// Under a file-size limit (ulimit -f) a changed vehicle fails midway, and
// the journal left cannot be rolled back: every later step fails alike
// while the limit lasts. Each command tells its own failure once, those
// that end silently tell nothing; without the limit the next step rolls
// the change back.
TEST_F(VehicleView, AChangeThatCannotBeRolledBackIsToldOncePerCommand) {
    const QString name = current("voe-naam");
    const QString told = "Welka 2000 | Datenträger- oder Netzwerkfehler bei der Datenbankdatei '" +
                         DataFiles::DatabaseFile(data) + "' (Die Datei ist zu groß). [3049]";
    {
        std::unique_ptr<testsupport::ScopedFileSizeLimit> limit;
        qsizetype afterOk = -1, afterCancel = -1;
        WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
            d.TDBTGeneral[0]->setText("Zu groß");
            limit = std::make_unique<testsupport::ScopedFileSizeLimit>(8192);
            d.bntOk[0]->click();
            afterOk = shown().size();
            EXPECT_TRUE(d.isVisible());
            d.btnCancel[0]->click();
            afterCancel = shown().size();
        });
        main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_Open"));
        EXPECT_EQ(afterOk, 1);
        EXPECT_EQ(afterCancel, 1);
        ASSERT_TRUE(QFile::exists(DataFiles::DatabaseFile(data) + "-journal"));
        // The editor's Edit fails silently; the others tell it.
        const struct {
            const char* command;
            std::function<void()> act;
            qsizetype told;
        } commands[] = {
            {"Ändern", [&] { main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_Open")); }, 0},
            {"Ändern again", [&] { main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_Open")); }, 0},
            {"Zufügen", [&] { main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_New")); }, 1},
            {"Zufügen again", [&] { main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_New")); }, 1},
            {"a row", [&] { clickRow(*view, 1); }, 1},
            {"a type", [&] { clickType(*view, 1); }, 1},
        };
        for (const auto& c : commands) {
            SCOPED_TRACE(c.command);
            MessageBoxScript::ClearShown();
            noDialogExpected();
            c.act();
            EXPECT_EQ(shown(), QStringList(c.told, told));
        }
    }
    MessageBoxScript::ClearShown();
    clickType(*view, 0);
    clickRow(*view, 0);
    EXPECT_EQ(shown(), QStringList());
    EXPECT_FALSE(QFile::exists(DataFiles::DatabaseFile(data) + "-journal"));
    EXPECT_EQ(current("voe-naam"), name);
}

// Another workstation holding the whole database, or a file-size limit
// that leaves a journal nobody can roll back: every OK pressed meanwhile is
// told, the editor keeps the typed change, and the first OK once the cause
// is gone stores it without a message.
TEST_F(VehicleView, EveryRefusedOkIsToldAndTheFirstOneAfterwardsStores) {
    const qint64 number = rows().Fields("voe-nummer").Value().toLongLong();
    const auto stored = [&] {
        auto row = otherDb().OpenRecordset(QStringLiteral("SELECT [voe-naam] FROM Voertuig WHERE [voe-nummer] = %1").arg(number));
        return row->Fields(0).Value().toString();
    };
    const Refusal cases[] = {heldByAnother(), fileSizeLimit()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        MessageBoxScript::ClearShown();
        const QString name = QStringLiteral("Geändert, %1").arg(c.cause).left(50);
        WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
            d.TDBTGeneral[0]->setText(name);
            c.begin();
            for (int press = 1; press <= 3; ++press) {
                QTest::mouseClick(d.bntOk[0], Qt::LeftButton);
                EXPECT_EQ(shown(), QStringList(press, "Welka 2000 | " + c.told)) << "press " << press;
                EXPECT_TRUE(d.isVisible());
            }
            c.end();
            QTest::mouseClick(d.bntOk[0], Qt::LeftButton);
            EXPECT_FALSE(d.isVisible());
            if (d.isVisible())
                d.done(QDialog::Rejected);
        });
        view->EditRecord();
        EXPECT_EQ(shown().size(), 3);
        EXPECT_EQ(current("voe-naam"), name);
        EXPECT_EQ(stored(), name);
    }
}

// Abbrechen while another workstation holds the whole database drops the
// typed change: the next Ändern opens on the vehicle as it is.
TEST_F(VehicleView, ACancelWhileTheDatabaseIsHeldLeavesTheVehicleAsItIs) {
    dao::Workspace other(QString(), "admin");
    auto otherDb = other.OpenDatabase(DataFiles::DatabaseFile(data), false, false, TestInstallation::connectString());
    const QString name = current("voe-naam");
    QString group, type;
    WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
        group = d.TDBText1->Text();
        type = d.TDBText2->Text();
        d.TDBTGeneral[0]->setText("Verworfen");
        otherDb->Execute("BEGIN EXCLUSIVE");
        QTest::mouseClick(d.btnCancel[0], Qt::LeftButton);
        if (d.isVisible())
            QTest::mouseClick(d.btnCancel[0], Qt::LeftButton);
        otherDb->Execute("ROLLBACK");
    });
    view->EditRecord();
    EXPECT_EQ(shown(), QStringList());
    WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
        EXPECT_EQ(d.TDBTGeneral[0]->Text(), name);
        EXPECT_EQ(d.TDBText1->Text(), group);
        EXPECT_EQ(d.TDBText2->Text(), type);
        EXPECT_TRUE(d.windowTitle().endsWith("[" + name + "]")) << d.windowTitle().toStdString();
        EXPECT_FALSE(d.VehiclePicture->pixmap().isNull());
        d.btnCancel[0]->click();
    });
    view->EditRecord();
    EXPECT_EQ(current("voe-naam"), name);
}

const QString kBusy = QStringLiteral("Welka 2000 | Aktualisieren nicht möglich; die Datenbank wird von einem anderen "
                                     "Benutzer verwendet. Versuchen Sie es erneut. [3218]");

QList<int> markedRows(frmVehicleMaintenance& view) {
    QList<int> rows;
    for (const QModelIndex& index : view.SSDBGrVehicles->findChild<QTableView*>()->selectionModel()->selectedRows())
        rows << index.row();
    return rows;
}

// Another workstation holds the whole database as Export, Importieren or
// Kopieren reads: each tells it once, and nothing is written or stored.
TEST_F(VehicleView, ExportImportAndCopyUnderAHoldTellItOnce) {
    const QString wlk = QDir(install.path("")).filePath("vor-dem-halt.wlk");
    CommonDialogScript::SetNextFile(wlk);
    view->Export();
    ASSERT_TRUE(QFile::exists(wlk));
    const int vehicles = vehicleCount();
    const int dialogs = CommonDialogScript::DialogsShown();
    const struct {
        const char* command;
        std::function<void()> act;
        int dialogs;   // the file dialog shown before the read
    } commands[] = {
        {"Export", [&] { view->Export(); }, 0},
        {"Importieren", [&] {
             CommonDialogScript::SetNextFile(wlk);
             view->Import();
         }, 1},
        {"Kopieren", [&] { view->Copy(); }, 0},
    };
    int shownDialogs = dialogs;
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        MessageBoxScript::ClearShown();
        otherDb().Execute("BEGIN EXCLUSIVE");
        noDialogExpected();
        c.act();
        QApplication::processEvents();
        otherDb().Execute("ROLLBACK");
        EXPECT_EQ(shown(), QStringList{kBusy});
        shownDialogs += c.dialogs;
        EXPECT_EQ(CommonDialogScript::DialogsShown(), shownDialogs);
    }
    EXPECT_EQ(vehicleCount(), vehicles);
}

// Another workstation takes the whole database right after the OK of
// Kopieren or Importieren stored the new vehicle, before or once the list
// of its type was read: told once, the vehicle stored all the same, and
// listed by the next click on its type once the hold ended.
TEST_F(VehicleView, ANewVehicleWhoseListIsRefusedAfterOkIsToldOnce) {
    const QString path = QDir(install.path("")).filePath("held.wlk");
    CommonDialogScript::SetNextFile(path);
    view->Export();
    const int type = view->CurrentVehicleType;
    const int listed = view->SSDBGrVehicles->Rows();
    // The hold begins at the n-th notice that the list's rows changed: OK's
    // storing gives the first, the listing of the type the second.
    const struct {
        const char* moment;
        int notice;
    } moments[] = {{"the hold taken as OK stored the vehicle", 1}, {"the hold taken once its type was listed", 2}};
    int stored = 0;
    for (const auto& m : moments) {
        for (const char* tool : {"ID_CopyVehicle", "ID_Import"}) {
            SCOPED_TRACE(std::string(m.moment) + ", " + tool);
            const int before = vehicleCount();
            const QString code = QStringLiteral("GEHALTEN-%1").arg(++stored);
            CommonDialogScript::SetNextFile(path);
            WhenModal<dlgImportCopy>([&](dlgImportCopy& d) {
                d.TDBTGeneral[0]->setText("Gehalten");
                d.TDBTGeneral[1]->setText(code);
                QTest::mouseClick(d.bntOk, Qt::LeftButton);
            });
            int notices = 0;
            const QMetaObject::Connection hold = QObject::connect(&view->dsrVehicles, &DataControl::RowsChanged, view, [&] {
                if (++notices == m.notice)
                    otherDb().Execute("BEGIN EXCLUSIVE");
            });
            MessageBoxScript::ClearShown();
            main->SSATBMain_ToolClick(main->SSATBMain().Tools(tool));
            QObject::disconnect(hold);
            otherDb().Execute("ROLLBACK");
            EXPECT_EQ(shown(), QStringList(kBusy));
            EXPECT_EQ(vehicleCount(), before + 1);

            MessageBoxScript::ClearShown();
            clickType(*view, 0);
            EXPECT_EQ(shown(), QStringList());
            ASSERT_EQ(view->CurrentVehicleType, type);
            EXPECT_EQ(view->SSDBGrVehicles->Rows(), listed + stored);
        }
    }
}

// Another workstation holds the whole database while the user clicks
// another vehicle, type or group: each refusal is told once, and the view
// shows the vehicle, type and group the next command takes; Ändern opens on
// that vehicle once the hold ends.
TEST_F(VehicleView, AClickTheDatabaseRefusesKeepsWhatIsShown) {
    const QString name = current("voe-naam");
    const QString caption = view->SSDBGrVehicles->Caption();
    auto* table = view->SSDBGrVehicles->findChild<QTableView*>();
    auto* types = view->SSListBarVehicles->findChild<QListWidget*>();
    QPushButton* tractors = nullptr;
    for (auto* button : view->SSListBarVehicles->findChildren<QPushButton*>())
        if (button->text() == view->SSListBarVehicles->Groups("kTrekkers").Caption())
            tractors = button;
    ASSERT_NE(tractors, nullptr);
    const auto listBar = [&] {
        QStringList shownThere{view->SSListBarVehicles->CurrentGroup()->Key()};
        for (const QListWidgetItem* item : types->selectedItems())
            shownThere << item->text();
        for (const char* id : {"ID_Trekkers", "ID_Opleggers", "ID_Aanhangers", "ID_Bakwagens"})
            shownThere << QString::number(main->SSATBMain().Tools(id).State());
        return shownThere;
    };
    const QStringList listed = listBar();
    const struct {
        const char* click;
        std::function<void()> act;
    } clicks[] = {
        {"a vehicle", [&] { clickRow(*view, 1); }},
        {"a type", [&] { clickType(*view, 1); }},
        {"a group", [&] {
             QTest::mouseClick(tractors, Qt::LeftButton);
             QApplication::processEvents();
         }},
        {"a group's tool", [&] { main->SSATBMain().Click("ID_Trekkers"); }},
    };
    otherDb().Execute("BEGIN EXCLUSIVE");
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.click);
        MessageBoxScript::ClearShown();
        c.act();
        EXPECT_EQ(shown(), QStringList{kBusy});
        EXPECT_EQ(view->SSDBGrVehicles->RowFlag(), 0);
        EXPECT_EQ(table->currentIndex().row(), 0);
        EXPECT_EQ(markedRows(*view), QList<int>{0});
        EXPECT_EQ(view->SSDBGrVehicles->Caption(), caption);
        EXPECT_EQ(listBar(), listed);
    }
    otherDb().Execute("ROLLBACK");
    MessageBoxScript::ClearShown();
    WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
        EXPECT_TRUE(d.windowTitle().endsWith("[" + name + "]")) << d.windowTitle().toStdString();
        EXPECT_EQ(d.TDBTGeneral[0]->Text(), name);
        d.btnCancel[0]->click();
    });
    main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_Open"));
    EXPECT_EQ(shown(), QStringList());
}

// A deletion after which the list cannot be read again leaves no vehicle
// current: nothing marked, no picture, the commands that need a vehicle
// off, until the user clicks one.
TEST_F(VehicleView, ADeletionWhoseListIsRefusedLeavesNoVehicleCurrent) {
    const int before = view->SSDBGrVehicles->Rows();
    ASSERT_GE(before, 2);
    // The hold begins once the row is deleted.
    bool held = false;
    QObject::connect(&view->dsrVehicles, &DataControl::RowsChanged, view, [&] {
        if (!held)
            otherDb().Execute("BEGIN EXCLUSIVE");
        held = true;
    });
    const auto enabled = [&] {
        QStringList on;
        for (const char* id : {"ID_Open", "ID_Delete", "ID_Export", "ID_CopyVehicle", "ID_Print", "ID_New"})
            if (main->SSATBMain().Tools(id).Enabled())
                on << id;
        return on;
    };
    MessageBoxScript::SetNextAnswer(vb::vbOK);
    main->SSATBMain_ToolClick(main->SSATBMain().Tools("ID_Delete"));
    otherDb().Execute("ROLLBACK");
    EXPECT_EQ(shown(), QStringList({"Löschen Fahrzeug | Wollen Sie dieses Fahrzeug löschen?", kBusy}));
    EXPECT_EQ(view->SSDBGrVehicles->Rows(), before - 1);
    EXPECT_EQ(view->SSDBGrVehicles->RowFlag(), -1);
    EXPECT_EQ(markedRows(*view), QList<int>());
    EXPECT_EQ(enabled(), QStringList{"ID_New"});
    EXPECT_EQ(view->MDrawVehiclePicture->Root().children.size(), 0u);

    MessageBoxScript::ClearShown();
    clickRow(*view, 0);
    EXPECT_EQ(shown(), QStringList());
    EXPECT_EQ(markedRows(*view), QList<int>{0});
    EXPECT_EQ(enabled(), QStringList({"ID_Open", "ID_Delete", "ID_Export", "ID_CopyVehicle", "ID_Print", "ID_New"}));
    EXPECT_GT(view->MDrawVehiclePicture->Root().children.size(), 1u);
}

// The list read again after the editor's OK is refused: the list stays as
// it is, with the row current marked for the next command.
TEST_F(VehicleView, AListRefusedAfterOkKeepsTheCurrentRowMarked) {
    chooseType(1);
    const struct {
        const char* command;
        const char* tool;
        QStringList told;
    } commands[] = {
        {"Ändern", "ID_Open", {}},
        {"Zufügen", "ID_New", {kBusy}},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        const QString name = current("voe-naam");
        const int rowsBefore = view->SSDBGrVehicles->Rows();
        // The hold begins once the vehicle is stored.
        bool held = false;
        const auto hold = QObject::connect(&view->dsrVehicles, &DataControl::RowsChanged, view, [&] {
            if (!held)
                otherDb().Execute("BEGIN EXCLUSIVE");
            held = true;
        });
        WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
            if (QString(c.tool) == "ID_New")
                fillTractor(d, "Neu beim Halt", "HALT-1");
            d.bntOk[0]->click();
        });
        MessageBoxScript::ClearShown();
        main->SSATBMain().Click(c.tool);
        QObject::disconnect(hold);
        otherDb().Execute("ROLLBACK");
        EXPECT_TRUE(held);
        EXPECT_EQ(shown(), c.told);
        EXPECT_EQ(current("voe-naam"), name);
        EXPECT_EQ(view->SSDBGrVehicles->Rows(), rowsBefore + (c.told.isEmpty() ? 0 : 1));
        EXPECT_EQ(markedRows(*view), QList<int>{view->SSDBGrVehicles->RowFlag()});
        EXPECT_TRUE(main->SSATBMain().Tools("ID_Delete").Enabled());
    }
}

// The vehicle's lock that such an Abbrechen could not give back keeps it
// from the other users only until this user's next Ändern; an Ändern of
// that same vehicle keeps it until its editor closes.
TEST_F(VehicleView, ALockAHeldCancelKeptIsGivenBackByTheNextChange) {
    const qint64 number = rows().Fields("voe-nummer").Value().toLongLong();
    const auto othersEdit = [&] { return anotherUsersEdit(otherDb(), "Voertuig", "voe-nummer", number); };
    const struct {
        const char* next;
        int row;
        int whileOpen;
    } cases[] = {{"another vehicle's Ändern", 1, 0}, {"the same vehicle's Ändern", 0, dao::kErrRecordLocked}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        clickRow(*view, 0);
        ASSERT_EQ(rows().Fields("voe-nummer").Value().toLongLong(), number);
        WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
            otherDb().Execute("BEGIN EXCLUSIVE");
            QTest::mouseClick(d.btnCancel[0], Qt::LeftButton);
            if (d.isVisible())
                d.done(QDialog::Rejected);
            otherDb().Execute("ROLLBACK");
        });
        view->EditRecord();
        EXPECT_EQ(othersEdit(), dao::kErrRecordLocked);
        clickRow(*view, c.row);
        WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
            EXPECT_EQ(othersEdit(), c.whileOpen);
            QTest::mouseClick(d.btnCancel[0], Qt::LeftButton);
        });
        view->EditRecord();
        EXPECT_EQ(othersEdit(), 0);
        EXPECT_EQ(shown(), QStringList());
    }
}

// A user who after such an Abbrechen only reads, or does nothing at all,
// keeps the vehicle from the others only until soon after the cause ended;
// nothing is told meanwhile.
TEST_F(VehicleView, ALockAnAbbrechenKeptIsGivenBackWhileTheUserOnlyReads) {
    enum class Cause { Held, FailingDisk };
    const struct {
        const char* next;
        std::function<void()> act;
    } steps[] = {
        {"another vehicle clicked", [&] { clickRow(*view, 1); }},
        {"nothing", [] {}},
    };
    for (const Cause cause : {Cause::Held, Cause::FailingDisk}) {
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(cause == Cause::Held ? "held" : "a failing disk") + ", then " + step.next);
            clickRow(*view, 0);
            const qint64 number = rows().Fields("voe-nummer").Value().toLongLong();
            const auto othersEdit = [&] { return anotherUsersEdit(otherDb(), "Voertuig", "voe-nummer", number); };
            WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
                std::optional<FailingDisk> failing;
                if (cause == Cause::Held)
                    otherDb().Execute("BEGIN EXCLUSIVE");
                else
                    failing.emplace(DataFiles::DatabaseFile(data));
                QTest::mouseClick(d.btnCancel[0], Qt::LeftButton);
                if (d.isVisible())
                    d.done(QDialog::Rejected);
                otherDb().Rollback();
            });
            view->EditRecord();
            ASSERT_EQ(othersEdit(), dao::kErrRecordLocked);
            MessageBoxScript::ClearShown();
            step.act();
            EXPECT_TRUE(QTest::qWaitFor([&] { return othersEdit() == 0; }, kHangBoundMs));
            EXPECT_EQ(shown(), QStringList());
        }
    }
}

}  // namespace
// The legend rows each type's editor shows, as the legend table gives them.
TEST_F(VehicleView, TypePicturesMarkWhatTheLegendExplains) {
    const std::map<QString, unsigned> colours{
        {"a", 0xFF0000},   {"VAL", 0x0000FF},  {"AAL", 0x0000FF},  {"KD", 0x008000},   {"vo", 0x000080},
        {"vzhk", 0xFF00FF}, {"hkaz", 0x000000}, {"nek", 0x008080},  {"kuil", 0x800080}, {"vas", 0x808000},
        {"hkva", 0x808080}, {"vzbak", 0x000000}, {"bak", 0x404000}};
    struct Case {
        std::vector<int> types;
        QStringList legend;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, {"a", "VAL", "AAL", "vo", "vzhk"}},
        {{9, 26}, {"a", "AAL", "KD", "vo", "hkaz"}},
        {{10}, {"a", "AAL", "KD", "vo", "hkaz", "nek"}},
        {{11}, {"a", "AAL", "KD", "vo", "hkaz", "nek", "kuil"}},
        {{12}, {"a", "VAL", "AAL", "KD", "vo", "hkaz", "nek", "kuil"}},
        {{13}, {"a", "VAL", "AAL", "KD", "vo", "hkaz", "nek", "kuil", "vas"}},
        {{14}, {"a", "VAL", "AAL", "vo", "hkaz", "hkva"}},
        {{15}, {"a", "VAL", "AAL", "vo", "hkaz", "nek", "hkva"}},
        {{16}, {"a", "VAL", "AAL", "vo", "hkaz", "nek", "kuil", "hkva"}},
        {{17, 18, 19, 20, 21, 22, 23, 24, 25}, {"a", "VAL", "AAL", "vo", "vzhk", "vzbak", "bak"}},
    };
    static const QRegularExpression distance("^a[0-9]+$");
    for (const Case& c : cases)
        for (int type : c.types) {
            SCOPED_TRACE(type);
            mdraw::Drawing drawing;
            VehiclePicture::TypeDrawing(drawing, type);
            std::set<QString> marked;
            std::function<void(const mdraw::DrawObject&)> walk = [&](const mdraw::DrawObject& o) {
                for (const auto& child : o.children) {
                    walk(*child);
                    if (child->type != mdraw::kText || child->text.text.isEmpty())
                        continue;
                    const QString code = distance.match(child->text.text).hasMatch() ? "a" : child->text.text;
                    ASSERT_TRUE(colours.count(code)) << child->text.text.toStdString();
                    EXPECT_EQ(child->text.color, colours.at(code)) << code.toStdString();
                    marked.insert(code);
                }
            };
            walk(drawing.Root());
            for (const QString& row : c.legend)
                EXPECT_TRUE(marked.count(row)) << row.toStdString();
        }
}

// The square page each group's picture is drawn on: the vehicle's length as
// the group counts it plus a margin of 750 mm on both sides.
TEST_F(VehicleView, PictureDrawsOnASquarePageOfTheGroupsLength) {
    struct Case {
        const char* what;
        std::map<QString, QVariant> row;  // lower-case names; every other column 1000
        std::int32_t page;
    };
    const Case cases[] = {
        {"tractor: axles + vo + 500",
         {{"vty-nummer", 1}, {"voe-aantalvoorassen", 1}, {"voe-aantalachterassen", 1}, {"voe-asafstand1", 3600},
          {"voe-lenvooroverbouw", 1400}, {"voe-lenvoorzijdehartkoppel", 3000}},
         7000},
        {"tractor: vzhk where that is longer",
         {{"vty-nummer", 1}, {"voe-aantalvoorassen", 1}, {"voe-aantalachterassen", 1}, {"voe-asafstand1", 3600},
          {"voe-lenvooroverbouw", 1400}, {"voe-lenvoorzijdehartkoppel", 6000}},
         7500},
        {"tractor 2+2: all axle spacings count",
         {{"vty-nummer", 6}, {"voe-aantalvoorassen", 2}, {"voe-aantalachterassen", 2}, {"voe-asafstand1", 1950},
          {"voe-asafstand2", 3500}, {"voe-asafstand3", 1350}, {"voe-lenvooroverbouw", 1400},
          {"voe-lenvoorzijdehartkoppel", 3000}},
         1950 + 3500 + 1350 + 1400 + 500 + 1500},
        {"lorry: vzbak + bak",
         {{"vty-nummer", 17}, {"voe-aantalvoorassen", 1}, {"voe-aantalachterassen", 1}, {"voe-asafstand1", 4500},
          {"voe-lenvoorzijdebak", 900}, {"voe-lenbak", 7200}},
         9600},
        {"drawbar trailer 2+2: hkaz min whatever the axles",
         {{"vty-nummer", 14}, {"voe-aantalvoorassen", 2}, {"voe-aantalachterassen", 2}, {"voe-asafstand1", 1310},
          {"voe-asafstand2", 5000}, {"voe-asafstand3", 1310}, {"voe-lenminhartkoppelachterzijde", 8000},
          {"voe-lenmaxhartkoppelachterzijde", 8000}},
         9500},
        {"semi-trailer 0+3: vo + hkaz min",
         {{"vty-nummer", 9}, {"voe-aantalvoorassen", 0}, {"voe-aantalachterassen", 3}, {"voe-asafstand1", 7000},
          {"voe-asafstand2", 1310}, {"voe-asafstand3", 1310}, {"voe-lenvooroverbouw", 1500},
          {"voe-lenminhartkoppelachterzijde", 11000},
          {"voe-lenmaxhartkoppelachterzijde", 11000}},
         14000},
        {"dolly semi-trailer 1+2",
         {{"vty-nummer", 13}, {"voe-aantalvoorassen", 1}, {"voe-aantalachterassen", 2}, {"voe-asafstand1", 500},
          {"voe-asafstand2", 6000}, {"voe-asafstand3", 1360}, {"voe-lenvooroverbouw", 800},
          {"voe-lenminhartkoppelachterzijde", 9000},
          {"voe-lenmaxhartkoppelachterzijde", 9000}},
         11300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mdraw::Drawing drawing;
        VehiclePicture::Draw(drawing, [&c](const QString& name) {
            const auto it = c.row.find(name.toLower());
            return it == c.row.end() ? QVariant(1000) : it->second;
        });
        EXPECT_EQ(drawing.PageWidth(), c.page);
        EXPECT_EQ(drawing.PageHeight(), c.page);
        EXPECT_EQ(drawing.DrawingWidth(), c.page);
        EXPECT_EQ(drawing.DrawingHeight(), c.page);
        EXPECT_EQ(shown(), QStringList());
        MessageBoxScript::ClearShown();
    }
}

// Each type in the list bar shows its own axle layout.
TEST_F(VehicleView, ListBarShowsEachTypesAxleLayout) {
    std::map<int, QImage> icons;
    for (int g = 1; g <= view->SSListBarVehicles->GroupCount(); ++g)
        for (int i = 1; i <= view->SSListBarVehicles->Groups(g).ListCount(); ++i) {
            ListItem& item = view->SSListBarVehicles->Groups(g).ListItems(i);
            const QImage image = item.Icon().pixmap(view->SSListBarVehicles->SmallIconSize()).toImage();
            ASSERT_FALSE(image.isNull()) << item.Key().toStdString();
            icons[item.Key().mid(5).toInt()] = image;
        }
    ASSERT_EQ(icons.size(), 26u);
    // Different axle layouts give different pictures.
    for (const auto& [a, b] : {std::pair{1, 5}, std::pair{9, 11}, std::pair{14, 16}, std::pair{17, 22}, std::pair{9, 13},
                               std::pair{1, 17}})
        EXPECT_NE(icons[a], icons[b]) << a << " " << b;
}

// The view is loaded hidden at start; the type pictures and the current
// vehicle's picture are drawn when it is first shown. Switched to with a
// click in the main window, it shows each type's own picture and the first
// vehicle's picture.
TEST(VehicleViewFirstShown, ShowsTheTypePicturesAndTheVehiclesPicture) {
    TestInstallation install;
    const QString data = install.path("net");
    SampleData::CreateDataFolder(data, TestInstallation::connectString());
    install.setMachineValue(mdMain::kNetPath, data);
    frmMain main(MainWindowServices{mdMain::Startup, mdMain::Shutdown, mdMain::DeleteTempFiles,
                                    [] { return new EmptyView("frmDraw"); },
                                    [] { return new EmptyView("frmLoadMaintance"); },
                                    [] { return new frmVehicleMaintenance(); }});
    ASSERT_TRUE(main.Form_Load());
    main.resize(1100, 760);
    main.show();
    QApplication::processEvents();
    ClickMainView(main, 1);
    auto* view = static_cast<frmVehicleMaintenance*>(main.frmVehicleMaintenance());
    ASSERT_EQ(main.CurrentView(), view);

    auto* types = view->SSListBarVehicles->findChild<QListWidget*>();
    ASSERT_NE(types, nullptr);
    const QImage shot = types->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QSize size = view->SSListBarVehicles->SmallIconSize();
    // Where the picture's opaque pixels stand whole inside the item's place.
    const auto shows = [&](const QImage& picture, QRect place) {
        place &= shot.rect();
        for (int y = place.top(); y + size.height() <= place.bottom() + 1; ++y)
            for (int x = place.left(); x + size.width() <= place.right() + 1; ++x) {
                bool same = true;
                for (int py = 0; same && py < picture.height(); ++py)
                    for (int px = 0; same && px < picture.width(); ++px) {
                        const QRgb want = picture.pixel(px, py);
                        same = qAlpha(want) < 255 || shot.pixel(x + px, y + py) == want;
                    }
                if (same)
                    return true;
            }
        return false;
    };
    int checked = 0;
    const ListGroup& group = *view->SSListBarVehicles->CurrentGroup();
    for (int row = 0; row < types->count(); ++row) {
        const QRect place = types->visualItemRect(types->item(row));
        // Drawn tinted when selected; the list shows only the first rows.
        if (types->item(row)->isSelected() || place.bottom() >= shot.height())
            continue;
        const int type = group.ListItems(row + 1).Key().mid(5).toInt();
        const QImage picture = VehiclePicture::TypeIcon(type, size).convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(shows(picture, place)) << "type " << type;
        ++checked;
    }
    EXPECT_GE(checked, 2);

    MDrawPro& picture = *view->MDrawVehiclePicture;
    picture.Navigate(mdraw::kNavigateAll);
    picture.Navigate(mdraw::kNavigateFirst);
    EXPECT_GE(picture.CurrentObject(), mdraw::kFirstObjectNumber);
    const QImage drawn = picture.grab().toImage();
    EXPECT_GT(std::set<QRgb>(reinterpret_cast<const QRgb*>(drawn.constBits()),
                             reinterpret_cast<const QRgb*>(drawn.constBits()) + drawn.width() * drawn.height())
                  .size(),
              2u);
    main.close();
}

// The axle counts are checked when the axle-load tab is left; the first
// failing check ends the change and keeps the user on the tab.
TEST_F(VehicleView, AxleCountChecksOnLeavingTheTab) {
    const QString front = LoadResString(8006), rear = LoadResString(8008), tooMany = LoadResString(8004);
    struct Case {
        int front, rear;
        QStringList titles;
        int tabAfter;
    };
    const Case cases[] = {
        {7, 8, {}, 3},
        {7, 9, {tooMany}, 1},
        {0, 0, {front}, 1},
        {0, 16, {front}, 1},
        {2, 0, {rear}, 1},
    };
    chooseType(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1+%2").arg(c.front).arg(c.rear).toStdString());
        QStringList titles;
        int tabAfter = -1;
        WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
            d.SSTabMain->ClickTab(1);
            d.fpAxLoads[0]->setValue(c.front);
            d.fpAxLoads[1]->setValue(c.rear);
            MessageBoxScript::ClearShown();
            d.SSTabMain->ClickTab(3);
            for (const auto& box : MessageBoxScript::ShownBoxes())
                titles << box.title;
            tabAfter = d.SSTabMain->Tab();
            d.btnCancel[0]->click();
        });
        view->AddRecord();
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(tabAfter, c.tabAfter);
    }
}

// Leaving a count field with Tab checks that count and then the total; a
// failing check keeps the focus in the field.
TEST_F(VehicleView, AxleCountChecksOnLeavingACountField) {
    const QString front = LoadResString(8006), rear = LoadResString(8008), tooMany = LoadResString(8004);
    struct Case {
        int front, rear, left;  // left: the count field left, 0 front, 1 rear
        QStringList titles;
    };
    const Case cases[] = {
        {7, 8, 0, {}},
        {7, 9, 0, {tooMany}},
        {15, 1, 1, {tooMany}},
        {0, 0, 0, {front}},
        {0, 16, 0, {front, tooMany}},
        {2, 0, 1, {rear}},
        {0, 0, 1, {rear}},
    };
    chooseType(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1+%2 leaving %3").arg(c.front).arg(c.rear).arg(c.left).toStdString());
        QStringList titles;
        bool stayed = false;
        WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
            d.SSTabMain->ClickTab(1);
            d.activateWindow();
            QApplication::processEvents();
            // Counts that pass while the user clicks into the field.
            d.fpAxLoads[0]->setValue(1);
            d.fpAxLoads[1]->setValue(1);
            fpLongInteger* field = d.fpAxLoads[c.left];
            QTest::mouseClick(field, Qt::LeftButton);
            d.fpAxLoads[0]->setValue(c.front);
            d.fpAxLoads[1]->setValue(c.rear);
            MessageBoxScript::ClearShown();
            QTest::keyClick(field, Qt::Key_Tab);
            for (const auto& box : MessageBoxScript::ShownBoxes())
                titles << box.title;
            stayed = QApplication::focusWidget() == field;
            d.btnCancel[1]->click();
        });
        view->AddRecord();
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(stayed, !c.titles.isEmpty());
    }
}

// Which axle-load and dimension fields each type shows, top to bottom, as the
// editor's field tables give them.
TEST_F(VehicleView, EditorShowsTheFieldsOfEachType) {
    struct Case {
        std::vector<int> types;
        std::vector<int> axleLoads;   // fpAxLoads
        std::vector<int> dimensions;  // fpMeasures
    };
    const std::vector<int> allLoads{0, 1, 2, 3, 4, 5, 6};
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, {2, 3, 4, 6}, {0, 1}},
        {{9}, {1, 4, 5, 6}, {0, 2, 3}},
        {{10}, {1, 4, 5, 6}, {0, 2, 3, 4}},
        {{11}, {1, 4, 5, 6}, {0, 2, 3, 4, 5}},
        {{26}, allLoads, {0, 2, 3, 4}},
        {{12}, allLoads, {0, 2, 3, 4, 5}},
        {{13}, allLoads, {0, 2, 3, 4, 5, 6}},
        {{14}, allLoads, {0, 2, 3, 7}},
        {{15}, allLoads, {0, 2, 3, 4, 7}},
        {{16}, allLoads, {0, 2, 3, 4, 5, 7}},
        {{17, 18, 19, 20, 21, 22, 23, 24, 25}, {2, 3, 4, 6}, {0, 8, 9}},
    };
    const auto topToBottom = [](const auto& fields, QWidget& dialog) {
        std::vector<std::pair<int, int>> shownFields;
        for (size_t i = 0; i < fields.size(); ++i)
            if (!fields[i]->isHidden())
                shownFields.emplace_back(fields[i]->mapTo(&dialog, QPoint()).y(), static_cast<int>(i));
        std::sort(shownFields.begin(), shownFields.end());
        std::vector<int> order;
        for (const auto& [y, i] : shownFields)
            order.push_back(i);
        return order;
    };
    for (const Case& c : cases)
        for (int type : c.types) {
            SCOPED_TRACE(type);
            chooseType(type);
            std::vector<int> loads, dimensions;
            WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
                loads = topToBottom(d.fpAxLoads, d);
                dimensions = topToBottom(d.fpMeasures, d);
                d.btnCancel[0]->click();
            });
            view->AddRecord();
            EXPECT_EQ(loads, c.axleLoads);
            EXPECT_EQ(dimensions, c.dimensions);
        }
}
