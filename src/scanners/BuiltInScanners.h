#pragma once
// The scanner of each category, in category order.
#include "scan/ScannerTable.h"

ScannerFactory BuiltInScannerFactory(int category);
