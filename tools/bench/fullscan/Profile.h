#pragma once
// Scans each category alone in this process and prints, per category, its
// time, registry requests, keys opened (and how often), string values read
// and file-system calls. Needs the engine started.
void ProfileCategories();
