#include "calcview/dlgVehicleSelect.h"

#include "platform/Twips.h"
#include "platform/dao/Dao.h"
#include "platform/dialogs/Guarded.h"
#include "platform/strings/ResStrings.h"
#include "platform/tree/SSTree.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "shell/MdLanguage.h"
#include "shell/ViewWindow.h"
#include "shell/data/MainDatabase.h"
#include "shell/frmMain.h"

#include <QPushButton>

namespace {

// A whole number from a column; Null reads as 0.
std::int32_t number(dao::Recordset& rs, const char* column) {
    const QVariant v = rs.Fields(QString::fromLatin1(column)).Value();
    return v.isValid() ? rt::CLng(v.toDouble()) : 0;
}

QString text(dao::Recordset& rs, const char* column) {
    return rs.Fields(QString::fromLatin1(column)).Value().toString();
}

QString groupKey(int group) { return QStringLiteral("G0%1").arg(group); }

}  // namespace

dlgVehicleSelect::dlgVehicleSelect(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("dlgVehicleSelect"));
    setModal(true);
    setFixedSize(twips::ToPixels(7830), twips::ToPixels(4410));
    setProperty("Tag", QStringLiteral("0"));

    TopTree = new SSTree(this);
    TopTree->setObjectName(QStringLiteral("TopTree"));
    twips::Place(*TopTree, 60, 60, 3735, 4215);
    BottomTree = new SSTree(this);
    BottomTree->setObjectName(QStringLiteral("BottomTree"));
    twips::Place(*BottomTree, 3900, 60, 3855, 3675);
    BottomTree->Enabled(false);

    const auto button = [this](const char* name, int left, const char* id) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        twips::Place(*b, left, 3900, 1215, 375);
        b->setProperty("Tag", QString::fromLatin1(id));
        b->setAutoDefault(false);
        return b;
    };
    bntOk = button("bntOk", 4020, "2000");
    btnCancel = button("btnCancel", 5280, "2001");
    btnHelp = button("btnHelp", 6540, "2002");
    bntOk->setDefault(true);

    connect(TopTree, &SSTree::NodeClick, this, [this](SSNode* n) { Guarded([&] { TopTree_NodeClick(n); }); });
    connect(BottomTree, &SSTree::NodeClick, this, [this](SSNode* n) { Guarded([&] { BottomTree_NodeClick(n); }); });
    connect(bntOk, &QPushButton::clicked, this, [this] { Guarded([&] { bntOk_Click(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Guarded([&] { btnCancel_Click(); }); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { Guarded([&] { btnHelp_Click(); }); });
}

int dlgVehicleSelect::VehicleNumber(const SSNode& node) { return node.Key().mid(1, 4).toInt(); }

QString dlgVehicleSelect::TypeKey(int typeNumber) {
    return QLatin1Char('T') + QString::number(100 + typeNumber).mid(1);
}

QString dlgVehicleSelect::VehicleKey(int vehicleNumber) {
    return QLatin1Char('V') + QString::number(10000 + vehicleNumber).mid(1);
}

// Filled once per showing: the dialog is loaded anew for every choice, and a
// second fill would meet the keys of the first.
void dlgVehicleSelect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!property("filled").toBool()) {
        setProperty("filled", true);
        Guarded([this] { Form_Activate(); });
    }
}

void dlgVehicleSelect::Form_Activate() {
    setWindowTitle(LoadResString(4002));
    MdLanguage::ApplyLanguage(*this);
    FillTrees();
    bntOk->setEnabled(false);
}

void dlgVehicleSelect::FillTrees() {
    if (!mdMain::MainDatabase)
        throw rt::Error(91, "Object variable or With block variable not set");
    auto types = mdMain::MainDatabase->OpenRecordset(QStringLiteral("VoertuigType"), dao::dbOpenDynaset);
    auto vehicles =
        mdMain::MainDatabase->OpenRecordset(QStringLiteral("Select * from Voertuig ORDER BY [voe-naam]"), dao::dbOpenDynaset);

    TopTree->Nodes().Add({}, 0, groupKey(1), LoadResString(9000));
    BottomTree->Nodes().Add({}, 0, groupKey(2), LoadResString(9001));
    TopTree->Nodes().Add({}, 0, groupKey(3), LoadResString(9002));
    TopTree->Nodes().Add({}, 0, groupKey(4), LoadResString(9003));

    if (!types->Eof())
        types->MoveFirst();
    while (!types->Eof()) {
        const std::int32_t group = number(*types, "vgr-nummer");
        const std::int32_t type = number(*types, "vty-nummer");
        // Keys hold two type digits and four vehicle digits; rows outside
        // those ranges cannot be told apart and are left out.
        if (group >= 1 && group <= 4 && type >= 1 && type <= 99) {
            SSTree& tree = group == 2 ? *BottomTree : *TopTree;
            const QString typeKey = TypeKey(type);
            if (!tree.Nodes().Find(typeKey)) {
                tree.Nodes().Add(groupKey(group), sstree::tvwChild, typeKey, text(*types, "vty-naam"));
                const QString criteria = QStringLiteral("[vty-nummer] = %1").arg(type);
                vehicles->FindFirst(criteria);
                while (!vehicles->NoMatch()) {
                    const std::int32_t vehicle = number(*vehicles, "voe-nummer");
                    if (vehicle >= 1 && vehicle <= 9999)
                        tree.Nodes().Add(typeKey, sstree::tvwChild, VehicleKey(vehicle),
                                         text(*vehicles, "voe-naam") + QStringLiteral(" - [") +
                                             text(*vehicles, "voe-IDCode") + QLatin1Char(']'));
                    vehicles->FindNext(criteria);
                }
            }
        }
        types->MoveNext();
    }
    types->Close();
    vehicles->Close();
    for (SSTree* tree : {TopTree, BottomTree})
        for (int i = 1; i <= tree->Nodes().Count(); ++i)
            tree->Nodes().Item(i).Expanded(true);
}

void dlgVehicleSelect::TopTree_NodeClick(SSNode* node) {
    if (!node)
        return;
    if (node->Level() == 3 && node->Parent()->Parent()->Key() == groupKey(1)) {
        BottomTree->Enabled(true);
        const SSNode* trailer = BottomTree->SelectedItem();
        bntOk->setEnabled(trailer && trailer->Level() == 3);
    } else if (node->Level() == 3) {
        BottomTree->Enabled(false);
        bntOk->setEnabled(true);
    } else {
        BottomTree->Enabled(false);
        bntOk->setEnabled(false);
    }
}

void dlgVehicleSelect::BottomTree_NodeClick(SSNode* node) { bntOk->setEnabled(node && node->Level() == 3); }

void dlgVehicleSelect::bntOk_Click() {
    const SSNode* top = TopTree->SelectedItem();
    if (!top)
        return;
    std::int32_t result = VehicleNumber(*top);
    if (BottomTree->Enabled()) {
        const SSNode* bottom = BottomTree->SelectedItem();
        if (!bottom)
            return;
        result = rt::Add32(rt::Mul32(result, 10000), VehicleNumber(*bottom));
    }
    setProperty("Tag", QString::number(result));
    done(QDialog::Accepted);
}

void dlgVehicleSelect::btnCancel_Click() {
    setProperty("Tag", QStringLiteral("0"));
    done(QDialog::Rejected);
}

void dlgVehicleSelect::reject() { btnCancel_Click(); }

void dlgVehicleSelect::btnHelp_Click() {
    if (frmMain* main = frmMain::Instance())
        main->ContextHelp(1);
}
