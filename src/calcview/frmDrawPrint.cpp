#include "calcview/frmDraw.h"

// Placeholder for the calculation printout.
void frmDraw::PrintVehicle() {}
