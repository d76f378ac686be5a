#pragma once
// The schedule editor: one schedule (trigger) of the scheduled scan.
#define IDD_TRIGGER_EDITOR 3010

#define IDC_TE_LBL_SCHEDULE 3011
#define IDC_TE_SCHEDULE 3012
#define IDC_TE_LBL_TYPE 3013
#define IDC_TE_TYPE 3014
#define IDC_TE_LBL_START 3015
#define IDC_TE_DATE 3016
#define IDC_TE_LBL_AT 3017
#define IDC_TE_TIME 3018
#define IDC_TE_LBL_EVERY 3019
#define IDC_TE_EVERY 3020
#define IDC_TE_EVERY_SPIN 3021
#define IDC_TE_LBL_UNIT 3022
#define IDC_TE_LBL_DAYS 3023
#define IDC_TE_WEEKDAY_FIRST 3030 // Sunday ... 3036 Saturday
#define IDC_TE_DATES 3040
#define IDC_TE_LBL_MONTHS 3041
#define IDC_TE_MONTH_FIRST 3050 // January ... 3061 December
#define IDC_TE_PROBLEM 3070
