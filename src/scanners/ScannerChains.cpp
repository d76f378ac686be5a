/*
 * Builds the reference-counted pieces the category scanners chain together: a multi-level pattern
 * controller, a one-pattern value-name controller, and a log batch under a parent.
 */
#include "scanners/ScannerChains.h"
#include "registry/SimplePatternFlatItCtrl.h"
#include "registry/SimplePatternItCtrl.h"

TRefPtr<IIteratorCtrl> PatternCtrl(std::initializer_list<const wchar_t*> levels)
{
    TRefPtr<CSimplePatternItCtrl> ctrl = MakeRef<CSimplePatternItCtrl>();
    // Levels are added in argument order, so the first argument becomes the outermost level.
    for (const wchar_t* level : levels)
        ctrl->AddLevel(level);
    return ctrl;
}

TRefPtr<IFlatIteratorCtrl> FlatCtrl(const wchar_t* pattern)
{
    return MakeRef<CSimplePatternFlatItCtrl>(pattern);
}

LogBatchPtr ChildBatch(const LogBatchPtr& parent, const wchar_t* title)
{
    return CreateLogBatch(parent.get(), title);
}
