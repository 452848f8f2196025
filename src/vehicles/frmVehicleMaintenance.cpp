#include "vehicles/frmVehicleMaintenance.h"

#include "platform/listbar/SSListBar.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "shell/MdLanguage.h"
#include "shell/ToolPictures.h"
#include "shell/frmMain.h"

#include <QHBoxLayout>

namespace {

struct GroupDesign {
    const char* key;
    const char* caption;
    const char* picture;
    std::initializer_list<int> types;
};

// Groups and vehicle types in list order; item texts are ids 9099 + type.
const GroupDesign kGroups[] = {
    {"kBakwagens", "9003", "ID_Bakwagens", {17, 18, 19, 20, 21, 22, 23, 24, 25}},
    {"kAanhangers", "9002", "ID_Aanhangers", {14, 15, 16}},
    {"kOpleggers", "9001", "ID_Opleggers", {9, 10, 11, 13, 12, 26}},
    {"kTrekkers", "9000", "ID_Trekkers", {1, 2, 3, 4, 5, 6, 7, 8}},
};

}  // namespace

frmVehicleMaintenance::frmVehicleMaintenance(QWidget* parent)
    : ViewWindow(QStringLiteral("frmVehicleMaintenance"), parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SSListBarVehicles = new SSListBar(this);
    SSListBarVehicles->setObjectName(QStringLiteral("SSListBarVehicles"));
    SSListBarVehicles->setLargeIcons(false);
    SSListBarVehicles->setFixedWidth(220);
    for (const GroupDesign& g : kGroups) {
        ListGroup& group = SSListBarVehicles->AddGroup(QString::fromLatin1(g.key), QString::fromLatin1(g.caption));
        const QIcon icon = ToolPictures::ToolPicture(QString::fromLatin1(g.picture));
        for (int type : g.types)
            group.AddItem(QStringLiteral("Type_%1").arg(type), QString::number(9099 + type), 9099 + type, icon);
    }
    layout->addWidget(SSListBarVehicles);
    auto* area = new QWidget(this);
    area->setAutoFillBackground(true);
    area->setBackgroundRole(QPalette::Base);
    layout->addWidget(area, 1);
}

void frmVehicleMaintenance::Form_Load() { MdLanguage::ApplyLanguage(*this); }

void frmVehicleMaintenance::SetViewSettings(bool bInView) {
    SSActiveToolBars& tools = frmMain::Instance()->SSATBMain();
    const auto tool = [&tools](const char* id) -> Tool& { return tools.Tools(QString::fromLatin1(id)); };
    const char* const six[] = {"ID_New", "ID_Open", "ID_Delete", "ID_Import", "ID_Export", "ID_CopyVehicle"};
    if (bInView) {
        for (const char* id : six)
            tool(id).setVisible(true);
        tool("ID_Print").setVisible(true);
        tool("ID_New").setEnabled(true);
        tool("ID_Import").setEnabled(true);
        for (const char* id : {"ID_Open", "ID_Delete", "ID_Export", "ID_CopyVehicle", "ID_Print"})
            tool(id).setEnabled(!VehicleListEmpty());
    } else {
        for (const char* id : six) {
            tool(id).setEnabled(false);
            tool(id).setVisible(false);
        }
        tool("ID_Print").setVisible(false);
    }
}

void frmVehicleMaintenance::Help() { frmMain::Instance()->ContextHelp(3); }
