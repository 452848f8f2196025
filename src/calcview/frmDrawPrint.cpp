/*
 * Lends the view's live objects to the print command through a PrintSource local to the one
 * method, so ownership stays with the view.
 */
#include "calcview/frmDraw.h"

#include "platform/flexgrid/MSFlexGrid.h"
#include "platform/mdraw/MDrawPro.h"
#include "platform/statusbar/StatusBar.h"
#include "printout/PrintCommand.h"
#include "printout/PrintSource.h"
#include "shell/frmMain.h"

// The printout reads the view's vehicle, loads, legend, drawing and the
// totals of the status bar.
void frmDraw::PrintVehicle() {
    PrintSource source;
    source.CurrentLorry = CurrentLorry.get();
    source.CurrentDrawbarTrailer = CurrentDrawbarTrailer.get();
    source.CurrentCombination = CurrentCombination.get();
    source.PlacedLoads = &PlacedLoads;
    source.MDWelka = MDWelka;
    // Read when the callback runs, not here, so the grid must still exist then.
    source.LegendText = [this](std::int16_t row) { return LegendaGrid->TextMatrix(row, 1); };
    // Without a main window both totals keep their PrintSource defaults and printing goes ahead.
    if (frmMain* main = frmMain::Instance()) {
        source.TotalLengthText = main->stbBar().Panels(2).Text();
        source.GrossWeightText = main->stbBar().Panels(4).Text();
    }
    PrintCommand::PrintVehicle(source, PrintDialog, this);
}
