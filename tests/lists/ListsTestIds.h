/*
 * Dialog resource id of the host window that the lists tests show pages in.
 */
#pragma once
#define IDD_LISTS_HOST 9401
