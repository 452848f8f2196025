#include "calcview/frmDraw.h"

#include "drawing/Layout.h"
#include "platform/statusbar/StatusBar.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "shell/MdLanguage.h"
#include "shell/frmMain.h"


frmDraw::frmDraw(QWidget* parent) : ViewWindow(QStringLiteral("frmDraw"), parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void frmDraw::Form_Load() {
    Layout::SetCalculationLayout();
    MdLanguage::ApplyLanguage(*this);
    frmMain::Instance()->SSATBMain().Tools(QStringLiteral("ID_SelectLoad")).setEnabled(false);
}

void frmDraw::Form_Unload() {}

void frmDraw::SetViewSettings(bool bInView) {
    frmMain& main = *frmMain::Instance();
    SSActiveToolBars& tools = main.SSATBMain();
    if (bInView) {
        const bool shown = VehicleShown();
        tools.Tools(QStringLiteral("ID_SelectVehicle")).setEnabled(true);
        for (const char* id : {"ID_SelectLoad", "ID_Print", "ID_TextBox"})
            tools.Tools(QString::fromLatin1(id)).setEnabled(shown);
        for (const char* id : {"ID_SelectLoad", "ID_SelectVehicle", "ID_Print"})
            tools.Tools(QString::fromLatin1(id)).setVisible(true);
        if (shown)
            for (int i = 1; i <= 4; ++i)
                main.stbBar().Panels(i).setVisible(true);
    } else {
        for (const char* id : {"ID_SelectLoad", "ID_SelectVehicle", "ID_Print"}) {
            tools.Tools(QString::fromLatin1(id)).setEnabled(false);
            tools.Tools(QString::fromLatin1(id)).setVisible(false);
        }
        for (int i = 1; i <= 4; ++i)
            main.stbBar().Panels(i).setVisible(false);
    }
}

void frmDraw::Help() { frmMain::Instance()->ContextHelp(917); }
