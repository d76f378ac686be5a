#pragma once
// The utilities page: a holder whose sub-pages fill it.
#define IDD_UTILITIES_PAGE 2601
