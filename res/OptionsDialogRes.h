// SPDX-License-Identifier: GPL-2.0-or-later
/* Ids of the options dialog and its controls. */
#pragma once

#define IDD_OPTIONS 1000

#define IDC_DESTINATION_LABEL 1001
#define IDC_DESTINATION_EDIT 1002
#define IDC_DESTINATION_BROWSE 1003
#define IDC_DESTINATION_LIST 1004
#define IDC_ADD 1005
#define IDC_REMOVE 1006
#define IDC_OK 1007
#define IDC_CANCEL 1008
#define IDC_LIST_LABEL 1009
#define IDC_START_PROGRAM 1010
#define IDC_PROGRAM_EDIT 1011
#define IDC_KEEP_COUNT_LABEL 1012
#define IDC_KEEP_COUNT 1013
#define IDC_PROGRAM_BROWSE 1014
#define IDC_SHOW_WINDOW 1015
#define IDC_PROGRAM_GROUP 1016
#define IDC_PREFIX_ON_OPEN 1017
#define IDC_PREFIX_ON_SAVE 1018
#define IDC_PREFIX_ON_OPEN_LABEL 1019
#define IDC_PREFIX_ON_SAVE_LABEL 1020

/* Not in the template: the line saying the administrator fixed settings,
   made at opening only when there are such settings, left of OK (dialog units). */
#define IDC_ENFORCED_NOTE 1021
#define EnforcedNoteX 3
#define EnforcedNoteY 229
#define EnforcedNoteWidth 183
#define EnforcedNoteHeight 16
