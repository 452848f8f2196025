#include "calcview/frmDraw.h"

// Placeholders for the loads on the drawing; each does nothing yet.

void frmDraw::SelectLoad() {}
void frmDraw::CopyLoad() {}
void frmDraw::DeleteLoad() {}
void frmDraw::AddText() {}
void frmDraw::SaveLoad() {}
void frmDraw::DrawLoad(std::int32_t) {}
std::int32_t frmDraw::ShareLoad(std::int32_t, bool) { return 0; }
void frmDraw::PlaceFirstLoad(std::int32_t) {}
void frmDraw::PlaceLaterLoad(std::int32_t) {}
void frmDraw::AddLoadToVehicle() {}
void frmDraw::MDWelka_SelectionChanged() {}
