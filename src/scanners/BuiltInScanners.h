#pragma once
// The scanner of each category, in category order.
#include "scan/ScannerTable.h"

// Makes them the scanner table's built-in scanners (and the validators'
// maker); every program that scans calls it once at start-up.
void RegisterBuiltInScanners();
