#pragma once

class SSActiveToolBars;

// Puts every tool, menu and toolbar of the main window into the control,
// with categories, option groups, combo lists, initial states and pictures.
void BuildToolInventory(SSActiveToolBars& bars);
