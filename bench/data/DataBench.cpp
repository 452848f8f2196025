// The vehicle choice dialog and the vehicle view's grid on generated
// databases of 1,000 to 50,000 vehicles, spread over every type or all of
// type 9 (the type the vehicle view lists first), through the program's own
// windows; beside them the floor: one SELECT filling a plain tree. And the
// cost of one stored change.
#include "BenchInstallation.h"

#include "EmptyView.h"

#include "calcview/ModalDialog.h"
#include "calcview/dlgLoadSelect.h"
#include "calcview/dlgVehicleSelect.h"
#include "calcview/frmDraw.h"
#include "platform/fields/fpLongInteger.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "shell/frmMain.h"
#include "platform/grid/SSDBGrid.h"
#include "platform/listbar/SSListBar.h"
#include "platform/tree/SSTree.h"
#include "vehicles/frmVehicleMaintenance.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

BenchInstallation* installation = nullptr;

double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}
constexpr int kOneType = 9;

void openDatabase(const benchmark::State& state) {
    installation->open(installation->dataFolder(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}

double secondsOf(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The choice dialog shown and painted with both trees filled, then closed;
// the number of nodes.
int showChoiceDialog() {
    dlgVehicleSelect dialog;
    dialog.show();
    QCoreApplication::processEvents();
    const int nodes = dialog.TopTree->Nodes().Count() + dialog.BottomTree->Nodes().Count();
    dialog.hide();
    return nodes;
}

// One SELECT of the shown columns in name order into a plain tree, shown
// and painted: what the dialog cannot go below.
void fillPlainTree() {
    {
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

void BM_VehicleChoiceDialog(benchmark::State& state) {
    openDatabase(state);
    int nodes = 0;
    for (auto _ : state)
        nodes = showChoiceDialog();
    state.counters["nodes"] = nodes;
}

void BM_PlainTreeFloor(benchmark::State& state) {
    openDatabase(state);
    for (auto _ : state)
        fillPlainTree();
}

// The dialog and the floor in turns, so both see the same machine load;
// "vs_floor" is the ratio of their medians.
void BM_VehicleChoiceBesideFloor(benchmark::State& state) {
    openDatabase(state);
    std::vector<double> dialog, floor;
    for (auto _ : state) {
        const double d = secondsOf(showChoiceDialog);
        state.SetIterationTime(d);
        dialog.push_back(d);
        floor.push_back(secondsOf(fillPlainTree));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["floor_ms"] = median(floor) * 1000;
    state.counters["vs_floor"] = median(dialog) / median(floor);
}

// Resident memory of the calculation view on 50,000 vehicles before the
// first choice, and after one choice through the dialog and 20 loads
// placed on the vehicle: the dialog's rows and nodes must not stay.
void BM_MemoryAfterChoice(benchmark::State& state) {
    openDatabase(state);
    frmDraw* draw = nullptr;
    frmMain main(MainWindowServices{
        [] { return true; },
        {},
        {},
        [&draw] { return draw = new frmDraw(); },
        [] { return new EmptyView("frmLoadMaintance"); },
        [] { return new EmptyView("frmVehicleMaintenance"); },
    });
    if (!main.Form_Load()) {
        state.SkipWithError("the views did not load");
        return;
    }
    main.show();
    main.Form_Activate();
    QCoreApplication::processEvents();
    const double before = residentMegabytes();
    for (auto _ : state) {
        ModalDialog::SetDriver([](QDialog& d) {
            auto& dialog = static_cast<dlgVehicleSelect&>(d);
            SSNodes& nodes = dialog.TopTree->Nodes();
            for (int i = 1; i <= nodes.Count(); ++i) {
                SSNode& node = nodes.Item(i);
                if (node.Level() == 3 && node.Parent()->Parent()->Key() != QLatin1String("G01")) {
                    dialog.TopTree_NodeClick(&node);
                    break;
                }
            }
            dialog.bntOk->click();
        });
        emit main.SSATBMain().ToolClick(&main.SSATBMain().Tools(QStringLiteral("ID_SelectVehicle")));
        for (int i = 0; i < 20; ++i) {
            ModalDialog::SetDriver([](QDialog& d) {
                auto& dialog = static_cast<dlgLoadSelect&>(d);
                dialog.LoadTree_NodeClick(dialog.LoadTree->Nodes().Item(QStringLiteral("-1")));
                dialog.fpWidth->setValue(1200);
                dialog.fpHeight->setValue(1000);
                dialog.fpWeight->setValue(500);
                dialog.fpMiddle->setValue(600);
                dialog.bntOk->click();
            });
            emit main.SSATBMain().ToolClick(&main.SSATBMain().Tools(QStringLiteral("ID_SelectLoad")));
        }
        ModalDialog::SetDriver({});
        QCoreApplication::processEvents();
    }
    state.counters["loads"] = draw ? draw->PlacedLoads.Count() : 0;
    state.counters["before_MB"] = before;
    state.counters["after_MB"] = residentMegabytes();
    main.close();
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

// One vehicle changed as the editor's OK stores it: the row's lock taken,
// then the row stored, each a commit that is on the disk, the journal's
// deletion included, before it counts as saved.
void BM_StoredChange(benchmark::State& state) {
    openDatabase(state);
    auto rows = mdMain::MainDatabase->OpenRecordset(QStringLiteral("Voertuig"));
    rows->MoveFirst();
    const QString name = rows->Fields(QStringLiteral("voe-naam")).Value().toString();
    int stored = 0;
    for (auto _ : state) {
        rows->Edit();
        rows->Fields(QStringLiteral("voe-naam")) = (++stored % 2 == 0) ? name : name + QStringLiteral(" *");
        rows->Update();
    }
    rows->Edit();
    rows->Fields(QStringLiteral("voe-naam")) = name;
    rows->Update();
    state.counters["commits"] = benchmark::Counter(2.0 * stored, benchmark::Counter::kIsRate);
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
BENCHMARK(BM_VehicleChoiceBesideFloor)
    ->Args({10000, 0})
    ->Args({50000, 0})
    ->ArgNames({"vehicles", "type"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(11);
BENCHMARK(BM_StoredChange)->Args({1000, 0})->ArgNames({"vehicles", "type"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryAfterChoice)->Args({50000, 0})->ArgNames({"vehicles", "type"})->Unit(benchmark::kMillisecond)->Iterations(1);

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
