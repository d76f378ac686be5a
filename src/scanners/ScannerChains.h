#pragma once
// Small helpers the category scanners build their iterator chains with.
#include "logs/DebuggingLog.h"
#include "registry/IteratorCtrl.h"
#include <initializer_list>

// The value-name list that selects only a key's default (unnamed) value.
inline constexpr const wchar_t* kDefaultValueOnly = L"|\u00B0";

// A pattern controller with these levels, outermost first.
TRefPtr<IIteratorCtrl> PatternCtrl(std::initializer_list<const wchar_t*> levels);
// A value-name controller of one flat pattern.
TRefPtr<IFlatIteratorCtrl> FlatCtrl(const wchar_t* pattern);
// A child batch of the given title.
LogBatchPtr ChildBatch(const LogBatchPtr& parent, const wchar_t* title);
