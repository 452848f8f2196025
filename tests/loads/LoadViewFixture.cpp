/*
 * Sets up what the load tests run on: a private data folder with its database, stored definitions,
 * and the real main window holding the real load view and placeholders for the other two views.
 * addDefinition opens the database exclusively, so it belongs before start. start calls
 * startElsewhere and then clicks the load entry of the list bar. The helpers that read or drive
 * main and view need the program running, and stop ends it.
 */
#include "LoadViewFixture.h"
#include "MainViewClick.h"

#include "platform/mdraw/Drawing.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "platform/listbar/SSListBar.h"
#include "shell/data/DataFiles.h"
#include "shell/mdMain.h"

#include <algorithm>
#include <stdexcept>

void LoadView::SetUp() {
    data = install.programDir();
    install.createDatabase(data);
    QDir(data).mkpath(DataFiles::kDrawingsFolderName);
}

std::shared_ptr<dao::Database> LoadView::openDatabase(bool exclusive) const {
    auto workspace = dao::DBEngine::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
    return workspace->OpenDatabase(DataFiles::DatabaseFile(data), exclusive, false, TestInstallation::connectString());
}

int LoadView::addDefinition(const QString& name) {
    auto db = openDatabase(true);
    auto rows = db->OpenRecordset(QStringLiteral("LoadDrawings"));
    rows->AddNew();
    // AddNew has already supplied the number; it is read before Update because the concrete load
    // and both file names are built on it.
    const int n = rows->Fields(QStringLiteral("ld-number")).Value().toInt();
    rows->Fields(QStringLiteral("ld-name")) = name;
    rows->Update();
    auto loads = db->OpenRecordset(QStringLiteral("RealLoads"));
    loads->AddNew();
    loads->Fields(QStringLiteral("ld-number")) = n;
    loads->Fields(QStringLiteral("rld-name")) = QStringLiteral("Standard");
    loads->Update();
    db->Close();

    mdraw::Drawing drawing;
    drawing.AddObject(mdraw::kRectangle, 2000, 3000, 9000, 8000);
    drawing.SaveFile(DataFiles::LoadDrawingFile(data, n), mdraw::kFileWholeDrawing);
    drawing.Navigate(mdraw::kNavigateAll);
    drawing.SaveFile(DataFiles::LoadPictureFile(data, n), mdraw::kFileChosenAsPicture);
    return n;
}

void LoadView::start(bool keepMessages) {
    startElsewhere();
    main->SSListBarMain_ItemClick(main->SSListBarMain().Groups(1).ListItems(QStringLiteral("kLoadMaintenance")));
    QApplication::processEvents();
    if (!keepMessages)
        MessageBoxScript::ClearShown();
}

void LoadView::startElsewhere() {
    // The window receives the load view from this factory. view keeps a plain pointer to it, which
    // stop() clears without deleting.
    main = std::make_unique<frmMain>(MainWindowServices{
        mdMain::Startup,
        mdMain::Shutdown,
        mdMain::DeleteTempFiles,
        [] { return new EmptyView(QStringLiteral("frmDraw")); },
        [this] { return view = new frmLoadMaintance(); },
        [] { return new EmptyView(QStringLiteral("frmVehicleMaintenance")); },
    });
    ASSERT_TRUE(main->Form_Load());
    main->resize(1100, 800);
    main->show();
    QApplication::processEvents();
}

void LoadView::clickView(int row) { ClickMainView(*main, row); }

// Does nothing when no window exists, so a test may stop the program itself and TearDown can still
// call this. view is cleared because it would point into the destroyed window.
void LoadView::stop() {
    if (!main)
        return;
    main->Form_Unload();
    main.reset();
    view = nullptr;
}

int LoadView::currentNumber() const {
    return view->dsrLoads().Value(QStringLiteral("ld-number")).toInt();
}

Tool& LoadView::tool(const char* id) const { return main->SSATBMain().Tools(QString::fromLatin1(id)); }

QString LoadView::cursorPos() const { return tool("ID_CursorPos").Caption(); }

QScrollBar& LoadView::scrollBar(Qt::Orientation direction) const {
    auto* bar = view->MDrawing().findChild<QScrollBar*>(direction == Qt::Horizontal ? "HorizontalScrollBar"
                                                                                     : "VerticalScrollBar");
    if (!bar)
        throw std::runtime_error("the drawing has no scroll bar");
    return *bar;
}

void LoadView::dragOnDrawing(QPoint from, QPoint to) {
    MDrawPro& md = view->MDrawing();
    QTest::mousePress(&md, Qt::LeftButton, {}, from);
    QTest::mouseMove(&md, to);
    QTest::mouseRelease(&md, Qt::LeftButton, {}, to);
}

QTableView& LoadView::gridTable() const { return *view->SSDBGridLoads().findChild<QTableView*>(); }

void LoadView::clickGridRow(int row) {
    QTableView& table = gridTable();
    const QRect cell = table.visualRect(table.model()->index(row, 0));
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // table around it.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
}

QList<int> LoadView::markedGridRows() const {
    QList<int> rows;
    for (const QModelIndex& index : gridTable().selectionModel()->selectedRows())
        rows << index.row();
    // The selection model promises no row order, and the tests compare against ordered lists.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString LoadView::writeFile(const QString& name, const QByteArray& content) const {
    const QString path = QDir(data).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// The zero timer fires in the next event loop to run, which is the dialog's own when the following
// call opens one. It must therefore be queued before that call. f receives null if no modal dialog
// is open by then.
void LoadView::whenModal(std::function<void(QDialog*)> f) {
    QTimer::singleShot(0, [f] { f(qobject_cast<QDialog*>(QApplication::activeModalWidget())); });
}
