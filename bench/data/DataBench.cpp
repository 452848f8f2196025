// The vehicle choice dialog and the vehicle view's grid on generated
// databases of 1,000 to 50,000 vehicles, spread over every type or all of
// type 9 (the type the vehicle view lists first), through the program's own
// windows; beside them the floor: one SELECT filling a plain tree.
#include "BenchInstallation.h"

#include "calcview/dlgVehicleSelect.h"
#include "platform/grid/SSDBGrid.h"
#include "platform/listbar/SSListBar.h"
#include "platform/tree/SSTree.h"
#include "vehicles/frmVehicleMaintenance.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

BenchInstallation* installation = nullptr;
constexpr int kOneType = 9;

void openDatabase(const benchmark::State& state) {
    installation->open(installation->dataFolder(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}

// Shown and painted with both trees filled, then closed.
void BM_VehicleChoiceDialog(benchmark::State& state) {
    openDatabase(state);
    int nodes = 0;
    for (auto _ : state) {
        dlgVehicleSelect dialog;
        dialog.show();
        QCoreApplication::processEvents();
        nodes = dialog.TopTree->Nodes().Count() + dialog.BottomTree->Nodes().Count();
        dialog.hide();
    }
    state.counters["nodes"] = nodes;
}

// One SELECT of the shown columns in name order into a plain tree, shown
// and painted: what the dialog cannot go below.
void BM_PlainTreeFloor(benchmark::State& state) {
    openDatabase(state);
    for (auto _ : state) {
        QTreeWidget tree;
        tree.resize(250, 280);
        auto rows = mdMain::MainDatabase->OpenRecordset(QStringLiteral(
            "SELECT [vty-nummer], [voe-nummer], [voe-naam], [voe-IDCode] FROM Voertuig ORDER BY [voe-naam]"));
        QHash<qlonglong, QTreeWidgetItem*> types;
        for (const auto& row : rows->ColumnValues({0, 1, 2, 3})) {
            QTreeWidgetItem*& type = types[row[0].toLongLong()];
            if (!type) {
                type = new QTreeWidgetItem(QStringList(row[0].toString()));
                tree.addTopLevelItem(type);
            }
            auto* item = new QTreeWidgetItem(QStringList(row[2].toString() + QStringLiteral(" - [") +
                                                         row[3].toString() + QLatin1Char(']')));
            type->addChild(item);
        }
        tree.expandAll();
        tree.show();
        QCoreApplication::processEvents();
    }
}

// A type change of the vehicle view to type 9: the list read again, the
// grid filled and painted, the first vehicle's picture drawn.
void BM_VehicleGridTypeChange(benchmark::State& state) {
    openDatabase(state);
    frmVehicleMaintenance view;
    view.Form_Load();
    view.resize(1200, 800);
    view.show();
    QCoreApplication::processEvents();
    ListItem& item = view.SSListBarVehicles->Groups(QStringLiteral("kOpleggers")).ListItems(QStringLiteral("Type_9"));
    for (auto _ : state) {
        view.ChangeVehicleType(&item);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = view.SSDBGrVehicles->Rows();
    view.Form_Unload();
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int type : {0, kOneType})
        for (int vehicles : {1000, 10000, 50000})
            b->Args({vehicles, type});
    b->ArgNames({"vehicles", "type"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_VehicleChoiceDialog)->Apply(sizes);
BENCHMARK(BM_PlainTreeFloor)->Apply(sizes);
BENCHMARK(BM_VehicleGridTypeChange)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchInstallation install;
    installation = &install;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    installation = nullptr;
    return 0;
}
