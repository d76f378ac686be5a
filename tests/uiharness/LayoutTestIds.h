/*
 * Resource ids shared by the layout check's test templates and LayoutCheckTest.cpp: two dialog
 * templates, then the controls of each.
 */
#pragma once
// Templates and controls of the layout check's own tests.
#define IDD_LAYOUT_SOUND 3001
#define IDD_LAYOUT_PAGE 3002

// These numbers show up in fault messages, and the second layout test matches them as text
// ("control 3101", "control 3104", "control 3105").
#define IDC_L_GROUP 3101
#define IDC_L_CHECK 3102
#define IDC_L_RADIO 3103
#define IDC_L_LABEL 3104
#define IDC_L_EDIT 3105
#define IDC_L_FRAME 3106
#define IDC_L_OVERFRAME 3107
#define IDC_L_WRAPPED 3108
#define IDC_L_PROGRESS 3109
#define IDC_L_MEASURED 3110
#define IDC_L_OWNLABEL 3111
#define IDC_L_OWNBUTTON 3112
#define IDC_L_BUTTON 3113
#define IDC_L_PAGE_LABEL 3120
#define IDC_L_PAGE_BUTTON 3121
