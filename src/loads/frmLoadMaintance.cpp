#include "loads/frmLoadMaintance.h"

#include "platform/toolbar/SSActiveToolBars.h"
#include "shell/MdLanguage.h"
#include "shell/frmMain.h"


namespace {

const char* const kDrawingTools[] = {"ID_Select",    "ID_Line",          "ID_Arc", "ID_Polyline", "ID_ClosedPolyline",
                                     "ID_Rectangle", "ID_RoundRectangle", "ID_Pie", "ID_Ellipse"};

}  // namespace

frmLoadMaintance::frmLoadMaintance(QWidget* parent) : ViewWindow(QStringLiteral("frmLoadMaintance"), parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void frmLoadMaintance::Form_Load() { MdLanguage::ApplyLanguage(*this); }

void frmLoadMaintance::SetViewSettings(bool bInView) {
    SSActiveToolBars& tools = frmMain::Instance()->SSATBMain();
    const auto set = [&tools](const char* id, bool enabled) { tools.Tools(QString::fromLatin1(id)).setEnabled(enabled); };
    const bool shown = bInView && DrawingShown();
    for (const char* id : {"ID_Open", "ID_New", "ID_Delete", "ID_ImportDrawing"})
        tools.Tools(QString::fromLatin1(id)).setVisible(bInView);
    set("ID_New", bInView);
    for (const char* id : {"ID_Open", "ID_Delete", "ID_ImportDrawing", "ID_Print"})
        set(id, shown);
    for (const char* id : kDrawingTools)
        set(id, shown);
    for (const char* id : {"ID_Save", "ID_Cut", "ID_Copy", "ID_Paste", "ID_Undo"})
        set(id, false);
}

void frmLoadMaintance::Help() { frmMain::Instance()->ContextHelp(5); }
